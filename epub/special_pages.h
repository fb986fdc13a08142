// Front- and back-matter pages with a layout of their own: the title page, the copyright page,
// the foreword (and preface), the about-the-author page, the also-by page and the glossary. The
// section renderer writes the head and the closing of the file around them and converts the
// section's content beforehand; the glossary's content is written here from its parsed blocks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compile/section.h"
#include "document/tiptap.h"
#include "style/project_style.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// "<section epub:type=… role=… class=…{extra} id="section-{id}">": the type and role from the
// section's matter and title, the class "frontmatter", "backmatter" or "chapter". `extra` begins
// with a space (" sp-foreword"). The id is the one the build's link map names.
std::string special_page_section_open_tag(const compile::Section& section, std::string_view extra_class);

// The inline style attribute (with its leading space) of a special page's title heading; never
// empty: size, weight and style are always written.
std::string special_page_title_style_attr(const style::ElementStyle& element, const style::ProjectStyleConfig& style);

// A title-page element style: centred unless it is set to the right.
style::ElementStyle centred_unless_right(style::ElementStyle element);

// The complete title page document. `id_attr` (" id=…", or empty) goes on the section element.
std::string render_title_page(EpubRun& run, std::string_view title, std::string_view subtitle, std::string_view author,
                              const style::ProjectStyleConfig& style, std::string_view id_attr = {});

// The copyright section element: the notice of the style's preset, then the page's own content.
std::string render_copyright_content(const style::ProjectStyleConfig& style, std::string_view author,
                                     std::string_view year, std::string_view content, std::string_view id_attr = {});

// The foreword or preface section element, with its byline when the style asks for one.
std::string render_foreword_content(const compile::Section& section, const style::ProjectStyleConfig& style,
                                    std::string_view author, std::string_view content);

// The about-the-author section element; `photo` is the picture's markup, used with the
// "with_photo" layout only.
std::string render_about_author_content(const compile::Section& section, const style::ProjectStyleConfig& style,
                                        const std::optional<std::string>& photo, std::string_view content);

std::string render_also_by_content(const compile::Section& section, const style::ProjectStyleConfig& style,
                                   std::string_view content);
std::string render_glossary_content(const compile::Section& section, const style::ProjectStyleConfig& style,
                                    std::string_view content);

// The glossary's content: each paragraph that starts with bold text becomes a term and its
// definition in a definition list, under letter headings when the style asks for them; every
// other block is written as usual.
std::string render_glossary_body_xhtml(EpubRun& run, const std::vector<document::TiptapNode>& nodes,
                                       const style::ProjectStyleConfig& style);

}  // namespace tavlen::epub
