// Writing a value as compact JSON text: what crosses to a window's page, where an answer can hold
// megabytes of text (a chapter's preview pages). Written in this header, so that the window's
// module, which takes the rest of the application from the executable that loads it, has its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/text.h"

namespace tavlen {

// The writer's parts.
namespace json_write_detail {

// What a byte of a string takes beyond itself once written: 1 for the short escapes, 5 for the
// other control characters ("\u0001"). Bytes from 0x80 are UTF-8, written as they are.
inline constexpr std::array<std::uint8_t, 256> kExtra = [] {
  std::array<std::uint8_t, 256> extra{};
  for (int c = 0; c < 0x20; ++c) extra[c] = 5;
  for (unsigned char c : {'\b', '\t', '\n', '\f', '\r', '"', '\\'}) extra[c] = 1;
  return extra;
}();

// Whether the writer stops at a byte: one it escapes, or the first of a UTF-8 sequence to check.
inline constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 256; ++c) stops[c] = kExtra[c] != 0 || c >= 0x80;
  return stops;
}();

// A string quoted and escaped as the plain writer escapes it; false, with nothing appended, when
// it is not UTF-8.
inline bool append_string(std::string_view text, std::string& out) {
  const std::size_t mark = out.size();
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kStops[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(text, i);
      if (length == 0) {
        out.resize(mark);
        return false;
      }
      i += length;
      continue;
    }
    out.append(text.data() + run, i - run);
    out += '\\';
    switch (c) {
      case '\b': out += 'b'; break;
      case '\t': out += 't'; break;
      case '\n': out += 'n'; break;
      case '\f': out += 'f'; break;
      case '\r': out += 'r'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default: {
        constexpr char kHex[] = "0123456789abcdef";
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      }
    }
    run = ++i;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
  return true;
}

using Serializer = nlohmann::detail::serializer<Json>;

inline void append_string(std::string_view text, std::string& out, Serializer& plain) {
  // Text that is not UTF-8 is rare: the plain writer replaces its faults as it always has.
  if (!append_string(text, out)) plain.dump(Json(std::string(text)), false, false, 0);
}

// The size of the value's text: exact for all but numbers, whose 24 characters cover most, and
// text that is not UTF-8.
inline std::size_t size_hint(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      std::size_t size = text.size() + 2;
      for (unsigned char c : text) size += kExtra[c];
      return size;
    }
    case Json::value_t::array: {
      std::size_t size = 2;
      for (const Json& item : value) size += size_hint(item) + 1;
      return size;
    }
    case Json::value_t::object: {
      std::size_t size = 2;
      for (auto it = value.begin(); it != value.end(); ++it) size += it.key().size() + 4 + size_hint(it.value());
      return size;
    }
    default:
      return 24;
  }
}

inline void write(const Json& value, std::string& out, Serializer& plain) {
  switch (value.type()) {
    case Json::value_t::string:
      append_string(value.get_ref<const std::string&>(), out, plain);
      return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value) {
        if (!first) out += ',';
        first = false;
        write(item, out, plain);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        append_string(it.key(), out, plain);
        out += ':';
        write(it.value(), out, plain);
      }
      out += '}';
      return;
    }
    default:
      plain.dump(value, false, false, 0);
  }
}

}  // namespace json_write_detail

// The text `value.dump(-1, ' ', false, Json::error_handler_t::replace)` writes (text that is not
// UTF-8 has its faults replaced by U+FFFD), written at the size it will have and with each string
// copied in runs between the characters it escapes: the plain writer looks at every character on
// its own and grows its text as it goes, which took a chapter's pages of SVG, all quotes, several
// times longer.
inline std::string json_text(const Json& value) {
  using namespace json_write_detail;
  std::string out;
  out.reserve(size_hint(value));
  Serializer plain(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace);
  write(value, out, plain);
  return out;
}

}  // namespace tavlen
