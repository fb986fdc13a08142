// The word and character counter: the word rule over UTF-8 text, the plain form and the walk of
// a TipTap document's JSON value.
#include "stats/word_counter.h"

#include <string>

#include "document/deep_nesting.h"
#include "document/json_text.h"
#include "document/node_kind.h"
#include "document/pasted_text.h"

namespace tavlen::stats {

using document::NodeKind;
using document::stored_name;

void to_json(Json& json, const TextCount& count) {
  json = Json::object();
  json["words"] = count.words;
  json["chars"] = count.chars;
}

namespace {

// A stored body as a value; one nested past what the reader takes is counted flattened, which
// keeps every word where it was.
Result<Json> read_body(std::string_view text) {
  auto value = document::read_json(text);
  if (!value) {
    if (auto flat = document::flatten_deep_nesting(text)) return document::read_json(*flat);
  }
  return value;
}

// Bytes of a Unicode White_Space character other than U+0020 starting at `i`, or 0. The list is
// the property's: tab to CR, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000.
size_t white_space_at(std::string_view text, size_t i) {
  auto at = [&](size_t k) -> unsigned { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned c = at(i);
  if (c >= 0x09 && c <= 0x0D) return 1;
  if (c == 0xC2) return at(i + 1) == 0x85 || at(i + 1) == 0xA0 ? 2 : 0;
  if (c == 0xE1) return at(i + 1) == 0x9A && at(i + 2) == 0x80 ? 3 : 0;
  if (c == 0xE2) {
    const unsigned b = at(i + 1), d = at(i + 2);
    if (b == 0x80 && ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF)) return 3;
    if (b == 0x81 && d == 0x9F) return 3;
    return 0;
  }
  if (c == 0xE3) return at(i + 1) == 0x80 && at(i + 2) == 0x80 ? 3 : 0;
  return 0;
}

// Scalar values of UTF-8 text: every byte that does not continue a sequence.
std::int64_t scalar_count(std::string_view text) {
  std::int64_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The word rule applied to text that arrives in pieces: a word ends at each separator and
// counts when something other than white space stood in it. In the plain form tab, LF and CR
// separate as a space does.
template <bool Plain>
class WordStream {
 public:
  void append(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == ' ' || (Plain && (c == '\t' || c == '\n' || c == '\r'))) {
        close();
        ++i;
      } else if (in_word_) {
        i = text.find_first_of(Plain ? std::string_view(" \t\n\r") : std::string_view(" "), i);
        if (i == std::string_view::npos) return;
      } else if (size_t skip = white_space_at(text, i)) {
        i += skip;
      } else {
        in_word_ = true;
        ++i;
      }
    }
  }
  void space() { close(); }
  std::int64_t finish() {
    close();
    return words_;
  }

 private:
  void close() {
    words_ += in_word_;
    in_word_ = false;
  }
  bool in_word_ = false;
  std::int64_t words_ = 0;
};

const std::string* type_of(const Json& node) {
  if (!node.is_object()) return nullptr;
  auto type = node.find("type");
  if (type == node.end() || !type->is_string()) return nullptr;
  return &type->get_ref<const std::string&>();
}

bool has_pasted_mark(const Json& text_node) {
  auto marks = text_node.find("marks");
  if (marks == text_node.end() || !marks->is_array()) return false;
  for (const Json& mark : *marks) {
    const std::string* type = type_of(mark);
    if (type && *type == "pasted") return true;
  }
  return false;
}

// One count of a document: the words text and the typed text (pasted runs replaced by a space)
// are fed to their word streams as the walk goes; characters are counted on the way.
struct DocumentWalk {
  bool count_footnotes = true;
  WordStream<false> words;
  WordStream<false> typed;
  std::int64_t chars = 0;

  void push() {
    words.space();
    typed.space();
  }

  // `boundary` is set by a block start and cleared by a run or a leaf, so that blocks opening
  // together (a quote and its first paragraph) add one space between them.
  void walk(const Json& node, bool& boundary) {
    const std::string* type = type_of(node);
    if (type && *type == stored_name(NodeKind::Text)) {
      std::string_view text;
      auto member = node.find("text");
      if (member != node.end() && member->is_string()) text = member->get_ref<const std::string&>();
      words.append(text);
      chars += scalar_count(text);
      if (has_pasted_mark(node)) {
        typed.space();
      } else {
        typed.append(text);
      }
      boundary = false;
      return;
    }
    if (type && (*type == stored_name(NodeKind::IndexMark) || *type == stored_name(NodeKind::IndexEnd)))
      return;
    if (node.is_object()) {
      auto content = node.find("content");
      if (content != node.end()) {
        if (!boundary) {
          push();
          boundary = true;
        }
        if (content->is_array()) {
          for (const Json& child : *content) walk(child, boundary);
        }
        return;
      }
    }
    // A leaf: hard break, picture, footnote reference, rule, or a block written without content.
    push();
    ++chars;
    boundary = false;
    if (count_footnotes && type && *type == stored_name(NodeKind::FootnoteRef)) walk_footnote(node, boundary);
  }

  void walk_footnote(const Json& reference, bool& boundary) {
    auto attrs = reference.find("attrs");
    if (attrs == reference.end() || !attrs->is_object()) return;
    auto note = attrs->find("noteContent");
    if (note == attrs->end() || !note->is_string()) return;
    auto body = read_body(note->get_ref<const std::string&>());
    if (!body) return;
    bool note_boundary = true;
    walk(*body, note_boundary);
    push();
    boundary = true;
  }
};

}  // namespace

TextCount count_plain_text(std::string_view text) {
  WordStream<true> words;
  words.append(text);
  std::int64_t line_ends = 0;
  for (char c : text) line_ends += c == '\n' || c == '\r';
  return TextCount{words.finish(), scalar_count(text) - line_ends};
}

DocumentCount count_tiptap_stats_and_pasted(std::string_view json_text, bool count_footnotes) {
  auto value = read_body(json_text);
  if (!value) return {};
  // Stored pasted ranges become "pasted" marks again, so both forms count alike.
  if (json_text.find("\"pastedText\"") != std::string_view::npos) pasted_text::restore(*value);
  DocumentWalk walk;
  walk.count_footnotes = count_footnotes;
  bool boundary = true;
  walk.walk(*value, boundary);
  DocumentCount count;
  count.words = walk.words.finish();
  count.chars = walk.chars;
  const std::int64_t typed = walk.typed.finish();
  count.pasted_words = count.words > typed ? count.words - typed : 0;
  return count;
}

}  // namespace tavlen::stats
