// The stored form of pasted text: the editor's "pasted" marks kept in the project file as the
// block attribute "pastedText" {len, at}, and back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/json.h"

namespace tavlen::document::pasted_text {

// Editor form to stored form; a text without "pasted" marks, or not JSON, comes back unchanged.
std::string to_stored(std::string_view text);
// Stored form to editor form; a text without "pastedText", or not JSON, comes back unchanged.
std::string to_editor(std::string_view text);
// The recursive workers: store answers whether anything changed.
bool store(tavlen::Json& node);
void restore(tavlen::Json& node);
// Inline length of one inline child: Unicode scalar values of a text node, 1 for any other node.
size_t inline_len(const tavlen::Json& child);

}  // namespace tavlen::document::pasted_text

// Callers name the module by its own name.
namespace pasted_text = tavlen::document::pasted_text;
