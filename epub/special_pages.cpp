/*
 * Builds the XHTML of a book's special pages as strings, with their look written into inline style
 * attributes taken from the project style. The title page comes out as a whole document; the other
 * pages come out as one section element, for a caller to place in a file. Section content arrives
 * as finished markup and is pasted in as it stands, while titles, names and notice lines are plain
 * text and are escaped here. The glossary takes two steps: its parsed blocks become a definition
 * list, and the page's section is then put around markup of that kind.
 */
#include "epub/special_pages.h"

#include "bookparts/special_page.h"
#include "common/text.h"
#include "compile/section_text.h"
#include "document/contents_headings.h"
#include "epub/block_xhtml.h"
#include "epub/build_state.h"
#include "epub/inline_xhtml.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

using compile::Section;
using document::TiptapNode;
using style::ElemAlignment;
using style::ElementStyle;
using style::ProjectStyleConfig;

namespace {

constexpr std::string_view kTitlePageCss = "body { margin: 0; padding: 0; }";

std::string heading(const Section& section, const ElementStyle& title_style, const ProjectStyleConfig& style) {
  return "\n  <h1" + special_page_title_style_attr(title_style, style) + ">" + xml_escape(section.title) + "</h1>";
}

// Open tag, title and body of the pages that share one shape.
std::string titled_page(const Section& section, std::string_view extra_class, const ElementStyle& title_style,
                        const ElementStyle& body_style, const ProjectStyleConfig& style, std::string_view content) {
  // The content is not escaped here, so it must already be well-formed XHTML; an unclosed tag in
  // it would break the whole file.
  return special_page_section_open_tag(section, extra_class) + heading(section, title_style, style) + "\n<div" +
         style_attr(body_style, style) + ">" + std::string(content) + "</div>\n</section>";
}

// A term without its bold: the style sheet makes terms bold when the book wants them so.
std::string glossary_term_to_xhtml(EpubRun& run, const std::vector<TiptapNode>& term, const ProjectStyleConfig& style) {
  std::string out;
  for (const TiptapNode& node : term) {
    if (node.type.name() == "text") {
      std::vector<document::TiptapMark> marks;
      // Filters into a copy, so the parsed node keeps its marks: a term that is bold and italic is
      // written in italics alone.
      for (const auto& mark : node.marks) {
        if (mark.type != "bold") marks.push_back(mark);
      }
      out += apply_marks_xhtml(run, xml_escape(node.text.value_or("")), marks);
    } else {
      bool first = false;
      out += node_to_xhtml(run, node, style, first, true);
    }
  }
  return out;
}

// The term's bare text, without marks or escaping, used to find its initial and not for output.
// Inline nodes other than text add nothing, so a term without text nodes gives an empty string.
std::string term_text(const std::vector<TiptapNode>& term) {
  std::string out;
  for (const TiptapNode& node : term) {
    if (node.type.name() == "text") out += node.text.value_or("");
  }
  return out;
}

}  // namespace

std::string special_page_section_open_tag(const Section& section, std::string_view extra_class) {
  // Front matter is asked first, so a section flagged as both counts as front matter. The class
  // below uses the same order, which keeps type and class in agreement.
  const std::string type = section.is_front_matter  ? infer_epub_type_frontmatter(section.title)
                           : section.is_back_matter ? infer_epub_type_backmatter(section.title)
                                                    : "chapter";
  const char* cls = section.is_front_matter ? "frontmatter" : section.is_back_matter ? "backmatter" : "chapter";
  return "<section epub:type=\"" + type + "\" role=\"" + role_of(type) + "\" class=\"" + cls + std::string(extra_class) +
         "\" id=\"section-" + sanitize_id(section.id) + "\">";
}

