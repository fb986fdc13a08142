// Storing an import plan: pictures, then research files, then one transaction for the records;
// and the marking of new prologue and epilogue chapters after an import.
#include "import/import_commit.h"

#include <algorithm>
#include <climits>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "annotations/comments.h"
#include "annotations/labels.h"
#include "binder/document_body.h"
#include "binder/document_create.h"
#include "binder/document_properties.h"
#include "common/atomic_file.h"
#include "common/ids.h"
#include "common/text.h"
#include "import/imported_docs.h"
#include "pictures/orphan_cleanup.h"
#include "project/stored_style.h"
#include "stats/document_targets.h"

namespace tavlen::import {

namespace fs = std::filesystem;

namespace {

using IdMap = std::unordered_map<std::string, std::string>;

// What a commit has written outside the database so far, to be taken back on failure.
struct Written {
  std::vector<fs::path> pictures;
  std::vector<fs::path> files;
  std::vector<fs::path> folders;  // made by this commit, innermost last
};

// Makes the folders of `folder` that are missing, remembering each one made.
Status make_folders(const fs::path& folder, Written& written) {
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    std::error_code ec;
    if (fs::exists(at, ec)) break;
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    std::error_code ec;
    fs::create_directory(*it, ec);
    if (ec) return tavlen::err("Could not make the folder " + tavlen::path_text(*it) + ": " + ec.message() + ".");
    written.folders.push_back(*it);
  }
  return {};
}

Status write_research_file(const fs::path& project_folder, const PlannedFile& file, Written& written) {
  fs::path target = project_folder / file.path;
  if (Status made = make_folders(target.parent_path(), written); !made) return made;
  if (const auto* source = std::get_if<fs::path>(&file.content)) {
    // Synced before the plan's rows are committed; a copy cut short leaves no half file behind.
    if (Status copied = tavlen::copy_file_synced(*source, target); !copied) {
      return tavlen::err("Could not copy " + tavlen::path_text(*source) + " into the book: " + copied.error() + ".");
    }
  } else if (const auto* bytes = std::get_if<std::string>(&file.content)) {
    if (Status stored = write_file_atomic(target, *bytes); !stored) return stored;
  } else {
    auto read = std::get<DeferredBytes>(file.content)();
    if (!read) return read.take_error();
    if (Status stored = write_file_atomic(target, *read); !stored) return stored;
  }
  written.files.push_back(target);
  return {};
}

// Merges planned labels or statuses into the book's list by name (ASCII case ignored), inserting
// the missing ones; answers the plan's id -> the book's id.
Result<IdMap> merge_list(project::Database& db, annotations::ColourList list, const std::vector<PlannedLabel>& wanted) {
  IdMap map;
  if (wanted.empty()) return map;
  auto rows = annotations::get_list(db, list);
  std::vector<annotations::Label> known = rows ? std::move(*rows) : std::vector<annotations::Label>{};
  for (const auto& label : wanted) {
    std::string name = tavlen::ascii_lower(label.name);
    const annotations::Label* match = nullptr;
    for (const auto& row : known)
      if (tavlen::ascii_lower(row.name) == name) {
        match = &row;
        break;
      }
    if (!match) {
      annotations::Label row{new_uuid(), label.name, label.color, static_cast<std::int32_t>(known.size())};
      if (Status inserted = annotations::insert_into_list(db, list, row); !inserted) return inserted.take_error();
      known.push_back(std::move(row));
      match = &known.back();
    }
    map[label.id] = match->id;
  }
  return map;
}

std::optional<std::string> mapped(const std::optional<std::string>& id, const IdMap& map) {
  if (!id) return std::nullopt;
  auto found = map.find(*id);
  return found == map.end() ? std::nullopt : std::make_optional(found->second);
}

// Places the children of the parents the plan itself makes, in memory, exactly as inserting
// them one by one in plan order would (an insert moves its siblings from its position on up by
// one; an appended one goes after the last), and answers those parents. Their inserts then move
// no sibling, so an import stays linear in its size however its readers order their documents.
std::unordered_set<std::string> settle_positions(ImportPlan& plan) {
  std::unordered_set<std::string> planned;
  // Per parent: (position, document index), sorted by position.
  std::unordered_map<std::string, std::vector<std::pair<std::int64_t, std::size_t>>> children;
  for (std::size_t i = 0; i < plan.documents.size(); ++i) {
    PlannedDoc& next = plan.documents[i];
    const std::optional<std::string>& parent = next.doc.parent_id;
    if (parent && planned.count(*parent)) {
      auto& siblings = children[*parent];
      const std::int64_t position =
          next.append ? (siblings.empty() ? 0 : siblings.back().first + 1) : std::int64_t{next.doc.position};
      auto at = std::lower_bound(siblings.begin(), siblings.end(), std::make_pair(position, std::size_t{0}),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
      for (auto moved = at; moved != siblings.end(); ++moved) ++moved->first;
      siblings.insert(at, {position, i});
    }
    planned.insert(next.doc.id);
  }
  for (auto& [parent, siblings] : children) {
    for (const auto& [position, index] : siblings) {
      plan.documents[index].doc.position = static_cast<std::int32_t>(std::min<std::int64_t>(position, INT32_MAX));
      plan.documents[index].append = false;
    }
  }
  return planned;
}

// Fills the style's book details that are empty (white space counts as empty) from the plan's.
Status fill_book_details(project::Database& db, const project::Services& services, const PlannedBookDetails& book) {
  auto style = project::load_project_style(db, services);
  if (!style) return style.take_error();
  bool changed = false;
  for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"title", &book.title},
                                   {"subtitle", &book.subtitle}, {"author", &book.author},
                                   {"year", &book.year}}) {
    if (tavlen::is_blank(*value)) continue;
    const Json* held = project::json_at(*style, {"book_metadata", key});
    if (held && held->is_string() && !tavlen::is_blank(held->get_ref<const std::string&>())) continue;
    project::json_set(*style, {"book_metadata", key}, *value);
    changed = true;
  }
  return changed ? project::save_project_style_value(db, services, std::move(*style)) : Status{};
}

