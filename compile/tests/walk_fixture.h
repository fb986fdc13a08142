// A small book in an in-memory project for the walk's tests: documents are added with any field
// set, in binder order under their parent.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "common/json.h"
#include "project/database.h"

namespace tavlen::compile::testing {

inline std::string para(const std::string& text) {
  return Json{{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}}.dump();
}
inline std::string heading(const std::string& text, int level = 1) {
  return Json{{"type", "heading"},
              {"attrs", {{"level", level}}},
              {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}}
      .dump();
}
// A body of the given blocks (each a block's JSON text).
inline std::string body(std::initializer_list<std::string> blocks) {
  Json content = Json::array();
  for (const std::string& block : blocks) content.push_back(Json::parse(block));
  return Json{{"type", "doc"}, {"content", content}}.dump();
}

struct Book {
  project::Database db;
  std::string draft;
  std::map<std::string, std::string> ids;  // by name
  std::map<std::string, int> next_position;

  static Book make() {
    auto db = project::Database::open_memory({});
    Book book{std::move(*db), {}, {}, {}};
    book.draft = binder::seed_system_folders(book.db)->draft_id;
    return book;
  }

  // Adds a document under the named parent ("" for the Draft); answers its id.
  std::string add(const std::string& parent, const std::string& name, const std::string& type,
                  const std::string& content = "",
                  const std::function<void(binder::Document&)>& tweak = {}) {
    binder::Document doc;
    doc.id = "id-" + name;
    const std::string parent_id = parent.empty() ? draft : ids.at(parent);
    doc.parent_id = parent_id;
    doc.name = name;
    doc.doc_type = type;
    doc.content = content;
    doc.position = next_position[parent_id]++;
    doc.created_at = doc.updated_at = "2026-01-01T00:00:00Z";
    if (tweak) tweak(doc);
    auto created = binder::create_document(db, doc);
    if (!created) throw std::runtime_error(created.error());
    ids[name] = doc.id;
    return doc.id;
  }
};

}  // namespace tavlen::compile::testing
