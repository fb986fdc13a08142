// Imported documents: records, typing by title and content clean-up.
#include "import/imported_docs.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "common/clock.h"
#include "common/ids.h"
#include "common/text.h"
#include "document/plain_text.h"

namespace tavlen::import {

using document::NodeKind;

namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

template <size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& words) {
  for (auto word : words)
    if (text == word) return true;
  return false;
}
template <size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
  for (auto word : words)
    if (contains(text, word)) return true;
  return false;
}
template <size_t N>
bool starts_with_any(std::string_view text, const std::array<std::string_view, N>& words) {
  for (auto word : words)
    if (starts_with(text, word)) return true;
  return false;
}

// A node's own text and its descendants', with nothing between them.
void gather_text(const TiptapNode& node, std::string& out) {
  if (node.text) out += *node.text;
  for (const auto& child : node.content) gather_text(child, out);
}

// Expects text already lower-cased and trimmed: "Q: Why" would not match before lower-casing, nor
// would a question with leading spaces.
bool asks(std::string_view lowered) {
  return starts_with(lowered, "q:") || starts_with(lowered, "q.") || starts_with(lowered, "question:");
}

}  // namespace

// The parent id is stored even when it is an empty string, so a document without a parent cannot
// be made here; a caller wanting one has to reset `parent_id` afterwards.
binder::Document make_doc(std::string id, std::string parent_id, std::string name, std::string content,
                          std::string doc_type, std::int32_t position, std::string synopsis,
                          std::string notes) {
  binder::Document doc;
  doc.id = std::move(id);
  doc.parent_id = std::move(parent_id);
  // The blank test runs on a cleaned copy, but a name that passes is stored as given, with its
  // outer white space and any malformed bytes.
  doc.name = tavlen::trim_white_space(tavlen::utf8_lossy(name)).empty() ? "Untitled" : std::move(name);
  doc.content = std::move(content);
  doc.doc_type = std::move(doc_type);
  doc.position = position;
  doc.created_at = tavlen::now_rfc3339();
  // Copied instead of reading the clock again, so a new document's two times are equal.
  doc.updated_at = doc.created_at;
  doc.synopsis = std::move(synopsis);
  doc.notes = std::move(notes);
  return doc;
}

std::string new_id() { return tavlen::new_uuid(); }

std::optional<std::string> title_to_doc_type(std::string_view title) {
  // `t` is a view into this string, which therefore has to live until the last test.
  std::string lowered = tavlen::unicode_lower(title);
  std::string_view t = tavlen::trim_white_space(lowered);
  using A3 = std::array<std::string_view, 3>;
  using A4 = std::array<std::string_view, 4>;
  if (is_one_of(t, std::array<std::string_view, 5>{"titlepage", "title page", "half title", "half-title",
                                                   "half titlepage"}))
    return "title_page";
  if (starts_with(t, "copyright")) return "copyright";
  if (t == "epigraph") return "epigraph";
  if (t == "foreword") return "foreword";
  if (t == "dedication") return "dedication";
  if (t == "legal notice" || t == "legal notices") return "copyright";
  if (starts_with(t, "preface")) return "preface";
  if (is_one_of(t, A3{"toc", "contents", "table of contents"})) return "toc";
  if (contains(t, "about the author") || t == "about the writer" || t == "about the writers")
    return "about_author";
  if (contains(t, "acknowledgment") || contains(t, "acknowledgement")) return "acknowledgments";
  // "Glossary of Terms" matches, but "Glossary notes" does not; the prefix has to include "of".
  if (t == "glossary" || starts_with(t, "glossary of")) return "glossary";
  if (contains(t, "also by") || starts_with_any(t, A4{"books by", "other books by", "other titles by",
                                                       "other works by"}))
    return "also_by";
  if (contains_any(t, std::array<std::string_view, 6>{"reading group", "book club", "discussion guide",
                                                      "discussion question", "reader's guide",
                                                      "readers guide"}) ||
      t == "faq" || starts_with(t, "faq:") || contains(t, "frequently asked"))
    return "book_club";
  return std::nullopt;
}

// Looks only at headings and paragraphs in the list itself, not at ones nested in other blocks.
// Three headings reading "Why?" are enough, and so are two blocks starting with "Q:". A plain
// paragraph that merely ends in a question mark counts for nothing.
bool is_faq_content(const std::vector<TiptapNode>& nodes) {
  int question_headings = 0;
  int question_blocks = 0;
  for (const auto& node : nodes) {
    bool heading = node.type == NodeKind::Heading;
    if (!heading && node.type != NodeKind::Paragraph) continue;
    std::string text;
    gather_text(node, text);
    std::string lowered = tavlen::unicode_lower(tavlen::trim_white_space(tavlen::utf8_lossy(text)));
    std::string_view trimmed = tavlen::trim_white_space(lowered);
    if (heading && (trimmed.ends_with('?') || asks(trimmed))) ++question_headings;
    // A heading starting with "Q:" raises both counters, so two such headings already reach the
    // second threshold.
    if (asks(trimmed)) ++question_blocks;
  }
  return question_headings >= 3 || question_blocks >= 2;
}

