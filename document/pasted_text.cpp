// The stored form of pasted text: "pasted" marks of the editor become ranges in the block
// attribute "pastedText" {len, at} on writing, and marks again on reading.
#include "document/pasted_text.h"

#include <algorithm>
#include <optional>

#include "common/text.h"
#include "document/json_text.h"

namespace tavlen::document::pasted_text {

namespace {

// Only the exact "type" string "text" counts. A missing or non-string type gives false instead of
// throwing, so damaged nodes are handled like any other inline child.
bool is_text_node(const Json& node) {
  if (!node.is_object()) return false;
  auto type = node.find("type");
  return type != node.end() && type->is_string() && type->get_ref<const std::string&>() == "text";
}

// The children of a node when "content" is a non-empty array.
Json* content_of(Json& node) {
  if (!node.is_object()) return nullptr;
  auto it = node.find("content");
  // An empty array is answered with null as well, so callers may take a non-null result to have at
  // least one child.
  if (it == node.end() || !it->is_array() || it->empty()) return nullptr;
  return &*it;
}

// Decides where store and restore stop descending: a node with at least one direct text child is
// the block whose children the offsets count.
bool holds_text(const Json& content) {
  return std::any_of(content.begin(), content.end(), is_text_node);
}

// A pasted stretch from start up to, not including, end, counted by inline_len from the start of
// the block. mark_index is set only when the mark did not stand last in its list, since
// pasted_piece appends it by default.
struct Range {
  uint64_t start;
  uint64_t end;
  std::optional<uint64_t> mark_index;
};

std::optional<uint64_t> non_negative_integer(const Json& value) {
  // Unsigned values are read first, so that one above the signed 64-bit range is not forced
  // through int64_t. A fraction such as 3.0 or a negative number gives no value.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0)
    return static_cast<uint64_t>(value.get<int64_t>());
  return std::nullopt;
}

// Characters a to b (counted in Unicode scalar values) of valid UTF-8 text.
std::string char_slice(const std::string& text, size_t a, size_t b) {
  // Both ends start at the end of the text, so an index past the last character yields an empty or
  // shortened slice. In "aéb", characters 1 to 2 are bytes 1 to 3, because é takes two bytes.
  size_t i = 0, index = 0, from = text.size(), to = text.size();
  while (i <= text.size()) {
    if (index == a) from = i;
    if (index == b) {
      to = i;
      break;
    }
    if (i == text.size()) break;
    // Steps over the lead byte and then its continuation bytes (10xxxxxx), so a cut cannot split a
    // character.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++index;
  }
  return text.substr(from, to - from);
}

// A copy of a pasted piece with "pasted" inserted into its marks and its keys ordered
// type, marks, text, then the others.
Json pasted_piece(const Json& piece, const Range& range) {
  Json marks = Json::array();
  if (auto it = piece.find("marks"); it != piece.end() && it->is_array()) marks = *it;
  Json mark = Json::object();
  mark["type"] = "pasted";
  auto& list = marks.get_ref<Json::array_t&>();
  // The index was taken before "pasted" was removed: [bold, pasted, italic] stores 1, and
  // inserting at 1 into [bold, italic] gives the old order. An index outside the list falls back
  // to the end.
  if (range.mark_index && *range.mark_index < list.size())
    list.insert(list.begin() + static_cast<ptrdiff_t>(*range.mark_index), std::move(mark));
  else
    list.push_back(std::move(mark));
  Json out = Json::object();
  auto type = piece.find("type");
  out["type"] = type != piece.end() ? *type : Json("text");
  out["marks"] = std::move(marks);
  out["text"] = piece.contains("text") ? piece["text"] : Json();
  for (const auto& [key, value] : piece.items())
    if (key != "type" && key != "marks" && key != "text") out[key] = value;
  return out;
}

}  // namespace

// store and restore both measure with this function, and the offsets fit only while they agree. A
// text node without a string "text" counts 0.
size_t inline_len(const Json& child) {
  if (!is_text_node(child)) return 1;
  auto text = child.find("text");
  if (text == child.end() || !text->is_string()) return 0;
  return tavlen::utf8_length(text->get_ref<const std::string&>());
}

bool store(Json& node) {
  Json* content = content_of(node);
  if (!content) return false;
  if (!holds_text(*content)) {
    bool changed = false;
    // store is called before the || so that every child is visited; the other way round, the first
    // change would stop the work on later siblings.
    for (auto& child : *content) changed = store(child) || changed;
    return changed;
  }
  bool changed = false;
  uint64_t offset = 0;
  std::vector<Range> ranges;
  for (auto& child : *content) {
    // The length is taken for children without the mark too, since they move the offset of those
    // that follow.
    uint64_t n = inline_len(child);
    if (child.is_object()) {
      auto marks = child.find("marks");
      if (marks != child.end() && marks->is_array()) {
        auto& list = marks->get_ref<Json::array_t&>();
        auto is_pasted = [](const Json& mark) {
          if (!mark.is_object()) return false;
          auto type = mark.find("type");
          return type != mark.end() && type->is_string() &&
                 type->get_ref<const std::string&>() == "pasted";
        };
        std::optional<uint64_t> found;
        bool not_last = false;
        size_t removed = 0;
        for (size_t k = 0; k < list.size(); ++k) {
          if (!is_pasted(list[k])) continue;
          if (!found) {
            // The position of the first "pasted" mark is kept. Duplicates are only counted here
            // and are removed together with it.
            found = k;
            not_last = k + 1 != list.size();
          }
          ++removed;
        }
        if (removed > 0) {
          changed = true;
          list.erase(std::remove_if(list.begin(), list.end(), is_pasted), list.end());
          if (list.empty()) child.erase("marks");
          // An empty text loses its mark without leaving a range, because a range of length 0
          // could not be restored.
          if (n > 0) {
            std::optional<uint64_t> index = not_last ? found : std::nullopt;
            // Neighbouring pieces join when they touch and have the same index. Pasted pieces of 3
            // and 2 characters at offset 4 become 4 to 7 and then 4 to 9, one entry.
            if (!ranges.empty() && ranges.back().end == offset && ranges.back().mark_index == index)
              ranges.back().end = offset + n;
            else
              ranges.push_back({offset, offset + n, index});
          }
        }
      }
    }
    offset += n;
  }
  if (!ranges.empty()) {
    auto attrs = node.find("attrs");
    if (attrs == node.end()) {
      node["attrs"] = Json::object();
      // Looked up again because the earlier iterator was the end and does not refer to the new
      // member.
      attrs = node.find("attrs");
    } else if (!attrs->is_object()) {
      *attrs = Json::object();
    }
    Json at = Json::array();
    for (const auto& range : ranges) {
      Json entry = Json::array({range.start, range.end});
      if (range.mark_index) entry.push_back(*range.mark_index);
      at.push_back(std::move(entry));
    }
    Json pasted = Json::object();
    // The total length of the block lets restore notice that the text has changed since the ranges
    // were written.
    pasted["len"] = offset;
    pasted["at"] = std::move(at);
    (*attrs)["pastedText"] = std::move(pasted);
  }
  return changed;
}

void restore(Json& node) {
  std::optional<Json> held;
  if (node.is_object()) {
    auto attrs = node.find("attrs");
    if (attrs != node.end() && attrs->is_object()) {
      auto it = attrs->find("pastedText");
      if (it != attrs->end()) {
        // The attribute is taken out before anything is checked, so it does not reach the editor
        // even when its ranges turn out to be unusable.
        held = std::move(*it);
        attrs->erase("pastedText");
        if (attrs->empty()) node.erase("attrs");
      }
    }
  }
  Json* content = content_of(node);
  if (!content) return;
  if (!holds_text(*content)) {
    for (auto& child : *content) restore(child);
    return;
  }
  if (!held) return;
  uint64_t length = 0;
  for (const auto& child : *content) length += inline_len(child);
  if (!held->is_object()) return;
  auto len = held->find("len");
  // A missing, malformed or different length drops all ranges, since they could mark the wrong
  // characters. Ranges written for 12 characters are not applied to a block of 13.
  if (len == held->end() || non_negative_integer(*len) != length) return;
  std::vector<Range> ranges;
  auto at = held->find("at");
  if (at != held->end() && at->is_array()) {
    for (const auto& entry : *at) {
      if (!entry.is_array() || entry.size() < 2) continue;
      auto start = non_negative_integer(entry[0]);
      auto end = non_negative_integer(entry[1]);
      // Entries that are empty, reversed or reach past the block are skipped one by one; the rest
      // still apply.
      if (!start || !end || *start >= *end || *end > length) continue;
      std::optional<uint64_t> index = entry.size() >= 3 ? non_negative_integer(entry[2]) : std::nullopt;
      ranges.push_back({*start, *end, index});
    }
  }
  if (ranges.empty()) return;
  Json rebuilt = Json::array();
  uint64_t o = 0;
  for (auto& child : *content) {
    uint64_t n = inline_len(child);
    // Nodes other than text, and empty texts, pass through unmarked but still advance the offset
    // by their length.
    if (!is_text_node(child) || n == 0) {
      rebuilt.push_back(std::move(child));
      o += n;
      continue;
    }
    // Cut points are relative to the child. For a child at offset 3 with length 5 and a range 4 to
    // 6, they are 0, 1, 3 and 5, of which only the piece 1 to 3 is pasted.
    std::vector<uint64_t> cuts = {0, n};
    for (const auto& range : ranges) {
      if (range.start > o && range.start < o + n) cuts.push_back(range.start - o);
      if (range.end > o && range.end < o + n) cuts.push_back(range.end - o);
    }
    std::sort(cuts.begin(), cuts.end());
    // Ranges that meet give the same cut twice; without this step an empty piece would arise
    // between them.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const std::string& text = child["text"].get_ref<const std::string&>();
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
      uint64_t a = cuts[c], b = cuts[c + 1];
      Json piece = child;
      piece["text"] = cuts.size() == 2 ? text : char_slice(text, a, b);
      // After the cuts no range border lies inside a piece, so testing both ends is enough. When
      // ranges overlap, the first in the list supplies the mark index.
      const Range* covering = nullptr;
      for (const auto& range : ranges)
        if (range.start <= o + a && o + b <= range.end) {
          covering = &range;
          break;
        }
      rebuilt.push_back(covering ? pasted_piece(piece, *covering) : std::move(piece));
    }
    o += n;
  }
  *content = std::move(rebuilt);
}

std::string to_stored(std::string_view text) {
  // A cheap search that spares most texts the parsing. The word may also occur elsewhere, in which
  // case store reports no change and the text is returned byte for byte.
  if (text.find("\"pasted\"") == std::string_view::npos) return std::string(text);
  auto value = read_json(text);
  if (!value) return std::string(text);
  if (!store(*value)) return std::string(text);
  return write_json(*value);
}

std::string to_editor(std::string_view text) {
  if (text.find("\"pastedText\"") == std::string_view::npos) return std::string(text);
  auto value = read_json(text);
  if (!value) return std::string(text);
  restore(*value);
  // Written anew even if no mark came back, because restore may have removed the attribute alone.
  return write_json(*value);
}

}  // namespace tavlen::document::pasted_text
