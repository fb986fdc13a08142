// The characters of a book that its fonts cannot print: the fallback fonts the engine is given for
// them, and the export's note on those that no installed font has (which print as empty boxes).
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "compile/compile_records.h"
#include "compile/section.h"

namespace tavlen::typeset {

struct BookGlyphs {
  // To give the engine after the book's fonts.
  std::vector<std::filesystem::path> fallback_files;
  // One note (kind "font") for each section that holds characters no font has, naming them.
  std::vector<compile::ExportWarning> warnings;
};

// Reads the titles and texts of `sections` against `book_fonts` (the world's font files).
BookGlyphs glyphs_for_book(std::span<const compile::Section> sections,
                           const std::vector<std::filesystem::path>& book_fonts);

}  // namespace tavlen::typeset
