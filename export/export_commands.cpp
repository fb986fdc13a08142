// Registration of the export commands: each decodes its arguments and hands over to its writer.
#include "export/export_commands.h"

#include <string>

#include "export/codex_book.h"
#include "export/codex_docx.h"
#include "export/codex_markdown.h"
#include "export/template_commands.h"
#include "project/app_state.h"

namespace tavlen::exports {

using project::AppState;
using registry::app_state;
using registry::arg;
using registry::Runs;

void register_commands(registry::Registry& r) {
  register_template_command(r);
  // The codex exports take everything from the book the views assembled and read no database;
  // only the open project's folder, for the pictures, comes from the state.
  r.add("export_codex_markdown", Runs::main,
        [](AppState& state, const std::string& output, CodexBook book) {
          return export_codex_markdown(output, codex_book_with_root(std::move(book), state.current_project_path()));
        },
        app_state(), arg<std::string>("outputPath"), arg<CodexBook>("book", &read_codex_book));
  r.add("export_codex_docx", Runs::main,
        [](AppState& state, const std::string& output, CodexBook book) {
          return export_codex_docx(output, codex_book_with_root(std::move(book), state.current_project_path()));
        },
        app_state(), arg<std::string>("outputPath"), arg<CodexBook>("book", &read_codex_book));
}

}  // namespace tavlen::exports
