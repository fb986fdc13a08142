// Reading rich texts: the one-pass strict reader straight into the document records, the same
// reader for generic JSON values, and the tolerant parse with its log lines and normalising.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/applog.h"
#include "common/text.h"
#include "document/deep_nesting.h"
#include "document/json_text.h"
#include "document/tiptap.h"

namespace tavlen::document {

namespace {

constexpr int kMaxDepth = 127;

struct ReadFailure {
  std::string what;
  const char* at;
};

// Characters that end the fast scan of a string: the quote, the reverse solidus, control
// characters and every byte of a multi-byte UTF-8 sequence.
struct StopTable {
  bool stop[256];
  constexpr StopTable() : stop() {
    for (int c = 0; c < 256; ++c) stop[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  }
};
constexpr StopTable kStop;

enum class Key { Type, Text, Attrs, Content, Marks, Other };

Key classify(std::string_view key) {
  switch (key.size()) {
    case 4:
      if (key == "type") return Key::Type;
      if (key == "text") return Key::Text;
      break;
    case 5:
      if (key == "attrs") return Key::Attrs;
      if (key == "marks") return Key::Marks;
      break;
    case 7:
      if (key == "content") return Key::Content;
      break;
    default:
      break;
  }
  return Key::Other;
}

const char* key_name(Key key) {
  switch (key) {
    case Key::Type: return "type";
    case Key::Text: return "text";
    case Key::Attrs: return "attrs";
    case Key::Content: return "content";
    case Key::Marks: return "marks";
    case Key::Other: break;
  }
  return "";
}

class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  TiptapDoc read_document() {
    skip_ws();
    TiptapDoc doc;
    doc.type.clear();
    bool seen[5] = {};
    std::vector<std::string> others;
    read_object_keys(others, [&](Key key, std::string_view) {
      switch (key) {
        case Key::Type:
          mark_seen(seen, key);
          expect_string_into(doc.type, "\"type\"");
          return true;
        case Key::Content:
          mark_seen(seen, key);
          read_nodes(doc.content);
          return true;
        default:
          return false;
      }
    });
    if (!seen[static_cast<int>(Key::Type)]) fail("missing key \"type\"", p_);
    finish();
    return doc;
  }

  Json read_whole_value() {
    skip_ws();
    Json value = read_value();
    finish();
    return value;
  }

  // "{what} at line L column C" for a failure at `at` (columns count characters).
  std::string describe(const ReadFailure& failure) const {
    const char* at = failure.at < begin_ ? begin_ : (failure.at > end_ ? end_ : failure.at);
    size_t line = 1, column = 1;
    for (const char* q = begin_; q < at; ++q) {
      if (*q == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) {
        ++column;
      }
    }
    return failure.what + " at line " + std::to_string(line) + " column " + std::to_string(column);
  }

  // The deepest level of arrays and objects reached so far.
  int deepest() const { return deepest_; }

 private:
  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  int deepest_ = 0;
  std::string key_buffer_;
  std::string type_buffer_;

  [[noreturn]] void fail(std::string what, const char* at) { throw ReadFailure{std::move(what), at}; }

  void finish() {
    skip_ws();
    if (p_ != end_) fail("trailing characters after the value", p_);
  }

  void skip_ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  char peek() {
    if (p_ == end_) fail("unexpected end of text", p_);
    return *p_;
  }

  void enter() {
    if (++depth_ > kMaxDepth) fail("more than 127 nested arrays and objects", p_);
    if (depth_ > deepest_) deepest_ = depth_;
    ++p_;
  }
  void leave() { --depth_; }

  void mark_seen(bool* seen, Key key) {
    int i = static_cast<int>(key);
    if (seen[i]) fail(std::string("key \"") + key_name(key) + "\" given twice", p_);
    seen[i] = true;
  }

  // What the value at the cursor is, for type errors.
  const char* kind_here() {
    switch (peek()) {
      case '"': return "a string";
      case '{': return "an object";
      case '[': return "an array";
      case 't':
      case 'f': return "a boolean";
      case 'n': return "null";
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return "a number";
        fail("expected a JSON value", p_);
    }
  }

  [[noreturn]] void wrong_kind(const char* field, const char* expected) {
    const char* found = kind_here();
    fail(std::string(field) + " must be " + expected + ", not " + found, p_);
  }

