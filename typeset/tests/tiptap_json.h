// Small TipTap documents for the markup tests, built as JSON.
#pragma once

#include <initializer_list>
#include <string>

#include "common/json.h"

namespace tavlen::typeset::testing {

using tavlen::Json;

// Nested calls build a TipTap tree: text runs go into para or node, and those into doc, with order
// and duplicates kept. Empty marks, attrs or children are left out by text and node, whereas para
// and doc write a content array even when it is empty.
inline Json array_of(std::initializer_list<Json> items) {
  // Starting from an explicit array makes an empty list come out as [].
  Json out = Json::array();
  for (const auto& item : items) out.push_back(item);
  return out;
}
// A text run with its marks.
inline Json text(const std::string& t, Json marks = Json::array()) {
  Json node{{"type", "text"}, {"text", t}};
  if (!marks.empty()) node["marks"] = marks;
  return node;
}
inline Json para(std::initializer_list<Json> inlines) {
  return Json{{"type", "paragraph"}, {"content", array_of(inlines)}};
}
inline Json para(const std::string& t) { return para({text(t)}); }
inline Json node(const std::string& type, std::initializer_list<Json> content = {}, Json attrs = Json::object()) {
  Json n{{"type", type}};
  if (!attrs.empty()) n["attrs"] = attrs;
  if (content.size()) n["content"] = array_of(content);
  return n;
}
inline Json doc(std::initializer_list<Json> blocks) { return Json{{"type", "doc"}, {"content", array_of(blocks)}}; }

}  // namespace tavlen::typeset::testing
