// The pieces every tree operation of the binder shares: its error forms, a nestable savepoint and
// the single-row reads of the parent links.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "project/database.h"

namespace tavlen::binder {

// A read that expects one row and finds none.
inline constexpr const char* kNoRows = "Query returned no rows";
tavlen::Error no_rows();

// A tree rule that the binder's operations enforce themselves. The interface receives it as
// "Invalid parameter name: " followed by the sentence, like every refusal of the database layer.
tavlen::Error refusal(std::string_view sentence);

// A position past the last one would not fit in 32 bits.
tavlen::Error positions_run_out();

// The refusal sentences shared by several operations.
inline constexpr const char* kRootFoldersStay =
    "The Draft, Research, Notes and Trash folders can't be moved into another document";
inline constexpr const char* kIntoOwnDescendant = "Cannot move a folder into its own descendant";
inline constexpr const char* kParentLoop =
    "The folders above this document loop into each other; reopen the project to repair them";

// A savepoint on the project connection: the whole of one operation or nothing of it. Outside a
// transaction it opens a deferred one; inside a caller's transaction it nests. Dropped without
// commit, it rolls back everything done since it began.
class Savepoint {
 public:
  static tavlen::Result<Savepoint> begin(project::Database& db);
  // Keeps the work. When the release fails (the outermost one commits), everything is rolled
  // back and SQLite's message is answered.
  tavlen::Status commit();

  Savepoint(Savepoint&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Savepoint& operator=(Savepoint&&) = delete;
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  ~Savepoint();

 private:
  explicit Savepoint(project::Database* db) : db_(db) {}
  void roll_back();
  project::Database* db_ = nullptr;
};

// "SELECT parent_id FROM documents WHERE id=?1": the parent, absent at the top level.
tavlen::Result<std::optional<std::string>> read_parent(project::Database& db, std::string_view id);

// "SELECT doc_type FROM documents WHERE id=?1".
tavlen::Result<std::string> read_doc_type(project::Database& db, std::string_view id);

// Whether a row with this id exists.
tavlen::Result<bool> document_exists(project::Database& db, std::string_view id);

// Whether `ancestor` is `id` itself or lies on its chain of parents. A parent that names no row
// answers kNoRows; a chain that runs into a loop answers the kParentLoop refusal.
tavlen::Result<bool> is_self_or_ancestor(project::Database& db, std::string_view ancestor,
                                         std::string_view id);

// The position after the last child of a parent (highest position plus one), 0 without
// children; NULL as the parent means the top level.
tavlen::Result<std::int32_t> next_position_under(project::Database& db,
                                                 const std::optional<std::string>& parent);

// The number of rows the last statement on the connection changed.
int changed_rows(project::Database& db);

}  // namespace tavlen::binder
