/*
 * Turns a tree of contents entries into nested XHTML lists for two pages. Both get the tree from
 * build_toc_tree with the same heading settings and parsed bodies, then part ways.
 * render_toc_content admits sections by toc_page_eligible, lists them with render_page_items and
 * returns a bare section element, while render_generated_contents_page uses toc_eligible and
 * render_nav_items and returns a complete document.
 */
#include "epub/contents_pages.h"

#include "common/text.h"
#include "compile/section_text.h"
#include "epub/chapter_opener.h"
#include "epub/section_files.h"
#include "epub/special_pages.h"
#include "epub/toc_tree.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

using compile::Section;

namespace {

void render_page_items(EpubRun& run, const std::vector<TocNode>& nodes, const style::ProjectStyleConfig& style, std::string& out,
                       const std::string& indent) {
  for (const TocNode& node : nodes) {
    const Section& section = *node.section;
    std::string cls, prefix, fragment, label;
    // A heading entry links into its section's file by anchor and takes no number; the pair holds
    // the text first, then the anchor.
    if (node.heading) {
      cls = " class=\"toc-h" + std::to_string(node.level) + "\"";
      fragment = "#" + node.heading->second;
      label = xml_escape(node.heading->first);
    } else {
      // A title page whose book_scope equals its own title is classed like a part; other title
      // pages stay ordinary entries.
      const bool scoped_title = section.kind == "title_page" && section.book_scope && *section.book_scope == section.title;
      if (section.kind == "part" || scoped_title) cls = " class=\"toc-part\"";
      if (style.special_pages.toc.show_chapter_numbers && section.chapter_number) {
        const std::string number = chapter_number_text(run, *section.chapter_number, style);
        // When the style hides numbers the text is empty, and skipping the span also keeps the
        // separator from standing alone before the title.
        if (!number.empty()) {
          prefix = "<span class=\"toc-number\">" + xml_escape(number + std::string(style::kTocNumberSeparator)) + "</span>";
        }
      }
      label = xml_escape(section.title);
    }
    out += indent + "<li" + cls + "><a href=\"" + section_file_name(file_number_for(run, node)) + fragment + "\">" +
           prefix + label + "</a>";
    // A leaf closes at once, since a list without items is not valid XHTML. Children go in a list
    // inside the item, which therefore stays open until they are written.
    if (node.children.empty()) {
      out += "</li>\n";
      continue;
    }
    out += "\n" + indent + "  <ol>\n";
    // Four more spaces: two for the list and two for its items.
    render_page_items(run, node.children, style, out, indent + "    ");
    out += indent + "  </ol>\n" + indent + "</li>\n";
  }
}

}  // namespace

std::string chapter_number_text(EpubRun& run, std::uint32_t number, const style::ProjectStyleConfig& style) {
  return format_chapter_number(run, number, style.chapter_header.number_format);
}

std::string contents_title(const style::ProjectStyleConfig& style) {
  std::string title(tavlen::trim_white_space(style.special_pages.toc.title_text));
  return title.empty() ? "Contents" : title;
}

std::string render_toc_content(EpubRun& run, const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
                               std::string_view id_attr) {
  const auto [headings, deepest] = toc_heading_args(style);
  std::string items;
  render_page_items(run, build_toc_tree(sections, style, toc_page_eligible, headings, deepest, run.bodies), style, items, "      ");
  const auto& toc = style.special_pages.toc;
  // The title keeps the author's spacing: a blank title gives an empty heading here.
  return "<section epub:type=\"toc\" role=\"doc-toc\"" + std::string(id_attr) + ">\n  <h1" +
         special_page_title_style_attr(toc.title_style, style) + ">" + xml_escape(toc.title_text) + "</h1>\n  <nav" +
         style_attr(toc.body_style, style) + ">\n    <ol class=\"toc-list\">\n" + items + "    </ol>\n  </nav>\n</section>";
}

std::string render_generated_contents_page(EpubRun& run, const std::vector<Section>& sections, const style::ProjectStyleConfig& style) {
  const std::string title = contents_title(style);
  const auto [headings, deepest] = toc_heading_args(style);
  std::string items;
  render_nav_items(run, build_toc_tree(sections, style, toc_eligible, headings, deepest, run.bodies), items, "      ");
  return xhtml_header(run, title) + "<section epub:type=\"toc\" role=\"doc-toc\">\n  <h1>" + xml_escape(title) +
         "</h1>\n  <ol class=\"toc-list\">\n" + items + "  </ol>\n</section>\n</body>\n</html>";
}

}  // namespace tavlen::epub
