// The codex book: the self-contained description of codex sheets that the codex views assemble
// and hand to the codex exports, its strict reading from JSON, and what the writers share
// (picture lookup, colour normalisation, paragraph splitting).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::exports {

// One fact or value of a sheet.
struct SheetField {
  std::string label;   // may be empty
  std::string value;   // in a long field, paragraphs separated by line breaks
  bool long_ = false;  // a paragraph-style field rather than a short fact ("long")
};

// A group of fields under an optional title.
struct SheetGroup {
  std::string title;  // "" for an untitled group
  std::vector<SheetField> fields;
};

// A chapter that mentions the entry, with how often it does.
struct SheetAppearance {
  std::string name;
  std::uint32_t count = 0;
};

// One entry's sheet.
struct SheetEntry {
  std::string name;
  std::string section;      // the codex section (category) holding the entry
  std::string role;         // the text of the entry's role option
  std::string role_color;   // any text; writers pass it through `safe_color`
  std::string summary;
  std::string description;  // paragraphs separated by line breaks
  std::vector<std::string> aliases;
  std::optional<std::string> portrait;  // a stored picture name
  std::vector<SheetField> identity;
  std::vector<SheetGroup> groups;
  std::vector<std::string> gallery;     // stored picture names
  std::vector<SheetAppearance> appears_in;
};

// What one codex export prints.
struct CodexBook {
  std::string title;
  std::string subtitle;
  std::vector<SheetEntry> entries;
  bool front_matter = false;  // a title block precedes the sheets, sections get headings
  std::string project_root;   // set by the back end only; what the interface sends is dropped
  std::string language;       // the book's language tag, set by the back end from its design
};

// Reads the argument "book" strictly: unknown keys ignored, a missing required key "missing
// field `{key}`", a value of the wrong type named with what was expected, null only for
// `portrait`, `count` a whole number from 0 to 4294967295.
tavlen::Result<CodexBook> read_codex_book(const tavlen::Json& value);

// The book with `project_root` set to the folder holding the open project file (lossy UTF-8),
// or "" when no project is open or the path has no parent.
CodexBook codex_book_with_root(CodexBook book, const std::optional<std::filesystem::path>& project_file);

// The existing regular file a stored picture name stands for in the project's picture folders;
// none for an empty root or name, or when nothing is found.
std::optional<std::filesystem::path> image_path(std::string_view project_root, std::string_view stored_name);

// "#" and six lower-case hexadecimal digits: a three-digit colour widened, anything else that is
// not a six-digit colour "#8a7a63".
std::string safe_color(std::string_view text);

// The non-empty trimmed lines of a text, in order (a CR before a line feed belongs to the break).
std::vector<std::string_view> paragraphs(std::string_view text);

// Whether a field is shown: its value is not empty once trimmed.
bool field_shown(const SheetField& field);

// Writes an export's file whole (through the atomic write) into a folder that must already exist;
// the error is the file system's message.
tavlen::Status save_export_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tavlen::exports
