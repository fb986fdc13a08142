/*
 * Answers two requests about the printed book: estimated page counts for the draft, and SVG pages
 * that preview one document. Both commands run as tasks and read the database under its mutex. The
 * preview gives the lock up once its sections are chosen, then typesets them one by one from what
 * it took. A failure at any step goes back to the caller as the Result's error.
 */
#include "typeset/typeset_commands.h"

#include <filesystem>
#include <mutex>

#include "common/text.h"
#include "compile/manuscript_walk.h"
#include "compile/preview_sections.h"
#include "fonts/custom_fonts.h"
#include "compile/run_compile.h"
#include "project/app_state.h"
#include "style/field_table.h"
#include "typeset/page_estimates.h"
#include "typeset/section_preview.h"

namespace tavlen::typeset {

// Takes no lock itself: the caller holds db_mutex for the whole call, as the registered command
// does.
tavlen::Result<tavlen::Json> estimated_page_counts(project::Database& db) {
  auto sections = compile::walk_draft_with_config(db);
  if (!sections) return sections.take_error();
  style::ProjectStyleConfig style = compile::style_for_export(compile::CompileRequest{}, db);
  return tavlen::Json{{"printPages", estimate_page_count(*sections, style)},
                      {"docxPages", estimate_docx_page_count(*sections)}};
}

// Locks db_mutex itself, so its command calls it without the lock.
tavlen::Result<std::vector<std::string>> preview_section_svg(project::AppState& state, const std::string& doc_id,
                                                             const style::ProjectStyleConfig& style,
                                                             const std::optional<compile::CompileMeta>& meta_arg,
                                                             bool nested, float screen_scale) {
  const compile::CompileMeta meta = meta_arg.value_or(compile::CompileMeta{});
  auto folder = state.project_folder();
  if (!folder) return folder.take_error();
  const std::string project_folder = tavlen::path_text(*folder);

  // Declared outside the locked block so that the sections outlive the lock; typesetting under it
  // would keep other users of the database waiting for seconds.
  std::optional<compile::PreviewChoice> choice;
  {
    std::lock_guard lock(state.db_mutex);
    auto chosen = compile::choose_preview_sections(state.db, doc_id, nested);
    if (!chosen) return chosen.take_error();
    choice = std::move(*chosen);
  }

  std::shared_ptr<const fonts::FontCache> font_cache = state.font_cache;
  // Having no custom font folder is not an error; the build then gets an empty optional.
  std::optional<std::filesystem::path> custom_dir;
  if (auto dir = fonts::custom_fonts_dir()) custom_dir = std::move(*dir);
  // Points into choice, which must stay unchanged while build is in use; null when the draft was
  // not walked.
  const std::vector<compile::Section>* all = choice->walked ? &*choice->walked : nullptr;
  const auto build = [&](const compile::Section& section) {
    return build_section_svg_pages(
        SectionPreviewInput{section, style, meta, project_folder, all, choice->citation_sources}, font_cache,
        custom_dir, screen_scale);
  };

  // Nested parts add their pages in order, and the first part that fails discards the pages
  // gathered so far.
  if (!choice->nested) return build(choice->section);
  std::vector<std::string> pages;
  for (const auto& part : *choice->nested) {
    auto more = build(part);
    if (!more) return more.take_error();
    for (auto& svg : *more) pages.push_back(std::move(svg));
  }
  return pages;
}

namespace {

// An optional flag: absent and null read as false.
struct Flag {
  using stored = bool;
  registry::OptArg<bool> arg;
  // The outer optional is empty when decoding failed, the inner one when the flag was absent or
  // null; only the latter becomes false.
  std::optional<stored> decode(const registry::CallView& view, std::string& error) const {
    auto value = arg.decode(view, error);
    if (!value) return std::nullopt;
    return value->value_or(false);
  }
  static bool pass(stored value) { return value; }
};

}  // namespace

void register_commands(registry::Registry& registry) {
  using registry::Runs;
  registry.add("get_estimated_page_counts", Runs::task,
               [](project::AppState& state) {
                 std::lock_guard lock(state.db_mutex);
                 return estimated_page_counts(state.db);
               },
               registry::app_state());
  // Typesetting takes seconds, so the preview answers from the pool; the window's scale is read
  // on the main thread as the call arrives.
  registry.add("preview_section_svg", Runs::task,
               [](std::string doc_id, style::ProjectStyleConfig config, std::optional<compile::CompileMeta> meta,
                  bool nested, float scale, project::AppState& state) {
                 // The decoders below are listed in the order of the lambda's parameters and must
                 // stay so.
                 return preview_section_svg(state, doc_id, config, meta, nested, scale);
               },
               registry::arg<std::string>("docId"),
               registry::arg<style::ProjectStyleConfig>("config", style::read_style_config),
               registry::opt<compile::CompileMeta>("meta", compile::read_compile_meta),
               Flag{registry::opt<bool>("nested")}, registry::window_scale(), registry::app_state());
}

}  // namespace tavlen::typeset
