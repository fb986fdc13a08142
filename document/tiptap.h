// The TipTap document model: the records of every rich text, its tolerant parse and compact
// writer, the attribute accessors and importer constructors, and the passes that normalise every
// parsed document. The writers into other formats are modules of their own that take the model
// (plain_text.h, markdown.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "document/node_kind.h"

namespace tavlen::document {

using Json = tavlen::Json;

// The attributes of a node or mark: names are unique, values are JSON kept exactly as read.
// The order of the entries means nothing; no reader may depend on it.
struct Attrs {
  std::vector<std::pair<std::string, Json>> entries;

  bool empty() const { return entries.empty(); }
  size_t size() const { return entries.size(); }
  const Json* find(std::string_view name) const;
  Json* find(std::string_view name);
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Sets `name`, replacing the value it had.
  void set(std::string name, Json value);
  // Removes `name`; answers whether it was there.
  bool erase(std::string_view name);
  auto begin() const { return entries.begin(); }
  auto end() const { return entries.end(); }

  // Same names with equal values, in any order.
  bool operator==(const Attrs& other) const;
};

// One mark of a text run ("bold", "link" ...).
struct TiptapMark {
  std::string type;
  Attrs attrs;

  // A "comment" mark carrying the comment's id as "commentId".
  static TiptapMark comment(std::string comment_id);

  // Link marks: "href", "linkType" and "docId" when they hold a string.
  std::optional<std::string> link_href() const;
  std::optional<std::string> link_type() const;
  std::optional<std::string> link_doc_id() const;
  // Language marks: "lang" when it holds a string ("none" marks a run without language).
  std::optional<std::string> lang() const;

  bool operator==(const TiptapMark&) const = default;
};

// One node: a block, an inline leaf or a text run.
struct TiptapNode {
  NodeType type;
  std::optional<std::string> text;  // present only on text nodes; absent and empty differ
  Attrs attrs;
  std::vector<TiptapNode> content;
  std::vector<TiptapMark> marks;

  bool operator==(const TiptapNode&) const = default;

  // The node as a JSON object, with the keys, omissions and order of TiptapDoc::to_json.
  Json to_json_value() const;

  // --- Constructors for importers. Each builds a node with no attributes unless it says so.
  // A text node (present even when empty), without marks.
  static TiptapNode text_node(std::string text);
  static TiptapNode text_with_marks(std::string text, std::vector<TiptapMark> marks);
  static TiptapNode hard_break();
  static TiptapNode horizontal_rule();
  static TiptapNode paragraph(std::vector<TiptapNode> inlines);
  // A "heading" with attrs "level" as a whole number.
  static TiptapNode heading(uint8_t level, std::vector<TiptapNode> inlines);
  // A "subheading" without "level" (so it reads as level 2).
  static TiptapNode subheading(std::vector<TiptapNode> nodes);
  static TiptapNode attribution_block(std::vector<TiptapNode> inlines);
  static TiptapNode blockquote(std::vector<TiptapNode> blocks);
  static TiptapNode verse_block(std::vector<TiptapNode> blocks);
  // An "insetBlock" without "alignment".
  static TiptapNode inset_block(std::vector<TiptapNode> blocks);
  static TiptapNode written_note(std::vector<TiptapNode> blocks);
  static TiptapNode conversation(std::vector<TiptapNode> children);
  static TiptapNode bullet_list(std::vector<TiptapNode> items);
  // An "orderedList" without "start" (so it counts from 1).
  static TiptapNode ordered_list(std::vector<TiptapNode> items);
  // A "listItem" holding one paragraph of the given inline nodes.
  static TiptapNode list_item(std::vector<TiptapNode> inlines);
  // An "image" with "src", "sizeVariant" "m" and an empty "caption".
  static TiptapNode image(std::string src);
  // The same with "nativeWidth" and "nativeHeight".
  static TiptapNode image_with_dims(std::string src, uint32_t width, uint32_t height);
  // Lines (lists of inline nodes) as list items, or as paragraphs, in order.
  static std::vector<TiptapNode> list_items(std::vector<std::vector<TiptapNode>> lines);
  static std::vector<TiptapNode> paragraphs(std::vector<std::vector<TiptapNode>> lines);