  // Walks an object's members. `on_key` reads the value of a member it knows and answers true;
  // other members are read as generic values (so they must be valid) and dropped. Every key is
  // checked against the earlier ones: known keys through mark_seen, others through `others`.
  template <class OnKey>
  void read_object_keys(std::vector<std::string>& others, OnKey on_key) {
    if (peek() != '{') fail("expected an object", p_);
    read_members([&](std::string_view key, const char* key_at) {
      expect_colon();
      Key kind = classify(key);
      if (kind == Key::Other || !on_key(kind, key)) {
        std::string name(key);
        for (const auto& other : others)
          if (other == name) fail("key \"" + name + "\" given twice", key_at);
        others.push_back(std::move(name));
        (void)read_value();
      }
    });
  }

  // Walks the members of the object at the cursor (on its '{'). `read_member(key, key_at)` is
  // called with the cursor after each key; it reads the colon (expect_colon) and the value. The
  // key is a view that the value's own keys may overwrite. The two walks are forced inline so
  // that each reader keeps the speed of a loop written out by hand (no call per member).
  template <class ReadMember>
  [[gnu::always_inline]] void read_members(ReadMember read_member) {
    enter();
    skip_ws();
    if (peek() == '}') {
      ++p_;
      leave();
      return;
    }
    while (true) {
      const char* key_at = p_;
      read_member(read_key(), key_at);
      skip_ws();
      char c = peek();
      ++p_;
      if (c == '}') break;
      if (c != ',') fail("expected ',' or '}' after an object member", p_ - 1);
      skip_ws();
    }
    leave();
  }

  void expect_colon() {
    skip_ws();
    if (peek() != ':') fail("expected ':' after a key", p_);
    ++p_;
    skip_ws();
  }

  // Walks the elements of the array at the cursor (on its '['), `read_element()` reading each.
  template <class ReadElement>
  [[gnu::always_inline]] void read_elements(ReadElement read_element) {
    enter();
    skip_ws();
    if (peek() == ']') {
      ++p_;
      leave();
      return;
    }
    while (true) {
      read_element();
      skip_ws();
      char c = peek();
      ++p_;
      if (c == ']') break;
      if (c != ',') fail("expected ',' or ']' after an array element", p_ - 1);
      skip_ws();
    }
    leave();
  }

  void read_nodes(std::vector<TiptapNode>& out) {
    if (peek() != '[') wrong_kind("\"content\"", "an array");
    read_elements([&] { read_node(out.emplace_back()); });
  }

