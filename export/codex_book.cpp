// The codex book's strict reading from JSON and the helpers that the codex writers share.
#include "export/codex_book.h"

#include <limits>
#include <utility>

#include "common/atomic_file.h"
#include "common/text.h"
#include "export/internal/record_reader.h"
#include "pictures/picture_lookup.h"
#include "project/app_state.h"
#include "registry/command_args.h"

namespace tavlen::exports {

using tavlen::err;
using tavlen::Json;
using tavlen::Result;

using internal::Fields;
using internal::read_list;

namespace {

// Turns a JSON value into a CodexBook through nested readers and gives the codex writers their
// shared helpers. Each object reader first checks that it has an object, then reads key by key and
// returns at the first error, so the caller gets either a whole book or one message. The picture
// folder is not taken from the JSON: codex_book_with_root has to run before a writer asks
// image_path for pictures. The writers take colours, paragraphs and the shown-field test from
// here, and their exports end in save_export_file.
Result<SheetField> read_field(const Json& value) {
  if (!value.is_object()) return err(registry::expected_but_found("a sheet field (an object)", value));
  Fields f(value);
  SheetField out;
  if (auto r = f.read("label", out.label, true); !r) return err(r.error());
  if (auto r = f.read("value", out.value, true); !r) return err(r.error());
  if (auto r = f.read("long", out.long_, false); !r) return err(r.error());
  return out;
}

Result<SheetGroup> read_group(const Json& value) {
  if (!value.is_object()) return err(registry::expected_but_found("a sheet group (an object)", value));
  Fields f(value);
  SheetGroup out;
  if (auto r = f.read("title", out.title, false); !r) return err(r.error());
  if (auto r = f.read("fields", out.fields, false, &read_list<SheetField, read_field>); !r) return err(r.error());
  return out;
}

Result<SheetAppearance> read_appearance(const Json& value) {
  if (!value.is_object()) return err(registry::expected_but_found("a sheet appearance (an object)", value));
  Fields f(value);
  SheetAppearance out;
  if (auto r = f.read("name", out.name, true); !r) return err(r.error());
  if (auto r = f.read("count", out.count, true); !r) return err(r.error());
  return out;
}

// Null gives an empty optional rather than an error. An empty string stays a present value here
// and is turned down later by image_path.
Result<std::optional<std::string>> read_portrait(const Json& value) {
  if (value.is_null()) return std::optional<std::string>{};
  auto text = registry::read_arg<std::string>(value);
  if (!text) return err(text.error());
  return std::optional<std::string>{std::move(*text)};
}

Result<SheetEntry> read_entry(const Json& value) {
  if (!value.is_object()) return err(registry::expected_but_found("a sheet entry (an object)", value));
  Fields f(value);
  SheetEntry out;
  if (auto r = f.read("name", out.name, true); !r) return err(r.error());
  if (auto r = f.read("section", out.section, false); !r) return err(r.error());
  if (auto r = f.read("role", out.role, false); !r) return err(r.error());
  if (auto r = f.read("role_color", out.role_color, false); !r) return err(r.error());
  if (auto r = f.read("summary", out.summary, false); !r) return err(r.error());
  if (auto r = f.read("description", out.description, false); !r) return err(r.error());
  if (auto r = f.read("aliases", out.aliases, false); !r) return err(r.error());
  if (auto r = f.read("portrait", out.portrait, false, &read_portrait); !r) return err(r.error());
  if (auto r = f.read("identity", out.identity, false, &read_list<SheetField, read_field>); !r) return err(r.error());
  if (auto r = f.read("groups", out.groups, false, &read_list<SheetGroup, read_group>); !r) return err(r.error());
  if (auto r = f.read("gallery", out.gallery, false); !r) return err(r.error());
  if (auto r = f.read("appears_in", out.appears_in, false, &read_list<SheetAppearance, read_appearance>); !r)
    return err(r.error());
  return out;
}

}  // namespace

// Reading stops at the first error, so a missing title is reported ahead of a fault in the
// entries. The language is not read here and stays empty in the result.
Result<CodexBook> read_codex_book(const Json& value) {
  if (!value.is_object()) return err(registry::expected_but_found("a codex book (an object)", value));
  Fields f(value);
  CodexBook out;
  if (auto r = f.read("title", out.title, true); !r) return err(r.error());
  if (auto r = f.read("subtitle", out.subtitle, false); !r) return err(r.error());
  if (auto r = f.read("entries", out.entries, true, &read_list<SheetEntry, read_entry>); !r) return err(r.error());
  if (auto r = f.read("front_matter", out.front_matter, false); !r) return err(r.error());
  // The interface's `project_root` is read for its type only; codex_book_with_root replaces it.
  if (auto r = f.read("project_root", out.project_root, false); !r) return err(r.error());
  return out;
}

CodexBook codex_book_with_root(CodexBook book, const std::optional<std::filesystem::path>& project_file) {
  // Cleared first, so that a root read from the JSON does not survive when there is no project
  // folder to replace it.
  book.project_root.clear();
  if (auto folder = project::project_folder_of(project_file.value_or(std::filesystem::path{}))) {
    book.project_root = path_text(*folder);
  }
  return book;
}

std::optional<std::filesystem::path> image_path(std::string_view project_root, std::string_view stored_name) {
  if (project_root.empty() || stored_name.empty()) return std::nullopt;
  auto found = pictures::resolve(std::filesystem::path(std::string(project_root)), stored_name);
  std::error_code ec;
  // The error_code form keeps a file system failure from throwing: a file that cannot be examined
  // counts as no picture, and so does a folder of that name.
  if (!found || !std::filesystem::is_regular_file(*found, ec)) return std::nullopt;
  return found;
}

// The result has seven characters on each path, which the Word writer relies on when it cuts off
// the "#". An empty text passes the digit loop and gets the fallback from its length.
std::string safe_color(std::string_view text) {
  std::string_view t = tavlen::trim_white_space(text);
  // Only one "#" is taken off: "##abc" still holds one, fails the digit test and gives the
  // fallback.
  if (!t.empty() && t.front() == '#') t.remove_prefix(1);
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  auto lower = [](char c) { return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (char c : t) {
    if (!hex(c)) return "#8a7a63";
  }
  std::string out = "#";
  if (t.size() == 3) {
    // Each digit is doubled, so "F80" becomes "#ff8800".
    for (char c : t) out.append(2, lower(c));
  } else if (t.size() == 6) {
    for (char c : t) out += lower(c);
  } else {
    return "#8a7a63";
  }
  return out;
}

// The views point into the caller's text, which must outlive them. "a\r\n\n b" gives "a" and "b";
// a text of blank lines gives an empty list.
std::vector<std::string_view> paragraphs(std::string_view text) {
  std::vector<std::string_view> out;
  while (true) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r' && end != std::string_view::npos) line.remove_suffix(1);
    line = tavlen::trim_white_space(line);
    if (!line.empty()) out.push_back(line);
    // The test comes after the push, so a last line without a line feed is kept too.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

bool field_shown(const SheetField& field) { return !tavlen::is_blank(field.value); }

tavlen::Status save_export_file(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  // A bare file name has an empty parent path, so the current folder is the one tested.
  const auto folder = path.parent_path().empty() ? std::filesystem::current_path(ec) : path.parent_path();
  // Testing the folder here makes a missing one an error instead of something to create. A folder
  // that cannot be examined gives the same message.
  if (!std::filesystem::is_directory(folder, ec)) return err(std::make_error_code(std::errc::no_such_file_or_directory).message());
  return write_file_atomic(path, bytes);
}

}  // namespace tavlen::exports
