// The section files of the package: the document head every XHTML file shares, the id scheme of
// sections, the epub:type, role and class of body sections, the inline style of an element
// style, and one XHTML document per section, chosen by the section's kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compile/compile_records.h"
#include "compile/section.h"
#include "epub/build_state.h"
#include "style/project_style.h"

namespace tavlen::epub {

// How a section body is written: with the chapter opening's first-paragraph treatment, and as
// nested front or back matter.
struct BodyOptions {
  bool first_paragraph = false;
  bool nested = false;
};

// The XHTML of a section's TipTap body (the text between the section element's tags), followed by
// the asides of the footnotes it holds when they stay in the section's file. Headings carry the
// ids "h-{n}" counted from the build's heading offset, so contents links reach them.
std::string section_body_xhtml(EpubRun& run, std::string_view content, const style::ProjectStyleConfig& style,
                               const BodyOptions& options);

// The head of every XHTML document of the package, through the opening body tag. `extra_css`,
// when not empty, goes into a style element.
std::string xhtml_header(const EpubRun& run, std::string_view title, std::string_view extra_css = {});

// Every character that is a Unicode letter or number kept, any other one turned into "-".
std::string sanitize_id(std::string_view text);

// The inline style attribute of an element style (" style=\"...\"") or the empty text.
std::string style_attr(const style::ElementStyle& element, const style::ProjectStyleConfig& style);
// "font-family: {stack}; " for an element style that names a family other than the body's; empty
// for "body".
std::string font_family_declaration(const style::ElementStyle& element, const style::ProjectStyleConfig& style);
// A number in fixed notation with two decimals ("1.50").
std::string two_decimals(float value);

std::string infer_epub_type_frontmatter(std::string_view title);
std::string infer_epub_type_backmatter(std::string_view title);
// The ARIA role of a section of that epub:type: "doc-{type}" for the types that have one, else
// "doc-chapter".
std::string role_of(std::string_view type);

// The complete XHTML document of a section's file; the empty text for a full-page picture
// section without its picture.
std::string render_section(EpubRun& run, const compile::Section& section, const std::vector<compile::Section>& sections,
                           const style::ProjectStyleConfig& style, const compile::CompileMeta& meta,
                           compile::ExportTarget target);

// The dedication and epigraph files, and the section element they share.
std::string render_section_centered(EpubRun& run, const compile::Section& section, bool is_epigraph,
                                    const style::ProjectStyleConfig& style);
std::string render_centered_content(const style::ProjectStyleConfig& style, bool is_epigraph, std::string_view body,
                                    std::string_view id_attr = {});

// The last component of a stored picture name (parts split at "/" and "\\"): the name a picture
// has inside the package.
std::string last_path_component(std::string_view path);

// The closings of documents: after a section element, and after a section a called part wrote.
inline constexpr std::string_view kCloseSection = "\n</section>\n</body>\n</html>";
inline constexpr std::string_view kCloseBody = "\n</body>\n</html>";

}  // namespace tavlen::epub
