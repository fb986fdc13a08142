// Plain-text and Markdown renderings of a document, the collected text of a node, and the
// per-thread collector that numbers footnotes across the documents of one Markdown export.
#include "tiptap.h"
#include "unicode_chars.h"

namespace tiptap {

namespace {

// The footnotes of the Markdown export running on this thread, if any.
struct FootnoteCollector {
  // Holds a value only while to_markdown_with_notes_from runs; without one, footnote references
  // write nothing.
  std::optional<std::vector<std::string>> notes;
  // The number of notes in the documents already exported, added to each position in the list to
  // get the printed number.
  size_t before = 0;
};
// One per thread, so exports on different threads do not mix their notes. Nested calls on the same
// thread share it, which note_text relies on.
thread_local FootnoteCollector collector;

// collect_text puts a space after these types. Inline types are absent, so that a word split over
// several text nodes stays whole.
bool is_block_type(std::string_view type) {
  static constexpr std::string_view kBlocks[] = {
      "paragraph",   "heading",     "subheading",   "listItem",       "codeBlock",
      "blockquote",  "bulletList",  "orderedList",  "verseBlock",     "insetBlock",
      "writtenNote", "sceneBreak",  "horizontalRule", "conversation", "conversationMessage",
      "attributionBlock"};
  for (std::string_view block : kBlocks)
    if (type == block) return true;
  return false;
}

// An empty b means that only a is looked for.
bool has_mark(const TiptapNode& node, std::string_view a, std::string_view b = {}) {
  for (const auto& mark : node.marks)
    if (mark.type == a || (!b.empty() && mark.type == b)) return true;
  return false;
}

// Tells imported blocks, which hold paragraphs, from the editor's form, which holds the text
// directly. Only direct children are examined.
bool has_paragraph_child(const TiptapNode& node) {
  for (const auto& child : node.content)
    if (child.type == "paragraph") return true;
  return false;
}

// The node's collected text, trimmed, as one line; nothing when it is blank.
void append_text_line(std::string& out, const TiptapNode& node) {
  std::string text;
  node.collect_text(text);
  std::string_view line = trim_white_space(text);
  if (line.empty()) return;
  out += line;
  out += '\n';
}

// The trimmed view is a prefix of the text, so its size alone says where to cut.
void trim_end_in_place(std::string& text) { text.resize(trim_end_white_space(text).size()); }

// The words of a text joined by single spaces.
std::string join_words(std::string_view text) {
  std::string out;
  size_t i = 0, word_start = 0;
  bool in_word = false;
  while (i < text.size()) {
    // next_char moves i past the character, so its first byte must be remembered to end a word
    // before the space.
    size_t at = i;
    bool space = is_white_space(next_char(text, i));
    if (space && in_word) {
      if (!out.empty()) out += ' ';
      out.append(text.substr(word_start, at - word_start));
      in_word = false;
    } else if (!space && !in_word) {
      word_start = at;
      in_word = true;
    }
  }
  // The last word has no white space behind it to close it, so it is added here.
  if (in_word) {
    if (!out.empty()) out += ' ';
    out.append(text.substr(word_start));
  }
  return out;
}

// Heading level for Markdown: a whole number from 1 to 6, larger ones as 6, anything else 1.
size_t markdown_heading_level(const TiptapNode& node) {
  const Json* level = node.attrs.find("level");
  uint64_t value = 0;
  // Zero, negative, fractional and missing levels leave value at 0 and end as level 1, while 9
  // ends as 6.
  if (level && level->is_number_unsigned()) value = level->get<uint64_t>();
  else if (level && level->is_number_integer() && level->get<int64_t>() > 0)
    value = static_cast<uint64_t>(level->get<int64_t>());
  if (value == 0) return 1;
  return value > 6 ? 6 : static_cast<size_t>(value);
}

// Subheadings are written at the fixed level 4, whatever their attributes say. A blank one writes
// nothing, so no bare marks remain.
void append_heading_line(std::string& out, std::string_view inline_markdown) {
  std::string_view line = trim_white_space(inline_markdown);
  if (line.empty()) return;
  out += "#### ";
  out += line;
  out += '\n';
}

// Each line of the text (split at LF, a CR before the LF dropped) behind "> ".
void append_quoted_lines(std::string& out, std::string_view text) {
  // An empty line inside the text still gets its "> ", which keeps the quote in one piece; a final
  // LF adds no further line. An empty text writes nothing.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += "> ";
    out += line;
    out += '\n';
    start = end + 1;
  }
}

std::string note_text(const TiptapNode& node) {
  const Json* content = node.attrs.find("noteContent");
  if (!content || !content->is_string()) return std::string();
  // The note is a document of its own, stored as a string. It is rendered with plain to_markdown,
  // which leaves the running collector in place, and then flattened to one line to fit the "[^n]:
  // " list.
  return join_words(TiptapDoc::parse(content->get_ref<const std::string&>()).to_markdown());
}

// An estimate for reserving memory only: text bytes plus 2 for each descendant. Being wrong costs
// a reallocation, not correctness.
size_t text_size(const TiptapNode& node) {
  size_t size = node.text ? node.text->size() : 0;
  for (const auto& child : node.content) size += 2 + text_size(child);
  return size;
}

template <class AppendBlock>
std::string render_document(const TiptapDoc& doc, AppendBlock append_block) {
  std::string out;
  size_t estimate = 0;
  for (const auto& node : doc.content) estimate += 8 + text_size(node);
  out.reserve(estimate + estimate / 8);
  for (const auto& node : doc.content) {
    size_t before = out.size();
    append_block(node, out);
    // A block that wrote nothing, such as a picture without a source, gets no separator, so no
    // extra gap appears.
    if (out.size() == before) continue;
    // An empty paragraph after a finished block adds one LF to an existing blank line; the text
    // then already ends in two, and none is added.
    if (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') continue;
    // Blocks normally end in one LF, so a second makes the blank line. The block has written
    // something, so back() has a character to read.
    out += out.back() == '\n' ? "\n" : "\n\n";
  }
  // Removes the separator behind the last block.
  trim_end_in_place(out);
  return out;
}

}  // namespace

void TiptapNode::collect_text(std::string& out) const {
  if (text) out += *text;
  for (const auto& child : content) {
    child.collect_text(out);
    // The space follows the last block child too; append_text_line trims it, other callers keep
    // it.
    if (is_block_type(child.type)) out += ' ';
  }
}

std::string TiptapNode::plain_text_of(const std::vector<TiptapNode>& inlines) {
  std::string out;
  for (const auto& node : inlines)
    if (node.type == "text" && node.text) out += *node.text;
  return out;
}

std::string TiptapNode::inlines_to_markdown() const {
  std::string out;
  for (const auto& child : content) {
    if (child.type == "text") {
      if (!child.text) continue;
      std::string run = *child.text;
      // Marks are wrapped from the inside out: strike, then emphasis, then link. A bold, struck
      // and linked "x" becomes [**~~x~~**](href).
      if (has_mark(child, "strike", "strikethrough")) run = "~~" + run + "~~";
      // "boldItalic" satisfies both tests and so gives the same three asterisks as two separate
      // marks.
      bool bold = has_mark(child, "bold", "boldItalic");
      bool italic = has_mark(child, "italic", "boldItalic");
      if (bold && italic) run = "***" + run + "***";
      else if (bold) run = "**" + run + "**";
      else if (italic) run = "_" + run + "_";
      // Only the first link mark is considered; if it has no target, the text stays unlinked.
      for (const auto& mark : child.marks) {
        if (mark.type != "link") continue;
        if (auto href = mark.link_href()) run = "[" + run + "](" + *href + ")";
        break;
      }
      out += run;
    } else if (child.type == "hardBreak") {
      // Two spaces before the line end are Markdown's hard line break.
      out += "  \n";
    } else if (child.type == "footnoteRef") {
      if (!collector.notes) continue;
      // A reference inside the note is collected during this call and so gets a lower number than
      // the note that contains it.
      std::string note = note_text(child);
      // Rendering the note may itself have collected notes, so the list is read afterwards.
      if (!collector.notes) continue;
      collector.notes->push_back(std::move(note));
      // Read after the push, so the size is this note's position counted from 1. With 4 notes
      // before, the first one here prints as [^5].
      out += "[^" + std::to_string(collector.before + collector.notes->size()) + "]";
    } else {
      // Any other child, such as a paragraph inside a list item, gives its collected text without
      // marks.
      child.collect_text(out);
    }
  }
  return out;
}

// Each branch either writes nothing or ends its output with LF; render_document adds the blank
// lines between top-level blocks.
void TiptapNode::append_markdown(std::string& out) const {
  if (type == "paragraph") {
    out += inlines_to_markdown();
    out += '\n';
  } else if (type == "heading") {
    out.append(markdown_heading_level(*this), '#');
    out += ' ';
    out += inlines_to_markdown();
    out += '\n';
  } else if (type == "subheading") {
    if (has_paragraph_child(*this)) {
      for (const auto& child : content)
        if (child.type == "paragraph") append_heading_line(out, child.inlines_to_markdown());
    } else {
      append_heading_line(out, inlines_to_markdown());
    }
  } else if (type == "blockquote") {
    for (const auto& child : content) {
      // Rendered into its own string first, so that every line of a nested block gets the prefix;
      // a quote inside a quote becomes "> > text". Trimming avoids an empty quoted line at its
      // end.
      std::string inner;
      child.append_markdown(inner);
      append_quoted_lines(out, trim_end_white_space(inner));
    }
  } else if (type == "insetBlock" || type == "writtenNote" ||
             (type == "attributionBlock" && has_paragraph_child(*this))) {
    for (const auto& child : content) {
      out += "> ";
      out += child.inlines_to_markdown();
      out += '\n';
    }
  } else if (type == "attributionBlock") {
    // The editor's attribution holds its text directly: one quoted line.
    if (!content.empty()) {
      out += "> ";
      out += inlines_to_markdown();
      out += '\n';
    }
  } else if (type == "verseBlock") {
    for (const auto& child : content) {
      out += child.inlines_to_markdown();
      // The two spaces keep each verse on its own line; with LF alone a reader would join them
      // into one paragraph.
      out += "  \n";
    }
  } else if (type == "bulletList") {
    for (const auto& child : content) {
      if (child.type != "listItem") continue;
      out += "- ";
      out += child.inlines_to_markdown();
      out += '\n';
    }
  } else if (type == "orderedList") {
    for (size_t i = 0; i < content.size(); ++i) {
      if (content[i].type != "listItem") continue;
      // The number is the child's position in the list, starting at 1.
      out += std::to_string(i + 1);
      out += ". ";
      out += content[i].inlines_to_markdown();
      out += '\n';
    }
  } else if (type == "conversation") {
    for (const auto& child : content) {
      out += child.inlines_to_markdown();
      out += '\n';
    }
  } else if (type == "sceneBreak" || type == "horizontalRule") {
    // At the top level the blank line before it matters: directly under text, "---" would turn
    // that text into a heading.
    out += "---\n";
  } else if (type == "image") {
    auto src = image_src();
    if (!src) return;
    out += "![";
    out += image_alt().value_or(std::string());
    out += "](";
    out += *src;
    out += ")\n";
  } else {
    // Code blocks and types without a branch of their own end here as one trimmed piece of
    // collected text.
    append_text_line(out, *this);
  }
}

void TiptapNode::append_plain_text(std::string& out) const {
  if (type == "paragraph" || type == "heading") {
    // A paragraph without text still writes its LF, unlike the fallback branch, which writes
    // nothing for blank text.
    collect_text(out);
    out += '\n';
  } else if (type == "blockquote") {
    // The children are written as ordinary blocks without a quote sign, so lists and breaks inside
    // keep their own form.
    for (const auto& child : content) child.append_plain_text(out);
  } else if (type == "verseBlock" || type == "insetBlock" || type == "writtenNote" ||
             ((type == "subheading" || type == "attributionBlock") && has_paragraph_child(*this))) {
    for (const auto& child : content) {
      child.collect_text(out);
      out += '\n';
    }
  } else if (type == "subheading" || type == "attributionBlock") {
    // The editor's form holds the text directly: one line, trimmed like the Markdown heading.
    append_text_line(out, *this);
  } else if (type == "bulletList") {
    for (const auto& child : content) {
      if (child.type != "listItem") continue;
      out += "- ";
      child.collect_text(out);
      out += '\n';
    }
  } else if (type == "orderedList") {
    for (size_t i = 0; i < content.size(); ++i) {
      if (content[i].type != "listItem") continue;
      out += std::to_string(i + 1);
      out += ". ";
      content[i].collect_text(out);
      out += '\n';
    }
  } else if (type == "conversation") {
    for (const auto& child : content) {
      child.collect_text(out);
      out += '\n';
    }
  } else if (type == "sceneBreak" || type == "horizontalRule") {
    out += "* * *\n";
  } else if (type == "image") {
    return;
  } else {
    append_text_line(out, *this);
  }
}

std::string TiptapDoc::to_markdown() const {
  return render_document(*this, [](const TiptapNode& node, std::string& out) {
    node.append_markdown(out);
  });
}

std::string TiptapDoc::to_plain_text() const {
  return render_document(*this, [](const TiptapNode& node, std::string& out) {
    node.append_plain_text(out);
  });
}

std::pair<std::string, size_t> TiptapDoc::to_markdown_with_notes_from(size_t notes_before) const {
  // Starts an empty list, which also switches footnote references on for the to_markdown call
  // below.
  collector.notes.emplace();
  collector.before = notes_before;
  std::string markdown = to_markdown();
  // Moved out before the reset, which destroys the list. The reset makes later plain to_markdown
  // calls on this thread leave references out again.
  std::vector<std::string> notes = std::move(*collector.notes);
  collector.notes.reset();
  collector.before = 0;
  if (notes.empty()) return {std::move(markdown), 0};
  markdown += "\n\n";
  for (size_t i = 0; i < notes.size(); ++i) {
    // Must give the same numbers as the references in the text. With notes_before 2 and two notes,
    // these are 3 and 4, and the next document of the export continues from 4.
    markdown += "[^" + std::to_string(notes_before + i + 1) + "]: ";
    markdown += notes[i];
    markdown += '\n';
  }
  trim_end_in_place(markdown);
  return {std::move(markdown), notes.size()};
}

}  // namespace tiptap
