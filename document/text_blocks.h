// The block layout that the plain-text and Markdown writers share: top-level blocks separated by
// blank lines, a blank block left out, trailing white space removed. Private to the writers.
#pragma once

#include <string>

#include "common/text.h"
#include "document/plain_text.h"
#include "document/tiptap.h"
#include "document/unicode_chars.h"

namespace tavlen::document {

inline void trim_end_in_place(std::string& text) { text.resize(trim_end_white_space(text).size()); }

// The node's collected text, trimmed, as one line; nothing when it is blank. The writers' form
// of a block they have no rule for.
inline void append_text_line(std::string& out, const TiptapNode& node) {
  std::string text;
  collect_text(node, text);
  std::string_view line = trim_white_space(text);
  if (line.empty()) return;
  out += line;
  out += '\n';
}

// Whether a block holds paragraphs (the imported form of subheadings and attributions) rather
// than text directly (the editor's form).
inline bool has_paragraph_child(const TiptapNode& node) {
  for (const auto& child : node.content)
    if (child.type == NodeKind::Paragraph) return true;
  return false;
}

// Each list item behind its marker ("- ", or its position among the list's children and ". "),
// written by `append_item(item, out)`, a line each; children that are not items are left out.
template <class AppendItem>
void append_list(std::string& out, const TiptapNode& list, AppendItem append_item) {
  bool numbered = list.type == NodeKind::OrderedList;
  for (size_t i = 0; i < list.content.size(); ++i) {
    const TiptapNode& item = list.content[i];
    if (item.type != NodeKind::ListItem) continue;
    if (numbered) {
      out += std::to_string(i + 1);
      out += ". ";
    } else {
      out += "- ";
    }
    append_item(item, out);
    out += '\n';
  }
}

// A rough size of the node's text, so that a rendering is allocated once.
inline size_t text_size(const TiptapNode& node) {
  size_t size = node.text ? node.text->size() : 0;
  for (const auto& child : node.content) size += 2 + text_size(child);
  return size;
}

// Each top-level block through `append_block(node, out)`, which writes its lines ending in LF
// (or nothing); blocks are then separated by one blank line.
template <class AppendBlock>
std::string render_blocks(const TiptapDoc& doc, AppendBlock append_block) {
  std::string out;
  size_t estimate = 0;
  for (const auto& node : doc.content) estimate += 8 + text_size(node);
  out.reserve(estimate + estimate / 8);
  for (const auto& node : doc.content) {
    size_t before = out.size();
    append_block(node, out);
    if (out.size() == before) continue;
    if (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') continue;
    out += out.back() == '\n' ? "\n" : "\n\n";
  }
  trim_end_in_place(out);
  return out;
}

}  // namespace tavlen::document
