// The compile dialog's commands.
#include "compile/compile_commands.h"

#include <charconv>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "citations/source_store.h"
#include "common/applog.h"
#include "common/json_read.h"
#include "compile/preview_commands.h"
#include "common/text.h"
#include "compile/manuscript_walk.h"
#include "compile/picture_checks.h"
#include "compile/text_limits.h"
#include "fonts/custom_fonts.h"
#include "pictures/repair_command.h"
#include "project/book_files.h"
#include "project/project_settings.h"
#include "style/json_numbers.h"

namespace tavlen::compile {

namespace fs = std::filesystem;

namespace {

constexpr float kDefaultPaperThickness = 0.002252f;

Result<CompileRequest> read_request(const Json& value) { return read_compile_request(value); }

}  // namespace

Result<std::vector<ExportWarning>> compile_document(project::AppState& state, CompileRequest request,
                                                    const ExportWriters& writers) {
  // The project path first, then the database, as every command that needs both takes them.
  const std::optional<fs::path> project_file = state.current_project_path();
  // The stand-by database of a closed book holds no documents; say why rather than that.
  if (!project_file) return err("No project open");
  const auto folder = project::project_folder_of(*project_file);
  if (Status mine = project::check_export_destination(project_file, request.output_path); !mine) {
    return mine.take_error();
  }
  // The web pictures are downloaded before the book is locked for the export, so that the window
  // reads and writes the book while the network is awaited.
  pictures::WebDownloads downloaded;
  if (folder && !request.options.skip_web_pictures) {
    auto run = pictures::repair_web_pictures(state);
    if (run) downloaded = std::move(run->downloads);
    else applog::log("compile", "could not repair web pictures: " + run.error());
  }
  std::lock_guard lock(state.db_mutex);
  if (request.options.skip_web_pictures) {
    if (auto uses = pictures::find_web_pictures(state.db)) {
      std::set<std::string> named;
      for (const pictures::WebPictureUse& use : *uses)
        if (named.insert(use.url).second) {
          // A picture the dialog's check could not fetch is told with the check's reason.
          auto known = request.options.web_picture_failures.find(use.url);
          const bool told = known != request.options.web_picture_failures.end();
          downloaded.warnings.push_back({use.url, told ? known->second : pictures::kRepairSkipped});
        }
    }
  }
  if (folder) request.project_images_dir = tavlen::path_text(*folder);
  else request.project_images_dir.reset();
  if (!request.custom_fonts_dir) {
    if (auto dir = fonts::custom_fonts_dir_path()) {
      std::error_code ec;
      if (fs::is_directory(*dir, ec)) request.custom_fonts_dir = tavlen::path_text(*dir);
    }
  }
  if (request.citation_sources.empty()) request.citation_sources = citations::get_citation_sources(state.db);
  std::fprintf(stderr, "[compile] %s export to %s\n", format_name(request.format).c_str(),
               request.output_path.c_str());
  return run_compile(request, state.db, state.font_cache, writers, &downloaded);
}

Result<std::vector<PreflightIssue>> preflight_check(project::AppState& state) {
  std::optional<fs::path> folder;
  if (auto found = state.project_folder()) folder = std::move(*found);
  std::lock_guard lock(state.db_mutex);
  auto sections = walk_draft_with_config(state.db);
  if (!sections) return sections.take_error();
  std::vector<PreflightIssue> issues = preflight_issues(*sections, folder);
  // A section the print writer would refuse is told here, before the author starts the export.
  for (PreflightIssue& issue : text_issues(*sections)) issues.push_back(std::move(issue));
  return issues;
}

float spine_width(std::uint32_t page_count, std::optional<float> paper_thickness) {
  return static_cast<float>(page_count) * paper_thickness.value_or(kDefaultPaperThickness);
}

Status set_export_settings(project::Database& db, const std::string& settings) {
  if (auto parsed = tavlen::parse_json_text(settings); !parsed) {
    return err("The export settings are not valid JSON: " + parsed.error());
  }
  return project::write_project_setting(db, "export_settings", settings);
}

void register_commands(registry::Registry& registry, ExportWriters writers) {
  using registry::Runs;
  register_preview_commands(registry, writers);
  registry.add("compile_document", Runs::task,
               [writers = std::move(writers)](CompileRequest request, project::AppState& state) {
                 return compile_document(state, std::move(request), writers);
               },
               registry::arg<CompileRequest>("request", read_request), registry::app_state());
  registry.add("preflight_check", Runs::main, preflight_check, registry::app_state());
  registry.add("get_export_settings", Runs::main,
               [](project::AppState& state) {
                 std::lock_guard lock(state.db_mutex);
                 return project::get_export_settings(state.db);
               },
               registry::app_state());
  registry.add("set_export_settings", Runs::main,
               [](std::string settings, project::AppState& state) {
                 std::lock_guard lock(state.db_mutex);
                 return set_export_settings(state.db, settings);
               },
               registry::arg<std::string>("settings"), registry::app_state());
  registry.add("calculate_spine_width_cmd", Runs::main,
               [](std::uint32_t pages, std::optional<float> thickness) {
                 // The 32-bit number as its shortest decimal: 300 pages answer 0.6756. Read back
                 // by from_chars, which knows no locale's decimal comma.
                 const std::string text = tavlen::format_f32(spine_width(pages, thickness));
                 double width = 0.0;
                 std::from_chars(text.data(), text.data() + text.size(), width);
                 return width;
               },
               registry::arg<std::uint32_t>("pageCount"), registry::opt<float>("paperThickness"));
}

}  // namespace tavlen::compile
