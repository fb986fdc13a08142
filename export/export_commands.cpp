// Registration of the export commands: each decodes its arguments and hands over to its writer.
#include "export/export_commands.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "export/codex_book.h"
#include "export/codex_docx.h"
#include "export/codex_markdown.h"
#include "export/codex_pdf.h"
#include "export/project_export.h"
#include "export/template_commands.h"
#include "export/timeline_export.h"
#include "export/world_share.h"
#include "project/app_state.h"
#include "project/book_files.h"
#include "project/stored_style.h"

namespace tavlen::exports {

using project::AppState;
using registry::app_state;
using registry::arg;
using registry::Runs;

namespace {

// The open book's language from its design, which the case of the codex sheets' initials follows;
// "" (the rules every language shares) when the design cannot be read.
std::string stored_language(AppState& state) {
  std::lock_guard lock(state.db_mutex);
  auto style = project::load_project_style(state.db, state.services);
  const Json* language = style ? project::json_at(*style, {"book_metadata", "language"}) : nullptr;
  return language && language->is_string() ? language->get<std::string>() : "";
}

// The export's file unless it would land on the open book's own files (the book itself, its
// journal, its picture and research folders) or on something that is no file (a device, a pipe),
// which an export must never replace.
template <class Write>
Status at_sound_destination(AppState& state, const std::string& output, Write write) {
  if (Status mine = project::check_export_destination(state.current_project_path(), output); !mine) return mine;
  return write();
}

}  // namespace

void register_commands(registry::Registry& r, compile::ExportWriters writers) {
  register_template_command(r);
  // The reader's copy for the sharing service, compiled and uploaded off the main thread.
  r.add("share_with_beta_readers", Runs::task,
        [writers = std::move(writers)](AppState& state, compile::CompileRequest request) {
          return world_share::share_with_beta_readers(state, std::move(request), writers, world_share::build_endpoint(),
                                                      world_share::upload_options());
        },
        app_state(), arg<compile::CompileRequest>("request", &compile::read_compile_request));
  // The book as Markdown or plain text, read under the database lock on the delivering thread.
  r.add("export_project_markdown", Runs::main, export_project_markdown, app_state(), arg<std::string>("destDir"));
  r.add("export_plain", Runs::main,
        [](AppState& state, const std::string& format, const std::string& output,
           const std::optional<std::vector<std::string>>& ids, const std::optional<bool>& omit_struck) {
          return export_plain(state, format, output, ids, omit_struck.value_or(false));
        },
        app_state(), arg<std::string>("format"), arg<std::string>("outputPath"),
        registry::opt<std::vector<std::string>>("includeIds"), registry::opt<bool>("omitStruckText"));
  // The codex exports take everything from the book the views assembled and read no database;
  // only the open project's folder, for the pictures, comes from the state.
  r.add("export_codex_markdown", Runs::main,
        [](AppState& state, const std::string& output, CodexBook book) {
          return at_sound_destination(state, output, [&] {
            return export_codex_markdown(output, codex_book_with_root(std::move(book), state.current_project_path()));
          });
        },
        app_state(), arg<std::string>("outputPath"), arg<CodexBook>("book", &read_codex_book));
  r.add("export_codex_docx", Runs::main,
        [](AppState& state, const std::string& output, CodexBook book) {
          return at_sound_destination(state, output, [&] {
            return export_codex_docx(output, codex_book_with_root(std::move(book), state.current_project_path()));
          });
        },
        app_state(), arg<std::string>("outputPath"), arg<CodexBook>("book", &read_codex_book));
  // The codex sheets are typeset on the blocking pool; no lock is held meanwhile.
  r.add("export_codex_pdf", Runs::task,
        [](registry::AppHandle& app, AppState& state, const std::string& output, CodexBook book) {
          return at_sound_destination(state, output, [&] {
            book = codex_book_with_root(std::move(book), state.current_project_path());
            book.language = stored_language(state);
            return export_codex_pdf(app.runtime, output, std::move(book), state.font_cache);
          });
        },
        registry::app(), app_state(), arg<std::string>("outputPath"), arg<CodexBook>("book", &read_codex_book));
  // The timeline's picture and outline come whole from the timeline view; nothing is locked.
  r.add("export_timeline_png", Runs::main,
        [](AppState& state, const std::string& output, const std::string& png) {
          return at_sound_destination(state, output, [&] { return export_timeline_png(output, png); });
        },
        app_state(), arg<std::string>("outputPath"), arg<std::string>("png", &registry::read_byte_list));
  r.add("export_timeline_pdf", Runs::main,
        [](AppState& state, const std::string& output, const std::string& png, const TimelinePageSpec& spec) {
          return at_sound_destination(state, output, [&] { return export_timeline_pdf(output, png, spec); });
        },
        app_state(), arg<std::string>("outputPath"), arg<std::string>("png", &registry::read_byte_list),
        arg<TimelinePageSpec>("spec", &read_page_spec));
  r.add("export_timeline_outline_docx", Runs::main,
        [](AppState& state, const std::string& output, const TimelineOutline& outline) {
          return at_sound_destination(state, output, [&] { return export_timeline_outline_docx(output, outline); });
        },
        app_state(), arg<std::string>("outputPath"), arg<TimelineOutline>("outline", &read_outline));
}

}  // namespace tavlen::exports
