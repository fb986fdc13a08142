// The node and mark vocabulary in code: the attribute map, the attribute accessors with their
// defaults, the importers' constructors and the block accumulator.
#include <algorithm>

#include "document/tiptap.h"
#include "common/text.h"

namespace tavlen::document {

// --- Attribute map

const Json* Attrs::find(std::string_view name) const {
  // A linear search that returns the first match. The pointer refers into entries, so it must not
  // be kept across a set or erase.
  for (const auto& entry : entries)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

Json* Attrs::find(std::string_view name) {
  for (auto& entry : entries)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

// Replaces a known name where it stands and appends a new one, which keeps names unique and their
// order stable. The comparison and erase below count on that uniqueness.
void Attrs::set(std::string name, Json value) {
  if (Json* existing = find(name)) {
    *existing = std::move(value);
    return;
  }
  entries.emplace_back(std::move(name), std::move(value));
}

bool Attrs::erase(std::string_view name) {
  // Removes the first match only, which is enough while names are unique. The result tells whether
  // there was one.
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const auto& entry) { return entry.first == name; });
  if (it == entries.end()) return false;
  entries.erase(it);
  return true;
}

// Order does not matter: a, b equals b, a. With equal sizes and unique names, finding each of our
// entries on the other side proves there is nothing extra there.
bool Attrs::operator==(const Attrs& other) const {
  if (entries.size() != other.entries.size()) return false;
  for (const auto& [name, value] : entries) {
    const Json* theirs = other.find(name);
    if (!theirs || *theirs != value) return false;
  }
  return true;
}

namespace {

// A missing attribute and one of another JSON type both give none, so the accessors built on this
// fall back to their defaults in either case.
std::optional<std::string> string_attr(const Attrs& attrs, std::string_view name) {
  const Json* value = attrs.find(name);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// A whole number: a JSON number written without fraction, exponent or minus sign.
std::optional<uint64_t> whole_number(const Attrs& attrs, std::string_view name) {
  // 3 is accepted, while -3, 3.0 and the string "3" give none.
  const Json* value = attrs.find(name);
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  // The reader keeps non-negative integers unsigned; records built by hand may hold them signed.
  if (value->is_number_integer() && value->get<int64_t>() >= 0)
    return static_cast<uint64_t>(value->get<int64_t>());
  return std::nullopt;
}

// Whether the node or any node below it holds text that is not white space.
bool has_visible_text(const TiptapNode& node) {
  if (node.text && !trim_white_space(*node.text).empty()) return true;
  // Goes down depth first and stops at the first visible text.
  return std::any_of(node.content.begin(), node.content.end(), has_visible_text);
}

TiptapNode with_content(NodeKind kind, std::vector<TiptapNode> content) {
  TiptapNode node;
  node.type = kind;
  node.content = std::move(content);
  return node;
}

}  // namespace

// --- Mark accessors and constructor

TiptapMark TiptapMark::comment(std::string comment_id) {
  TiptapMark mark;
  mark.type = "comment";
  mark.attrs.set("commentId", Json(std::move(comment_id)));
  return mark;
}

// These accessors look only at the attributes, not at the mark's type, so the caller has to know
// which kind of mark it holds.
std::optional<std::string> TiptapMark::link_href() const { return string_attr(attrs, "href"); }
std::optional<std::string> TiptapMark::link_type() const { return string_attr(attrs, "linkType"); }
std::optional<std::string> TiptapMark::link_doc_id() const { return string_attr(attrs, "docId"); }
std::optional<std::string> TiptapMark::lang() const { return string_attr(attrs, "lang"); }

// --- Node accessors

std::optional<std::string> TiptapNode::image_src() const { return string_attr(attrs, "src"); }
std::optional<std::string> TiptapNode::image_alt() const { return string_attr(attrs, "alt"); }

std::string TiptapNode::image_caption() const {
  return string_attr(attrs, "caption").value_or(std::string());
}

std::string TiptapNode::image_caption_json() const {
  // The rich caption wins and is returned just as stored, without being parsed. Otherwise a plain
  // caption is wrapped as a document with one paragraph, so callers handle a single format; with
  // neither, the result is an empty string.
  auto rich = string_attr(attrs, "captionContent");
  if (rich && !rich->empty()) return *rich;
  auto plain = string_attr(attrs, "caption");
  if (plain && !plain->empty()) {
    TiptapDoc doc;
    doc.content.push_back(paragraph({text_node(*plain)}));
    return doc.to_json();
  }
  return std::string();
}

bool TiptapNode::image_has_caption() const {
  // A non-empty caption is not enough: one made only of spaces still yields a document, so the
  // parsed nodes are searched for text that is not white space.
  std::string json = image_caption_json();
  if (json.empty()) return false;
  TiptapDoc doc = TiptapDoc::parse(json);
  return std::any_of(doc.content.begin(), doc.content.end(), has_visible_text);
}

std::string TiptapNode::image_size_variant() const {
  // The default matches image_size_pct, which gives 50 both for "m" and for a missing variant.
  return string_attr(attrs, "sizeVariant").value_or(std::string("m"));
}

uint32_t TiptapNode::image_size_pct() const {
  auto variant = string_attr(attrs, "sizeVariant");
  if (!variant) return 50;
  // Makes sure there is exactly one character before the switch looks at it. Longer names such as
  // "fpb" therefore mean the full 100, as do unknown single letters.
  if (variant->size() != 1) return 100;
  switch ((*variant)[0]) {
    case 's': return 25;
    case 'm': return 50;
    case 'l': return 75;
    default: return 100;
  }
}

bool TiptapNode::is_full_page_bleed() const {
  auto variant = string_attr(attrs, "sizeVariant");
  return variant && *variant == "fpb";
}

std::optional<std::pair<uint32_t, uint32_t>> TiptapNode::image_native_dims() const {
  auto width = whole_number(attrs, "nativeWidth");
  auto height = whole_number(attrs, "nativeHeight");
  // Both sides are needed; one alone gives no proportions.
  if (!width || !height) return std::nullopt;
  uint32_t w = static_cast<uint32_t>(*width), h = static_cast<uint32_t>(*height);
  // Neither side of a returned pair is zero, so a caller may divide by either.
  if (w == 0 || h == 0) return std::nullopt;
  return std::make_pair(w, h);
}

uint8_t TiptapNode::heading_level() const {
  auto level = whole_number(attrs, "level");
  // A missing level, or one that is not a whole number, counts as 1.
  return level ? static_cast<uint8_t>(*level) : 1;
}

uint8_t TiptapNode::subheading_level() const {
  auto level = whole_number(attrs, "level");
  // Folds every level into 2 or 3: a missing level, 1 and 2 give 2, while 3 and 5 give 3.
  return level && *level > 2 ? 3 : 2;
}

std::string TiptapNode::speaker_name() const {
  return string_attr(attrs, "speakerName").value_or(std::string());
}

std::string TiptapNode::msg_type() const {
  return string_attr(attrs, "msgType").value_or(std::string("received"));
}

std::optional<std::pair<std::vector<TiptapNode>, std::vector<TiptapNode>>>
TiptapNode::split_glossary_entry(const std::vector<TiptapNode>& inlines) {
  // Counts the unbroken run of bold inlines at the start. For bold, bold, plain, bold it is 2, so
  // the last bold one stays in the second part with the plain text.
  size_t bold = 0;
  while (bold < inlines.size() &&
         std::any_of(inlines[bold].marks.begin(), inlines[bold].marks.end(),
                     [](const TiptapMark& mark) { return mark.type == "bold"; }))
    ++bold;
  // Without a bold start there is no entry to split. If all inlines are bold there is still a
  // result, with an empty second part.
  if (bold == 0) return std::nullopt;
  return std::make_pair(std::vector<TiptapNode>(inlines.begin(), inlines.begin() + bold),
                        std::vector<TiptapNode>(inlines.begin() + bold, inlines.end()));
}

// --- Constructors

TiptapNode TiptapNode::text_node(std::string text) {
  TiptapNode node;
  node.type = NodeKind::Text;
  node.text = std::move(text);
  return node;
}

TiptapNode TiptapNode::text_with_marks(std::string text, std::vector<TiptapMark> marks) {
  TiptapNode node = text_node(std::move(text));
  node.marks = std::move(marks);
  return node;
}

TiptapNode TiptapNode::hard_break() { return with_content(NodeKind::HardBreak, {}); }
TiptapNode TiptapNode::horizontal_rule() { return with_content(NodeKind::HorizontalRule, {}); }

TiptapNode TiptapNode::paragraph(std::vector<TiptapNode> inlines) {
  return with_content(NodeKind::Paragraph, std::move(inlines));
}

TiptapNode TiptapNode::heading(uint8_t level, std::vector<TiptapNode> inlines) {
  TiptapNode node = with_content(NodeKind::Heading, std::move(inlines));
  // Stored unsigned, the kind whole_number tries first, and append_json writes it without a
  // fraction.
  node.attrs.set("level", Json(static_cast<uint64_t>(level)));
  return node;
}

TiptapNode TiptapNode::subheading(std::vector<TiptapNode> nodes) {
  return with_content(NodeKind::Subheading, std::move(nodes));
}

TiptapNode TiptapNode::attribution_block(std::vector<TiptapNode> inlines) {
  return with_content(NodeKind::AttributionBlock, std::move(inlines));
}

TiptapNode TiptapNode::blockquote(std::vector<TiptapNode> blocks) {
  return with_content(NodeKind::Blockquote, std::move(blocks));
}

TiptapNode TiptapNode::verse_block(std::vector<TiptapNode> blocks) {
  return with_content(NodeKind::VerseBlock, std::move(blocks));
}

TiptapNode TiptapNode::inset_block(std::vector<TiptapNode> blocks) {
  return with_content(NodeKind::InsetBlock, std::move(blocks));
}

TiptapNode TiptapNode::written_note(std::vector<TiptapNode> blocks) {
  return with_content(NodeKind::WrittenNote, std::move(blocks));
}

TiptapNode TiptapNode::conversation(std::vector<TiptapNode> children) {
  return with_content(NodeKind::Conversation, std::move(children));
}

TiptapNode TiptapNode::bullet_list(std::vector<TiptapNode> items) {
  return with_content(NodeKind::BulletList, std::move(items));
}

TiptapNode TiptapNode::ordered_list(std::vector<TiptapNode> items) {
  return with_content(NodeKind::OrderedList, std::move(items));
}

TiptapNode TiptapNode::list_item(std::vector<TiptapNode> inlines) {
  // The inlines go inside a paragraph, not directly into the item. The vector is filled with
  // push_back because a braced list would copy the node instead of moving it.
  std::vector<TiptapNode> content;
  content.push_back(paragraph(std::move(inlines)));
  return with_content(NodeKind::ListItem, std::move(content));
}

TiptapNode TiptapNode::image(std::string src) {
  TiptapNode node;
  node.type = NodeKind::Image;
  // The order of these calls is the order of the entries. The starting variant "m" reads back as
  // 50 in image_size_pct.
  node.attrs.set("src", Json(std::move(src)));
  node.attrs.set("sizeVariant", Json("m"));
  node.attrs.set("caption", Json(""));
  return node;
}

// Builds on image and adds the size that image_native_dims reads. A zero given here is stored, but
// reads back there as no size at all.
TiptapNode TiptapNode::image_with_dims(std::string src, uint32_t width, uint32_t height) {
  TiptapNode node = image(std::move(src));
  node.attrs.set("nativeWidth", Json(static_cast<uint64_t>(width)));
  node.attrs.set("nativeHeight", Json(static_cast<uint64_t>(height)));
  return node;
}

std::vector<TiptapNode> TiptapNode::list_items(std::vector<std::vector<TiptapNode>> lines) {
  std::vector<TiptapNode> items;
  items.reserve(lines.size());
  // The lines were taken by value, so each can be moved into its item and the nodes are not
  // copied.
  for (auto& line : lines) items.push_back(list_item(std::move(line)));
  return items;
}

std::vector<TiptapNode> TiptapNode::paragraphs(std::vector<std::vector<TiptapNode>> lines) {
  std::vector<TiptapNode> blocks;
  blocks.reserve(lines.size());
  for (auto& line : lines) blocks.push_back(paragraph(std::move(line)));
  return blocks;
}

// --- Block accumulator

std::optional<TiptapNode> BlockAcc::start(NodeKind new_kind) {
  // Must come before the new kind is set: flush reads the old kind to build the closed block and
  // then resets it. The caller has to keep the returned node, since the accumulator no longer
  // holds it.
  std::optional<TiptapNode> closed = flush();
  kind = new_kind;
  return closed;
}

void BlockAcc::push_line(std::vector<TiptapNode> line) {
  // A line that arrives while no block is open is dropped without a sign, so start has to come
  // first.
  if (kind) lines.push_back(std::move(line));
}

std::optional<TiptapNode> BlockAcc::flush() {
  // The state is moved out and reset before anything is decided, so the accumulator is closed on
  // every path, even when none is returned. The last block comes out only if the caller flushes
  // once more after the final line.
  std::optional<NodeKind> open = kind;
  std::vector<std::vector<TiptapNode>> taken = std::move(lines);
  kind.reset();
  // A moved-from vector has no guaranteed contents, so it is emptied explicitly before reuse.
  lines.clear();
  // A block that was opened but got no lines leaves no empty node behind.
  if (!open || taken.empty()) return std::nullopt;
  // Each line becomes a paragraph of its own, whatever the block: a verse block with two lines
  // holds two paragraphs.
  std::vector<TiptapNode> blocks = TiptapNode::paragraphs(std::move(taken));
  switch (*open) {
    case NodeKind::VerseBlock: return TiptapNode::verse_block(std::move(blocks));
    case NodeKind::InsetBlock: return TiptapNode::inset_block(std::move(blocks));
    case NodeKind::WrittenNote: return TiptapNode::written_note(std::move(blocks));
    case NodeKind::Conversation: return TiptapNode::conversation(std::move(blocks));
    case NodeKind::Subheading: return TiptapNode::subheading(std::move(blocks));
    case NodeKind::AttributionBlock: return TiptapNode::attribution_block(std::move(blocks));
    // A kind not listed above also ends up as a blockquote, so a new block kind needs its own case
    // here.
    default: return TiptapNode::blockquote(std::move(blocks));
  }
}

}  // namespace tavlen::document
