// The files a book owns on disk, so that nothing the author chooses as a writer's destination
// can overwrite the open book, its SQLite side files or the folders kept beside it.
#pragma once

#include <filesystem>
#include <optional>

#include "common/chosen_file.h"
#include "common/result.h"

namespace tavlen::project {

// The sentences of the destination check, worded once in common/.
using tavlen::kDestinationHoldsNul;
using tavlen::kDestinationIsBook;

// The files and folders of the book whose file is `book_file`: the file and its SQLite side files
// ("-wal", "-shm", "-journal"), and the folders kept beside it (".tavlen-assets", "Images",
// "images", "research"). Nothing without a book.
tavlen::OwnedPaths book_owned_paths(const std::optional<std::filesystem::path>& book_file);

// `tavlen::check_destination` of `target` against the book whose file is `book_file` (none: no
// book open). Every writer checks its destination here or through the common check itself.
Status check_export_destination(const std::optional<std::filesystem::path>& book_file,
                                const std::filesystem::path& target,
                                tavlen::Destination kind = tavlen::Destination::file);

}  // namespace tavlen::project
