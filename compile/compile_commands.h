// The compile dialog's commands:
//   "compile_document" {request}            -> compile_document (a task: the database stays locked
//                                              for the whole export), the warnings
//   "preflight_check"                        -> preflight_check, the issues of the Draft's pictures
//   "get_export_settings"                    -> the stored settings text, or null
//   "set_export_settings" {settings}         -> stores the text after checking that it is JSON
//   "calculate_spine_width_cmd" {pageCount, paperThickness} -> spine_width
// and the previews' commands (compile/preview_commands.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.h"
#include "compile/compile_records.h"
#include "compile/run_compile.h"
#include "project/app_state.h"
#include "registry/command_registry.h"

namespace tavlen::compile {

// The writers are the assembly's to hand in; without them every format answers that its writer
// is not there yet.
void register_commands(registry::Registry& registry, ExportWriters writers = {});

// The export of the open project: its folder becomes the request's picture folder, an absent
// custom-font folder becomes the application's and empty citation sources the project's; the
// database lock is held until the file is written.
Result<std::vector<ExportWarning>> compile_document(project::AppState& state, CompileRequest request,
                                                    const ExportWriters& writers);

// The preflight issues of the Draft's pictures in the open project.
Result<std::vector<PreflightIssue>> preflight_check(project::AppState& state);

// The width of a book's spine: pages times the paper's thickness per page (0.002252 in when none
// is given), as a 32-bit number.
float spine_width(std::uint32_t page_count, std::optional<float> paper_thickness);

// "set_export_settings": refuses text that is not JSON with the reader's message, else stores the
// text as given.
Status set_export_settings(project::Database& db, const std::string& settings);

}  // namespace tavlen::compile
