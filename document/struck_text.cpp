// Removal of struck text for exports that omit it: struck runs, footnotes whose whole note was
// struck and blocks left empty disappear, and the spaces and punctuation at each gap are tidied.
#include "document/json_text.h"
#include "common/text.h"
#include "document/tiptap.h"
#include "document/unicode_chars.h"

namespace tavlen::document {

namespace {

bool is_struck(const Json& node) {
  if (!node.is_object()) return false;
  auto marks = node.find("marks");
  if (marks == node.end() || !marks->is_array()) return false;
  for (const auto& mark : *marks) {
    if (!mark.is_object()) continue;
    auto type = mark.find("type");
    if (type != mark.end() && type->is_string() && type->get_ref<const std::string&>() == "strike")
      return true;
  }
  return false;
}

bool has_nonempty_content(const Json& node) {
  if (!node.is_object()) return false;
  auto content = node.find("content");
  return content != node.end() && content->is_array() && !content->empty();
}

// The pointer leads into the node itself and may be to a value of any kind, so callers test for a
// string and fetch it again after the node has been altered.
const Json* note_content(const Json& node) {
  if (!node.is_object()) return nullptr;
  auto attrs = node.find("attrs");
  if (attrs == node.end() || !attrs->is_object()) return nullptr;
  auto note = attrs->find("noteContent");
  return note == attrs->end() ? nullptr : &*note;
}

std::string* text_of(Json& node) {
  if (!node.is_object()) return nullptr;
  auto text = node.find("text");
  if (text == node.end() || !text->is_string()) return nullptr;
  return &text->get_ref<std::string&>();
}

bool is_type(const Json& node, NodeKind kind) {
  if (!node.is_object()) return false;
  auto it = node.find("type");
  return it != node.end() && it->is_string() && it->get_ref<const std::string&>() == stored_name(kind);
}

// Whether a note still holds a top-level block with content of its own.
bool note_has_text(const Json& note) {
  if (!note.is_object()) return false;
  auto content = note.find("content");
  if (content == note.end() || !content->is_array()) return false;
  for (const auto& block : *content)
    if (has_nonempty_content(block)) return true;
  return false;
}

// Looks at the first character alone. An opening bracket or quote is not in the list, because the
// space before it has to stay.
bool begins_with_closing_punctuation(std::string_view text) {
  if (text.empty()) return false;
  size_t i = 0;
  switch (next_char(text, i)) {
    case '!': case ',': case '.': case ':': case ';': case '?': case ')':
    case 0x2019: case 0x201D:
      return true;
    default:
      return false;
  }
}

// Removes trailing white space from the last node's text; drops the node when nothing is left.
void trim_last(Json::array_t& list) {
  if (list.empty()) return;
  // A last node without text, such as an image or a block, is left as it is.
  std::string* text = text_of(list.back());
  if (!text) return;
  text->resize(trim_end_white_space(*text).size());
  // One node at most is dropped. The node before it keeps its own trailing space.
  if (text->empty()) list.pop_back();
}

}  // namespace

// An empty result means "keep the text you have", whether nothing was struck or the JSON could not
// be read. The substring search spares texts without the word a parse.
std::optional<std::string> strip_struck_text(std::string_view json_text) {
  if (json_text.find("strike") == std::string_view::npos) return std::nullopt;
  auto value = read_json(json_text);
  if (!value) return std::nullopt;
  if (!strip_struck_node(*value)) return std::nullopt;
  return write_json(*value);
}

// Edits the node in place and reports whether anything was removed below it. A strike on the node
// itself is not looked at here, since the parent's loop is what removes struck children.
bool strip_struck_node(Json& node) {
  if (!node.is_object()) return false;
  bool changed = false;
  // A note is a whole document held as a JSON string, so it goes back through the text version of
  // this function and is stored again as a string.
  if (is_type(node, NodeKind::FootnoteRef)) {
    const Json* note = note_content(node);
    if (note && note->is_string()) {
      if (auto stripped = strip_struck_text(note->get_ref<const std::string&>())) {
        node["attrs"]["noteContent"] = std::move(*stripped);
        changed = true;
      }
    }
  }
  auto content = node.find("content");
  if (content == node.end() || !content->is_array()) return changed;
  // The children are moved out, which leaves the node without them until the kept list is put back
  // at the end. An early return between the two would lose content.
  Json::array_t children = std::move(content->get_ref<Json::array_t&>());
  Json::array_t kept;
  kept.reserve(children.size());
  // True from a removal until the next node is kept, so that runs away from a gap keep their
  // spacing exactly.
  bool after_removal = false;
  for (auto& child : children) {
    if (is_struck(child)) {
      after_removal = true;
      changed = true;
      continue;
    }
    // Taken before the recursive call, because a block that was empty from the start must stay.
    // Just those emptied by the removal are dropped.
    bool had_content = has_nonempty_content(child);
    const Json* note = note_content(child);
    bool had_note = note != nullptr;
    if (strip_struck_node(child)) {
      changed = true;
      bool emptied = had_content && !has_nonempty_content(child);
      bool drop = emptied;
      // Fetched afresh, since the recursive call may have replaced the note's string.
      const Json* new_note = had_note ? note_content(child) : nullptr;
      if (new_note && new_note->is_string()) {
        auto parsed = read_json(new_note->get_ref<const std::string&>());
        // A note that can't be parsed keeps its footnote. One that reads but has no block with
        // content left takes the reference away with it.
        if (parsed && !note_has_text(*parsed)) drop = true;
      }
      if (drop) {
        after_removal = true;
        continue;
      }
    }
    std::string* text = text_of(child);
    if (!after_removal || !text) {
      kept.push_back(std::move(child));
      after_removal = false;
      continue;
    }
    std::string_view trimmed = *text;
    // The space after the gap goes when one already stands before it: "a ", a struck run and " b"
    // give "a " and "b". At the start of a block or line it goes too.
    if (kept.empty() || is_type(kept.back(), NodeKind::HardBreak) ||
        (text_of(kept.back()) && ends_with_white_space(*text_of(kept.back()))))
      trimmed = trim_start_white_space(trimmed);
    // A run of nothing but spaces vanishes and the gap stays open, so the next run is tidied
    // against the same neighbour.
    if (trimmed.empty()) continue;
    // "word ", a struck run and ", then" become "word" and ", then", with no space left before the
    // comma.
    if (begins_with_closing_punctuation(trimmed) && !kept.empty()) trim_last(kept);
    // The trimmed view points into this same string, so a copy is made before the assignment
    // overwrites it.
    if (trimmed.size() != text->size()) *text = std::string(trimmed);
    kept.push_back(std::move(child));
    after_removal = false;
  }
  // A removal at the end leaves no trailing space. If that empties the last run and the list with
  // it, the caller sees an emptied block and drops it.
  if (after_removal) trim_last(kept);
  node["content"] = std::move(kept);
  return changed;
}

}  // namespace tavlen::document
