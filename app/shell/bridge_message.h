// Reading a page's message to the bridge.
#pragma once

#include <jsc/jsc.h>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::app::shell {

// A page's message as a value. The strings among a command's arguments are taken as they are, the
// rest crosses as JSON text: a long chapter's content written out as JSON text and read back held
// the main thread, and the keys behind it, 15 to 25 ms a save, where the string itself takes a
// few. A string that is not well-formed UTF-16 (a lone surrogate) would be cut short there, so it
// goes the JSON way and fails to read as it always has.
// Answers the value that reading the whole message as JSON text gives, or that reading's sentence
// (text it cannot read, nesting too deep). The strings taken are left null in `value`.
tavlen::Result<tavlen::Json> read_bridge_message(JSCValue* value);

}  // namespace tavlen::app::shell