Status write_records(project::Database& db, const project::Services& services, ImportPlan& plan) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  if (plan.book)
    if (Status filled = fill_book_details(db, services, *plan.book); !filled) return filled;
  auto labels = merge_list(db, annotations::ColourList::labels, plan.labels);
  if (!labels) return labels.take_error();
  auto statuses = merge_list(db, annotations::ColourList::statuses, plan.statuses);
  if (!statuses) return statuses.take_error();
  const std::unordered_set<std::string> planned_parents = settle_positions(plan);
  // Under a parent already in the book, the highest position met so far: a document placed past
  // it moves no sibling, so it is inserted without the shift that reads every sibling.
  std::unordered_map<std::string, std::int32_t> highest;
  for (auto& planned : plan.documents) {
    binder::Document& doc = planned.doc;
    if (planned.label_id) doc.label_id = mapped(planned.label_id, *labels);
    if (planned.status_id) doc.status_id = mapped(planned.status_id, *statuses);
    const std::string parent = doc.parent_id.value_or("");
    if (!doc.parent_id || planned_parents.count(parent)) {
      if (Status made = binder::insert_document(db, doc); !made) return made;
    } else {
      auto known = highest.find(parent);
      if (known == highest.end() || (planned.append && known->second == INT32_MAX)) {
        auto next = binder::next_child_position(db, parent);
        if (!next) return next.take_error();
        known = highest.insert_or_assign(parent, *next - 1).first;
      }
      if (planned.append) doc.position = known->second + 1;
      const bool past_siblings = doc.position > known->second;
      Status made = past_siblings ? binder::insert_document(db, doc) : binder::create_document(db, doc);
      if (!made) return made;
      // After a shift the siblings from the new place on stand one further.
      known->second = past_siblings ? doc.position : known->second + 1;
    }
    if (planned.target_words)
      if (Status set = stats::set_document_targets(db, {doc.id}, planned.target_words); !set) return set;
    for (const auto& c : planned.comments) {
      annotations::Comment comment{new_uuid(), doc.id, c.anchor, c.content, c.author, c.created_at, false};
      if (Status inserted = annotations::insert_comment(db, comment); !inserted) return inserted;
    }
  }
  return transaction->commit();
}

}  // namespace

