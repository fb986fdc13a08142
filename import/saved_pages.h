// Saved web pages: a page a browser saved as HTML, as a web archive or printed to PDF, brought
// into the research folders by "import_saved_webpage".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "binder/document_record.h"
#include "common/result.h"
#include "import/research_files.h"
#include "project/app_state.h"
#include "project/database.h"

namespace tavlen::import {

// Larger sources are refused before they are read.
inline constexpr std::uintmax_t kMaxSavedPageSize = 256ull << 20;

// The address a browser wrote into a saved page ("<!-- saved from url=(0021)https://… -->"):
// the text after the marker's ")" up to white space, when it begins "http://" or "https://".
std::optional<std::string> saved_page_address(std::string_view html);

// Stores the page of a web archive as a web page document: named `fallback_name` when it is not
// blank, else by the page's title, else by its address; its address kept only when it is an
// http or https one. None when the archive cannot be read or the page cannot be stored.
// The same page written into the project folder, its document not yet inserted; `id` names the
// new document (a new one when empty).
std::optional<PreparedResearchFile> prepare_webarchive(const std::filesystem::path& project_folder,
                                                       const std::string& fallback_name, std::string_view bytes,
                                                       const std::string& parent_id, std::string id = {});
std::optional<binder::Document> try_import_webarchive(project::Database& db, const std::filesystem::path& project_folder,
                                                      const std::string& fallback_name, std::string_view bytes,
                                                      const std::string& parent_id);

// "import_saved_webpage": a PDF, HTML page or web archive at `source_path` stored under the open
// project's "research" folder as the last child of `parent_id`. Holds the database lock, and the
// path lock inside it only to find the project folder, after the source is read.
Result<binder::Document> import_saved_webpage(project::AppState& state, const std::string& source_path,
                                              const std::string& parent_id);

}  // namespace tavlen::import