  // --- Attribute accessors. None checks the node's type; a value of the wrong kind counts as
  // missing and gives the default. A whole number is a JSON integer without sign.
  std::optional<std::string> image_src() const;
  std::optional<std::string> image_alt() const;
  std::string image_caption() const;
  // "captionContent" when not empty, else a one-paragraph document of a non-empty "caption",
  // else the empty text.
  std::string image_caption_json() const;
  // Whether the caption document holds any text that is not white space.
  bool image_has_caption() const;
  std::string image_size_variant() const;  // "m" by default
  uint32_t image_size_pct() const;         // 25, 50, 75 or 100
  bool is_full_page_bleed() const;         // "sizeVariant" exactly "fpb"
  // ("nativeWidth", "nativeHeight") when both are whole numbers and neither is 0.
  std::optional<std::pair<uint32_t, uint32_t>> image_native_dims() const;
  uint8_t heading_level() const;     // 1 by default
  uint8_t subheading_level() const;  // 2 or 3; 2 by default
  std::string speaker_name() const;  // empty by default
  std::string msg_type() const;      // "received" by default
  // A glossary paragraph's inline nodes split into the leading bold term and the definition;
  // none when the first node carries no bold mark.
  static std::optional<std::pair<std::vector<TiptapNode>, std::vector<TiptapNode>>>
  split_glossary_entry(const std::vector<TiptapNode>& inlines);
};

// One rich text: its top-level blocks.
struct TiptapDoc {
  std::string type = "doc";
  std::vector<TiptapNode> content;

  bool operator==(const TiptapDoc&) const = default;

  // Reads a stored text; never fails. The empty text gives the empty document silently; any
  // text that does not read completely gives the empty document and one line on standard error
  // and in the application log. Every parsed document has its quotes curled and its old
  // conversation labels folded into "speakerName".
  static TiptapDoc parse(std::string_view text);
  // The same reading rules without fallback, log lines or normalising; the error names what
  // was wrong and where ("... at line L column C").
  static tavlen::Result<TiptapDoc> parse_strict(std::string_view text);

  // Compact JSON: keys in the order type, text, attrs, content, marks; an absent text and empty
  // attrs, content and marks left out ("content" of the document always written).
  std::string to_json() const;
};

// --- Normalising passes run by TiptapDoc::parse on each top-level node in turn.
// Curls straight quotes in the text of paragraphs and headings at any depth.
void apply_smart_quotes(TiptapNode& node);
// Whether a quote after `previous` (none at the start of a block) opens a quotation.
bool is_open_quote_context(std::optional<char32_t> previous);
// Whether an apostrophe followed by `following` (up to the end of its text node) stands for
// left-out letters ('em, 'twas, '90s).
bool starts_elision(std::u32string_view following);
// The shared set of elided words, lower case.
const std::unordered_set<std::string>& elisions();
// Folds old "name" messages of conversations (at any depth) into "speakerName".
void migrate_conversation_names(TiptapNode& node);

// --- Removal of struck text on a document's JSON text. None when nothing was removed or the
// text is not JSON.
std::optional<std::string> strip_struck_text(std::string_view json_text);
// The worker on one node's JSON value; answers whether anything below it changed.
bool strip_struck_node(Json& node);

// The importers' block accumulator: gathers consecutive lines of one block kind into one block.
struct BlockAcc {
  std::optional<NodeKind> kind;                // the open block's kind; none when closed
  std::vector<std::vector<TiptapNode>> lines;  // each line a list of inline nodes

  // Closes the open block as flush does (answering its node) and opens an empty one of `kind`.
  std::optional<TiptapNode> start(NodeKind kind);
  // Adds a line to the open block; dropped when no block is open.
  void push_line(std::vector<TiptapNode> line);
  // Closes the open block: its lines as paragraphs inside a node of its kind (a blockquote for
  // a kind that is not one of the gathered blocks); none when no block was open or it had no
  // lines.
  std::optional<TiptapNode> flush();
};

}  // namespace tavlen::document