std::string special_page_title_style_attr(const ElementStyle& element, const ProjectStyleConfig& style) {
  std::string out = font_family_declaration(element, style);
  out += "font-size: " + two_decimals(element.font_size_multiplier * 1.8f) + "em; ";
  // The plain values are written too: without "font-weight: 400" a reader's own default would
  // still show an h1 in bold.
  out += element.bold ? "font-weight: 700; " : "font-weight: 400; ";
  out += element.italic ? "font-style: italic; " : "font-style: normal; ";
  if (element.small_caps) out += "font-variant: small-caps; ";
  // A line height of zero or less writes nothing, and the heading inherits its spacing.
  if (element.line_height > 0.0f) out += "line-height: " + two_decimals(element.line_height) + "; ";
  switch (element.alignment) {
    case ElemAlignment::left: out += "text-align: left; "; break;
    case ElemAlignment::center:
    case ElemAlignment::center_block: out += "text-align: center; "; break;
    case ElemAlignment::right: out += "text-align: right; "; break;
    case ElemAlignment::justified: out += "text-align: justify; "; break;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // The attribute is double-quoted: a font name that holds a quote must not end it.
  return " style=\"" + xml_escape(out) + "\"";
}

// Works on its own copy, so the project style stays as it was. Left and justified both turn into
// centred.
ElementStyle centred_unless_right(ElementStyle element) {
  if (element.alignment != ElemAlignment::right) element.alignment = ElemAlignment::center;
  return element;
}

std::string render_title_page(EpubRun& run, std::string_view title, std::string_view subtitle, std::string_view author,
                              const ProjectStyleConfig& style, std::string_view id_attr) {
  const auto& page = style.special_pages.title_page;
  std::string out = xhtml_header(run, title, kTitlePageCss) + "<section epub:type=\"titlepage\" class=\"sp-title-page\"" +
                    std::string(id_attr) + ">\n  <h1" +
                    special_page_title_style_attr(centred_unless_right(page.title_style), style) + ">" +
                    xml_escape(title) + "</h1>\n";
  // With both lines blank no div is written at all; with one of them blank the div holds a single
  // paragraph.
  if (!tavlen::is_blank(subtitle) || !tavlen::is_blank(author)) {
    out += "  <div" + style_attr(centred_unless_right(page.body_style), style) + ">\n";
    if (!tavlen::is_blank(subtitle)) out += "    <p>" + xml_escape(subtitle) + "</p>\n";
    if (!tavlen::is_blank(author)) out += "    <p>" + xml_escape(author) + "</p>\n";
    out += "  </div>\n";
  }
  return out + "</section>\n</body>\n</html>";
}

std::string render_copyright_content(const ProjectStyleConfig& style, std::string_view author, std::string_view year,
                                     std::string_view content, std::string_view id_attr) {
  const auto& page = style.special_pages.copyright;
  std::string notice;
  // The notice takes the year before the author, the reverse of this function's own parameters.
  // Both are string views here, so mind the order when changing either call.
  for (const std::string& line : bookparts::special_page::copyright_notice(page, year, author)) {
    notice += "<p>" + xml_escape(line) + "</p>";
  }
  ElementStyle body = page.body_style;
  body.font_size_multiplier = 1.0f;  // the style sheet sets the page's size
  return "<section epub:type=\"copyright-page\" role=\"doc-credit\" class=\"sp-copyright\"" + std::string(id_attr) +
         style_attr(body, style) + ">" + notice + std::string(content) + "</section>";
}

std::string render_foreword_content(const Section& section, const ProjectStyleConfig& style, std::string_view author,
                                    std::string_view content) {
  const auto& page = style.special_pages.foreword;
  std::string out = special_page_section_open_tag(section, " sp-foreword") + heading(section, page.title_style, style);
  // A name set for the page wins over the book's author; the author stands in when that name is
  // empty.
  const std::string name = page.byline_name.empty() ? std::string(author) : page.byline_name;
  if (!name.empty() && page.show_author_line) {
    // The byline follows the title's alignment, not the body's. Centred, centred block and
    // justified all end up as "center".
    const char* align = page.title_style.alignment == ElemAlignment::left    ? "left"
                        : page.title_style.alignment == ElemAlignment::right ? "right"
                                                                             : "center";
    out += "\n  <p class=\"se-byline\" style=\"text-align:" + std::string(align) +
           ";font-style:italic;font-size:0.9em;\">by " + xml_escape(name) + "</p>";
  }
  return out + "\n  <div" + style_attr(page.body_style, style) + ">" + std::string(content) + "</div>\n</section>";
}

std::string render_about_author_content(const Section& section, const ProjectStyleConfig& style,
                                        const std::optional<std::string>& photo, std::string_view content) {
  const auto& page = style.special_pages.about_author;
  std::string out = special_page_section_open_tag(section, " sp-about-author") + heading(section, page.title_style, style) + "\n";
  const std::string attr = style_attr(page.body_style, style);
  // The layout alone is not enough: without a picture the page falls back to the plain div, and
  // the optional is read after this test has passed.
  if (photo && page.layout == style::AboutAuthorLayout::with_photo) {
    out += "<div class=\"sp-about-author-with-photo\">" + *photo + "<div class=\"sp-about-body\"" + attr + ">" +
           std::string(content) + "</div></div>";
  } else {
    out += "<div" + attr + ">" + std::string(content) + "</div>";
  }
  return out + "\n</section>";
}

std::string render_also_by_content(const Section& section, const ProjectStyleConfig& style, std::string_view content) {
  const auto& page = style.special_pages.also_by;
  return titled_page(section, " sp-also-by", page.title_style, page.body_style, style, content);
}

std::string render_glossary_content(const Section& section, const ProjectStyleConfig& style, std::string_view content) {
  const auto& page = style.special_pages.glossary;
  return titled_page(section, " sp-glossary", page.title_style, page.body_style, style, content);
}

// Walks the blocks once, in the order given, and does no sorting. With letter headings on, Ale,
// Arch, Bell gives heading A, a list of two, heading B and a list of one; Ale, Bell, Arch would
// give A, B and A again.
std::string render_glossary_body_xhtml(EpubRun& run, const std::vector<TiptapNode>& nodes, const ProjectStyleConfig& style) {
  std::string out;
  bool list_open = false;
  std::optional<std::string> letter;
  bool page_first = false;  // the page's own blocks never get the opening treatment
  const auto close_list = [&] {
    if (list_open) out += "\n</dl>";
    list_open = false;
  };
  const std::size_t offset = run.heading_index_offset;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const TiptapNode& node = nodes[i];
    const auto entry = node.type.name() == "paragraph" ? TiptapNode::split_glossary_entry(node.content) : std::nullopt;
    if (!entry) {
      // Other blocks may not stand inside a dl, so the list ends before them. The letter is kept,
      // so a picture between two A terms opens a new list but does not repeat the A.
      close_list();
      // Headings keep the ids the contents links name, as in any other section.
      if (document::heading_level_of(node)) run.next_heading_anchor = "h-" + std::to_string(offset + i + 1);
      out += node_to_xhtml(run, node, style, page_first, true);
      // An anchor the block did not use must not pass to a later heading.
      run.next_heading_anchor.reset();
      continue;
    }
    const auto& [term, definition] = *entry;
    if (style.special_pages.glossary.alphabetical_headers) {
      const std::string text = term_text(term);
      const std::string initial = tavlen::upper_initial(text, run.current_book_lang);
      // A term without an initial gets no heading and joins the entries before it. The first real
      // initial differs from the still empty letter, so it does get one.
      if (!initial.empty() && initial != letter) {
        close_list();
        out += "\n<div class=\"sp-glossary-alpha\">" + xml_escape(initial) + "</div>";
        letter = initial;
      }
    }
    if (!list_open) {
      out += "\n<dl>";
      list_open = true;
    }
    std::string definition_xhtml;
    bool entry_first = false;
    for (const TiptapNode& part : definition) definition_xhtml += node_to_xhtml(run, part, style, entry_first, true);
    out += "\n<dt>" + glossary_term_to_xhtml(run, term, style) + "</dt><dd>" + definition_xhtml + "</dd>";
  }
  // Ends the list left open when the last block was an entry; it does nothing when no list is
  // open.
  close_list();
  return out;
}

}  // namespace tavlen::epub