  // A run keeps each kind of mark once, the first given: the editor never repeats one, and a text
  // repeating one thousands of times would nest as deep in every writer. Comments are the one
  // kind that overlaps, so a comment mark is dropped only when the same comment is named twice.
  void read_marks(std::vector<TiptapMark>& out) {
    if (peek() != '[') wrong_kind("\"marks\"", "an array");
    read_elements([&] {
      read_mark(out.emplace_back());
      const TiptapMark& added = out.back();
      for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i].type == added.type && (added.type != "comment" || out[i] == added)) {
          out.pop_back();
          break;
        }
      }
    });
  }

  void read_node(TiptapNode& node) {
    if (peek() != '{') wrong_kind("a node", "an object");
    bool seen[5] = {};
    std::vector<std::string> others;
    read_object_keys(others, [&](Key key, std::string_view) {
      mark_seen(seen, key);
      switch (key) {
        case Key::Type:
          read_node_type(node.type);
          break;
        case Key::Text:
          if (peek() == 'n') {
            read_literal("null");
          } else {
            expect_string_into(node.text.emplace(), "\"text\"");
          }
          break;
        case Key::Attrs:
          read_attrs(node.attrs);
          break;
        case Key::Content:
          read_nodes(node.content);
          break;
        case Key::Marks:
          read_marks(node.marks);
          break;
        case Key::Other:
          break;
      }
      return true;
    });
    if (!seen[static_cast<int>(Key::Type)]) fail("missing key \"type\" in a node", p_);
  }

  void read_mark(TiptapMark& mark) {
    if (peek() != '{') wrong_kind("a mark", "an object");
    bool seen[5] = {};
    std::vector<std::string> others;
    read_object_keys(others, [&](Key key, std::string_view) {
      if (key == Key::Type) {
        mark_seen(seen, key);
        expect_string_into(mark.type, "\"type\"");
        return true;
      }
      if (key == Key::Attrs) {
        mark_seen(seen, key);
        read_attrs(mark.attrs);
        return true;
      }
      return false;
    });
    if (!seen[static_cast<int>(Key::Type)]) fail("missing key \"type\" in a mark", p_);
  }

  void read_attrs(Attrs& attrs) {
    if (peek() != '{') wrong_kind("\"attrs\"", "an object");
    read_members([&](std::string_view key, const char* key_at) {
      for (const auto& entry : attrs.entries)
        if (entry.first == key) fail("key \"" + std::string(key) + "\" given twice", key_at);
      std::string name(key);
      expect_colon();
      attrs.entries.emplace_back(std::move(name), read_value());
    });
  }

  // A node's "type", its name looked up in the table of kinds.
  void read_node_type(NodeType& type) {
    if (peek() != '"') wrong_kind("\"type\"", "a string");
    type = NodeType(read_string_view(type_buffer_));
  }

  void expect_string_into(std::string& out, const char* field) {
    if (peek() != '"') wrong_kind(field, "a string");
    std::string_view view = read_string_view(out);
    if (view.data() != out.data()) out.assign(view);
  }

  std::string_view read_key() {
    if (peek() != '"') fail("expected a key in double quotes", p_);
    return read_string_view(key_buffer_);
  }

  void read_literal(const char* word) {
    size_t n = std::strlen(word);
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
      fail("expected a JSON value", p_);
    p_ += n;
  }

  // Reads the string at the cursor (on its opening quote). Answers a view into the text when it
  // holds no escape; otherwise decodes into `buffer` and answers a view of it.
  std::string_view read_string_view(std::string& buffer) {
    const char* start = ++p_;
    const char* q = start;
    while (true) {
      while (q < end_ && !kStop.stop[static_cast<unsigned char>(*q)]) ++q;
      if (q == end_) fail("unexpected end of text in a string", q);
      unsigned char c = static_cast<unsigned char>(*q);
      if (c == '"') {
        p_ = q + 1;
        return std::string_view(start, static_cast<size_t>(q - start));
      }
      if (c == '\\') break;
      if (c < 0x20) fail("control character in a string", q);
      q = skip_utf8(q);
    }
    buffer.assign(start, q);
    while (true) {
      const char* run = q;
      while (q < end_ && !kStop.stop[static_cast<unsigned char>(*q)]) ++q;
      buffer.append(run, q);
      if (q == end_) fail("unexpected end of text in a string", q);
      unsigned char c = static_cast<unsigned char>(*q);
      if (c == '"') {
        p_ = q + 1;
        return std::string_view(buffer);
      }
      if (c < 0x20) fail("control character in a string", q);
      if (c >= 0x80) {
        const char* next = skip_utf8(q);
        buffer.append(q, next);
        q = next;
        continue;
      }
      // An escape.
      if (q + 1 >= end_) fail("unexpected end of text in a string", q);
      char e = q[1];
      q += 2;
      switch (e) {
        case '"': buffer += '"'; break;
        case '\\': buffer += '\\'; break;
        case '/': buffer += '/'; break;
        case 'b': buffer += '\b'; break;
        case 'f': buffer += '\f'; break;
        case 'n': buffer += '\n'; break;
        case 'r': buffer += '\r'; break;
        case 't': buffer += '\t'; break;
        case 'u': {
          const char* escape_at = q - 2;
          uint32_t cp = read_hex4(q);
          q += 4;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - q < 6 || q[0] != '\\' || q[1] != 'u')
              fail("unpaired surrogate in a \\u escape", escape_at);
            uint32_t low = read_hex4(q + 2);
            if (low < 0xDC00 || low > 0xDFFF) fail("unpaired surrogate in a \\u escape", escape_at);
            q += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("unpaired surrogate in a \\u escape", escape_at);
          }
          tavlen::append_utf8(buffer, cp);
          break;
        }
        default:
          fail("invalid escape in a string", q - 2);
      }
    }
  }

  uint32_t read_hex4(const char* q) {
    if (end_ - q < 4) fail("invalid \\u escape in a string", q);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = q[i];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else fail("invalid \\u escape in a string", q);
    }
    return v;
  }

  // Checks one multi-byte UTF-8 sequence at q and answers the byte after it.
  const char* skip_utf8(const char* q) {
    size_t length = tavlen::utf8_sequence_length(std::string_view(q, static_cast<size_t>(end_ - q)), 0);
    if (length == 0) fail("invalid UTF-8 in a string", q);
    return q + length;
  }

  Json read_value() {
    switch (peek()) {
      case '{': {
        Json value(Json::value_t::object);
        auto& members = value.get_ref<Json::object_t&>();
        read_members([&](std::string_view key, const char* key_at) {
          for (const auto& member : members)
            if (member.first == key) fail("key \"" + std::string(key) + "\" given twice", key_at);
          std::string name(key);
          expect_colon();
          Json member = read_value();
          members.emplace_back(std::move(name), std::move(member));
        });
        return value;
      }
      case '[': {
        Json value(Json::value_t::array);
        auto& items = value.get_ref<Json::array_t&>();
        read_elements([&] { items.push_back(read_value()); });
        return value;
      }
      case '"': {
        std::string text;
        std::string_view view = read_string_view(text);
        if (view.data() != text.data()) text.assign(view);
        return Json(std::move(text));
      }
      case 't':
        read_literal("true");
        return Json(true);
      case 'f':
        read_literal("false");
        return Json(false);
      case 'n':
        read_literal("null");
        return Json(nullptr);
      default:
        return read_number();
    }
  }

  Json read_number() {
    const char* start = p_;
    const char* q = p_;
    bool negative = false;
    if (q < end_ && *q == '-') {
      negative = true;
      ++q;
    }
    if (q == end_ || *q < '0' || *q > '9') fail("expected a JSON value", start);
    const char* int_start = q;
    if (*q == '0') {
      ++q;
    } else {
      while (q < end_ && *q >= '0' && *q <= '9') ++q;
    }
    const char* int_end = q;
    bool integral = true;
    if (q < end_ && *q == '.') {
      integral = false;
      ++q;
      if (q == end_ || *q < '0' || *q > '9') fail("invalid number", start);
      while (q < end_ && *q >= '0' && *q <= '9') ++q;
    }
    long long exponent = 0;
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      integral = false;
      ++q;
      bool exp_negative = false;
      if (q < end_ && (*q == '+' || *q == '-')) exp_negative = *q++ == '-';
      if (q == end_ || *q < '0' || *q > '9') fail("invalid number", start);
      while (q < end_ && *q >= '0' && *q <= '9') {
        if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
        ++q;
      }
      if (exp_negative) exponent = -exponent;
    }
    p_ = q;
    if (integral) {
      uint64_t magnitude = 0;
      bool overflow = false;
      for (const char* d = int_start; d < int_end; ++d) {
        uint64_t digit = static_cast<uint64_t>(*d - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) {
          overflow = true;
          break;
        }
        magnitude = magnitude * 10 + digit;
      }
      if (!overflow) {
        if (!negative) return Json(magnitude);
        if (magnitude <= static_cast<uint64_t>(INT64_MAX)) return Json(-static_cast<int64_t>(magnitude));
        if (magnitude == static_cast<uint64_t>(INT64_MAX) + 1) return Json(INT64_MIN);
      }
    }
    double value = 0;
    auto result = std::from_chars(start, q, value);
    if (result.ec == std::errc::result_out_of_range) {
      // Too small to tell from zero reads as zero; too large has no value.
      long long digits = 0;
      const char* d = int_start;
      while (d < int_end && *d == '0') ++d;
      digits = int_end - d;
      if (digits + exponent > 0) fail("number out of range", start);
      return Json(negative ? -0.0 : 0.0);
    }
    if (result.ec != std::errc() || result.ptr != q) fail("invalid number", start);
    return Json(value);
  }
};

