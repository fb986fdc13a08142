// The markup of one section of the book: the page break in front of it, its opener (the
// preamble's `chapter-header` call or a part divider page), its body, the end-of-section marker
// that the running headers and folios read, and the link anchor that internal links reach.
// Kinds with pages of their own (contents, special pages, back matter, references, full-page
// pictures) are chosen here and written by their own renderers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compile/section.h"
#include "style/chapter_header.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

struct SectionMarkupInput {
  const compile::Section& section;
  const style::ProjectStyleConfig& style;  // the print form
  bool first = false;                      // the first section written
  const std::string& author;               // the request's texts, unchanged (may be empty)
  const std::string& year;
  const std::string& author_photo_path;
  const std::optional<std::string>& pictures_folder;
  const std::vector<compile::Section>& all_sections;
  const std::string& title;
  const std::string& subtitle;
  bool scenes_on_new_page = false;
};

// The title arguments a special page passes to `chapter-header` for its own title style: its font
// (none for the body font), its size (the multiplier times 20 pt), weight and style.
std::string chapter_header_title_args(const style::ElementStyle& element, const style::ProjectStyleConfig& style);

// The alignment word of a special page's title; in a right-to-left book the sides are the
// direction's start and end.
std::string title_alignment_word(TypstRun& run, const style::ElementStyle& title);

// The section's markup with its link anchor.
std::string build_section_content(TypstRun& run, const SectionMarkupInput& input);
// The same without the anchor.
std::string build_section_content_impl(TypstRun& run, const SectionMarkupInput& input);

// Where the body of a leading "#page(…)[" call begins, when only empty and comment lines come
// before it.
std::optional<std::size_t> page_body_start(std::string_view text);
// The rendered text with the anchor of `label` where the section's own page content begins.
std::string place_anchor(const std::string& text, const std::string& label);

// Whether body page numbering starts at the section with this id: the first chapter after the
// front matter, or the part divider in front of it.
bool opens_body_numbering(const std::string& id, const std::vector<compile::Section>& sections);

// Restarts page numbers at 1 in the book's digits.
std::string restart_numbering_typst(TypstRun& run);

std::string format_chapter_number_typst(TypstRun& run, std::uint32_t n, style::ChapterNumberFormat format);

// The title block of a part divider, in `fill` when one is given.
std::string part_title_typst(const std::string& title, const style::ProjectStyleConfig& style,
                             const std::optional<std::string>& fill);

// The tint laid over a part's picture: the page colour at (100 − opacity) percent alpha; empty at
// full opacity.
std::string part_tint_typst(const style::ProjectStyleConfig& style);

}  // namespace tavlen::typeset
