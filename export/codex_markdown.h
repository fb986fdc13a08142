// The codex as one Markdown file, with the pictures its sheets show copied into a folder beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "export/codex_book.h"

namespace tavlen::exports {

// The Markdown text and the pictures it links, each file name once, in the order first met.
struct CodexMarkdown {
  std::string text;
  std::vector<std::pair<std::filesystem::path, std::string>> pictures;  // (source file, file name)
};

// The text trimmed, with a backslash before each of # * < > [ \ ] _ ` |.
std::string md(std::string_view text);
// The text's paragraphs through `md`, joined by one blank line.
std::string md_block(std::string_view text);

// The whole file; pictures are linked as "{picture_folder}/{file name}".
CodexMarkdown build_markdown(const CodexBook& book, std::string_view picture_folder);

// "{stem} images" for the output file, or "Codex images" when the path has no stem.
std::string picture_folder_name(const std::filesystem::path& output_path);

// Writes the file at `output_path` and its picture folder beside it. Errors: "Could not make the
// images folder: {}", "Could not copy the picture {}: {}", "Could not save the Markdown file: {}".
tavlen::Status export_codex_markdown(const std::filesystem::path& output_path, const CodexBook& book);

}  // namespace tavlen::exports
