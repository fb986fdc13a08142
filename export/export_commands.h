// Registration of the export commands that write files other than the compiled book.
//
//   "export_project_as_template" {destPath, templateName, description, creatorName} -> null
//   "export_codex_markdown" {outputPath, book}  -> null
//   "export_codex_docx" {outputPath, book}      -> null
//   "export_timeline_png" {outputPath, png}, "export_timeline_pdf" {outputPath, png, spec},
//   "export_timeline_outline_docx" {outputPath, outline} -> null
#pragma once

#include "registry/command_registry.h"

namespace tavlen::exports {

void register_commands(registry::Registry& registry);

}  // namespace tavlen::exports
