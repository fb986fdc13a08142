// Reading JSON text that comes from outside the process (command arguments, stored bodies,
// settings files, imported files): a depth limit, and objects read in linear time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tavlen {

// How many arrays and objects one text may nest. Far beyond anything the application writes,
// and low enough that the recursive walks over a value (copying, writing it out, comparing)
// stay well inside a thread's stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

struct JsonReadOptions {
  std::size_t max_depth = kMaxJsonDepth;
  // Filled with the first key that appears twice in one object (the later value is kept, at the
  // place of the first, as the plain parser does); left untouched when none does.
  std::string* repeated_key = nullptr;
  // Filled along with `repeated_key` with the keys under which the objects around it stand,
  // outermost first (an array's item adds no key): {"args":{"book":{"title":1,"title":2}}}
  // gives "args", "book".
  std::vector<std::string>* repeated_in = nullptr;
};

// The value of `text`, or a sentence: "The JSON text nests arrays and objects more than 512
// levels deep." past the depth limit, the parser's own message for malformed text. The parse
// uses no recursion, and a key is looked up through a hashed index once an object grows large,
// so a text of any shape takes time in proportion to its length.
Result<Json> parse_json_text(std::string_view text, const JsonReadOptions& options = {});

// The sentence for a text nested past `max_depth`.
std::string too_deep_sentence(std::size_t max_depth = kMaxJsonDepth);

}  // namespace tavlen
