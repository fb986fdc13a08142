// The check and the flattening of rich texts nested past what the readers and writers take.
#include "document/deep_nesting.h"

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/json_read.h"
#include "document/json_text.h"

namespace tavlen::document {

namespace {

using tavlen::Json;

// How deep a value nests (a scalar 0, an empty array or object 1), counted no further than one
// past `limit`. No recursion: the value may nest thousands of levels.
std::size_t depth_of(const Json& value, std::size_t limit) {
  if (!value.is_structured()) return 0;
  std::vector<std::pair<const Json*, std::size_t>> stack{{&value, 1}};
  std::size_t deepest = 0;
  while (!stack.empty()) {
    auto [at, depth] = stack.back();
    stack.pop_back();
    if (depth > deepest) deepest = depth;
    if (deepest > limit) break;
    for (const Json& child : *at) {
      if (child.is_structured()) stack.emplace_back(&child, depth + 1);
    }
  }
  return deepest;
}

Json* content_of(Json& node) {
  if (!node.is_object()) return nullptr;
  auto it = node.find("content");
  if (it == node.end() || !it->is_array()) return nullptr;
  return &*it;
}

// Whether one of the node's children holds nodes of its own.
bool holds_nested(Json& node) {
  Json* content = content_of(node);
  if (!content) return false;
  for (Json& child : *content) {
    if (Json* grand = content_of(child); grand && !grand->empty()) return true;
  }
  return false;
}

struct Flattener {
  bool changed = false;

  // Drops the members of `object` that nest past kMaxValueNesting, but for those named in
  // `kept` (the content, or the members trimmed one by one).
  void drop_deep(Json& object, std::initializer_list<std::string_view> kept) {
    for (auto it = object.begin(); it != object.end();) {
      bool keep = false;
      for (std::string_view name : kept) keep = keep || it.key() == name;
      if (!keep && depth_of(it.value(), kMaxValueNesting) > kMaxValueNesting) {
        it = object.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
  }

  // Drops what nests past kMaxValueNesting in a node's attributes, its marks' attributes and its
  // other values, one attribute at a time so that a picture keeps its source beside a deep one.
  void trim_values(Json& node) {
    if (!node.is_object()) return;
    drop_deep(node, {"content", "attrs", "marks"});
    if (auto attrs = node.find("attrs"); attrs != node.end() && attrs->is_object()) drop_deep(*attrs, {});
    if (auto marks = node.find("marks"); marks != node.end() && marks->is_array()) {
      for (Json& mark : *marks) {
        if (!mark.is_object()) continue;
        drop_deep(mark, {"attrs"});
        if (auto attrs = mark.find("attrs"); attrs != mark.end() && attrs->is_object()) drop_deep(*attrs, {});
      }
    }
  }

  // Above the limit a node keeps its shape; the content of a node at the limit is hoisted.
  void walk(Json& node, std::size_t level) {
    trim_values(node);
    Json* content = content_of(node);
    if (!content) return;
    if (level < kMaxNodeNesting) {
      for (Json& child : *content) walk(child, level + 1);
      return;
    }
    Json flat = Json::array();
    hoist(*content, flat);
    *content = std::move(flat);
  }

  // Appends the nodes of `list` to `out`, in order, each node that holds nodes holding nodes
  // replaced by its own content, repeatedly: what is appended holds at most leaves.
  void hoist(Json& list, Json& out) {
    std::vector<std::pair<Json*, std::size_t>> stack{{&list, 0}};
    while (!stack.empty()) {
      Json* items = stack.back().first;
      const std::size_t at = stack.back().second++;
      if (at == items->size()) {
        stack.pop_back();
        continue;
      }
      Json& node = (*items)[at];
      if (holds_nested(node)) {
        changed = true;
        stack.emplace_back(content_of(node), 0);
        continue;
      }
      trim_values(node);
      if (Json* leaves = content_of(node)) {
        for (Json& leaf : *leaves) trim_values(leaf);
      }
      out.push_back(std::move(node));
    }
  }
};

}  // namespace

bool nests_too_deep(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth >= kDeepJsonLevels) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::optional<std::string> flatten_deep_nesting(std::string_view text) {
  tavlen::JsonReadOptions unlimited;
  unlimited.max_depth = static_cast<std::size_t>(-1);
  auto value = tavlen::parse_json_text(text, unlimited);
  if (!value || !value->is_object()) return std::nullopt;
  Flattener flattener;
  flattener.walk(*value, 0);
  if (!flattener.changed) return std::nullopt;
  return write_json(*value);
}

}  // namespace tavlen::document
