// The files a book owns on disk, so that nothing the author chooses as an export's destination
// can overwrite the open book, its SQLite side files or the folders kept beside it.
#pragma once

#include <filesystem>
#include <optional>

#include "common/result.h"

namespace tavlen::project {

// The sentence of an export whose destination is one of the open book's own files.
inline constexpr const char* kDestinationIsBook =
    "This file belongs to the open book and cannot be overwritten by an export. Choose another "
    "place or name.";

// True when `target`, with links and "." or ".." resolved, is `book_file`, one of its SQLite side
// files ("-wal", "-shm", "-journal"), the same file under another name (a hard link), or lies
// inside one of the folders the book keeps beside its file (".tavlen-assets", "Images", "images",
// "research").
bool is_book_owned(const std::filesystem::path& book_file, const std::filesystem::path& target);

// The sentence of an export whose destination holds a NUL character: the system would read the
// path only up to it and write another file than the one named.
inline constexpr const char* kDestinationHoldsNul =
    "The chosen file name holds a NUL character, which no file name can hold. Choose another name.";

// `kDestinationHoldsNul` when `target` holds a NUL character; `kDestinationIsBook` when a book is
// open and `target` is one of its own files; else success. Every export checks its destination here.
Status refuse_book_owned(const std::optional<std::filesystem::path>& book_file,
                         const std::filesystem::path& target);

}  // namespace tavlen::project
