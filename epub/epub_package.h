// The EPUB 3 package of a book for one store target: the container, its fixed files, the section
// files, the pictures and fonts, the manifest and spine, built in memory and written in one step.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "compile/book_facts.h"
#include "compile/compile_records.h"
#include "compile/run_compile.h"
#include "compile/section.h"
#include "fonts/font_cache.h"
#include "style/project_style.h"
#include "epub/build_state.h"

namespace tavlen::epub {

struct PackageInput {
  const compile::CompileRequest& request;
  const std::vector<compile::Section>& sections;
  const style::ProjectStyleConfig& style;
  const fonts::FontCache* font_cache = nullptr;  // may be null: no built-in font files
  // The id of the project's Draft folder: the book identifier without an ISBN is made from it,
  // so every build of one project names the same book.
  std::string book_key;
  // The export's citation plan, built once before the writer runs; none: built here from the
  // request's sources on `engine`.
  const std::optional<citations::CitationPlan>* citation_plan = nullptr;
  // The export's direction and contents page, decided once before the writer runs; none: decided
  // here by the same rule (compile::decide_book).
  const compile::BookFacts* facts = nullptr;
  // Every section's body, parsed once for the export; none: parsed here as they are read.
  const compile::SectionBodies* bodies = nullptr;
  // The host of exports, for a plan built here; none: the citations are written unplanned.
  engine::EngineHost* engine = nullptr;
};

// "urn:isbn:{digits}" for a 10- or 13-character ISBN (hyphens, spaces and prefixes ignored);
// none otherwise.
std::optional<std::string> isbn_identifier(std::string_view isbn);

// A lower-case UUID made from the SHA-256 of `book_key`, with the version and variant bits of a
// name-based UUID; a random one when the key is empty.
std::string stable_book_uuid(std::string_view book_key);

// The package bytes, or the error text of the archive.
Result<std::string> assemble_epub(EpubRun& run, const PackageInput& input);

// Assembles the package and writes it to the request's output path, whole or not at all.
Status build_epub(EpubRun& run, const PackageInput& input);

// The "epub" writer of the compile pipeline: builds the package and answers its notes, the
// pictures it left out and those it could only mark as decorative.
Result<std::vector<compile::ExportWarning>> write_epub(const compile::WriterInput& input);

}  // namespace tavlen::epub
