// Registration of the export commands that write files other than the compiled book.
//
//   "export_project_as_template" {destPath, templateName, description, creatorName} -> null
//   "export_project_markdown" {destDir}         -> ExportSummary (project_export.h)
//   "export_plain" {format, outputPath, includeIds, omitStruckText} -> null
//   "share_with_beta_readers" {request}          -> the book's page on the sharing service (world_share.h)
//   "export_codex_markdown" {outputPath, book}  -> null
//   "export_codex_docx" {outputPath, book}      -> null
//   "export_timeline_png" {outputPath, png}, "export_timeline_pdf" {outputPath, png, spec},
//   "export_timeline_outline_docx" {outputPath, outline} -> null
#pragma once

#include "compile/run_compile.h"
#include "registry/command_registry.h"

namespace tavlen::exports {

// The writers are the assembly's, as for the compile commands: the hand-off compiles a Word copy.
void register_commands(registry::Registry& registry, compile::ExportWriters writers = {});

}  // namespace tavlen::exports
