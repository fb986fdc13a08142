// The codex as a Word document: one sheet per entry with label-and-value tables and pictures.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "docx/builder.h"
#include "export/codex_book.h"

namespace tavlen::exports {

// A picture as Word takes it: PNG, JPEG, GIF and BMP bytes as they are, other decodable kinds as
// PNG, with the decoded size in pixels.
struct WordImage {
  std::string bytes;
  std::string extension;  // "png", "jpeg", "gif" or "bmp"
  int width = 0;
  int height = 0;
};

// Nothing for bytes that do not decode whole, or a picture of no width or height.
std::optional<WordImage> image_for_word(std::string_view bytes);

// Calibri 10.5 pt, the text unchanged.
docx::RunProps body_run();
// Calibri 7.5 pt bold in the accent colour (six digits, no "#"); its text goes in upper case.
docx::RunProps label_run(std::string_view accent);

// The finished document, or "Could not build the Word document: {}".
tavlen::Result<std::string> build_docx(const CodexBook& book);

// Builds and writes the document. Errors: the build's, "Could not save the document: {}".
tavlen::Status export_codex_docx(const std::filesystem::path& output_path, const CodexBook& book);

}  // namespace tavlen::exports
