// The template export command: the open book's path read under its lock, then the whole export
// under the database lock.
#include "export/template_commands.h"

#include <mutex>

#include "export/template_export.h"
#include "fonts/font_bundle.h"
#include "project/app_state.h"
#include "project/book_files.h"
#include "project/stored_style.h"
#include "style/project_style.h"

namespace tavlen::exports {

namespace fs = std::filesystem;
using registry::app_state;
using registry::arg;
using registry::Runs;

namespace {

// The custom fonts that the open book's style names, staged for the archive.
Status stage_style_fonts(project::AppState& state, project::Database& db, const fs::path& folder) {
  // Runs as a callback inside export_project_as_template, with the database lock already held by
  // export_template; `db` is the open book, not its staged copy. An error here ends the export
  // before the manifest and archive are written.
  auto stored = project::load_project_style(db, state.services);
  if (!stored) return stored.take_error();
  auto style = style::read_style_config(*stored);
  if (!style) return style.take_error();
  namespace bundle = fonts::font_bundle;
  return bundle::stage_fonts_for_bundle(bundle::fonts_referenced_by(*style), folder);
}

Status export_template(project::AppState& state, const std::string& dest_path, const std::string& template_name,
                       const std::string& description, const std::string& creator_name) {
  std::optional<fs::path> project_file = state.current_project_path();
  auto found = project::project_folder_of(project_file.value_or(fs::path{}));
  if (!found) return found.take_error();
  const fs::path folder = std::move(*found);
  // Checked before the export makes its staging folder beside the destination, so a refused path
  // leaves nothing there.
  if (Status mine = project::check_export_destination(project_file, dest_path); !mine) return mine;
  // Filled by position; the last value is the schema_version, which parse_manifest requires to be
  // an unsigned whole number.
  TemplateManifest manifest{template_name, description, creator_name, kTemplateAppVersion, 1};
  // The database copy and the style's fonts are read at separate steps, so one lock spans both to
  // keep them in agreement.
  std::lock_guard lock(state.db_mutex);
  return export_project_as_template(
      state.db, state.services, folder, fs::path(dest_path), manifest,
      [&state](project::Database& db, const fs::path& staging) { return stage_style_fonts(state, db, staging); });
}

}  // namespace

void register_template_command(registry::Registry& r) {
  // The names follow export_template's parameter order; all four are strings, so a swapped pair
  // would still compile.
  r.add("export_project_as_template", Runs::main, export_template, app_state(), arg<std::string>("destPath"),
        arg<std::string>("templateName"), arg<std::string>("description"), arg<std::string>("creatorName"));
}

}  // namespace tavlen::exports
