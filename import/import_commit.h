// Storing an import plan: its pictures through the picture store, its research files beside the
// book, then every record in one transaction; on any failure what the import stored goes again.
// And what an import does to the book's documents after its commit.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/result.h"
#include "import/import_plan.h"
#include "import/ingest.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::import {

// Stores the plan into the target's book and answers the plan's `answer`. Pictures go to the
// target's picture folder (the plan's pictures are left out without one; a plan with pictures for
// a target with `images_dir_fault` is refused with that sentence), research files under
// its project folder; labels and statuses are merged into the book's lists by name (ASCII case
// ignored); a document marked `append` goes after its parent's last child. On failure nothing of
// the plan stays: the transaction is rolled back, the files written are removed and the pictures
// stored are removed unless a record of the book shows them.
Result<std::string> commit_import(ImportPlan& plan, const IngestTarget& target);

// Removes the listed picture files of a failed import that no record of the project names
// (`pictures::used_picture_names` read through `db`); a file that cannot be removed, or a
// project that cannot be read, leaves the files where they are.
void cleanup_images(project::Database& db, const project::Services& services,
                    const std::vector<std::filesystem::path>& files);

// The ids of every document of the project; empty when they cannot be read.
std::unordered_set<std::string> doc_ids(project::Database& db);

// Gives the documents that are not in `before` and are named "Prologue" or "Epilogue" their
// chapter kind; a new scene of that name standing among chapters is first made a chapter and
// loses a first block that repeats its name. Reports nothing; a failure skips the document.
void mark_prologue_and_epilogue(project::Database& db, const std::unordered_set<std::string>& before);

}  // namespace tavlen::import
