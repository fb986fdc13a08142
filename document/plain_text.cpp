// The plain-text writer and the collected text of a node.
#include "plain_text.h"

#include "text_blocks.h"

namespace tiptap {

namespace {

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

void append_block(const TiptapNode& node, std::string& out) {
  const std::string& type = node.type;
  if (type == "paragraph" || type == "heading") {
    collect_text(node, out);
    out += '\n';
  } else if (type == "blockquote") {
    for (const auto& child : node.content) append_block(child, out);
  } else if (type == "verseBlock" || type == "insetBlock" || type == "writtenNote" ||
             ((type == "subheading" || type == "attributionBlock") && has_paragraph_child(node))) {
    for (const auto& child : node.content) {
      collect_text(child, out);
      out += '\n';
    }
  } else if (type == "subheading" || type == "attributionBlock") {
    // The editor's form holds the text directly: one line, trimmed like the Markdown heading.
    append_text_line(out, node);
  } else if (type == "bulletList") {
    for (const auto& child : node.content) {
      if (child.type != "listItem") continue;
      out += "- ";
      collect_text(child, out);
      out += '\n';
    }
  } else if (type == "orderedList") {
    for (size_t i = 0; i < node.content.size(); ++i) {
      if (node.content[i].type != "listItem") continue;
      out += std::to_string(i + 1);
      out += ". ";
      collect_text(node.content[i], out);
      out += '\n';
    }
  } else if (type == "conversation") {
    for (const auto& child : node.content) {
      collect_text(child, out);
      out += '\n';
    }
  } else if (type == "sceneBreak" || type == "horizontalRule") {
    out += "* * *\n";
  } else if (type == "image") {
    return;
  } else {
    append_text_line(out, node);
  }
}

}  // namespace

std::string to_plain_text(const TiptapDoc& doc) { return render_blocks(doc, append_block); }

void collect_text(const TiptapNode& node, std::string& out) {
  if (node.text) out += *node.text;
  for (const auto& child : node.content) {
    collect_text(child, out);
    if (is_block_type(child.type)) out += ' ';
  }
}

std::string plain_text_of(const std::vector<TiptapNode>& inlines) {
  std::string out;
  for (const auto& node : inlines)
    if (node.type == "text" && node.text) out += *node.text;
  return out;
}

}  // namespace tiptap
