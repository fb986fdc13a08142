// A small style model for the tests of the stored style: the same reading rules as the book design
// (required keys, defaults for missing optional keys, unknown keys ignored, enumerations, types)
// on a record of a few fields, so each rule shows in a short stored text.
#pragma once

#include <string>

#include "project/stored_style.h"

namespace small_style {

using tavlen::Json;
using tavlen::Result;

inline const char* kMetadataTexts[] = {"title", "subtitle", "author", "publisher", "language", "year",
                                       "author_photo_path", "cover_image_path", "contact_info", "isbn"};

// {page: {size: "a5" | "a4" | "letter", margin: float}, theme: text or null (optional),
//  book_metadata: {ten texts, is_fiction}}
inline Json default_value() {
  Json metadata = Json::object();
  for (const char* key : kMetadataTexts) metadata[key] = "";
  metadata["is_fiction"] = true;
  return Json{{"page", {{"size", "a5"}, {"margin", 18.0}}}, {"theme", nullptr}, {"book_metadata", metadata}};
}

inline Result<Json> read_value(const Json& value) {
  using tavlen::err;
  if (!value.is_object()) return err("type must be object");
  Json out = Json::object();
  if (!value.contains("page")) return err("missing field `page`");
  const Json& page = value["page"];
  if (!page.is_object()) return err("page: type must be object");
  if (!page.contains("size") || !page.contains("margin")) return err("page: missing field");
  const Json& size = page["size"];
  if (!size.is_string() || (size != "a5" && size != "a4" && size != "letter"))
    return err("page.size: unknown variant");
  if (!page["margin"].is_number()) return err("page.margin: type must be number");
  out["page"] = {{"size", size}, {"margin", page["margin"].get<double>()}};
  Json theme = value.contains("theme") ? value["theme"] : Json(nullptr);
  if (!theme.is_null() && !theme.is_string()) return err("theme: type must be string");
  out["theme"] = theme;
  if (!value.contains("book_metadata")) return err("missing field `book_metadata`");
  const Json& metadata = value["book_metadata"];
  if (!metadata.is_object()) return err("book_metadata: type must be object");
  Json kept = Json::object();
  for (const char* key : kMetadataTexts) {
    if (!metadata.contains(key) || !metadata[key].is_string()) return err(std::string("book_metadata.") + key);
    kept[key] = metadata[key];
  }
  if (!metadata.contains("is_fiction") || !metadata["is_fiction"].is_boolean()) return err("book_metadata.is_fiction");
  kept["is_fiction"] = metadata["is_fiction"];
  out["book_metadata"] = kept;
  return out;
}

inline Result<Json> read_text(std::string_view text) {
  try {
    return read_value(Json::parse(text));
  } catch (const Json::exception& e) {
    return tavlen::err(e.what());
  }
}

inline tavlen::project::StyleCodec codec() { return {default_value, read_text, read_value}; }

// A services record that carries this model and nothing else.
inline tavlen::project::Services services() {
  tavlen::project::Services with_model;
  with_model.style = codec();
  return with_model;
}

}  // namespace small_style
