// Registration of the export commands: each decodes its arguments and hands over to its writer.
#include "export/export_commands.h"

#include <string>

#include "export/codex_book.h"
#include "export/codex_docx.h"
#include "export/codex_markdown.h"
#include "export/codex_pdf.h"
#include "export/template_commands.h"
#include "export/timeline_export.h"
#include "project/app_state.h"
#include "project/book_files.h"

namespace tavlen::exports {

using project::AppState;
using registry::app_state;
using registry::arg;
using registry::Runs;

namespace {

// The export's file unless it would land on the open book's own files (the book itself, its
// journal, its picture and research folders), which an export must never replace.
template <class Write>
Status unless_book_owned(AppState& state, const std::string& output, Write write) {
  if (Status mine = project::refuse_book_owned(state.current_project_path(), output); !mine) return mine;
  return write();
}

}  // namespace

void register_commands(registry::Registry& r) {
  register_template_command(r);
  // The codex exports take everything from the book the views assembled and read no database;
  // only the open project's folder, for the pictures, comes from the state.
  r.add("export_codex_markdown", Runs::main,
        [](AppState& state, const std::string& output, CodexBook book) {
          return unless_book_owned(state, output, [&] {
            return export_codex_markdown(output, codex_book_with_root(std::move(book), state.current_project_path()));
          });
        },
        app_state(), arg<std::string>("outputPath"), arg<CodexBook>("book", &read_codex_book));
  r.add("export_codex_docx", Runs::main,
        [](AppState& state, const std::string& output, CodexBook book) {
          return unless_book_owned(state, output, [&] {
            return export_codex_docx(output, codex_book_with_root(std::move(book), state.current_project_path()));
          });
        },
        app_state(), arg<std::string>("outputPath"), arg<CodexBook>("book", &read_codex_book));
  // The codex sheets are typeset on the blocking pool; no lock is held meanwhile.
  r.add("export_codex_pdf", Runs::task,
        [](registry::AppHandle& app, AppState& state, const std::string& output, CodexBook book) {
          return unless_book_owned(state, output, [&] {
            return export_codex_pdf(app.runtime, output, codex_book_with_root(std::move(book), state.current_project_path()),
                                    state.font_cache);
          });
        },
        registry::app(), app_state(), arg<std::string>("outputPath"), arg<CodexBook>("book", &read_codex_book));
  // The timeline's picture and outline come whole from the timeline view; nothing is locked.
  r.add("export_timeline_png", Runs::main,
        [](AppState& state, const std::string& output, const std::string& png) {
          return unless_book_owned(state, output, [&] { return export_timeline_png(output, png); });
        },
        app_state(), arg<std::string>("outputPath"), arg<std::string>("png", &registry::read_byte_list));
  r.add("export_timeline_pdf", Runs::main,
        [](AppState& state, const std::string& output, const std::string& png, const TimelinePageSpec& spec) {
          return unless_book_owned(state, output, [&] { return export_timeline_pdf(output, png, spec); });
        },
        app_state(), arg<std::string>("outputPath"), arg<std::string>("png", &registry::read_byte_list),
        arg<TimelinePageSpec>("spec", &read_page_spec));
  r.add("export_timeline_outline_docx", Runs::main,
        [](AppState& state, const std::string& output, const TimelineOutline& outline) {
          return unless_book_owned(state, output, [&] { return export_timeline_outline_docx(output, outline); });
        },
        app_state(), arg<std::string>("outputPath"), arg<TimelineOutline>("outline", &read_outline));
}

}  // namespace tavlen::exports
