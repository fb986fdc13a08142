// The four root folders and the repair of loops in the binder's parent links.
#include "binder/root_folders.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/applog.h"
#include "common/clock.h"
#include "common/ids.h"

namespace tavlen::binder {

namespace {

struct RootFolder {
  const char* role;
  const char* name;
  std::int64_t position;
};

constexpr RootFolder kRootFolders[] = {
    {"draft", "Draft", 0}, {"notes", "Notes", 1}, {"research", "Research", 2}, {"trash", "Trash", 3}};

using ParentMap = std::unordered_map<std::string, std::optional<std::string>>;

// True when following parents from `start` meets a document twice: its chain never reaches a root.
bool chain_runs_into_loop(const ParentMap& parents, const std::string& start) {
  std::unordered_set<std::string> visited{start};
  auto entry = parents.find(start);
  while (entry != parents.end() && entry->second) {
    const std::string& parent = *entry->second;
    if (!visited.insert(parent).second) return true;
    entry = parents.find(parent);
  }
  return false;
}

// The members of the loops in the parent links, one per loop: the one that comes first in `order`
// (the order the documents were read in), in that order. Each document is walked once, so a deep
// binder costs no more than a flat one: a walk up from a document stops at the first document an
// earlier walk has passed.
std::vector<std::size_t> first_member_of_each_loop(const std::vector<std::string>& order, const ParentMap& parents) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) index.emplace(order[i], i);
  std::vector<std::size_t> parent(order.size(), kNone);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto& link = parents.at(order[i]);
    if (!link) continue;
    if (auto found = index.find(*link); found != index.end()) parent[i] = found->second;
  }

  // The walk that first passed each document (kNone: not yet walked).
  std::vector<std::size_t> walked_by(order.size(), kNone);
  std::vector<std::size_t> firsts;
  for (std::size_t start = 0; start < order.size(); ++start) {
    std::size_t at = start;
    while (at != kNone && walked_by[at] == kNone) {
      walked_by[at] = start;
      at = parent[at];
    }
    // Back at a document of this same walk: the walk has gone round a loop, whose members are
    // the documents from there round to it again.
    if (at == kNone || walked_by[at] != start) continue;
    std::size_t first = at;
    for (std::size_t member = parent[at]; member != at; member = parent[member]) first = std::min(first, member);
    firsts.push_back(first);
  }
  std::sort(firsts.begin(), firsts.end());
  return firsts;
}

Status move_to(project::Database& db, const std::string& id, const std::optional<std::string>& parent,
               std::optional<std::int64_t> position) {
  auto stmt = db.prepare(position ? "UPDATE documents SET parent_id = ?1, position = ?2 WHERE id = ?3"
                                  : "UPDATE documents SET parent_id = ?1 WHERE id = ?3");
  if (!stmt) return stmt.take_error();
  stmt->bind_optional_text(1, parent).bind_text(3, id);
  if (position) stmt->bind_int(2, *position);
  return stmt->run();
}

}  // namespace

void to_json(Json& json, const SystemFolderIds& ids) {
  json = Json::object();
  json["draftId"] = ids.draft_id;
  json["notesId"] = ids.notes_id;
  json["researchId"] = ids.research_id;
  json["trashId"] = ids.trash_id;
}

void from_json(const Json& json, SystemFolderIds& ids) {
  json.at("draftId").get_to(ids.draft_id);
  json.at("notesId").get_to(ids.notes_id);
  json.at("researchId").get_to(ids.research_id);
  json.at("trashId").get_to(ids.trash_id);
}

Result<SystemFolderIds> seed_system_folders(project::Database& db) {
  std::vector<std::pair<std::string, std::string>> roles;  // (id, role) in query order
  {
    auto stmt = db.prepare("SELECT id, system_role FROM documents WHERE system_role IS NOT NULL");
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&] { roles.emplace_back(stmt->text_at(0), stmt->text_at(1)); });
    if (!read) return read.take_error();
  }
  const std::string now = now_rfc3339();
  std::string ids[4];
  for (size_t i = 0; i < 4; ++i) {
    const RootFolder& folder = kRootFolders[i];
    for (const auto& [id, role] : roles) {
      if (role == folder.role) {
        ids[i] = id;
        break;
      }
    }
    if (!ids[i].empty()) continue;
    auto insert = db.prepare(
        "INSERT INTO documents (id,parent_id,name,content,doc_type,position,created_at,updated_at,system_role,"
        "synopsis,title_image_path) VALUES (?1,NULL,?2,'','system_folder',?3,?4,?4,?5,'',NULL)");
    if (!insert) return insert.take_error();
    std::string id = new_uuid();
    insert->bind_text(1, id).bind_text(2, folder.name).bind_int(3, folder.position);
    insert->bind_text(4, now).bind_text(5, folder.role);
    if (Status done = insert->run(); !done) return done.take_error();
    ids[i] = std::move(id);
  }
  return SystemFolderIds{ids[0], ids[1], ids[2], ids[3]};
}

Result<std::uint64_t> repair_parent_cycles(project::Database& db, const std::string& fallback_id) {
  std::vector<std::string> order;
  ParentMap parents;
  {
    auto stmt = db.prepare("SELECT id, parent_id FROM documents");
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&] {
      order.push_back(stmt->text_at(0));
      parents[order.back()] = stmt->optional_text_at(1);
    });
    if (!read) return read.take_error();
  }
  std::int64_t next_position = 0;
  {
    auto stmt = db.prepare("SELECT COALESCE(MAX(position), -1) + 1 FROM documents WHERE parent_id IS ?1");
    if (!stmt) return stmt.take_error();
    stmt->bind_text(1, fallback_id);
    auto row = stmt->step();
    if (!row) return row.take_error();
    if (*row) next_position = stmt->int_at(0);
  }

  std::uint64_t moved = 0;
  if (chain_runs_into_loop(parents, fallback_id)) {
    if (Status done = move_to(db, fallback_id, std::nullopt, std::nullopt); !done) return done.take_error();
    parents[fallback_id] = std::nullopt;
    ++moved;
  }

  for (std::size_t index : first_member_of_each_loop(order, parents)) {
    const std::string& id = order[index];
    if (Status done = move_to(db, id, fallback_id, next_position); !done) return done.take_error();
    ++next_position;
    ++moved;
  }
  return moved;
}

void repair_parent_cycles_at_open(project::Database& db, const std::string& draft_id) {
  auto moved = repair_parent_cycles(db, draft_id);
  if (moved) return;
  std::string line = "repair_parent_cycles failed: " + moved.error();
  std::fprintf(stderr, "%s\n", line.c_str());
  applog::log("db-migrate", line);
}

}  // namespace tavlen::binder
