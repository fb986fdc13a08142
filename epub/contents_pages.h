// The two contents pages of an e-book: the page of a "toc" section, and the page the package adds
// when the book has none of its own ("contents.xhtml").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compile/section.h"
#include "style/project_style.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// The section element of a "toc" section's page; `id_attr` (" id=\"...\"" or empty) goes on it.
std::string render_toc_content(EpubRun& run, const std::vector<compile::Section>& sections, const style::ProjectStyleConfig& style,
                               std::string_view id_attr = {});

// The whole "contents.xhtml" document.
std::string render_generated_contents_page(EpubRun& run, const std::vector<compile::Section>& sections,
                                           const style::ProjectStyleConfig& style);

// A chapter number as the contents page writes it: empty when the style hides numbers.
std::string chapter_number_text(EpubRun& run, std::uint32_t number, const style::ProjectStyleConfig& style);

// The contents heading of the navigation document and the generated page: the style's title,
// trimmed, or "Contents".
std::string contents_title(const style::ProjectStyleConfig& style);

}  // namespace tavlen::epub
