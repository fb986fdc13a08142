// Creating a book from a project template: the template unpacked into a new book folder, which
// then becomes the open, claimed and most recent book.
#include "app/lifecycle/book_lock.h"
#include "app/lifecycle/lifecycle_steps.h"
#include "app/lifecycle/project_lifecycle.h"
#include "binder/root_folders.h"
#include "common/text.h"
#include "export/template_export.h"
#include "fonts/font_bundle.h"

namespace tavlen::app::lifecycle {

Result<Json> create_project_from_template(registry::AppHandle& app, project::AppState& state,
                                          settings::ConfigState& settings, const std::string& zip_path,
                                          const std::string& name, const std::string& parent_dir) {
  const std::string trimmed(tavlen::trim_white_space(name));
  if (trimmed.empty()) return err("Project name cannot be empty.");
  if (auto checked = check_book_name(trimmed); !checked) return checked.take_error();
  if (auto checked = check_path_text(parent_dir); !checked) return checked.take_error();
  if (auto checked = check_path_text(zip_path); !checked) return checked.take_error();

  // A relative folder is taken from the working folder now, so that the recent list finds the
  // book wherever the process runs later.
  std::error_code ec;
  const fs::path parent = fs::absolute(fs::path(parent_dir), ec);
  if (ec) return err(ec.message());
  const fs::path folder = parent / trimmed;
  auto created = exports::create_project_from_template(
      fs::path(zip_path), folder, trimmed, state.services,
      [](const fs::path& unpacked) { return fonts::font_bundle::import_bundled_fonts(unpacked); });
  if (!created) return created.take_error();

  auto db = project::Database::open(created->project_file, state.services);
  if (!db) return db.take_error();
  auto ids = binder::seed_system_folders(*db);
  if (!ids) return ids.take_error();
  auto claim = app::book_lock::ensure_book_free(created->project_file);
  if (!claim) return claim.take_error();

  swap_database(state, std::move(*db));
  set_project_path(state, created->project_file);
  app::book_lock::claim_book(std::move(*claim));
  remember_created_here(created->project_file);
  record_recent_book(app, settings, created->project_file, folder);

  Json answer = Json::object();
  answer["projectFolder"] = tavlen::path_text(folder);
  answer["dbPath"] = tavlen::path_text(created->project_file);
  answer.update(Json(*ids));
  answer["templateName"] = created->manifest.template_name;
  answer["templateCreator"] = created->manifest.creator_name;
  return answer;
}

}  // namespace tavlen::app::lifecycle