// Removes at most one block, the first, and returns true only when it did;
// `mark_prologue_and_epilogue` relies on that to decide whether the content has to be stored
// again.
bool strip_leading_title_match(std::vector<TiptapNode>& nodes, std::string_view title) {
  if (nodes.empty()) return false;
  const TiptapNode& first = nodes.front();
  if (first.type != NodeKind::Heading && first.type != NodeKind::Paragraph) return false;
  std::string text;
  document::collect_text(first, text);
  std::string_view block = tavlen::trim_white_space(text);
  // Without this, an empty first paragraph would equal a blank title and be removed.
  if (block.empty()) return false;
  std::string_view wanted = tavlen::trim_white_space(title);
  // Only ASCII case is ignored, so "É" and "é" count as different. Folding ASCII letters keeps the
  // byte length, which lets unequal sizes settle the matter before any copy is made.
  if (block.size() != wanted.size() || tavlen::ascii_lower(block) != tavlen::ascii_lower(wanted))
    return false;
  nodes.erase(nodes.begin());
  return true;
}

// Changes the blocks of this list only, leaving headings nested inside other blocks alone. The
// level goes with the type change; other attributes and the content stay.
void downgrade_headings(std::vector<TiptapNode>& nodes) {
  for (auto& node : nodes) {
    if (node.type != NodeKind::Heading) continue;
    node.type = NodeKind::Subheading;
    node.attrs.erase("level");
  }
}

// The caption is kept as plain text, and a second time as a document when plain text would lose
// something. "Fig", a hard break and "1" give the caption "Fig 1" plus a `captionContent` that
// still holds the break.
void set_picture_caption(TiptapNode& picture, std::vector<TiptapNode> inlines) {
  std::string text;
  bool rich = false;
  for (const auto& node : inlines) {
    if (node.text) text += *node.text;
    else if (node.type == NodeKind::HardBreak) text += ' ';
    // One mark, or one node that is not text, is enough to need the rich form.
    rich |= node.type != NodeKind::Text || !node.marks.empty();
  }
  picture.attrs.set("caption", std::string(tavlen::trim_white_space(text)));
  // `inlines` is moved away here, so the plain text has to be gathered before this.
  if (rich) picture.attrs.set("captionContent", document::TiptapDoc{"doc", {TiptapNode::paragraph(std::move(inlines))}}.to_json());
}

// Accepts the keyword in any case, as `node_trigger` captures it. The views returned point at
// string literals and so outlive the local `k`; an unknown keyword gives an ordinary paragraph.
std::string_view canonical_node_type(std::string_view keyword) {
  std::string k = tavlen::ascii_lower(keyword);
  if (k == "verse") return "verseBlock";
  if (k == "subheading") return "subheading";
  if (k == "blockquote") return "blockquote";
  if (k == "attribution") return "attributionBlock";
  if (k == "writtennote") return "writtenNote";
  if (k == "conversation") return "conversation";
  if (k == "alignmentblock") return "insetBlock";
  return "paragraph";
}

// Takes the footnote references out of `inlines` and hands them over. Both the references and the
// remaining nodes keep their order, which is why the partition is a stable one.
std::vector<TiptapNode> take_note_refs(std::vector<TiptapNode>& inlines) {
  std::vector<TiptapNode> refs;
  auto kept = std::stable_partition(inlines.begin(), inlines.end(),
                                    [](const TiptapNode& node) { return node.type != NodeKind::FootnoteRef; });
  std::move(kept, inlines.end(), std::back_inserter(refs));
  // Moving the references out leaves their emptied nodes at the tail, which still have to be
  // dropped.
  inlines.erase(kept, inlines.end());
  return refs;
}

// The references go to the first paragraph of the list itself, even when a heading or another
// block comes before it.
void place_title_notes(std::vector<TiptapNode>& content, std::vector<TiptapNode> refs) {
  if (refs.empty()) return;
  auto first = std::find_if(content.begin(), content.end(),
                            [](const TiptapNode& node) { return node.type == NodeKind::Paragraph; });
  // With no paragraph at all, an empty one is put at the very top. The insert can move the
  // vector's storage, so `first` has to take the iterator it returns.
  if (first == content.end()) first = content.insert(content.begin(), TiptapNode::paragraph({}));
  first->content.insert(first->content.begin(), std::make_move_iterator(refs.begin()), std::make_move_iterator(refs.end()));
}

// Each pair holds a title and its number of notes. The total covers all pairs, but only the first
// 20 titles are named: 23 titles end in "and 3 more". No notes at all gives an empty string.
std::string title_notes_notice(const std::vector<std::pair<std::string, std::size_t>>& titles) {
  constexpr std::size_t kNamed = 20;
  std::size_t total = 0;
  std::string named;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    total += titles[i].second;
    if (i < kNamed) named += (i ? ", " : "") + std::string("\u201C") + titles[i].first + "\u201D";
  }
  if (total == 0) return {};
  if (titles.size() > kNamed) named += " and " + std::to_string(titles.size() - kNamed) + " more";
  // Singular or plural follows the number of notes, not of titles: one title with two notes gets
  // the plural wording.
  return (total == 1 ? std::string("1 note on a title was kept at the start of its document's first paragraph, in ")
                     : std::to_string(total) + " notes on titles were kept at the start of their documents' first paragraphs, in ") +
         named + ".";
}

}  // namespace tavlen::import
