// Saved web pages: the saved-from address, web archives and the command that takes a page saved
// as HTML, web archive or PDF.
#include "import/saved_pages.h"

#include <mutex>
#include <system_error>

#include "common/chosen_file.h"
#include "common/text.h"
#include "document/unicode_chars.h"
#include "import/internal/html_title.h"
#include "import/research_files.h"
#include "import/web_archive.h"

namespace tavlen::import {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUnreadableArchive = "Couldn't read that Web Archive file. It may be corrupted or empty.";

// The test is case-sensitive and looks at the beginning only: the rest of the text is not checked
// for being a well-formed address.
bool web_address(std::string_view text) { return text.starts_with("http://") || text.starts_with("https://"); }

}  // namespace

// The extension picks one of three ways to store the bytes: a PDF goes in as it is, HTML is
// decoded for its title and saved-from address first, and a web archive goes through
// try_import_webarchive. Another extension ends in advice to print the page to PDF.
Result<binder::Document> import_saved_webpage(project::AppState& state, const std::string& source_path,
                                              const std::string& parent_id) {
  // Read before the book is locked: only a regular file, and never past the limit.
  const fs::path source(source_path);
  auto file = tavlen::open_regular_file(source);
  if (!file) return tavlen::err("Could not read " + tavlen::path_text(source) + ": " + file.error() + ".");
  // The result is two layers deep: an error when reading fails, and an empty optional when the
  // file holds more than the limit. The next check takes the empty one together with the recorded
  // size, so a file that grew after it was opened is refused too.
  auto read = tavlen::read_at_most(*file, kMaxSavedPageSize);
  if (!read) return tavlen::err("Could not read " + tavlen::path_text(source) + ": " + read.error() + ".");
  if (file->size() > kMaxSavedPageSize || !*read) return tavlen::err("That file is too large to import (over 256 MB).");
  const std::string bytes = std::move(**read);

  // Held until the function returns, so the parent checked below cannot be changed by another
  // holder of the lock before the document is stored.
  std::lock_guard db_lock(state.db_mutex);
  auto folder = state.project_folder();
  if (!folder) return folder.take_error();
  const fs::path project_folder = std::move(*folder);
  if (Status placed = check_research_parent(state.db, parent_id); !placed) return placed.take_error();

  const std::string extension = stored_extension(source);
  std::string stem = source.stem().string();
  // A file name need not be valid UTF-8 on every platform, and the stem may become the document's
  // name, so a fixed name takes its place.
  if (stem.empty() || !tavlen::is_valid_utf8(stem)) stem = "Web Page";
  if (extension == "pdf") return import_bytes_as_document(state.db, project_folder, stem, "pdf", bytes, parent_id);
  if (extension == "htm" || extension == "html") {
    std::string html = tavlen::utf8_lossy(bytes);
    // For HTML the page's own title comes before the file name. A web archive does the reverse:
    // there the file name wins unless it is blank.
    std::string name = epub_extract_html_title(html).value_or(stem);
    return create_webpage_document(state.db, project_folder, std::move(name), html, saved_page_address(html), parent_id);
  }
  if (extension == "webarchive") {
    // An empty result carries no reason, so one message stands for every failure.
    auto doc = try_import_webarchive(state.db, project_folder, stem, bytes, parent_id);
    if (!doc) return tavlen::err(kUnreadableArchive);
    return std::move(*doc);
  }
  return tavlen::err(
      "Tavlen can't open that kind of file. In your browser, right-click the page, choose Print, and save it as a "
      "PDF. Then import the PDF.");
}

std::optional<std::string> saved_page_address(std::string_view html) {
  constexpr std::string_view kMarker = "saved from url=(";
  auto marker = html.find(kMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  // The search begins after the marker's own "(", so the digits between the parentheses are
  // skipped without being read or compared with the address's length.
  auto close = html.find(')', marker + kMarker.size());
  if (close == std::string_view::npos) return std::nullopt;
  std::string rest = tavlen::utf8_lossy(html.substr(close + 1));
  std::size_t end = 0;
  while (end < rest.size()) {
    std::size_t next = end;
    // next_char moves `next` past one whole character, while `end` follows only once that
    // character proves not to be white space. The address thus stops before the white space and
    // never inside a multi-byte character.
    if (tavlen::is_white_space(document::next_char(rest, next))) break;
    end = next;
  }
  std::string address = rest.substr(0, end);
  if (address.empty() || !web_address(address)) return std::nullopt;
  return address;
}

// First of three stages: this one plans the document from the archive's bytes, prepare_webarchive
// puts the page into the project folder, and try_import_webarchive inserts the record.
std::optional<PlannedDoc> plan_webarchive(const std::string& fallback_name, std::string_view bytes,
                                          const std::string& parent_id, std::string id) {
  auto page = read_web_archive(bytes);
  if (!page) return std::nullopt;
  std::string html = tavlen::utf8_lossy(page->data);
  std::string url = tavlen::utf8_lossy(page->url);
  std::string name;
  if (!tavlen::trim_white_space(tavlen::utf8_lossy(fallback_name)).empty()) name = fallback_name;
  else name = epub_extract_html_title(html).value_or(url);
  // Only a web address is kept: "Reload from source" fetches it, and must never read a file.
  std::optional<std::string> source;
  if (web_address(url)) source = url;
  return plan_webpage(std::move(name), std::move(html), std::move(source), parent_id, std::move(id));
}

std::optional<PreparedResearchFile> prepare_webarchive(const fs::path& project_folder, const std::string& fallback_name,
                                                       std::string_view bytes, const std::string& parent_id,
                                                       std::string id) {
  auto planned = plan_webarchive(fallback_name, bytes, parent_id, std::move(id));
  if (!planned) return std::nullopt;
  binder::Document& doc = planned->doc;
  // The plan must carry a file whose content is the HTML held as a string; std::get throws if the
  // variant holds anything else. The planned id is passed on, so the prepared document keeps it.
  auto prepared = prepare_webpage(project_folder, std::move(doc.name), std::get<std::string>(planned->file->content),
                                  std::move(doc.source_url), parent_id, doc.id);
  if (!prepared) return std::nullopt;
  return std::move(*prepared);
}

std::optional<binder::Document> try_import_webarchive(project::Database& db, const fs::path& project_folder,
                                                      const std::string& fallback_name, std::string_view bytes,
                                                      const std::string& parent_id) {
  auto prepared = prepare_webarchive(project_folder, fallback_name, bytes, parent_id);
  if (!prepared) return std::nullopt;
  // The record is inserted only after the page was prepared, so a failed preparation leaves the
  // database untouched.
  auto doc = insert_research_file(db, std::move(*prepared));
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

}  // namespace tavlen::import
