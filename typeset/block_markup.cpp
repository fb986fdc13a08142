/*
 * Turns a tree of TipTap nodes into Typst markup by recursive descent. `doc_to_typst` walks a
 * section's top level and holds what spans siblings: whether the first-paragraph treatment is
 * still due, whether a break came just before, and which closing breaks to drop. It hands nodes to
 * `walk_node_to_typst`, which opens a direction scope and dispatches on the node kind; child nodes
 * come back through the same walker. The shared `run` carries depth counters, the citation cursor,
 * deferred notes and picture warnings, so nodes must be walked once and in document order for
 * citations to match their plan.
 */
#include "typeset/block_markup.h"

#include <algorithm>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "common/json.h"
#include "document/contents_headings.h"
#include "style/json_numbers.h"
#include "typeset/typst_text.h"
#include "typeset/build_state.h"
#include "typeset/citation_markup.h"
#include "typeset/contents_page.h"
#include "typeset/engine_world.h"
#include "typeset/first_para_markup.h"
#include "typeset/inline_markup.h"
#include "typeset/markup_state.h"
#include "typeset/notes_markup.h"

namespace tavlen::typeset {

namespace {

using document::NodeKind;
using document::TiptapNode;
using Folder = std::optional<std::string>;

std::string num(float value) { return tavlen::plain_f32(value); }

bool is_hard_break(const TiptapNode& node) { return node.type.kind() == NodeKind::HardBreak; }

// `all_of` holds for no children at all, so a paragraph without content counts as empty, as does
// one made up of hard breaks. A text node makes it non-empty, even if that text is only spaces.
bool is_empty_paragraph(const TiptapNode& node) {
  return std::all_of(node.content.begin(), node.content.end(), is_hard_break);
}

// Gives the end iterator without the closing hard breaks; for a list of nothing but breaks it
// equals `begin()`, so a loop up to it runs zero times.
std::vector<TiptapNode>::const_iterator trimmed_end(const std::vector<TiptapNode>& nodes) {
  auto end = nodes.end();
  while (end != nodes.begin() && is_hard_break(*(end - 1))) --end;
  return end;
}

// A missing attribute and one of another JSON type both give none, so callers need no type check
// of their own.
std::optional<std::string> string_attr(const TiptapNode& node, std::string_view name) {
  const Json* value = node.attrs.find(name);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Closing hard breaks are dropped, while leading and inner ones stay. `page_breaks` goes down as
// false, so a scene break below the top level prints its ornament; Typst refuses a page break
// inside a container such as a block.
std::string children_to_typst(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, bool& first_pending,
                              bool nested, const Folder& folder) {
  std::string out;
  auto end = trimmed_end(node.content);
  for (auto it = node.content.begin(); it != end; ++it) {
    out += walk_node_to_typst(run, *it, style, first_pending, nested, folder, false);
  }
  return out;
}

// Starts with the first-paragraph flag already off and `nested` on, so the content takes no drop
// capital, its notes are set in place, and the caller's own pending flag is untouched.
std::string inline_of(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, const Folder& folder) {
  bool fresh = false;
  return children_to_typst(run, node, style, fresh, true, folder);
}

// Children of an advanced element: never indented, never a first paragraph.
std::string special_children(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, const Folder& folder) {
  // While the guard lives, `paragraph_typst` sees a depth above zero and writes no indent. It is a
  // counter and not a flag, so a quote inside an inset block leaves the rest of the inset
  // unindented when it closes.
  DepthGuard guard(run.markup.special_block_depth);
  return inline_of(run, node, style, folder);
}

// Other values, "left" and "justify" among them, return the markup as it came.
std::string align_wrap(const TiptapNode& paragraph, std::string markup) {
  auto align = string_attr(paragraph, "textAlign");
  if (align == std::optional<std::string>("center")) return "\n#align(center)[" + markup + "]\n";
  if (align == std::optional<std::string>("right")) return "\n#align(right)[" + markup + "]\n";
  return markup;
}

// The set rule sits inside its own content block, so the direction ends at the closing bracket and
// does not leak into the blocks that follow.
std::string in_direction(std::string text, std::optional<bookparts::rtl::Dir> dir) {
  if (!dir) return text;
  return std::string("\n#[#set text(dir: ") + (*dir == bookparts::rtl::Dir::Rtl ? "rtl" : "ltr") + ")\n" + text +
         "\n]\n";
}

// Runs `write` inside the node's direction scope.
template <class Write>
std::string scoped(TypstRun& run, const TiptapNode& node, Write write) {
  // The guard must be in place before `write` runs: descendants are compared with this node's
  // direction through `run.direction`, not with that of the text outside.
  auto change = bookparts::rtl::scope_change(run.direction, node);
  if (!change) return write();
  bookparts::rtl::scoped guard(run.direction, change);
  return in_direction(write(), change);
}

// The gap has a floor of 0.8em, so a blank paragraph still shows where paragraph spacing is zero:
// spacing 0 gives 0.8em, spacing 1.2 gives 1.2em.
std::string empty_paragraph(const style::ProjectStyleConfig& style) {
  return "#v(" + num(std::max(style.body_text.spacing_em, 0.8f)) + "em)\n";
}

std::string paragraph_typst(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, bool& first_pending,
                            bool nested, const Folder& folder) {
  // Returns before `first_pending` is looked at, so a blank paragraph at a chapter's start leaves
  // the first-paragraph treatment to a later one.
  if (is_empty_paragraph(node)) return empty_paragraph(style);
  std::string body;
  // Reached for a paragraph inside a node that passes the flag down, as the default case of
  // `block_typst` does; `doc_to_typst` handles its own top-level first paragraph. The empty list
  // offers no following paragraphs to set beside the capital.
  if (first_pending) {
    first_pending = false;
    body = render_first_para_node(run, node, {}, style, nested, folder).markup;
  } else {
    // Hard breaks at both ends are left out: break, "A", break, "B", break is written as A, one
    // line break, B.
    auto begin = node.content.begin();
    auto end = trimmed_end(node.content);
    while (begin != end && is_hard_break(*begin)) ++begin;
    std::string inline_markup;
    for (auto it = begin; it != end; ++it) {
      bool fresh = false;
      inline_markup += walk_node_to_typst(run, *it, style, fresh, nested, folder, false);
    }
    const MarkupState& state = run.markup;
    // The indent needs both depth counters at zero and an alignment that is absent or "left";
    // centered, right-aligned and justified paragraphs go without.
    auto align = string_attr(node, "textAlign");
    bool indent = state.special_block_depth == 0 && state.suppress_indent_depth == 0 &&
                  (!align || *align == "left");
    // The indent is a horizontal space written into the text, so leaving out the `#h` is all it
    // takes to set a paragraph flush. An `indent_em` of 1.5 gives `#h(1.5em)` before the first
    // word.
    body = indent ? "\n#h(" + num(style.body_text.indent_em) + "em)" + inline_markup + "\n" : "\n" + inline_markup + "\n";
  }
  return align_wrap(node, std::move(body));
}

std::string heading_typst(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, const Folder& folder) {
  std::string_view marks = node.heading_level() == 1 ? "=" : node.heading_level() == 2 ? "==" : "===";
  return "\n" + std::string(marks) + " " + inline_of(run, node, style, folder) + "\n\n";
}

// A child that is not a message is still printed, as a received message without a speaker, so no
// text is lost. An empty conversation gives a bare newline and no empty block.
std::string conversation_typst(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, const Folder& folder) {
  if (node.content.empty()) return "\n";
  std::string out = "\n#conv-block[\n";
  for (const auto& child : node.content) {
    std::string inline_markup = special_children(run, child, style, folder);
    if (child.type.kind() == NodeKind::ConversationMessage) {
      const char* fn = child.msg_type() == "sent" ? "#conv-sent(" : "#conv-received(";
      out += fn + conv_name_arg(child.speaker_name()) + ")[" + inline_markup + "]\n";
    } else {
      out += "#conv-received[" + inline_markup + "]\n";
    }
  }
  return out + "]\n";
}

std::string picture_typst(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, const Folder& folder) {
  auto src = node.image_src();
  if (!src) return {};
  // `rfind` from position 0 tests the start of the string only. Remote pictures stop here, before
  // any path is resolved, and the warning names the section when its title is known.
  if (src->rfind("http://", 0) == 0 || src->rfind("https://", 0) == 0) {
    BuildState& state = run.build;
    compile::ExportWarning warning;
    warning.kind = "image";
    std::string where = state.section_title.empty() ? "" : " in \"" + state.section_title + "\"";
    warning.message = "External image URL" + where +
                      " was never saved locally. Delete it and re-insert using the image picker.";
    if (!state.section_id.empty()) warning.doc_id = state.section_id;
    state.image_warnings.push_back(std::move(warning));
    return {};
  }
  auto file = resolve_title_image_path(run.build, *src, folder);
  // The warning depends on a folder having been given; without one, an unresolved picture is left
  // out silently.
  if (!file) {
    if (folder) push_image_warning(run.build, *src);
    return {};
  }
  std::string path = typst_escape_path(*file);
  // Without bleed the whole picture is fitted inside the page's margins ("contain"). With bleed
  // the margins go to zero and the picture fills the sheet ("cover"), which can crop it where the
  // proportions differ.
  if (node.is_full_page_bleed()) {
    if (!style.print_specs.has_bleed) {
      return "\n#page(header: none, footer: none)[#align(center + horizon, image(\"" + path +
             "\", width: 100%, height: 100%, fit: \"contain\"))]\n";
    }
    // The rule decorates a Typst line comment in the output. The newline after it is needed: it
    // ends the comment, and without it the `#page` call would be part of the comment and the
    // picture would vanish.
    std::string rule;
    for (int i = 0; i < 37; ++i) rule += "\u2500";
    return "\n// \u2500\u2500 Full-page-bleed inline image " + rule + "\n#page(margin: 0in, background: none)[#image(\"" +
           path + "\", width: 100%, height: 100%, fit: \"cover\")]\n";
  }
  // The percentage sizes the block and the picture fills that block, so a size of 60 gives a
  // picture 60% of the available width, with the same margin above and below.
  std::string margin = num(style.image.body_image_margin_em);
  std::string caption;
  if (style.show_captions && node.image_has_caption()) {
    caption = ", caption: [" + render_note_content_typst(run, node.image_caption_json(), style, folder) + "]";
  }
  return "\n#v(" + margin + "em)\n#align(center)[#block(width: " + std::to_string(node.image_size_pct()) +
         "%)[#figure(image(\"" + path + "\", width: 100%, fit: \"contain\")" + caption + ")]]\n#v(" + margin + "em)\n";
}

// Where a note cannot be set in place: before a pending drop or raised capital (the capital is
// measured, and a note inside it would be lost). Those notes wait for the end of that paragraph.
bool note_waits(const style::ProjectStyleConfig& style, bool first_pending, bool nested) {
  // All three conditions must hold; nested matter and paragraphs past the first set their notes at
  // once.
  return !nested && first_pending &&
         (style.first_para == style::FirstPara::drop_cap || style.first_para == style::FirstPara::raised_cap);
}

// A waiting note is stored as its bare content. Its marker is made later, in
// `take_deferred_notes_typst`, so a caller that renders a first paragraph has to take the list
// afterwards or the notes are not printed.
std::string note_or_deferred(TypstRun& run, std::string note, const style::ProjectStyleConfig& style, bool first_pending,
                             bool nested) {
  if (note_waits(style, first_pending, nested)) {
    run.markup.deferred_notes.push_back(std::move(note));
    return {};
  }
  return note_marker_typst(run, std::move(note), style.notes.style);
}

// The plan's next citation. A node that is no citation use, or one in a note body or caption (which
// the plan does not collect), writes nothing and leaves the cursor where it is.
std::string citation_typst(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, bool first_pending,
                           bool nested) {
  MarkupState& state = run.markup;
  if (!citations::is_citation_use(node) || state.note_body_depth > 0) return {};
  // The cursor moves before the plan is checked, and also when the entry turns out blank, so the
  // third citation use in the walk reads entry 2 whatever the first two printed.
  std::size_t index = state.citation_cursor++;
  if (!state.citation_plan || index >= state.citation_plan->citations.size()) return {};
  std::string markup;
  for (const auto& span : state.citation_plan->citations[index]) markup += citation_span_to_typst(span);
  if (markup.find_first_not_of(" \t\r\n") == std::string::npos) return {};
  // Plans in a note style put the citation in a note, which may have to wait like a footnote;
  // others print it in the running text.
  if (!state.citation_plan->note_style) return markup;
  return note_or_deferred(run, std::move(markup), style, first_pending, nested);
}

// Typst metadata prints nothing; the label attached to it is what lets the mark's place be found.
// An inactive index or a node without a marker entry writes no label.
std::string index_mark_typst(TypstRun& run, const TiptapNode& node) {
  if (!run.index.active || !bookparts::book_index::marker_entry(node)) return {};
  return "#metadata(\"ix\")<" + bookparts::book_index::marker_key(node) + ">";
}

// The end label is the start mark's key with "-end" added, so the two pair up by name. It is
// written only for a node with an id whose key the index holds as a range.
std::string index_end_typst(TypstRun& run, const TiptapNode& node) {
  if (bookparts::book_index::attr(node, "id").empty()) return {};
  std::string key = bookparts::book_index::marker_key(node);
  if (!bookparts::book_index::is_ranged(run.index, key)) return {};
  return "#metadata(\"ix-end\")<" + key + "-end>";
}

// Elements that go through `special_children`, and lists, leave `first_pending` alone: a chapter
// that opens with a blockquote still gives its first-paragraph treatment to the paragraph after
// it.
std::string block_typst(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, bool& first_pending,
                        bool nested, const Folder& folder, bool page_breaks) {
  switch (node.type.kind()) {
    case NodeKind::Text: return text_run_typst(run, node);
    case NodeKind::HardBreak: return "#linebreak()";
    case NodeKind::Paragraph: return paragraph_typst(run, node, style, first_pending, nested, folder);
    case NodeKind::Heading: return heading_typst(run, node, style, folder);
    case NodeKind::Subheading: {
      std::string content = special_children(run, node, style, folder);
      // Any level but 3 is taken as 2. The outline entry goes before the visible block, so it
      // marks the place where the subheading starts.
      const std::uint8_t level = node.subheading_level() == 3 ? 3 : 2;
      const char* name = level == 3 ? "heading3-block" : "subheading-block";
      return "\n" + heading_outline_entry(run, level, node) + "#" + name + "[" + content + "]\n";
    }
    case NodeKind::Blockquote: return "\n#blockquote-block[" + special_children(run, node, style, folder) + "]\n";
    case NodeKind::VerseBlock: return "\n#verse-block[" + special_children(run, node, style, folder) + "]\n";
    case NodeKind::InsetBlock: return "\n#inset-block[" + special_children(run, node, style, folder) + "]\n";
    case NodeKind::WrittenNote: return "\n#written-note[" + special_children(run, node, style, folder) + "]\n";
    case NodeKind::AttributionBlock:
      return "\n#attribution-block[" + special_children(run, node, style, folder) + "]\n";
    case NodeKind::BulletList:
    case NodeKind::OrderedList: {
      std::string list;
      {
        // The guard keeps `paragraph_typst` from adding its `#h` to list text, and its narrow
        // scope ends the suppression as soon as the items are written. The surrounding `#block`
        // likewise confines the two set rules to this list.
        DepthGuard guard(run.markup.suppress_indent_depth);
        list = list_to_typst(run, node, style, folder, 0);
      }
      return "\n#block[\n#set par(first-line-indent: 0pt)\n#set enum(numbering: \"1.a.i.\")\n" + list + "]\n\n";
    }
    case NodeKind::Conversation: return conversation_typst(run, node, style, folder);
    // A message met outside a conversation brings its own `#conv-block`, hence the two closing
    // brackets.
    case NodeKind::ConversationMessage: {
      std::string inline_markup = special_children(run, node, style, folder);
      const char* fn = node.msg_type() == "sent" ? "#conv-sent(" : "#conv-received(";
      return std::string("\n#conv-block[") + fn + conv_name_arg(node.speaker_name()) + ")[" + inline_markup + "]]\n";
    }
    case NodeKind::SceneBreak:
    case NodeKind::HorizontalRule:
      return page_breaks ? "\n#pagebreak()\n" : scene_break_typst(run, style, folder);
    case NodeKind::Image: return picture_typst(run, node, style, folder);
    case NodeKind::FootnoteRef: {
      std::string content = render_note_content_typst(run, string_attr(node, "noteContent").value_or(""), style, folder);
      return note_or_deferred(run, std::move(content), style, first_pending, nested);
    }
    case NodeKind::CitationRef: return citation_typst(run, node, style, first_pending, nested);
    case NodeKind::IndexMark: return index_mark_typst(run, node);
    case NodeKind::IndexEnd: return index_end_typst(run, node);
    // The flag is passed through here, so a paragraph wrapped in an unrecognized node can still
    // take the first-paragraph treatment.
    default: return children_to_typst(run, node, style, first_pending, nested, folder);
  }
}

bool is_scene_break(const TiptapNode& node) {
  NodeKind kind = node.type.kind();
  return kind == NodeKind::SceneBreak || kind == NodeKind::HorizontalRule;
}

bool ends_break(const TiptapNode& node) {
  NodeKind kind = node.type.kind();
  return kind == NodeKind::SceneBreak || kind == NodeKind::HorizontalRule || document::heading_level_of(node);
}

}  // namespace

std::string walk_node_to_typst(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, bool& first_pending,
                               bool nested, const Folder& folder, bool page_breaks) {
  return scoped(run, node, [&] { return block_typst(run, node, style, first_pending, nested, folder, page_breaks); });
}

std::string doc_to_typst(TypstRun& run, const std::vector<TiptapNode>& nodes, const style::ProjectStyleConfig& style,
                         bool first_para_wanted, bool nested, const Folder& folder, bool page_breaks) {
  bool pending = first_para_wanted && !nested;
  bool after_break = false;
  // A scene break with nothing printed after it closes the chapter, where the chapter's end
  // already parts the scenes: it prints nothing (an ornament alone at a chapter's foot, or a
  // page of its own when scenes start new pages).
  std::size_t printed_end = nodes.size();
  // For paragraph, break, blank paragraph, break this stops at 1, so both breaks are skipped below
  // while the blank paragraph still writes its space.
  while (printed_end > 0 && (is_scene_break(nodes[printed_end - 1]) || is_empty_paragraph(nodes[printed_end - 1]))) {
    --printed_end;
  }
  std::string out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const TiptapNode& node = nodes[i];
    if (i >= printed_end && is_scene_break(node)) continue;
    // The anchor counts positions in the full node list from 1, skipped nodes included: a heading
    // at index 4 gets "h-5". Resetting it for other nodes keeps an earlier heading's anchor from
    // being used again.
    run.markup.next_heading_anchor =
        document::heading_level_of(node) ? std::optional<std::string>("h-" + std::to_string(i + 1)) : std::nullopt;
    bool paragraph = node.type.kind() == NodeKind::Paragraph && !is_empty_paragraph(node);
    if (paragraph && pending) {
      pending = false;
      // The span is built without a bounds check, so `lead_in_count` must not count past the last
      // node. For a paragraph at the end it has to be zero, which gives a valid empty span.
      std::span<const TiptapNode> offered(nodes.data() + i + 1, lead_in_count(run, nodes, i, style, nested));
      std::size_t beside = 0;
      out += scoped(run, node, [&] {
        FirstPara first = render_first_para_node(run, node, offered, style, nested, folder);
        // `scoped` returns only the markup, so the count leaves the lambda by reference. With `i`
        // at 2 and two paragraphs set beside the capital, the loop goes on at index 5.
        beside = first.beside;
        return align_wrap(node, std::move(first.markup));
      });
      // Paragraphs set beside the drop capital are not written again.
      i += beside;
    } else if (paragraph && after_break) {
      // Goes through `inline_of` and not `paragraph_typst`, which would add the first-line indent.
      out += scoped(run, node, [&] { return align_wrap(node, "\n" + inline_of(run, node, style, folder) + "\n"); });
      after_break = false;
    } else {
      out += walk_node_to_typst(run, node, style, pending, nested, folder, page_breaks);
      // The flag outlasts nodes that are not printed paragraphs, so after a heading and a picture
      // the following text still starts flush.
      if (ends_break(node)) after_break = true;
    }
  }
  return out;
}

std::string typst_inline_slice(TypstRun& run, const std::vector<TiptapNode>& nodes, const style::ProjectStyleConfig& style,
                               const Folder& folder) {
  std::string out;
  for (const auto& node : nodes) {
    bool fresh = false;
    out += walk_node_to_typst(run, node, style, fresh, true, folder, false);
  }
  return out;
}

// Two spaces per level are what Typst reads as nesting, so the indents of the marker, continuation
// lines and sublists have to change together.
std::string list_to_typst(TypstRun& run, const TiptapNode& list, const style::ProjectStyleConfig& style, const Folder& folder,
                          int depth) {
  std::string indent(2 * depth, ' ');
  std::string continuation = indent + "  ";
  bool numbered = list.type.kind() == NodeKind::OrderedList;
  std::uint64_t n = 1;
  if (numbered) {
    const Json* start = list.attrs.find("start");
    // Zero is raised to 1, and a negative or non-numeric start is ignored. A start of 4 numbers
    // the items 4, 5, 6, counting empty items too.
    if (start && start->is_number_unsigned()) n = std::max<std::uint64_t>(start->get<std::uint64_t>(), 1);
  }
  std::string out;
  for (const auto& item : list.content) {
    std::string marker = numbered ? std::to_string(n++) + "." : "-";
    if (item.content.empty()) {
      out += indent + marker + " \n";
      continue;
    }
    bool first = true;
    for (const auto& child : item.content) {
      NodeKind kind = child.type.kind();
      if (kind == NodeKind::BulletList || kind == NodeKind::OrderedList) {
        // An item that opens with a sublist gets a bare marker line, so that the deeper lines have
        // an item to belong to.
        if (first) out += indent + marker + " \n";
        out += list_to_typst(run, child, style, folder, depth + 1);
      } else {
        bool fresh = false;
        std::string text = walk_node_to_typst(run, child, style, fresh, true, folder, false);
        // Paragraph markup begins with a newline, which would part the text from its marker;
        // trimming both ends keeps them on one line.
        auto b = text.find_first_not_of(" \t\r\n");
        auto e = text.find_last_not_of(" \t\r\n");
        text = b == std::string::npos ? "" : text.substr(b, e - b + 1);
        std::string joined;
        // Inner lines are indented to stay inside the item: at depth 0, "A", newline, "B" becomes
        // "- A" and then "  B".
        for (char c : text) {
          joined += c;
          if (c == '\n') joined += continuation;
        }
        // A later child starts with an extra newline. As the output already ends in one, this
        // makes a blank line, and the child becomes a new paragraph of the same item.
        out += first ? indent + marker + " " + joined + "\n" : "\n" + continuation + joined + "\n";
      }
      first = false;
    }
  }
  return out;
}

// The name is escaped because it lands in a quoted Typst string, where a bare quotation mark would
// end it early. An empty result leaves the call with empty parentheses.
std::string conv_name_arg(const std::string& speaker) {
  if (speaker.empty()) return {};
  return "name: \"" + typeset::typst_string_literal(speaker) + "\"";
}

std::string scene_break_typst(TypstRun& run, const style::ProjectStyleConfig& style, const Folder& folder) {
  const auto& sb = style.scene_break;
  std::string spacing = "\n#v(" + num(sb.spacing_em) + "em)\n";
  // The ornament keeps to the first lines of the scene after it: a page that cannot hold both
  // breaks before the ornament, which a reader would otherwise find at a page's foot with
  // nothing to say that a scene begins overleaf. The block is spaced as the paragraph it holds.
  auto kept_with_next = [](const std::string& ornament) {
    return "#context block(sticky: true, above: par.spacing, below: par.spacing)[" + ornament + "]";
  };
  // A custom picture that has no path or cannot be resolved falls through to the glyphs below.
  if (sb.style == style::SceneBreakStyle::custom && !sb.custom_path.empty()) {
    if (auto file = resolve_title_image_path(run.build, sb.custom_path, folder)) {
      return spacing + kept_with_next("#align(center)[#image(\"" + typst_escape_path(*file) + "\", height: " +
                                      num(sb.ornament_size_em) + "em)]") +
             spacing;
    }
  }
  std::string glyph;
  // A set `break_glyph` wins over the style, even over `whitespace`; otherwise the style chooses.
  // Text from the settings is escaped, while the built-in glyphs are already Typst markup.
  if (!sb.break_glyph.empty()) {
    glyph = typeset::typst_escape_content(sb.break_glyph);
  } else {
    switch (sb.style) {
      case style::SceneBreakStyle::whitespace: break;
      case style::SceneBreakStyle::asterisks: glyph = "\\* \\* \\*"; break;
      case style::SceneBreakStyle::asterism: glyph = "#sym.ast.triple"; break;
      case style::SceneBreakStyle::fleuron: glyph = "\u2767"; break;
      case style::SceneBreakStyle::em_dashes: glyph = "--- --- ---"; break;
      case style::SceneBreakStyle::custom: glyph = typeset::typst_escape_content(sb.custom_glyph); break;
    }
  }
  // With no ornament the spacing is written twice, matching the space above and below a glyph: a
  // `spacing_em` of 1.5 leaves 3em of white.
  if (glyph.empty()) return spacing + "#v(" + num(sb.spacing_em) + "em)\n";
  return spacing + kept_with_next("#align(center)[#text(size: " + num(sb.ornament_size_em) + "em, tracking: " +
                                  num(sb.tracking_em) + "em)[" + glyph + "]]") +
         spacing;
}

std::string take_deferred_notes_typst(TypstRun& run, const style::ProjectStyleConfig& style) {
  std::string out;
  // `exchange` empties the list before the first marker is made, so a second call writes nothing
  // twice. The notes come out in the order they were deferred.
  for (auto& note : std::exchange(run.markup.deferred_notes, {})) {
    out += note_marker_typst(run, std::move(note), style.notes.style);
  }
  return out;
}

}  // namespace tavlen::typeset
