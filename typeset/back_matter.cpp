/*
 * Builds the Typst markup of one back-matter section, from its page break to its closing marks.
 * back_matter_page is the way in: it writes the header, takes the text from a ready-made body or
 * converts the section's document, then applies the body style and, for an author page with a
 * photo, the picture layout. Glossaries and list-style also-by pages have their own converters
 * here, which hand blocks they have no special form for to the general walker; other kinds go
 * through the general document conversion. The run is passed through each step and carries the
 * language, the parsed bodies and the markup depth they share.
 */
#include "typeset/back_matter.h"

#include <algorithm>

#include "common/text.h"
#include "document/plain_text.h"
#include "style/colour_helpers.h"
#include "style/json_numbers.h"
#include "typeset/typst_preamble.h"
#include "typeset/typst_text.h"
#include "typeset/block_markup.h"
#include "typeset/engine_world.h"
#include "typeset/inline_markup.h"
#include "typeset/markup_state.h"
#include "typeset/notes_markup.h"
#include "typeset/section_pictures.h"

namespace tavlen::typeset {

namespace {

using document::NodeKind;
using document::TiptapNode;
using Folder = std::optional<std::string>;


// A block's inline children without its trailing hard breaks, as nested inline markup.
std::string inline_children(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, const Folder& folder) {
  // Breaks are cut only from the end: text, break, text, break keeps the middle one. A paragraph
  // of nothing but breaks becomes an empty slice.
  auto end = node.content.end();
  while (end != node.content.begin() && (end - 1)->type.kind() == NodeKind::HardBreak) --end;
  return typst_inline_slice(run, std::vector<TiptapNode>(node.content.begin(), end), style, folder);
}

std::string other_node(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, const Folder& folder) {
  bool first = false;
  return walk_node_to_typst(run, node, style, first, true, folder, false);
}

// A list item's text on one line: the trimmed inline content of each of its blocks, joined by a
// space (an empty paragraph adds nothing, so an empty item gives an empty entry).
std::string list_item_text(TypstRun& run, const TiptapNode& item, const style::ProjectStyleConfig& style, const Folder& folder) {
  std::string out;
  for (const auto& block : item.content) {
    // Blocks are trimmed before the join, so paragraphs "Salt", blank and "Second edition" give
    // "Salt Second edition" with one space between them.
    std::string text = tavlen::trimmed(block.type.kind() == NodeKind::Paragraph ? inline_children(run, block, style, folder)
                                                                         : other_node(run, block, style, folder));
    if (text.empty()) continue;
    out += (out.empty() ? "" : " ") + text;
  }
  return out;
}

// Back-matter pages lose their folios only when no chapter follows them: a page between chapters
// keeps the numbering the reader is following.
bool folio_off(const SectionMarkupInput& in) {
  if (in.style.print_specs.backmatter_page_numbers) return false;
  const auto& all = in.all_sections;
  auto at = std::find_if(all.begin(), all.end(), [&](const compile::Section& s) { return s.id == in.section.id; });
  // A section absent from the list has no known successor and is treated as the end of the book.
  if (at == all.end()) return true;
  // With chapter, glossary, chapter the glossary keeps its folio; with chapter, glossary, also-by
  // it loses it. For the last section the range is empty, so none_of is true.
  return std::none_of(at + 1, all.end(), [](const compile::Section& s) { return s.opens_chapter; });
}

// Builds a glossary term's markup by hand instead of through the inline converter, because two
// marks need their own handling: bold is dropped, leaving the weight to the glossary's term_bold
// setting, and code picks the form of the text itself. The remaining marks are wrapped around the
// result.
std::string term_markup(TypstRun& run, const std::vector<TiptapNode>& term) {
  std::string out;
  for (const auto& node : term) {
    std::vector<document::TiptapMark> marks;
    bool code = false;
    for (const auto& mark : node.marks) {
      if (mark.type == "bold") continue;
      if (mark.type == "code") {
        code = true;
        continue;
      }
      marks.push_back(mark);
    }
    const std::string text = node.text.value_or("");
    std::string markup;
    // Inside a string literal, characters such as * or # stay text and are not read as Typst
    // markup. A node without text gives an empty string.
    if (!code) markup = "#text(\"" + typeset::typst_string_literal(text) + "\")";
    // A backtick would end the raw span early and let the rest be read as markup.
    else if (text.find('`') == std::string::npos) markup = "`" + text + "`";
    else markup = "#raw(\"" + typeset::typst_string_literal(text) + "\")";
    out += apply_marks(run, std::move(markup), marks);
  }
  return out;
}

}  // namespace

std::string glossary_typst(TypstRun& run, const std::vector<TiptapNode>& nodes, const style::ProjectStyleConfig& style,
                           const Folder& folder) {
  const auto& glossary = style.special_pages.glossary;
  std::string last_letter, out;
  for (const auto& node : nodes) {
    // A paragraph that does not split into term and definition is written as ordinary body text in
    // its place, as is any block that is not a paragraph.
    auto entry = node.type.kind() == NodeKind::Paragraph ? TiptapNode::split_glossary_entry(node.content) : std::nullopt;
    if (!entry) {
      out += other_node(run, node, style, folder);
      continue;
    }
    const auto& [term, definition] = *entry;
    if (glossary.alphabetical_headers) {
      std::string letter = tavlen::upper_initial(document::plain_text_of(term), run.language);
      // Entries keep the document's order and are not sorted, so terms starting A, B, A print the
      // A heading twice. A term with no initial gets no heading and leaves last_letter alone, so
      // the next term is still compared with the last heading printed.
      if (!letter.empty() && letter != last_letter) {
        out += "\n#v(1.1em, weak: true)\n#text(size: 1.05em, weight: \"bold\", tracking: 0.1em)[" +
               typeset::typst_escape_content(letter) + "]\n";
        last_letter = letter;
      }
    }
    std::string term_text = term_markup(run, term);
    if (glossary.term_bold) term_text = "#strong[" + term_text + "]";
    out += "\n#v(0.7em, weak: true)\n" + term_text + "\n#pad(left: 1.2em)[" +
           typst_inline_slice(run, definition, style, folder) + "]\n";
  }
  return out;
}

std::string also_by_list_typst(TypstRun& run, const std::vector<TiptapNode>& nodes, const style::ProjectStyleConfig& style,
                               const Folder& folder) {
  const std::string colour = style::hex_or_white(style.colors.text);
  // The rule under an entry uses the full text colour, while the words get bf appended as alpha:
  // 191 of 255, about 75% opaque. That reading needs a colour of six hex digits.
  auto entry = [&](const std::string& text) {
    return "#block(width: 100%, above: 0em, below: 0em, inset: (bottom: 0.45em, top: 0.45em), stroke: (bottom: 0.5pt + "
           "rgb(\"" + colour + "\")))[#text(fill: rgb(\"" + colour + "bf\"))[" + text + "]]\n";
  };
  std::string out;
  for (const auto& node : nodes) {
    if (node.type.kind() == NodeKind::Paragraph) {
      // Blank paragraphs are skipped, as each entry draws a rule even when it has no words.
      std::string text = tavlen::trimmed(inline_children(run, node, style, folder));
      if (!text.empty()) out += entry(text);
    } else if (node.type.kind() == NodeKind::BulletList) {
      for (const auto& item : node.content) out += entry(list_item_text(run, item, style, folder));
    } else {
      out += other_node(run, node, style, folder);
    }
  }
  return out;
}

// The photo path goes into a Typst string as it stands, so the caller must escape it first. The
// body is placed as markup. A size of 30 gives columns of 30% and 1fr, and the picture then fills
// its own column.
std::string about_author_with_photo(const std::string& body, const std::string& photo,
                                    const style::ProjectStyleConfig& style) {
  const std::string pct = std::to_string(style.special_pages.about_author.photo_size_pct);
  switch (style.special_pages.about_author.photo_position) {
    case style::PhotoPosition::above:
      return "#align(center)[#image(\"" + photo + "\", width: " + pct + "%)]\n#v(1em)\n" + body + "\n";
    case style::PhotoPosition::right:
      return "#grid(columns: (1fr, " + pct + "%), gutter: 1.5em, align: top)[\n" + body + "\n][\n  #image(\"" + photo +
             "\", width: 100%)\n]\n";
    case style::PhotoPosition::left: break;
  }
  return "#grid(columns: (" + pct + "%, 1fr), gutter: 1.5em, align: top)[\n  #image(\"" + photo +
         "\", width: 100%)\n][\n" + body + "\n]\n";
}

std::string back_matter_page(TypstRun& run, const SectionMarkupInput& in, const std::optional<std::string>& body) {
  const compile::Section& section = in.section;
  const std::string& kind = section.kind;
  const auto& pages = in.style.special_pages;
  const bool off = folio_off(in);
  const std::string title = typeset::typst_string_literal(section.title);

  std::string out = "\n// \u2500\u2500 " + title + " ";
  for (int i = 0; i < 63; ++i) out += "\u2500";
  out += "\n";
  // The first section gets no page break, which would put a blank page ahead of it.
  if (!in.first) out += in.style.print_specs.force_odd_chapter_start ? "#pagebreak(to: \"odd\")\n" : "\n#pagebreak()\n";

  // Kinds other than these three have no style of their own: the title is then centred without
  // extra arguments and the body gets no element style.
  const style::ElementStyle* title_style = kind == "about_author" ? &pages.about_author.title_style
                                           : kind == "also_by"    ? &pages.also_by.title_style
                                           : kind == "glossary"   ? &pages.glossary.title_style
                                                                  : nullptr;
  const style::ElementStyle* body_style = kind == "about_author" ? &pages.about_author.body_style
                                          : kind == "also_by"    ? &pages.also_by.body_style
                                          : kind == "glossary"   ? &pages.glossary.body_style
                                                                 : nullptr;
  std::string header = std::string(kChapterHeaderCall) + "num-str: \"\", title: \"" + title + "\", sink: " +
                       tavlen::fixed_f32(static_cast<float>(in.style.chapter_header.sink_pct) / 100.0f, 3) +
                       ", align-dir: \"" + (title_style ? title_alignment_word(run, *title_style) : "center") + "\"" +
                       (title_style ? chapter_header_title_args(*title_style, in.style) : "") + ")\n";
  if (title_style && title_style->small_caps) header = "#smallcaps[\n" + header + "\n]";
  out += header;
  if (off) out += "#_mark-folio-off\n";

  std::string text;
  {
    // The guard lasts only for this block, so the conversion runs under it and the styling and
    // photo steps do not. A body passed in is already markup and is used unchanged.
    DepthGuard guard(run.markup.suppress_indent_depth);
    if (body) {
      text = *body;
    } else {
      const document::TiptapDoc& doc = run.bodies.of(section.content);
      if (kind == "also_by" && pages.also_by.layout == style::AlsoByLayout::list) {
        text = also_by_list_typst(run, doc.content, in.style, in.pictures_folder);
      } else if (kind == "glossary") {
        text = glossary_typst(run, doc.content, in.style, in.pictures_folder);
      } else {
        text = doc_to_typst(run, doc.content, in.style, false, true, in.pictures_folder, false);
      }
    }
  }
  // Styling comes before the photo layout, so it wraps the words alone and the picture stays
  // outside it.
  if (body_style) text = apply_element_style_gap(run, *body_style, in.style, text, false);
  if (kind == "about_author" && pages.about_author.layout == style::AboutAuthorLayout::with_photo &&
      in.pictures_folder) {
    // The page falls back to plain text when no picture is resolved.
    if (auto photo = resolve_page_picture(run, std::optional<std::string>(in.author_photo_path), in.pictures_folder,
                                          PictureOwner::book)) {
      text = about_author_with_photo(text, typst_escape_path(*photo), in.style);
    }
  }
  out += text;
  // The mark is repeated after the text, so both the start and the end of the section carry it.
  if (off) out += "\n#_mark-folio-off";
  return out + "\n" + std::string(kSectionEndMarks) + "\n";
}

}  // namespace tavlen::typeset