Result<std::string> commit_import(ImportPlan& plan, const IngestTarget& target) {
  Written written;
  auto fail = [&](Error error) -> Result<std::string> {
    for (const auto& file : written.files) {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
    for (auto it = written.folders.rbegin(); it != written.folders.rend(); ++it) {
      std::error_code ignored;
      fs::remove(*it, ignored);  // only when empty
    }
    cleanup_images(target.db, target.services, written.pictures);
    return error;
  };
  // Pictures read for a book whose picture folder cannot be had would be dropped without a word.
  if (!target.images_dir && target.images_dir_fault && !plan.pictures.pictures().empty())
    return fail(tavlen::err(*target.images_dir_fault +
                            " The pictures of this import have nowhere to go, so nothing was imported."));
  if (target.images_dir) {
    // Every picture is written first and all are synced together, once each, before the rows that
    // name them are committed.
    AtomicBatch batch;
    for (const auto& picture : plan.pictures.pictures())
      if (Status stored = store_planned_picture(picture, *target.images_dir, written.pictures, batch); !stored)
        return fail(stored.take_error());
    if (Status synced = batch.commit(); !synced) return fail(synced.take_error());
  }
  for (const auto& planned : plan.documents) {
    if (!planned.file) continue;
    if (!target.project_folder) return fail(tavlen::err("The book has no folder to keep imported files in."));
    if (Status stored = write_research_file(*target.project_folder, *planned.file, written); !stored)
      return fail(stored.take_error());
  }
  if (Status stored = write_records(target.db, target.services, plan); !stored) return fail(stored.take_error());
  return plan.answer;
}

void cleanup_images(project::Database& db, const project::Services& services, const std::vector<fs::path>& files) {
  if (files.empty()) return;
  auto used = pictures::used_picture_names(db, services);
  if (!used) return;
  for (const auto& file : files) {
    if (used->count(file.filename().string())) continue;
    std::error_code ec;
    fs::remove(file, ec);
  }
}

std::unordered_set<std::string> doc_ids(project::Database& db) {
  std::unordered_set<std::string> ids;
  auto docs = binder::get_all_documents(db);
  if (!docs) return ids;
  for (auto& doc : *docs) ids.insert(std::move(doc.id));
  return ids;
}


void mark_prologue_and_epilogue(project::Database& db, const std::unordered_set<std::string>& before) {
  auto all = binder::get_all_documents(db);
  if (!all) return;
  std::unordered_map<std::string, std::string> type_of;
  std::unordered_set<std::string> parents;
  for (const auto& doc : *all) {
    type_of[doc.id] = doc.doc_type;
    if (doc.parent_id) parents.insert(*doc.parent_id);
  }
  for (const auto& doc : *all) {
    if (before.count(doc.id)) continue;
    std::string name = tavlen::unicode_lower(tavlen::trim_white_space(tavlen::utf8_lossy(doc.name)));
    std::string kind;
    if (name == "prologue" || name == "epilogue") kind = name;
    else continue;
    if (doc.parent_id) {
      auto parent = type_of.find(*doc.parent_id);
      if (parent != type_of.end() && parent->second == "chapter") continue;
    }
    if (doc.doc_type == "scene") {
      if (parents.count(doc.id)) continue;
      bool among_chapters = false;
      for (const auto& other : *all) {
        if (other.id != doc.id && other.parent_id == doc.parent_id && other.doc_type == "chapter") {
          among_chapters = true;
          break;
        }
      }
      if (!among_chapters) continue;
      if (!binder::update_document_type(db, doc.id, "chapter")) continue;
      auto body = document::TiptapDoc::parse_strict(doc.content);
      if (body && strip_leading_title_match(body->content, doc.name)) {
        (void)binder::update_document_content(db, doc.id, body->to_json());
      }
    } else if (doc.doc_type != "chapter") {
      continue;
    }
    (void)binder::set_chapter_kind(db, doc.id, kind);
  }
}

}  // namespace tavlen::import
