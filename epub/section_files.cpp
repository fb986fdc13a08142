/*
 * Writes the XHTML document of one section, with render_section choosing the renderer by the
 * section's kind and falling back to a body section. The documents put together here consist of
 * the head from xhtml_header, a section element and a closing constant that must match what is
 * still open. The EpubRun is shared state: walking a body leaves its footnote asides there, so
 * they have to be drained after that walk and before the next section is walked. The helpers for
 * ids, roles and inline styles keep the markup of the different pages alike.
 */
#include "epub/section_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "bookparts/rtl.h"
#include "bookparts/special_page.h"
#include "common/number_text.h"
#include "common/text.h"
#include "compile/section_text.h"
#include "document/plain_text.h"
#include "document/tiptap.h"
#include "epub/block_xhtml.h"
#include "epub/build_state.h"
#include "epub/chapter_opener.h"
#include "epub/contents_pages.h"
#include "epub/index_page.h"
#include "epub/kindle_hyphenation.h"
#include "epub/note_refs.h"
#include "epub/references_xhtml.h"
#include "epub/special_pages.h"
#include "epub/part_pages.h"
#include "epub/picture_pages.h"
#include "epub/xml_escape.h"
#include "style/effective_fonts.h"
#include "epub/epub_element_css.h"
#include "style/font_refs.h"

