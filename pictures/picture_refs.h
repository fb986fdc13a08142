// The pictures a document body names: the "src" of every image node, at any depth, also inside
// footnote bodies, which the editor keeps as JSON text in a footnote's "noteContent".
#pragma once

#include <functional>
#include <string>

#include "common/json.h"

namespace tavlen::pictures {

// Calls `visit` with the "src" text of every node {"type": "image", "attrs": {"src": text}} in
// the value, in document order; `visit` may change the text. A footnote body whose text is JSON
// is walked the same way and, when a source in it changed, written back as compact JSON text.
// Answers whether anything was changed.
bool for_each_picture_src(tavlen::Json& value, const std::function<void(std::string& src)>& visit);

// The same walk over a body given as JSON text; a text that is not JSON names no picture.
void for_each_picture_src(const std::string& body, const std::function<void(const std::string& src)>& visit);

}  // namespace tavlen::pictures
