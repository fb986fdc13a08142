// The one copy of the JSON value's code that common/json.h declares.
#include "common/json.h"

namespace nlohmann::detail {
template class serializer<ordered_json>;
template class lexer<ordered_json, iterator_input_adapter<std::string::const_iterator>>;
template class parser<ordered_json, iterator_input_adapter<std::string::const_iterator>>;
template class lexer<ordered_json, iterator_input_adapter<const char*>>;
template class parser<ordered_json, iterator_input_adapter<const char*>>;
}  // namespace nlohmann::detail
template class nlohmann::basic_json<nlohmann::ordered_map>;
