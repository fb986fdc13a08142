// Reading a zipped Scrivener project into an import plan: the binder's items as documents with
// their comments, targets, labels and statuses, the pictures they show and the research files.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "import/import_plan.h"
#include "import/scriv_archive.h"

namespace tavlen::import {

// Where the two import folders go.
struct ScrivRoots {
  std::string draft_id;
  std::string research_id;
};

// Reads an archive entry (the research files, which are read one at a time as they are stored).
using ScrivEntryReader = std::function<Result<std::string>(std::size_t entry)>;

// Plans a project already read: the Draft's items into a new folder at the end of the Draft,
// named after the project's Draft folder (or "Imported {UTC %Y-%m-%d %H:%M}" when its title is
// empty or Scrivener's own "Draft"), everything else but the Trash into a folder of the same name at the end of Research.
// Answers the Draft folder's id.
Result<std::string> plan_scrivx(const ScrivProject& project, const ScrivEntryReader& read_entry,
                                const ScrivRoots& roots, const ReadOptions& options, ImportPlan& plan);

// The synopsis to store: the item's synopsis file when it has one whose text is not empty (a
// ".txt" trimmed, an ".rtf" as plain text), else the binder's synopsis trimmed.
std::string resolve_synopsis(const ScrivDocData* data, std::string_view binder_synopsis);

}  // namespace tavlen::import
