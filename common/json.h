// The JSON value used everywhere: objects keep their keys in insertion order.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tavlen {
using Json = nlohmann::ordered_json;
}

// The value's own code, with its reader and writer of text, is compiled once (json.cpp) instead of
// in every file that uses it, where it took a quarter of the file's compile time.
namespace nlohmann::detail {
extern template class serializer<ordered_json>;
extern template class lexer<ordered_json, iterator_input_adapter<std::string::const_iterator>>;
extern template class parser<ordered_json, iterator_input_adapter<std::string::const_iterator>>;
extern template class lexer<ordered_json, iterator_input_adapter<const char*>>;
extern template class parser<ordered_json, iterator_input_adapter<const char*>>;
}  // namespace nlohmann::detail
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
