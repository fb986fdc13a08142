// Compact JSON text with the text writers' numbers.
#include "common/json_write.h"

#include "common/number_text.h"

namespace tavlen {

namespace {

// Recurses once per nesting level, appending to the one string all levels share, so stack use
// grows with the value's depth.
void append_text(std::string& out, const Json& value, JsonFloats floats) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        // Wrapping the key as a JSON string lets dump add the quotes and escapes; the replace
        // handler substitutes invalid UTF-8 where the default one would throw.
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ':';
        append_text(out, member, floats);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value) {
        if (!first) out += ',';
        first = false;
        append_text(out, item, floats);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float: {
      const double number = value.get<double>();
      const auto narrow = static_cast<float>(number);
      // The short form is used only if narrowing loses nothing: 0.5 survives the round trip and
      // goes to format_f32, while the double 0.1 does not and goes to format_f64, as does NaN,
      // which never equals itself.
      out += floats == JsonFloats::floats && static_cast<double>(narrow) == number ? format_f32(narrow) : format_f64(number);
      break;
    }
    default:
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      break;
  }
}

}  // namespace

std::string write_json_text(const Json& value, JsonFloats floats) {
  std::string out;
  append_text(out, value, floats);
  return out;
}

}  // namespace tavlen
