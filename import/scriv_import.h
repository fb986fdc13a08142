// Importing a zipped Scrivener project: the binder's items converted into an ordered list of
// writes (labels, statuses, the two import folders, documents with their comments and targets),
// the research files copied, and the writes replayed in one transaction, so that an import is
// whole or absent.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "import/ingest.h"
#include "import/scriv_archive.h"

namespace tavlen::import {

// Imports the ".scriv" ZIP at `path`: the Draft's items into a new folder "Imported {UTC
// %Y-%m-%d %H:%M}" at the end of the Draft, everything else but the Trash into a folder of the
// same name at the end of Research. Answers the Draft folder's id. On failure nothing of the
// import stays: no document, label, status, picture or research file.
Result<std::string> ingest_scriv_zip(const std::filesystem::path& path, const IngestTarget& target);

// The same for a project already read. `read_entry` reads an archive entry (the research files,
// which are read one at a time as they are copied).
using ScrivEntryReader = std::function<Result<std::string>(std::size_t entry)>;
Result<std::string> process_scrivx(const ScrivProject& project, const ScrivEntryReader& read_entry,
                                   const IngestTarget& target);

// The synopsis to store: the item's synopsis file when it has one whose text is not empty (a
// ".txt" trimmed, an ".rtf" as plain text), else the binder's synopsis trimmed.
std::string resolve_synopsis(const ScrivDocData* data, std::string_view binder_synopsis);

}  // namespace tavlen::import
