// The plain-text writer and the collected text of a node.
#include "document/plain_text.h"

#include "document/text_blocks.h"

namespace tavlen::document {

namespace {

// Whether the collected text puts a space after a child of this kind, so that the words of
// neighbouring blocks stay apart.
bool separates_words(NodeKind kind) {
  switch (kind) {
    case NodeKind::Paragraph:
    case NodeKind::Heading:
    case NodeKind::Subheading:
    case NodeKind::ListItem:
    case NodeKind::CodeBlock:
    case NodeKind::Blockquote:
    case NodeKind::BulletList:
    case NodeKind::OrderedList:
    case NodeKind::VerseBlock:
    case NodeKind::InsetBlock:
    case NodeKind::WrittenNote:
    case NodeKind::SceneBreak:
    case NodeKind::HorizontalRule:
    case NodeKind::Conversation:
    case NodeKind::ConversationMessage:
    case NodeKind::AttributionBlock:
      return true;
    default:
      return false;
  }
}

// Each child's collected text on a line of its own.
void append_child_lines(std::string& out, const TiptapNode& node) {
  for (const auto& child : node.content) {
    collect_text(child, out);
    out += '\n';
  }
}

void append_block(const TiptapNode& node, std::string& out) {
  switch (node.type.kind()) {
    case NodeKind::Paragraph:
    case NodeKind::Heading:
      collect_text(node, out);
      out += '\n';
      return;
    case NodeKind::Blockquote:
      for (const auto& child : node.content) append_block(child, out);
      return;
    case NodeKind::Subheading:
    case NodeKind::AttributionBlock:
      // Imported ones hold paragraphs, a line each; the editor's form holds the text directly,
      // one line trimmed like the Markdown heading.
      if (has_paragraph_child(node)) append_child_lines(out, node);
      else append_text_line(out, node);
      return;
    case NodeKind::VerseBlock:
    case NodeKind::InsetBlock:
    case NodeKind::WrittenNote:
    case NodeKind::Conversation:
      append_child_lines(out, node);
      return;
    case NodeKind::BulletList:
    case NodeKind::OrderedList:
      append_list(out, node, collect_text);
      return;
    case NodeKind::SceneBreak:
    case NodeKind::HorizontalRule:
      out += "* * *\n";
      return;
    case NodeKind::Image:
      return;
    default:
      append_text_line(out, node);
      return;
  }
}

}  // namespace

std::string to_plain_text(const TiptapDoc& doc) { return render_blocks(doc, append_block); }

void collect_text(const TiptapNode& node, std::string& out) {
  if (node.text) out += *node.text;
  for (const auto& child : node.content) {
    collect_text(child, out);
    if (separates_words(child.type.kind())) out += ' ';
  }
}

std::string plain_text_of(const std::vector<TiptapNode>& inlines) {
  std::string out;
  for (const auto& node : inlines)
    if (node.type == NodeKind::Text && node.text) out += *node.text;
  return out;
}

}  // namespace tavlen::document
