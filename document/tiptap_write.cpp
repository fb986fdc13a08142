// Writing rich texts: the compact writer of documents and nodes, and of generic JSON values.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/text.h"
#include "document/json_text.h"
#include "document/tiptap.h"

namespace tavlen::document {

namespace {

// Turns documents, nodes, marks and generic JSON values into compact JSON text by appending to one
// string that is handed down through the calls. TiptapDoc::to_json and write_json first walk the
// tree to estimate its size, reserve that much, then walk it again to write. Text, attribute names
// and string values pass through append_string, and nested values recurse, so the depth of the
// calls follows the depth of the data. TiptapNode::to_json_value goes another way and builds a
// Json tree with the same fields instead of text.
constexpr char kHex[] = "0123456789abcdef";

// Built at compile time and indexed by the unsigned byte. Bytes from 0x80 up are marked only to
// stop the run so that their sequence can be checked; a valid one is then copied unescaped.
struct EscapeTable {
  bool escape[256];
  constexpr EscapeTable() : escape() {
    for (int c = 0; c < 256; ++c) escape[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  }
};
constexpr EscapeTable kEscape;

// Appends the body of a JSON string: only the quotation mark, the reverse solidus and control
// characters are escaped; other characters go out as UTF-8. Bytes that are not valid UTF-8
// (possible only in records built by hand) become U+FFFD so the output stays valid JSON.
// Whether any of eight bytes read as one word is one the table above escapes (or may be: a byte
// after one that is, now and then). Long texts, such as a page's SVG, are mostly runs that are
// copied as they are, which this finds eight bytes at a time.
bool word_needs_escape(const char* at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  // The XOR in the return line turns a wanted character into a zero byte, and a zero byte less 1
  // sets its high bit: for a quotation mark 0x22 ^ 0x22 is 0, and 0 - 1 gives 0xFF, which leaves
  // 0x80. The ~x drops bytes whose high bit was set already.
  const auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  // A line feed, 0x0A, less 0x20 wraps to 0xEA and is flagged; 'A', 0x41, gives 0x21 and is not. A
  // borrow can only mark a byte next to one that truly matched, so the answer for the whole word
  // is right, but the position of the bit is not to be relied on.
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return ((word & kHighs) | below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) != 0;
}

void append_string_body(std::string& out, std::string_view text) {
  size_t i = 0, n = text.size();
  while (i < n) {
    // Skips whole words first, then single bytes up to the one that needs care, and copies the
    // stretch in one append. The last bytes, when fewer than eight, are left to the byte loop, so
    // no word is read past the end.
    size_t run = i;
    while (i + 8 <= n && !word_needs_escape(text.data() + i)) i += 8;
    while (i < n && !kEscape.escape[static_cast<unsigned char>(text[i])]) ++i;
    out.append(text.data() + run, i - run);
    // The text ended within the run, and text[i] below would be out of range.
    if (i == n) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t length = tavlen::utf8_sequence_length(text, i);
      if (length == 0) {
        // One bad sequence sends the whole rest through utf8_lossy and back into this function.
        // The nested call must get valid UTF-8, or it would end up here again; it finishes the
        // text, hence the return.
        append_string_body(out, tavlen::utf8_lossy(text.substr(i)));
        return;
      }
      out.append(text.data() + i, length);
      i += length;
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        // Only control characters without a short form get here, so two fixed zeros and two digits
        // are enough: 0x1F takes kHex[1] and kHex[15] and ends in 001f. The array has no
        // terminator, so append is given the length.
        char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, 6);
      }
    }
  }
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  append_string_body(out, text);
  out += '"';
}

