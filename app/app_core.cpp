// The one place that lists the subsystems' command registration functions.
#include "app/app_core.h"

#include <cstdio>
#include <filesystem>
#include <thread>

#include "annotations/annotations_commands.h"
#include "annotations/snapshots.h"
#include "common/app_paths.h"
#include "common/applog.h"
#include "common/atomic_file.h"
#include "app/commands/app_commands.h"
#include "app/lifecycle/project_lifecycle.h"
#include "binder/binder_commands.h"
#include "bookparts/bookparts_commands.h"
#include "citations/citations_commands.h"
#include "codex/codex_commands.h"
#include "compile/compile_commands.h"
#include "docx/book.h"
#include "document/document_commands.h"
#include "engine/engine_host.h"
#include "epub/epub_package.h"
#include "epub/proof_page.h"
#include "export/export_commands.h"
#include "fonts/custom_fonts.h"
#include "fonts/font_bundle.h"
#include "fonts/font_preparation.h"
#include "fonts/fonts_commands.h"
#include "import/import_commands.h"
#include "pictures/background_commands.h"
#include "pictures/picture_commands.h"
#include "project/app_state.h"
#include "project/book_files.h"
#include "project/project_commands.h"
#include "settings/settings_commands.h"
#include "stats/counting_services.h"
#include "stats/stats_commands.h"
#include "style/effective_fonts.h"
#include "style/stored_codec.h"
#include "style/style_commands.h"
#include "timeline/timeline_commands.h"
#include "timeline/timeline_services.h"
#include "typeset/engine_world.h"
#include "typeset/pdf_output.h"
#include "typeset/section_preview.h"

namespace tavlen::app {

void register_all_commands(registry::Registry& registry) {
  project::register_project_commands(registry);  // project settings
  // global settings and theme files; the open book's files are no place for a theme or a word list
  settings::register_commands(registry, [](registry::AppHandle& app) {
    return project::book_owned_paths(app.app_state ? app.app_state->current_project_path() : std::nullopt);
  });
  app::commands::register_commands(registry);    // shell: links, paths, recent projects and books
  document::register_commands(registry);          // document model: the clipboard's text
  stats::register_commands(registry);           // counts, goals, targets, writing log
  binder::register_binder_commands(registry);   // documents, their tree and their bodies
  tavlen::bookparts::register_commands(registry);  // special pages and the default paper
  annotations::register_commands(registry);     // snapshots, templates, comments, labels, fields
  tavlen::citations::register_commands(registry, tavlen::engine::process_hosts());  // citation sources and CSL style files
  app::lifecycle::register_commands(registry);       // create, open, close, save as, repair, discard
  tavlen::fonts::register_commands(registry);   // the built-in and custom font families
  tavlen::pictures::register_commands(registry);  // the picture store, web pictures, clean-up, repair
  tavlen::pictures::register_background_commands(registry);  // backgrounds and title pictures
  tavlen::import::register_commands(registry);  // manuscript imports, research folders and files
  // project templates, the book as Markdown, the codex exports, the beta-reader hand-off
  tavlen::exports::register_commands(registry, export_writers());
  tavlen::timeline::register_commands(registry);  // events, plotlines, markers, calendar, shifting
  tavlen::codex::register_commands(registry);  // sections, entries, templates, layouts, type options
  // exports, preflight, export settings, the previews and the page estimates
  tavlen::compile::register_commands(registry, export_writers());
  // the book design: the styler's read and save; a saved style readies the fonts it names
  // and the preset library, whose files carry the installed custom fonts that a preset names
  tavlen::style::register_commands(
      registry,
      [](project::AppState& state, const tavlen::style::ProjectStyleConfig& saved) {
        tavlen::fonts::prepare_style_fonts(state.font_cache, saved);
        // The custom font set of the saved style is typeset once, off this thread, after the
        // preparation has built it (a warm-up that built it first would leave the preparation
        // nothing to do, and its log line unwritten).
        auto custom_dir = tavlen::fonts::custom_fonts_dir_path();
        bool uses_custom = saved.custom_body_font || saved.custom_header_font ||
                           !tavlen::style::typst_custom_fonts(saved).empty();
        if (state.font_cache && custom_dir && uses_custom) {
          std::thread([cache = state.font_cache, style = saved, dir = *custom_dir] {
            cache->preparer().wait_idle();
            tavlen::typeset::warmup_custom(tavlen::engine::preview_host(), *cache, style, dir);
          }).detach();
        }
      },
      tavlen::style::PresetFonts{
          [](const tavlen::style::ProjectStyleConfig& style, const std::filesystem::path& folder) {
            namespace bundle = tavlen::fonts::font_bundle;
            return bundle::stage_fonts_for_bundle(bundle::fonts_referenced_by(style), folder);
          },
          [](const std::filesystem::path& folder) {
            return tavlen::fonts::font_bundle::import_bundled_fonts(folder);
          }});
}

compile::ExportWriters export_writers() {
  // each writer joins the record here when it lands
  tavlen::compile::ExportWriters writers;
  writers.docx = tavlen::docx::write_docx;
  writers.pdf = tavlen::typeset::pdf_writer();
  writers.epub = tavlen::epub::write_epub;
  writers.pdf_preview = tavlen::typeset::preview_pages;
  writers.epub_preview = tavlen::epub::proof_pages;
  writers.engines = tavlen::engine::process_hosts();
  return writers;
}

void start_engine_warmup(std::shared_ptr<const tavlen::fonts::FontCache> font_cache) {
  if (!font_cache) return;
  // Both hosts start now, each on a thread of its own, so that neither the first preview nor the
  // first export waits for the engine to start.
  std::thread([cache = font_cache] { tavlen::typeset::warmup(tavlen::engine::preview_host(), *cache); }).detach();
  std::thread([cache = std::move(font_cache)] {
    tavlen::typeset::warmup(tavlen::engine::shared_host(), *cache);
  }).detach();
}

void sweep_account_temporaries() {
  for (auto folder : {app_paths::settings_dir(), app_paths::app_data_dir(), app_paths::app_config_dir()}) {
    if (folder) tavlen::sweep_left_temporaries(*folder);
  }
  if (auto fonts = tavlen::fonts::custom_fonts_dir_path()) tavlen::sweep_left_temporaries(*fonts);
}

std::shared_ptr<const tavlen::fonts::FontCache> build_font_cache() {
  auto cache = tavlen::fonts::FontCache::build_with_dir(tavlen::fonts::fonts_dir(),
                                                         tavlen::fonts::custom_fonts_dir_path());
  std::fprintf(stderr, "[fonts] Cache built: %zu body families, %zu Typst font slots\n",
               cache->body_family_count(), cache->typst_slot_count());
  return cache;
}

project::Services build_services() {
  project::Services services;
  // Every project opened recounts its stored counts with its own footnote choice; a saved or
  // restored body is counted; the backups' growth trigger reads the Draft's words.
  stats::provide_counting(services);
  // Every project database reads and stores its book design with the style model.
  tavlen::style::provide_style(services);
  // A document deleted from the binder takes its timeline events with it.
  tavlen::timeline::provide_timeline(services);
  // A save that finds its document written by another window keeps that text as a snapshot.
  tavlen::annotations::provide_keeping_apart(services);
  return services;
}

std::unique_ptr<settings::ConfigState> load_config_state() {
  auto loaded = settings::load_config();
  if (!loaded) tavlen::applog::log("settings", loaded.error() + "; the default settings are used.");
  return std::make_unique<settings::ConfigState>(loaded.ok() ? std::move(*loaded)
                                                           : settings::Config());
}

}  // namespace tavlen::app
