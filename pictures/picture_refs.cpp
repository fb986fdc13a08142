// Walking a TipTap body for its picture sources.
#include "pictures/picture_refs.h"

namespace tavlen::pictures {

bool for_each_picture_src(tavlen::Json& value, const std::function<void(std::string& src)>& visit) {
  bool changed = false;
  if (value.is_array()) {
    for (tavlen::Json& item : value) changed |= for_each_picture_src(item, visit);
    return changed;
  }
  if (!value.is_object()) return false;
  auto type = value.find("type");
  auto attrs = value.find("attrs");
  if (attrs != value.end() && attrs->is_object()) {
    if (type != value.end() && *type == "image") {
      auto src = attrs->find("src");
      if (src != attrs->end() && src->is_string()) {
        std::string text = src->get<std::string>();
        std::string before = text;
        visit(text);
        if (text != before) {
          *src = text;
          changed = true;
        }
      }
    }
    auto note = attrs->find("noteContent");
    if (note != attrs->end() && note->is_string()) {
      tavlen::Json body = tavlen::Json::parse(note->get_ref<const std::string&>(), nullptr, false);
      if (!body.is_discarded() && for_each_picture_src(body, visit)) {
        *note = body.dump();
        changed = true;
      }
    }
  }
  for (auto& [key, child] : value.items()) changed |= for_each_picture_src(child, visit);
  return changed;
}

void for_each_picture_src(const std::string& body, const std::function<void(const std::string& src)>& visit) {
  // Every picture node's type names it, in a note's body too: a text without the word has none,
  // and a long one is not parsed for nothing.
  if (body.find("image") == std::string::npos) return;
  tavlen::Json value = tavlen::Json::parse(body, nullptr, false);
  if (value.is_discarded()) return;
  for_each_picture_src(value, [&](std::string& src) { visit(src); });
}

}  // namespace tavlen::pictures
