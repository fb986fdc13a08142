// The codex as an A4 PDF of sheets: Typst markup over a fixed preamble of small layout functions,
// typeset by the engine in a world that reads only the pictures the sheets show.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "export/codex_book.h"
#include "fonts/font_cache.h"
#include "registry/task_runtime.h"
#include "typeset/build_state.h"

namespace tavlen::exports {

// The string escape of these sheets is the print writer's (typeset::typst_string_literal).
// Text placed in content brackets as a string expression (#"..."), so that no character of it is
// read as markup.
std::string tx(std::string_view text);
// A picture's path for a string literal: its text (invalid UTF-8 replaced) through the string
// escape, so that a file name holding a backslash names that same file.
std::string tpath(const std::filesystem::path& path);
// A Typst array of strings: each item quoted and followed by ", ", the last one too, so that one
// item is still an array; "()" for none.
std::string ts_array(const std::vector<std::string_view>& texts);

// The initials of a sheet without a portrait: the first character of the first word and, with
// two words or more, of the last, each in full upper case by the book's `language`; "·" for a
// name without words.
std::string initials(std::string_view name, std::string_view language);

// The whole markup of the book. Pictures are those `image_path` finds and the engine can decode;
// each is recorded in `build`, whose world may read them. Never fails.
std::string build_typst(typeset::BuildState& build, const CodexBook& book);

// The PDF bytes, or the engine's messages joined with "; ". Builds the markup, and the world that
// reads its pictures and the cache's fonts.
tavlen::Result<std::string> build_pdf(const CodexBook& book, const fonts::FontCache* font_cache);

// "export_codex_pdf" once the book has its root: `build_pdf` on the runtime's blocking pool,
// awaited, then the bytes written whole. Errors: "The export could not be started: {}", the
// engine's messages, "Could not save the PDF: {}".
tavlen::Status export_codex_pdf(registry::TaskRuntime* runtime, const std::filesystem::path& output_path,
                                CodexBook book, std::shared_ptr<const fonts::FontCache> font_cache);

}  // namespace tavlen::exports
