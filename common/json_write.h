// Writing a value as compact JSON text: what crosses to a window's page, where an answer can hold
// megabytes of text (a chapter's preview pages).
#pragma once

#include <string>

#include "common/json.h"

namespace tavlen {

// The text `value.dump(-1, ' ', false, Json::error_handler_t::replace)` writes (text that is not
// UTF-8 has its faults replaced by U+FFFD), written at the size it will have and with each string
// copied in runs between the characters it escapes: the plain writer looks at every character on
// its own and grows its text as it goes, which took a chapter's pages of SVG, all quotes, several
// times longer.
std::string json_text(const Json& value);

}  // namespace tavlen