namespace tavlen::epub {

using compile::Section;

namespace {

// A percentage height needs a parent with a definite height, so html and body both get one for the
// pages that use this rule.
constexpr std::string_view kCssA = "html, body { margin: 0; padding: 0; height: 100%; }";

// Starts with a space so that it can follow another attribute directly. The id "ch 1" becomes
// section-ch-1; a link to the section has to pass the id through sanitize_id as well.
std::string id_attr_of(const Section& section) { return " id=\"section-" + sanitize_id(section.id) + "\""; }

std::string body_of(EpubRun& run, const Section& section, const style::ProjectStyleConfig& style, const BodyOptions& options,
                    compile::ExportTarget target, std::string_view language) {
  std::string xhtml = section_body_xhtml(run, section.content, style, options);
  // The body already ends with its footnote asides at this point, so the notes are hyphenated
  // along with the text.
  if (target == compile::ExportTarget::kindle) xhtml = apply_kindle_hyphenation(xhtml, language);
  return xhtml;
}

// An explicit chapter kind wins over everything. Otherwise the title decides within front or back
// matter, and the front matter flag is tested first.
std::string body_epub_type(const Section& section) {
  if (section.chapter_kind) return *section.chapter_kind;
  if (section.is_front_matter) return infer_epub_type_frontmatter(section.title);
  if (section.is_back_matter) return infer_epub_type_backmatter(section.title);
  return "chapter";
}

std::string class_of(const Section& section) {
  // Tested before the matter flags, so these kinds keep the back matter class even when the
  // section is flagged as front matter.
  if (section.kind == "teaser" || section.kind == "book_club" || section.kind == "acknowledgments") {
    return "backmatter sp-plain-backmatter";
  }
  if (section.is_front_matter) return "frontmatter";
  if (section.is_back_matter) return "backmatter";
  return "chapter";
}

// Looks for each word anywhere in the title, and the first hit in list order wins, not the first
// in the title: "Introduction and Preface" gives "preface" because that word is listed earlier.
// Only the title is lower-cased, so the listed words must be lower case already.
std::string first_word_type(std::string_view title, std::initializer_list<std::pair<std::string_view, std::string_view>> words,
                            std::string_view fallback) {
  const std::string folded = tavlen::ascii_lower(title);
  for (const auto& [word, type] : words) {
    if (folded.find(word) != std::string::npos) return std::string(type);
  }
  return std::string(fallback);
}

std::string render_body_section(EpubRun& run, const Section& section, const style::ProjectStyleConfig& style, compile::ExportTarget target,
                                std::string_view language) {
  const std::string type = body_epub_type(section);
  const std::string opening = "<section epub:type=\"" + type + "\" role=\"" + role_of(type) + "\" class=\"" +
                              class_of(section) + "\"" + id_attr_of(section) + ">";
  // Matter sections get an opener only if their heading is shown and not empty. On either path the
  // section element must still be open afterwards, because the body and kCloseSection follow.
  const bool opener = section.opens_chapter ||
                      ((section.is_front_matter || section.is_back_matter) && section.show_heading && !section.title.empty());
  std::string out = opener ? chapter_opener_file(run, section, opening, style, target) : xhtml_header(run, section.title) + opening;
  BodyOptions options;
  // An opening scene gets the first-paragraph treatment even if the section does not open a
  // chapter itself.
  options.first_paragraph = section.opens_chapter || section.role == compile::SectionRole::opening_scene;
  options.nested = section.role == compile::SectionRole::front_matter || section.role == compile::SectionRole::back_matter;
  out += "\n" + body_of(run, section, style, options, target, language);
  return out + std::string(kCloseSection);
}

// The XHTML of a special page's content, without the footnote asides that follow the page.
std::string special_content(EpubRun& run, const Section& section, const style::ProjectStyleConfig& style, const BodyOptions& options) {
  // The footnotes met in this walk stay in the run until render_special_page drains them.
  const document::TiptapDoc& doc = run.bodies.of(section.content);
  if (section.kind == "glossary") return render_glossary_body_xhtml(run, doc.content, style);
  return doc_to_xhtml(run, doc, style, options.first_paragraph, options.nested);
}

// The author's photo as the about-the-author page shows it, when the book has one in the package.
std::optional<std::string> author_photo(EpubRun& run, const style::ProjectStyleConfig& style, const compile::CompileMeta& meta) {
  if (style.special_pages.about_author.layout != style::AboutAuthorLayout::with_photo || meta.author_photo_path.empty()) {
    return std::nullopt;
  }
  const std::string name = last_path_component(meta.author_photo_path);
  // A path that ends in a separator, such as "photos/", has an empty last component.
  if (name.empty()) return std::nullopt;
  if (!picture_in_package(run, name)) return std::nullopt;
  // Counted only once every check has passed and the image will be written. The first number
  // counts images and the second those with alternative text, so an empty author name raises only
  // the first.
  ++run.image_alt_stats.first;
  if (!meta.author.empty()) ++run.image_alt_stats.second;
  return "<img src=\"../Images/" + xml_escape(name) + "\" alt=\"" + xml_escape(meta.author) + "\"/>";
}

std::string render_special_page(EpubRun& run, const Section& section, const style::ProjectStyleConfig& style,
                                const compile::CompileMeta& meta, compile::ExportTarget target) {
  const std::string& kind = section.kind;
  const bool opening = kind == "preface" || kind == "foreword";
  // Preface and foreword read like chapter openings and get the first-paragraph treatment; the
  // other kinds are written as nested matter instead.
  std::string content = special_content(run, section, style, BodyOptions{opening, !opening});
  if (target == compile::ExportTarget::kindle) content = apply_kindle_hyphenation(content, meta.language);
  std::string body;
  if (opening) {
    body = render_foreword_content(section, style, meta.author, content);
  } else if (kind == "also_by") {
    body = render_also_by_content(section, style, content);
  } else if (kind == "glossary") {
    body = render_glossary_content(section, style, content);
  } else {
    // Takes whatever kind is left, which is about_author as long as render_section sends only its
    // five kinds here.
    body = render_about_author_content(section, style, author_photo(run, style, meta), content);
  }
  return xhtml_header(run, section.title) + body + drain_section_footnote_asides_xhtml(run) + std::string(kCloseBody);
}

std::string render_copyright_page(EpubRun& run, const Section& section, const style::ProjectStyleConfig& style,
                                  const compile::CompileMeta& meta) {
  // Placeholders are filled in the raw content before parsing, so this page parses its own filled
  // text instead of asking run.bodies for the section's content.
  const std::string filled = bookparts::special_page::fill_copyright_placeholders(section.content, style.book_metadata);
  // Must stay a statement of its own. C++ does not fix the order in which the operands of + are
  // evaluated, so inside the expression below the asides could be drained before the walk has
  // collected them.
  const std::string content = doc_to_xhtml(run, document::TiptapDoc::parse(filled), style, false, true);
  return xhtml_header(run, "Copyright", kCssA) + render_copyright_content(style, meta.author, meta.year, content, id_attr_of(section)) +
         drain_section_footnote_asides_xhtml(run) + std::string(kCloseBody);
}

}  // namespace

std::string two_decimals(float value) { return fixed_f32(value, 2); }

std::string font_family_declaration(const style::ElementStyle& element, const style::ProjectStyleConfig& style) {
  // Leaving the declaration out lets the element inherit the body font.
  if (element.font_family == "body") return "";
  const std::string key = element_font_key(style, element.font_family, element.custom_font);
  return "font-family: " +
         style::font_stem_to_css_stack(key, style::effective_body_css_stack(style), style::effective_header_css_stack(style)) +
         "; ";
}

// Needs an exact match, unlike the title lookups: "preface" gives "doc-preface", while a general
// type such as "frontmatter" gets "doc-chapter".
std::string role_of(std::string_view type) {
  static const std::pair<std::string_view, std::string_view> kRoles[] = {
      {"preface", "doc-preface"},         {"prologue", "doc-prologue"},         {"epilogue", "doc-epilogue"},
      {"foreword", "doc-foreword"},       {"dedication", "doc-dedication"},     {"introduction", "doc-introduction"},
      {"acknowledgments", "doc-acknowledgments"}};
  for (const auto& [word, role] : kRoles) {
    if (word == type) return std::string(role);
  }
  return "doc-chapter";
}

std::string last_path_component(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string section_body_xhtml(EpubRun& run, std::string_view content, const style::ProjectStyleConfig& style,
                               const BodyOptions& options) {
  const document::TiptapDoc& doc = run.bodies.of(content);
  std::string out = doc_to_xhtml(run, doc, style, options.first_paragraph, options.nested);
  out += drain_section_footnote_asides_xhtml(run);  // after the walk that collected them
  return out;
}

// The title is escaped, but the extra CSS goes in as it stands; since the file is XML, that CSS
// must not contain '<' or '&'. It comes after the link to main.css, so at equal specificity its
// rules win.
std::string xhtml_header(const EpubRun& run, std::string_view title, std::string_view extra_css) {
  // The class on the root element puts the whole document under the sheet's ".se-rtl " rules.
  // Other books get neither attribute.
  const std::string dir = run.direction.book == bookparts::rtl::Dir::Rtl ? " dir=\"rtl\" class=\"se-rtl\"" : "";
  const std::string css = extra_css.empty() ? "" : "\n  <style>\n    " + std::string(extra_css) + "\n  </style>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
         run.current_book_lang + "\"" + dir + ">\n<head>\n  <meta charset=\"UTF-8\"/>\n  <title>" + xml_escape(title) +
         "</title>\n  <link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/main.css\"/>" + css +
         "\n</head>\n<body>\n";
}

// Walks by code point, so a multi-byte character gives one dash and not one per byte. Each
// rejected character gives its own dash: "a, b" becomes "a--b". Accented letters stay as they are.
std::string sanitize_id(std::string_view text) {
  std::string out;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // Moves i past the character and sets c below zero for malformed UTF-8, which the test on c
    // then turns into a dash.
    U8_NEXT(text.data(), i, length, c);
    const bool keep = c >= 0 && (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE);
    if (keep) {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    } else {
      out += '-';
    }
  }
  return out;
}

// Writes only what departs from the inherited style, so a default element gives no attribute at
// all. Each declaration ends in "; " to let the next one follow, and the last space is trimmed at
// the end.
std::string style_attr(const style::ElementStyle& element, const style::ProjectStyleConfig& style) {
  std::string out = font_family_declaration(element, style);
  // Compared with a tolerance because the multiplier is a float. A factor of 1.2 is written as
  // 1.20em, and one within 0.001 of 1 is left out.
  if (std::fabs(element.font_size_multiplier - 1.0f) > 0.001f) {
    out += "font-size: " + two_decimals(element.font_size_multiplier) + "em; ";
  }
  if (element.italic) out += "font-style: italic; ";
  if (element.bold) out += "font-weight: 700; ";
  if (element.small_caps) out += "font-variant: small-caps; ";
  // Zero or less counts as not set, and the inherited line height stays.
  if (element.line_height > 0.0f) out += "line-height: " + two_decimals(element.line_height) + "; ";
  switch (element.alignment) {
    case style::ElemAlignment::center:
    case style::ElemAlignment::center_block: out += "text-align: center; "; break;
    case style::ElemAlignment::right: out += "text-align: right; "; break;
    case style::ElemAlignment::justified: out += "text-align: justify; "; break;
    // Writes nothing, so the alignment is inherited rather than forced to the left.
    case style::ElemAlignment::left: break;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // The attribute is double-quoted: a font name that holds a quote must not end it.
  return out.empty() ? "" : " style=\"" + xml_escape(out) + "\"";
}

// The singular "acknowledgment" also matches the plural title, because the lookup accepts any part
// of the title.
std::string infer_epub_type_frontmatter(std::string_view title) {
  return first_word_type(title,
                         {{"prologue", "prologue"}, {"dedication", "dedication"}, {"epigraph", "epigraph"},
                          {"foreword", "foreword"}, {"preface", "preface"}, {"introduction", "introduction"},
                          {"acknowledgment", "acknowledgments"}},
                         "frontmatter");
}

// The order matters where a title holds two of the words: "Author's Acknowledgments" becomes
// "other-credits" because "author" is listed first.
std::string infer_epub_type_backmatter(std::string_view title) {
  return first_word_type(title,
                         {{"epilogue", "epilogue"}, {"afterword", "afterword"}, {"author", "other-credits"},
                          {"acknowledgment", "acknowledgments"}, {"bibliography", "bibliography"}, {"index", "index"},
                          {"glossary", "glossary"}},
                         "backmatter");
}

std::string render_centered_content(const style::ProjectStyleConfig& style, bool is_epigraph, std::string_view body,
                                    std::string_view id_attr) {
  std::string text(body);
  const auto& pages = style.special_pages;
  if (is_epigraph && pages.epigraph.show_rule_above_attribution) {
    // Has to equal the attribution paragraph's start tag character for character. Only the first
    // match gets the rule above it, and without a match the text stays as it is.
    const std::string marker = "<p class=\"se-attribution\">";
    if (auto at = text.find(marker); at != std::string::npos) {
      text.insert(at, "<hr class=\"se-attribution-rule\"/>\n");
    }
  }
  const std::string attr = style_attr(is_epigraph ? pages.epigraph.body_style : pages.dedication.body_style, style);
  return is_epigraph ? "<section epub:type=\"epigraph\" role=\"doc-epigraph\" class=\"sp-centered sp-epigraph\"" +
                           std::string(id_attr) + attr + ">" + text + "</section>"
                     : "<section epub:type=\"dedication\" role=\"doc-dedication\" class=\"sp-centered\"" +
                           std::string(id_attr) + attr + ">" + text + "</section>";
}

std::string render_section_centered(EpubRun& run, const Section& section, bool is_epigraph, const style::ProjectStyleConfig& style) {
  // The result already contains the drained asides, so the notes end up inside the section
  // element. That element is closed by render_centered_content, which is why kCloseBody follows
  // below and not kCloseSection.
  const std::string body = section_body_xhtml(run, section.content, style, BodyOptions{false, true});
  return xhtml_header(run, section.title, kCssA) + render_centered_content(style, is_epigraph, body, id_attr_of(section)) +
         std::string(kCloseBody);
}

// The full section list is needed only for the contents page; the other kinds work from their own
// section, the run and the settings.
std::string render_section(EpubRun& run, const Section& section, const std::vector<Section>& sections,
                           const style::ProjectStyleConfig& style, const compile::CompileMeta& meta,
                           compile::ExportTarget target) {
  const std::string& kind = section.kind;
  const std::string language = meta.language;
  if (kind == "toc") {
    // A contents page with a book scope lists what toc_scope selects for it; without one it lists
    // all sections.
    const std::vector<Section> listed = section.book_scope ? compile::toc_scope(sections, *section.book_scope) : sections;
    return xhtml_header(run, style.special_pages.toc.title_text) + render_toc_content(run, listed, style, id_attr_of(section)) +
           std::string(kCloseBody);
  }
  if (kind == "part") return render_part_page(run, section, style, target);
  if (kind == "index") {
    // The section gives only its title and id here. The entries come from the run, so the
    // section's own content is not read.
    return xhtml_header(run, section.title) + "<section epub:type=\"index\" role=\"doc-index\" class=\"backmatter sp-index\"" +
           id_attr_of(section) + ">\n  <h1>" + xml_escape(section.title) + "</h1>\n" + std::string(kIndexStart) + "\n" +
           index_region_xhtml(run, nullptr) + std::string(kIndexEnd) + std::string(kCloseSection);
  }
  if (kind == "copyright") return render_copyright_page(run, section, style, meta);
  if (kind == "title_page") {
    // A picture of the section's own takes the place of the typeset title page.
    if (auto file = section_picture_file(run, section)) {
      return render_full_bleed_image_page_with(run, section, style.print_specs.page_size, "titlepage", "sp-title-page", file, 100);
    }
    // A scoped title page uses the scope as its title and leaves the subtitle out; otherwise both
    // come from the book's metadata. If the chosen title is empty, the section's title stands in.
    const std::string title = section.book_scope ? *section.book_scope : meta.title;
    return render_title_page(run, title.empty() ? section.title : title, section.book_scope ? "" : meta.subtitle, meta.author,
                             style, id_attr_of(section));
  }
  // The plan is optional and has to be tested before its bibliography is read.
  if (kind == "references" && run.citation_plan && !run.citation_plan->bibliography.empty()) {
    return build_references_page(run, *run.citation_plan, target, language, id_attr_of(section));
  }
  if (kind == "dedication" || kind == "epigraph") return render_section_centered(run, section, kind == "epigraph", style);
  if (kind == "full_page_image") return render_full_page_picture(run, section, style);
  // Keep this list in step with the branches of render_special_page: a kind added only here would
  // come out as an about-the-author page.
  if (kind == "preface" || kind == "foreword" || kind == "also_by" || kind == "glossary" || kind == "about_author") {
    return render_special_page(run, section, style, meta, target);
  }
  // "references" without a bibliography, and every other kind, is a body section.
  return render_body_section(run, section, style, target, language);
}

}  // namespace tavlen::epub