void report_failure(const std::string& description) {
  std::string line = "[tiptap] Failed to parse doc JSON: " + description + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  applog::log("tiptap",
              "Failed to parse doc JSON (falling back to empty doc \xE2\x80\x94 content may appear lost): " +
                  description);
}

}  // namespace

namespace {

// The strict read, and whether the text nested deep enough that it may need flattening.
tavlen::Result<TiptapDoc> read_strict(std::string_view text, bool* deep = nullptr) {
  Reader reader(text);
  try {
    TiptapDoc doc = reader.read_document();
    if (deep) *deep = static_cast<std::size_t>(reader.deepest()) >= kDeepJsonLevels;
    return doc;
  } catch (const ReadFailure& failure) {
    if (deep) *deep = static_cast<std::size_t>(reader.deepest()) >= kDeepJsonLevels;
    return tavlen::err(reader.describe(failure));
  }
}

}  // namespace

tavlen::Result<TiptapDoc> TiptapDoc::parse_strict(std::string_view text) { return read_strict(text); }

TiptapDoc TiptapDoc::parse(std::string_view text) {
  if (text.empty()) return TiptapDoc{};
  bool deep = false;
  auto read = read_strict(text, &deep);
  // Nesting past what the writers take is read flattened, so that no word goes missing.
  if (deep) {
    if (auto flat = flatten_deep_nesting(text)) read = read_strict(*flat);
  }
  if (!read) {
    report_failure(read.error());
    return TiptapDoc{};
  }
  TiptapDoc doc = std::move(read).value();
  for (auto& node : doc.content) {
    apply_smart_quotes(node);
    migrate_conversation_names(node);
  }
  return doc;
}

tavlen::Result<Json> read_json(std::string_view text) {
  Reader reader(text);
  try {
    return reader.read_whole_value();
  } catch (const ReadFailure& failure) {
    return tavlen::err(reader.describe(failure));
  }
}

}  // namespace tavlen::document