void append_double(std::string& out, double value) {
  // to_chars would write inf or nan, which JSON cannot express.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[40];
  // Without a precision, to_chars gives the shortest digits that read back as the same double. So
  // 2.0 comes out as 2 and gets its .0 below, while 1e+30 stays as it is.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string_view digits(buffer, static_cast<size_t>(result.ptr - buffer));
  out += digits;
  // A number read with a fraction or exponent keeps one when written.
  if (digits.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void append_attrs(std::string& out, const Attrs& attrs) {
  out += '{';
  bool first = true;
  for (const auto& [name, value] : attrs) {
    if (!first) out += ',';
    first = false;
    append_string(out, name);
    out += ':';
    append_json(out, value);
  }
  out += '}';
}

void append_mark(std::string& out, const TiptapMark& mark) {
  out += "{\"type\":";
  append_string(out, mark.type);
  if (!mark.attrs.empty()) {
    out += ",\"attrs\":";
    append_attrs(out, mark.attrs);
  }
  out += '}';
}

void append_node(std::string& out, const TiptapNode& node) {
  out += "{\"type\":";
  // Only Other names go through the escaper. A name added to the table with a quotation mark or a
  // control character in it would break the output.
  if (node.type == NodeKind::Other) {
    append_string(out, node.type.name());
  } else {
    // The table's names need no escapes.
    out += '"';
    out += node.type.name();
    out += '"';
  }
  // Tests presence, not length: an empty text is still written, whereas empty attrs, content and
  // marks are left out.
  if (node.text) {
    out += ",\"text\":";
    append_string(out, *node.text);
  }
  if (!node.attrs.empty()) {
    out += ",\"attrs\":";
    append_attrs(out, node.attrs);
  }
  if (!node.content.empty()) {
    out += ",\"content\":[";
    bool first = true;
    for (const auto& child : node.content) {
      if (!first) out += ',';
      first = false;
      append_node(out, child);
    }
    out += ']';
  }
  if (!node.marks.empty()) {
    out += ",\"marks\":[";
    bool first = true;
    for (const auto& mark : node.marks) {
      if (!first) out += ',';
      first = false;
      append_mark(out, mark);
    }
    out += ']';
  }
  out += '}';
}

// A generous estimate of the written size, so the output is allocated once.
size_t estimate_json(const Json& value) {
  // For {"a":1} this gives 2 + 1 + 4 + 24 = 31 bytes against 7 written. Many escapes can make a
  // string outgrow its share; the output then simply reallocates, so a low figure costs time, not
  // correctness.
  switch (value.type()) {
    case Json::value_t::string: return value.get_ref<const std::string&>().size() + 8;
    case Json::value_t::object: {
      size_t size = 2;
      for (const auto& [name, member] : value.get_ref<const Json::object_t&>())
        size += name.size() + 4 + estimate_json(member);
      return size;
    }
    case Json::value_t::array: {
      size_t size = 2;
      for (const auto& item : value.get_ref<const Json::array_t&>()) size += 1 + estimate_json(item);
      return size;
    }
    // Enough for the longest double in shortest form, 24 characters as in
    // -1.7976931348623157e+308.
    default: return 24;
  }
}

size_t estimate_attrs(const Attrs& attrs) {
  size_t size = 12;
  for (const auto& [name, value] : attrs) size += name.size() + 4 + estimate_json(value);
  return size;
}

size_t estimate_node(const TiptapNode& node) {
  size_t size = 16 + node.type.name().size();
  // Allows one extra byte for every eight of text, for escapes: 80 bytes count as 12 + 80 + 10 =
  // 102.
  if (node.text) size += 12 + node.text->size() + node.text->size() / 8;
  if (!node.attrs.empty()) size += estimate_attrs(node.attrs);
  if (!node.content.empty()) {
    size += 14;
    for (const auto& child : node.content) size += 1 + estimate_node(child);
  }
  if (!node.marks.empty()) {
    size += 12;
    for (const auto& mark : node.marks) {
      size += 16 + mark.type.size();
      if (!mark.attrs.empty()) size += estimate_attrs(mark.attrs);
    }
  }
  return size;
}

Json attrs_value(const Attrs& attrs) {
  Json object(Json::value_t::object);
  for (const auto& [name, value] : attrs) object[name] = value;
  return object;
}

}  // namespace

// get_ref throws when the stored kind differs from the one asked for, so each case must request
// exactly the type it matched.
void append_json(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        append_string(out, name);
        out += ':';
        append_json(out, member);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value.get_ref<const Json::array_t&>()) {
        if (!first) out += ',';
        first = false;
        append_json(out, item);
      }
      out += ']';
      break;
    }
    case Json::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer: {
      char buffer[24];
      auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<int64_t>());
      out.append(buffer, result.ptr);
      break;
    }
    // Kept apart from the signed case because a value above the int64_t maximum would come out
    // negative there. Either kind needs at most 20 characters.
    case Json::value_t::number_unsigned: {
      char buffer[24];
      auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<uint64_t>());
      out.append(buffer, result.ptr);
      break;
    }
    case Json::value_t::number_float:
      append_double(out, value.get<double>());
      break;
    default:  // null, and the binary and discarded kinds that JSON text cannot hold
      out += "null";
      break;
  }
}

std::string write_json(const Json& value) {
  std::string out;
  out.reserve(estimate_json(value));
  append_json(out, value);
  return out;
}

std::string TiptapDoc::to_json() const {
  std::string out;
  size_t estimate = 32 + type.size();
  for (const auto& node : content) estimate += 1 + estimate_node(node);
  out.reserve(estimate);
  out += "{\"type\":";
  append_string(out, type);
  // The content array is written even when there are no nodes, unlike in append_node.
  out += ",\"content\":[";
  bool first = true;
  for (const auto& node : content) {
    if (!first) out += ',';
    first = false;
    append_node(out, node);
  }
  out += "]}";
  return out;
}

// Leaves out the same empty parts as append_node, so both forms carry the same fields; a change to
// one has to be made in the other.
Json TiptapNode::to_json_value() const {
  Json object(Json::value_t::object);
  object["type"] = std::string(type.name());
  if (text) object["text"] = *text;
  if (!attrs.empty()) object["attrs"] = attrs_value(attrs);
  if (!content.empty()) {
    Json children(Json::value_t::array);
    for (const auto& child : content) children.push_back(child.to_json_value());
    object["content"] = std::move(children);
  }
  if (!marks.empty()) {
    Json list(Json::value_t::array);
    for (const auto& mark : marks) {
      Json entry(Json::value_t::object);
      entry["type"] = mark.type;
      if (!mark.attrs.empty()) entry["attrs"] = attrs_value(mark.attrs);
      list.push_back(std::move(entry));
    }
    object["marks"] = std::move(list);
  }
  return object;
}

}  // namespace tavlen::document
