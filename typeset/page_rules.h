// Book source pieces written once and acting on every page or subheading: the page-background
// rule, the forced-edge rule (a picture sliced across the fore-edge) and the two subheading
// functions that the section markup calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "style/project_style.h"
#include "typeset/typst_preamble.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// The state that a part of a long book sets at its start and the page rules read: how many pages
// of the book come before the part's pages, and how many stand-in pages it starts with, which the
// fore-edge art leaves blank (none in a book typeset whole).
inline constexpr std::string_view kPartPagesState = "state(\"_part-pages\", (offset: 0, stand-ins: 0))";

// "#set page(background: ...)" with the picture, the veil of the page colour below full presence
// and the text-block mask for margins only; empty without a picture that resolves. A picture
// named but not found adds a picture warning.
std::string page_background_set_typst(TypstRun& run, const style::ProjectStyleConfig& style,
                                      const std::optional<std::string>& pictures_folder,
                                      const typeset::TypstPage& page);

// "#set page(foreground: ...)" printing slice p of the picture into the outer bleed of page p;
// empty without a picture that resolves or with no pages. A preview shows the middle slice of a
// 300-page strip. A picture named but not found adds a picture warning.
std::string forced_edge_set_typst(TypstRun& run, const style::ProjectStyleConfig& style,
                                  const std::optional<std::string>& pictures_folder, std::uint32_t page_count,
                                  bool preview, float outer_margin_in, float bleed_in);

// The Typst family of an element style's font reference: a "custom:" stem of the book's own body
// or heading font reads as "body" or "display", another as the element's own installed font (the
// body font without one).
std::string element_typst_family(const std::string& family, const std::optional<style::CustomFontSpec>& custom_font,
                                 const style::ProjectStyleConfig& style);

// "subheading-block" and "heading3-block", one line apart.
std::string build_subheading_functions(TypstRun& run, const style::ProjectStyleConfig& style);
std::string build_subheading_function_named(TypstRun& run, const std::string& name, const style::SubheadingConfig& config,
                                            const style::ProjectStyleConfig& style);

}  // namespace tavlen::typeset
