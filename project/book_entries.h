// What a walk of a book's own folders meets, judged without following links, and the reading and
// copying of one of its files: a backup or a copy of the book takes only the folders and regular
// files that lie in the book's folder, so that a link never leads it to a file outside the book and
// a pipe or a device never holds it for good.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavlen::project {

enum class EntryKind {
  folder,  // a real folder (not a link to one): walked
  file,    // a regular file (not a link to one), or what cannot be looked at (gone since it was
           // listed): taken, so that its opening tells why it cannot be
  link,    // a symbolic link of any kind: never followed
  other,   // a pipe, socket or device: never opened
};

// The kind of what lies at `path` itself (a link is a link, whatever it leads to).
EntryKind entry_kind(const std::filesystem::path& path);

// Why an entry of the kind is left alone, for a sentence or a log line: "it is a link, which
// is not followed out of the book's folder" or "it is not a regular file".
std::string_view not_taken_reason(EntryKind kind);

// The whole of a regular file of the book. A link at `path` is not followed and a pipe or device
// is not waited on: both are refused with their reason (`not_taken_reason`); other failures carry
// the system's reason alone.
Result<std::string> read_book_file(const std::filesystem::path& path);

// Copies a regular file of the book, its bytes and its permission bits, to `to`, replacing a file
// there; refuses as `read_book_file` does. The error is a reason alone, for the caller's sentence;
// `writing`, when given, tells whether it was the copy that could not be written (a full disk where
// it goes) rather than the file that could not be read.
Status copy_book_file(const std::filesystem::path& from, const std::filesystem::path& to, bool* writing = nullptr);

}  // namespace tavlen::project
