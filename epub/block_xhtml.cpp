/*
 * Turns a TipTap document tree into XHTML for a section of an EPUB. Whole documents and single
 * nodes both pass through walk_node, which opens a direction scope where the node changes
 * direction, and walk_block, which picks the markup by node type and recurses into the children.
 * EpubRun carries what the walk shares: the waiting heading id, the current file, the note depth,
 * the citation cursor and the picture counts. As these move while nodes are rendered, content must
 * be walked once and in reading order. doc_to_xhtml also pads short text beside a drop cap.
 */
#include "epub/block_xhtml.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "common/text.h"
#include "compile/section_text.h"
#include "document/contents_headings.h"
#include "epub/build_state.h"
#include "epub/first_paragraph.h"
#include "epub/inline_xhtml.h"
#include "epub/note_refs.h"
#include "epub/rtl_marks.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

using document::TiptapNode;
using style::ProjectStyleConfig;
namespace rtl = bookparts::rtl;

namespace {

// A missing attribute and one that is not a string both give nullopt; an empty string is returned
// as a value.
std::optional<std::string> string_attr(const TiptapNode& node, std::string_view name) {
  const Json* value = node.attrs.find(name);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// A document rendered inside another walk: a note body or a caption, held in an attribute. Its
// headings take no ids and its index marks place no anchors (the contents and the index count
// neither, and the enclosing section's ids stay unique); the citation plan collects nothing from
// it, so its citation nodes write nothing and the cursor stays.
std::string inner_document_xhtml(EpubRun& run, const document::TiptapDoc& doc, const ProjectStyleConfig& style) {
  // Open counts and does not just set a flag, because a note body or caption may hold another; the
  // outer one is still open when the inner ends. The destructor lowers the count on an exception
  // too, and a copy would lower it twice.
  struct Open {
    int& depth;
    explicit Open(int& d) : depth(d) { ++depth; }
    ~Open() { --depth; }
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;
  } open(run.note_body_depth);
  return doc_to_xhtml(run, doc, style, false, true);
}

// Restores the current section file when it ends.
class SectionHrefAs {
 public:
  // The old file name is moved out as the new one goes in. The object keeps a reference to the
  // run, so the run must outlive it.
  SectionHrefAs(EpubRun& run, std::string href)
      : run_(run), previous_(std::exchange(run.current_section_href, std::move(href))) {}
  ~SectionHrefAs() { run_.current_section_href = std::move(previous_); }
  SectionHrefAs(const SectionHrefAs&) = delete;
  SectionHrefAs& operator=(const SectionHrefAs&) = delete;

 private:
  EpubRun& run_;
  std::string previous_;
};

// Reading the anchor also empties the slot, so an id is written on one tag at most. With an empty
// slot the result is "" and the tag simply has no id.
std::string take_heading_id_attr(EpubRun& run) {
  auto anchor = std::exchange(run.next_heading_anchor, std::nullopt);
  return anchor ? " id=\"" + xml_escape(*anchor) + "\"" : "";
}

std::string walk_block(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style, bool& first, bool nested);

// The node in its own direction scope; the direction it switched to, if any.
std::pair<std::string, std::optional<rtl::Dir>> walk_node(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style,
                                                          bool& first, bool nested) {
  // An empty result means that the node keeps the direction around it. Otherwise the scope covers
  // the node's whole subtree, and the new direction is handed back so that the caller can mark the
  // finished text.
  const auto dir = rtl::scope_change(run.direction, node);
  if (!dir) return {walk_block(run, node, style, first, nested), std::nullopt};
  rtl::scoped scope(run.direction, dir);
  return {walk_block(run, node, style, first, nested), dir};
}

// `first` is passed on by reference, so the paragraph that uses it up clears it for the siblings
// that follow.
std::string children(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style, bool& first, bool nested) {
  std::string out;
  for (const auto& child : node.content) {
    auto [text, dir] = walk_node(run, child, style, first, nested);
    out += mark_xhtml(text, dir);
  }
  return out;
}

// The children of a container: never a first paragraph, always nested.
std::string inner(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style) {
  // The flag is local, so a container neither gets nor uses up the opening: after a leading
  // blockquote the next top-level paragraph is still the first.
  bool first = false;
  return children(run, node, style, first, true);
}

std::string paragraph(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style, bool& first, bool nested) {
  // Rendered once, ahead of the branches, because the walk advances the citation cursor and the
  // picture counts.
  const std::string content = inner(run, node, style);
  std::string out;
  // A blank paragraph leaves `first` set, so the opening goes to the first one with text. A
  // right-to-left opening in a book with active direction handling is passed on as if it were
  // nested.
  if (first && !document::is_blank_paragraph(node)) {
    first = false;
    out = render_first_para_xhtml(content, style, nested || (run.direction.active && rtl::is_rtl(run.direction, node)));
  } else {
    std::string cls = style.body_text.para_style == style::ParaStyle::block ? "se-block-paragraph" : "se-indent";
    if (document::is_blank_paragraph(node)) cls += " se-blank";
    const auto align = string_attr(node, "textAlign");
    // Any alignment other than left removes the indent, "justify" included; a paragraph without
    // the attribute keeps it.
    const std::string style_attr = align && *align != "left" ? " style=\"text-indent:0\"" : "";
    out = "\n<p class=\"" + cls + "\"" + style_attr + ">" + content + "</p>";
  }
  const auto align = string_attr(node, "textAlign");
  // The wrapper goes around either kind of paragraph, the specially rendered first one too.
  if (align == "right" || align == "center") return "\n<div style=\"text-align:" + *align + "\">" + out + "</div>";
  return out;
}

std::string conversation_message(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style) {
  // Any other message type, a missing one included, is set as received.
  const bool sent = node.msg_type() == "sent";
  std::string out = "\n<div class=\"se-conv-msg\">";
  if (const std::string name = node.speaker_name(); !name.empty()) {
    out += sent ? "\n<p class=\"se-conv-name se-conv-name-right\" data-name-align=\"right\">"
                : "\n<p class=\"se-conv-name\" data-name-align=\"left\">";
    out += xml_escape(name) + "</p>";
  }
  out += (sent ? "\n<p class=\"se-conv-sent\">" : "\n<p class=\"se-conv-received\">") + inner(run, node, style) + "</p>";
  return out + "\n</div>";
}

std::string conversation(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style) {
  std::string out = "\n<div class=\"se-conversation\">";
  for (const auto& child : node.content) {
    if (child.type.name() == "conversationMessage") {
      out += conversation_message(run, child, style);
    } else {
      // A child that is no message is still written, as a received one without a name, so its text
      // is not lost.
      out += "\n<div class=\"se-conv-msg\">\n<p class=\"se-conv-received\">" + inner(run, child, style) + "</p>\n</div>";
    }
  }
  return out + "\n</div>";
}

// The package path of a stored picture name: the package keeps only its last component.
std::string packaged_src(std::string_view stored) { return "../Images/" + xml_escape(last_path_component(stored)); }

// Three steps of precedence: a custom picture, then a glyph set for the book whatever the style,
// then the glyph of the style itself. A custom style without a picture path falls through to the
// glyphs.
std::string scene_break(const ProjectStyleConfig& style) {
  const auto& brk = style.scene_break;
  if (brk.style == style::SceneBreakStyle::custom && !brk.custom_path.empty()) {
    return "\n  <div class=\"scene-break\"><img src=\"" + packaged_src(brk.custom_path) +
           "\" alt=\"\" class=\"scene-break-img\"/></div>";
  }
  std::string glyph;
  if (!brk.break_glyph.empty()) {
    glyph = xml_escape(brk.break_glyph);
  } else {
    switch (brk.style) {
      case style::SceneBreakStyle::asterism: glyph = "⁂"; break;
      case style::SceneBreakStyle::fleuron: glyph = "❧"; break;
      case style::SceneBreakStyle::em_dashes: glyph = "— — —"; break;
      case style::SceneBreakStyle::custom:
        // The no-break space is an entity and must not be escaped, while the user's own glyph must
        // be.
        glyph = brk.custom_glyph.empty() ? "&#160;" : xml_escape(brk.custom_glyph);
        break;
      case style::SceneBreakStyle::whitespace: glyph = "&#160;"; break;
      case style::SceneBreakStyle::asterisks: glyph = "* * *"; break;
    }
  }
  return "\n  <div class=\"scene-break\">" + glyph + "</div>";
}

std::string picture(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style) {
  const auto src = node.image_src();
  if (!src) return "";
  // The place counts every picture of the section's text, those the package leaves out too, so
  // that the author finds the one a note names where the editor shows it.
  const std::uint32_t place = ++run.pictures_in_section[run.current_section_id];
  // Returns before the caption is rendered, so a picture left out of the package leaves no
  // orphaned caption, though its place has been counted.
  if (!picture_in_package(run, last_path_component(*src))) return "";
  const std::string s = packaged_src(*src);
  std::string figcaption;
  if (style.show_captions && node.image_has_caption()) {
    // The caption is a document of its own, stored as JSON, so it goes through the walk for inner
    // documents and takes no ids or citations.
    const auto caption = document::TiptapDoc::parse(node.image_caption_json());
    figcaption = "<figcaption>" + inner_document_xhtml(run, caption, style) + "</figcaption>";
  }
  const std::string alt_attr = tavlen::trimmed(node.image_alt().value_or(""));
  // An alternative text that is empty after trimming is replaced by the caption. If that is blank
  // too, the picture counts as undescribed.
  const std::string alt = alt_attr.empty() ? node.image_caption() : alt_attr;
  const bool described = !tavlen::is_blank(alt);
  count_text_picture(run, described, place);
  const auto dims = node.image_native_dims();
  if (node.is_full_page_bleed()) {
    // A page-filling picture is drawn as SVG, whose title is what a reader's assistive software
    // says of it.
    const std::string title = described ? "<title>" + xml_escape(alt) + "</title>" : "";
    // Stands in for the picture's own size when that is unknown. The same numbers set the viewBox
    // and the image, so a picture of 1600 by 2400 fills a box of 1600 by 2400, which is then
    // scaled to the page as a whole.
    const auto box = style::ebook_box(style.print_specs.page_size);
    const std::string w = dims ? std::to_string(dims->first) : std::to_string(box.width);
    const std::string h = dims ? std::to_string(dims->second) : std::to_string(box.height);
    return "\n<figure class=\"book-figure size-fpb\" style=\"margin:0;padding:0;break-before:page;break-after:page;"
           "page-break-before:always;page-break-after:always;\"><svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"100%\" height=\"100%\" viewBox=\"0 0 " +
           w + " " + h + "\" preserveAspectRatio=\"xMidYMid meet\" style=\"display:block;\">" + title + "<image x=\"0\" y=\"0\" width=\"" +
           w + "\" height=\"" + h + "\" xlink:href=\"" + s + "\" preserveAspectRatio=\"xMidYMid meet\"/></svg>" +
           figcaption + "</figure>";
  }
  std::string variant = node.image_size_variant();
  // Lowers ASCII letters alone, so the class name does not depend on the locale.
  for (char& c : variant) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string aspect =
      dims ? " aspect-ratio: " + std::to_string(dims->first) + "/" + std::to_string(dims->second) + ";" : "";
  return "\n<figure class=\"book-figure size-" + xml_escape(variant) + "\"><img src=\"" + s + "\" alt=\"" +
         xml_escape(alt) + "\" style=\"width:" + std::to_string(node.image_size_pct()) +
         "%;max-width:100%;height:auto;" + aspect + "\"/>" + figcaption + "</figure>";
}

std::string index_anchor(EpubRun& run, const TiptapNode& node) {
  if (run.note_body_depth > 0) return "";
  if (!run.index.active || !bookparts::book_index::marker_entry(node)) return "";
  const std::string key = bookparts::book_index::marker_key(node);
  // Asked last, so that marks the earlier tests reject never reach the index. The span is written
  // only when the index accepts the key for the current file.
  if (!bookparts::book_index::place_anchor(run.index, key, run.current_section_href)) return "";
  return "<span id=\"" + xml_escape(key) + "\"></span>";
}

// The plan's next citation. A node that is no citation use, or one in a note body or caption,
// writes nothing and leaves the cursor where it is.
std::string citation(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style) {
  EpubRun& s = run;
  if (!citations::is_citation_use(node) || s.note_body_depth > 0) return "";
  // The cursor moves before anything can return early, so a citation that prints nothing still
  // uses its place. If the second of three is blank, the third node still reads index 2.
  const std::size_t index = s.citation_cursor++;
  if (!s.citation_plan || index >= s.citation_plan->citations.size()) return "";
  std::string text;
  for (const auto& span : s.citation_plan->citations[index]) text += citation_span_to_xhtml(span);
  if (tavlen::is_blank(text)) return "";
  // With a note style the formatted citation becomes the text of a note and a marker stands in the
  // line; otherwise it is written in place.
  return s.citation_plan->note_style ? note_marker_xhtml(run, text, style.notes.style) : text;
}

// The note's body is written where the notes are collected, so it is rendered in the book's
// direction and the references inside it link back from that file.
std::string footnote(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style) {
  const auto note = document::TiptapDoc::parse(string_attr(node, "noteContent").value_or(""));
  std::string body;
  {
    rtl::scoped direction(run.direction, run.direction.book);
    // Both scopes end with the block, before the marker is made, so the marker itself belongs to
    // the file and direction of the text around it.
    SectionHrefAs file(run, note_body_href(run, style.notes.style));
    body = inner_document_xhtml(run, note, style);
  }
  return note_marker_xhtml(run, body, style.notes.style);
}

// Writes the attribute just for whole numbers above 1. A start of 1 is what a list has anyway, and
// 0, negative numbers and strings are ignored: 5 gives start="5", "5" gives nothing.
std::string ordered_list_start(const TiptapNode& node) {
  const Json* start = node.attrs.find("start");
  if (!start || !start->is_number_unsigned()) return "";
  const auto n = start->get<std::uint64_t>();
  return n > 1 ? " start=\"" + std::to_string(n) + "\"" : "";
}

std::string walk_block(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style, bool& first, bool nested) {
  const std::string_view type = node.type.name();
  if (type == "text") return apply_marks_xhtml(run, xml_escape(node.text.value_or("")), node.marks);
  if (type == "paragraph") return paragraph(run, node, style, first, nested);
  if (type == "heading") {
    // Taken before the content is walked, so that nothing inside the heading can claim the id.
    const std::string id = take_heading_id_attr(run);
    const char* tag = node.heading_level() <= 2 ? "h2" : "h3";
    return "\n<" + std::string(tag) + id + ">" + inner(run, node, style) + "</" + tag + ">";
  }
  if (type == "subheading") {
    const std::string id = take_heading_id_attr(run);
    if (node.subheading_level() == 2) return "\n<h2" + id + " class=\"se-subheading\">" + inner(run, node, style) + "</h2>";
    return "\n<h3" + id + " class=\"se-heading3\">" + inner(run, node, style) + "</h3>";
  }
  static const std::pair<std::string_view, std::pair<std::string_view, std::string_view>> kContainers[] = {
      {"bulletList", {"\n<ul>", "</ul>"}},
      {"listItem", {"<li>", "</li>"}},
      {"blockquote", {"\n<blockquote>", "</blockquote>"}},
      {"verseBlock", {"\n<div class=\"se-verse\">", "</div>"}},
      {"insetBlock", {"\n<div class=\"se-inset\">", "</div>"}},
      {"writtenNote", {"\n<div class=\"se-written-note\">", "</div>"}},
      {"attributionBlock", {"\n<p class=\"se-attribution\">", "</p>"}}};
  for (const auto& [name, tags] : kContainers) {
    if (type == name) return std::string(tags.first) + inner(run, node, style) + std::string(tags.second);
  }
  if (type == "orderedList") return "\n<ol" + ordered_list_start(node) + ">" + inner(run, node, style) + "</ol>";
  if (type == "conversation") return conversation(run, node, style);
  if (type == "conversationMessage") return conversation_message(run, node, style);
  if (type == "hardBreak") return "<br/>";
  if (type == "sceneBreak" || type == "horizontalRule") return scene_break(style);
  if (type == "image") return picture(run, node, style);
  if (type == "indexMark") return index_anchor(run, node);
  if (type == "footnoteRef") return footnote(run, node, style);
  if (type == "citationRef") return citation(run, node, style);
  // A type not named above writes no tag of its own, but its children are kept. They get the
  // caller's `first` and `nested`, so a paragraph inside can still be the opening one.
  return children(run, node, style, first, nested);
}

// Whether a node ends the look-ahead of the drop-cap padding.
bool padding_stop(const TiptapNode& node) {
  if (node.type.name() != "paragraph" || document::is_blank_paragraph(node)) return true;
  const auto align = string_attr(node, "textAlign");
  return align == "right" || align == "center";
}

}  // namespace

// The caller keeps `first` between calls. No heading anchor is set here, so a heading gets an id
// only if the caller has put one into the run.
std::string node_to_xhtml(EpubRun& run, const TiptapNode& node, const ProjectStyleConfig& style, bool& first, bool nested) {
  auto [text, dir] = walk_node(run, node, style, first, nested);
  return mark_xhtml(text, dir);
}

std::string doc_to_xhtml(EpubRun& run, const document::TiptapDoc& doc, const ProjectStyleConfig& style, bool first_paragraph,
                         bool nested) {
  // A nested document has no opening paragraph, whatever the caller asks for.
  bool first = first_paragraph && !nested;
  // The height the text beside the drop cap must reach: the cap's own lines, but at least 2.
  const std::size_t need = style.drop_cap.lines >= 3 ? style.drop_cap.lines : 2;
  std::map<std::size_t, std::size_t> pending;  // node position -> lines of padding still due
  const std::size_t offset = run.heading_index_offset;
  std::string out;
  for (std::size_t i = 0; i < doc.content.size(); ++i) {
    const TiptapNode& node = doc.content[i];
    // An inner document leaves the slot alone, as it belongs to the section being walked. The
    // number counts all top-level nodes, not just headings: with an offset of 10 the third node,
    // if a heading, gets h-13. Adding or removing a node thus shifts the ids after it.
    if (run.note_body_depth == 0) {
      run.next_heading_anchor =
          document::heading_level_of(node) ? std::optional<std::string>("h-" + std::to_string(offset + i + 1)) : std::nullopt;
    }
    auto [text, dir] = walk_node(run, node, style, first, nested);
    std::string xhtml = mark_xhtml(text, dir);
    // Padding is noted for a later node than the one that asked for it, so it is found here when
    // the loop gets there.
    if (auto due = pending.find(i); due != pending.end()) xhtml = pad_paragraph(std::move(xhtml), due->second);
    // The drop cap is recognised by its class names in the finished markup, so they must stay the
    // same, and in this order, in what the first paragraph is rendered to.
    if (xhtml.find("se-first-paragraph se-drop-cap") != std::string::npos) {
      // `v` adds up the lines of text beside the cap, over at most four further nodes. Say 3 are
      // needed, the opening gives 1, the next paragraph 1, and then a heading stops the search:
      // that paragraph is due 1 line.
      std::size_t v = drop_cap_padding(node.content);
      std::size_t last = i;
      for (std::size_t j = i + 1, seen = 0; j < doc.content.size() && seen < 4 && v < need; ++j, ++seen) {
        if (padding_stop(doc.content[j])) {
          // The stop follows the opening paragraph directly, so that one is padded at once; its
          // text is already at hand. The loop runs only while v < need, so the subtraction cannot
          // wrap around.
          if (last == i) {
            xhtml = pad_paragraph(std::move(xhtml), need - v);
          } else {
            pending[last] = need - v;
          }
          break;
        }
        v += drop_cap_padding(doc.content[j].content);
        last = j;
      }
    }
    out += xhtml;
  }
  // Clears an id that no heading took, so it cannot reach a node rendered after this document.
  if (run.note_body_depth == 0) run.next_heading_anchor = std::nullopt;
  return out;
}

}  // namespace tavlen::epub
