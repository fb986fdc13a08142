// Comments: remarks on one document, anchored to a marked stretch of its text (the comment
// mark's `commentId` is the comment's `anchor_id`) or to the whole document (anchor "global",
// no mark). These operations keep the rows only; the interface places and flags the marks.
//
// Commands (each locks the open project's database for its whole run; no transaction; an error
// answer is the database's message; update, resolve and delete of an id that matches no row
// answer null):
//   "get_document_comments" {docId}               -> get_comments_for_document
//   "get_all_comments"                            -> get_all_comments
//   "create_comment" {docId, anchorId, content}   -> add_comment
//   "update_comment" {id, content}                -> update_comment
//   "resolve_comment" {id}                        -> resolve_comment
//   "delete_comment" {id}                         -> delete_comment
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::annotations {

// The anchor of a comment on the whole document.
inline constexpr const char* kGlobalAnchor = "global";

struct Comment {
  std::string id;
  std::string document_id;
  std::string anchor_id;    // the comment mark's commentId, or "global"
  std::string content;      // plain text, stored exactly as sent
  std::string author;       // the project's author when the comment was made
  std::string created_at;   // UTC, RFC 3339
  bool is_resolved = false; // any stored integer but 0 reads as resolved
};
// {"id", "document_id", "anchor_id", "content", "author", "created_at", "is_resolved"}
void to_json(tavlen::Json& json, const Comment& comment);

// Comments of every document that is not inside the Trash, oldest first.
tavlen::Result<std::vector<Comment>> get_all_comments(project::Database& db);
// Comments of one document, oldest first; a trashed document's comments too.
tavlen::Result<std::vector<Comment>> get_comments_for_document(project::Database& db, std::string_view document_id);

// Inserts an unresolved comment with a new id, the current time and the project's author, and
// answers it as built (not read back). Neither the document nor the anchor is checked first: a
// document that does not exist fails on the foreign key. The text is not trimmed.
tavlen::Result<Comment> add_comment(project::Database& db, const project::Services& services, std::string_view document_id, std::string_view anchor_id,
                                    std::string_view content);
// Inserts the comment as given: the one insert that importers and the duplication share.
tavlen::Status insert_comment(project::Database& db, const Comment& comment);
// Replaces the text only.
tavlen::Status update_comment(project::Database& db, std::string_view id, std::string_view content);
// Marks it resolved; nothing turns a resolved comment back.
tavlen::Status resolve_comment(project::Database& db, std::string_view id);
tavlen::Status delete_comment(project::Database& db, std::string_view id);

}  // namespace tavlen::annotations
