// The web picture repair command around the three steps of web_repair.h.
#include "pictures/repair_command.h"

#include <iostream>
#include <map>
#include <mutex>

#include "binder/document_record.h"
#include "common/applog.h"
#include "pictures/picture_lookup.h"
#include "pictures/picture_store.h"
#include "pictures/web_repair.h"

namespace tavlen::pictures {

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// Repairs web pictures in three steps: the uses are collected under the locks, the downloads run
// unlocked, and the documents are rewritten under the locks again. The project path copied in the
// first step is compared in the last, which is how a switch of project during the downloads is
// noticed. The JSON command wraps this run and joins its failed addresses with the recorded uses
// to build the warnings. Wherever both locks are held, the path lock is taken before the database
// lock, and new code here has to keep that order.
void report(const std::string& line) {
  std::cerr << "[repair_external_images_cmd] " << line << "\n";
  tavlen::applog::log("images", "repair_external_images_cmd: " + line);
}

}  // namespace

tavlen::Result<WebRepairRun> repair_web_pictures(project::AppState& state, const WebRepairLimits& limits) {
  fs::path project_file, images_dir;
  WebRepairRun run;
  {
    std::lock_guard path_lock(state.project_path_mutex);
    std::lock_guard db_lock(state.db_mutex);
    auto folder = project::project_folder_of(state.project_path);
    if (!folder) {
      report("project is unsaved — skipping");
      return folder.take_error();
    }
    auto dir = ensure_internal_assets_dir(*folder);
    if (!dir) {
      report("could not create asset store: " + dir.error());
      return dir.take_error();
    }
    auto found = find_web_pictures(state.db);
    if (!found) return found.take_error();
    // Copied under the same locks as the uses, so the later comparison is against the very project
    // they were read from.
    project_file = state.project_path;
    images_dir = *dir;
    run.uses = std::move(*found);
  }
  // With no uses the downloads stay empty and same_project stays true, so the command ends with an
  // empty warning list.
  if (run.uses.empty()) return run;

  run.downloads = download_web_pictures(run.uses, images_dir, limits);  // no lock held

  std::lock_guard path_lock(state.project_path_mutex);
  std::lock_guard db_lock(state.db_mutex);
  // After a switch of project the documents are another book's: nothing is rewritten there.
  run.same_project = state.project_path == project_file;
  if (run.same_project) {
    auto rewritten = rewrite_web_pictures(state.db, run.downloads.stored);
    if (!rewritten) return rewritten.take_error();
  }
  return run;
}

tavlen::Result<Json> repair_external_images(project::AppState& state) {
  std::cerr << "[repair_external_images_cmd] invoked\n";
  {
    // With no book open there is nothing to repair: the command answers no warnings, not an error.
    std::lock_guard path_lock(state.project_path_mutex);
    if (state.project_path.empty() || !project::project_folder_of(state.project_path)) {
      report("project is unsaved — skipping");
      return Json::array();
    }
  }
  // The block above has released the path lock, which repair_web_pictures takes itself. If the
  // folder can no longer be resolved by then, the answer is that call's error, not the empty list.
  auto run = repair_web_pictures(state);
  if (!run) return run.take_error();

  Json warnings = Json::array();
  // After a switch the recorded document ids belong to the earlier book, so no titles are looked
  // up for them.
  if (run->same_project && !run->downloads.warnings.empty()) {
    std::lock_guard path_lock(state.project_path_mutex);
    std::lock_guard db_lock(state.db_mutex);
    // Keyed by address, because a warning is made for each use and not for each download: one
    // failed address used in two documents gives two warnings. Should an address fail twice, the
    // later message is kept.
    std::map<std::string, std::string> failed;
    for (const WebRepairWarning& warning : run->downloads.warnings) failed[warning.url] = warning.message;
    for (const WebPictureUse& use : run->uses) {
      auto reason = failed.find(use.url);
      if (reason == failed.end()) continue;
      auto doc = binder::get_document_by_id(state.db, use.doc_id);
      // The id stands in for the title both when the lookup fails and when it finds no document.
      std::string title = doc && *doc ? (*doc)->name : use.doc_id;
      // The address and the reason go with the sentence, for the export that follows to say the same.
      warnings.push_back({{"kind", "image"},
                          {"message", web_picture_warning(title, use.url, reason->second)},
                          {"doc_id", use.doc_id},
                          {"url", use.url},
                          {"reason", reason->second}});
    }
  }
  std::cerr << "[repair_external_images_cmd] done, " << warnings.size() << " warning(s)\n";
  if (!warnings.empty()) {
    std::string listed;
    for (const Json& w : warnings)
      listed += (listed.empty() ? "" : "; ") + w["kind"].get<std::string>() + " " + w["doc_id"].get<std::string>() + ": " +
                w["message"].get<std::string>();
    tavlen::applog::log("images", "repair_external_images_cmd: " + std::to_string(warnings.size()) + " warning(s): " + listed);
  }
  return warnings;
}

}  // namespace tavlen::pictures
