// The kinds of node in a rich text, with the one table of their stored "type" names, and the
// type of a node: a listed kind, or a name the table does not list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace tavlen::document {

// Every kind that the editor writes or the back end handles by name. The most frequent come first,
// so that reading a name finds them soonest.
enum class NodeKind : uint8_t {
  Other,  // a name the table does not list (kept by the node, see NodeType)
  Text,
  Paragraph,
  HardBreak,
  Heading,
  Subheading,
  Blockquote,
  VerseBlock,
  InsetBlock,
  WrittenNote,
  AttributionBlock,
  Conversation,
  ConversationMessage,
  BulletList,
  OrderedList,
  ListItem,
  CodeBlock,
  SceneBreak,
  HorizontalRule,
  Image,
  FootnoteRef,
  CitationRef,
  IndexMark,
  IndexEnd,
};

struct NodeKindName {
  NodeKind kind;
  std::string_view name;  // the stored "type"; plain ASCII letters, nothing to escape in JSON
};

// Each kind beside its stored name, in the order of the enumeration.
inline constexpr NodeKindName kNodeKindNames[] = {
    {NodeKind::Other, ""},
    {NodeKind::Text, "text"},
    {NodeKind::Paragraph, "paragraph"},
    {NodeKind::HardBreak, "hardBreak"},
    {NodeKind::Heading, "heading"},
    {NodeKind::Subheading, "subheading"},
    {NodeKind::Blockquote, "blockquote"},
    {NodeKind::VerseBlock, "verseBlock"},
    {NodeKind::InsetBlock, "insetBlock"},
    {NodeKind::WrittenNote, "writtenNote"},
    {NodeKind::AttributionBlock, "attributionBlock"},
    {NodeKind::Conversation, "conversation"},
    {NodeKind::ConversationMessage, "conversationMessage"},
    {NodeKind::BulletList, "bulletList"},
    {NodeKind::OrderedList, "orderedList"},
    {NodeKind::ListItem, "listItem"},
    {NodeKind::CodeBlock, "codeBlock"},
    {NodeKind::SceneBreak, "sceneBreak"},
    {NodeKind::HorizontalRule, "horizontalRule"},
    {NodeKind::Image, "image"},
    {NodeKind::FootnoteRef, "footnoteRef"},
    {NodeKind::CitationRef, "citationRef"},
    {NodeKind::IndexMark, "indexMark"},
    {NodeKind::IndexEnd, "indexEnd"},
};

constexpr bool node_kind_names_in_order() {
  for (size_t i = 0; i < std::size(kNodeKindNames); ++i)
    if (static_cast<size_t>(kNodeKindNames[i].kind) != i) return false;
  return static_cast<size_t>(NodeKind::IndexEnd) + 1 == std::size(kNodeKindNames);
}
static_assert(node_kind_names_in_order(), "kNodeKindNames lists every kind once, in order");

// The stored name of a kind; empty for Other.
constexpr std::string_view stored_name(NodeKind kind) {
  return kNodeKindNames[static_cast<size_t>(kind)].name;
}

// The kind stored under `name`; Other for a name the table does not list (the empty one too).
constexpr NodeKind node_kind_named(std::string_view name) {
  for (size_t i = 1; i < std::size(kNodeKindNames); ++i)
    if (kNodeKindNames[i].name == name) return kNodeKindNames[i].kind;
  return NodeKind::Other;
}

// A node's "type": a listed kind, or the name of one the table does not list, kept so that the
// node is written back as it was read. Equal types have equal names.
class NodeType {
 public:
  NodeType() = default;  // the empty name
  NodeType(NodeKind kind) : kind_(kind) {}
  explicit NodeType(std::string_view name) : kind_(node_kind_named(name)) {
    if (kind_ == NodeKind::Other) other_name_.assign(name);
  }

  NodeKind kind() const { return kind_; }
  std::string_view name() const {
    return kind_ == NodeKind::Other ? std::string_view(other_name_) : stored_name(kind_);
  }

  bool operator==(const NodeType&) const = default;
  bool operator==(NodeKind kind) const { return kind_ == kind; }

 private:
  NodeKind kind_ = NodeKind::Other;
  std::string other_name_;  // only for Other
};

}  // namespace tavlen::document
