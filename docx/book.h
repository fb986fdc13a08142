// The book as a Word document: the compile sections in the Word flavour, the InDesign flavour
// (every style named through the request's style map, no direct formatting beyond bold and
// italic, no running parts) or the standard manuscript format.
//
// Rules the book follows:
// - Word: the style's trim and margins (inner margin left, no bleed), body font and size as the
//   document defaults; every section but a scene starts a new page; a chapter shows its number
//   line ("Chapter Number") and its title ("Heading 1", bookmarked for links and the contents);
//   subheadings "Heading 2" and "Heading 3"; the first paragraph after a heading or scene break
//   is "First Paragraph" (no indent); scene breaks a centred "Scene Break" with the style's mark;
//   lists through numbering, counting from "start"; pictures inline within the text width, WebP,
//   TIFF and other formats re-encoded as PNG, undecodable ones left out with an "image" warning;
//   notes by the style's note style; links to http, https and mailto addresses and to other
//   sections; "lang" marks as the run language; right-to-left paragraphs bidi with rtl runs;
//   chapter numbers in the style's digits; citations and the references page from the citation
//   plan; the index as its entries without page numbers; a contents page as a TOC field whose
//   result lists the chapter and part titles; page numbers centred in the footer when the style
//   prints them.
// - InDesign: the same content; paragraphs and runs refer only to the mapped style names.
// - Manuscript: the paper of the options with 1 in margins, Times New Roman 12 pt double-spaced,
//   0.5 in first-line indent, ragged right; page 1 the contact block and the word count, title and
//   byline; from page 2 the header "{surname} / {TITLE} / {page}"; chapters a third down a new
//   page; "#" for scene breaks; "END" after the last section.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "citations/citation_plan.h"
#include "common/result.h"
#include "compile/book_facts.h"
#include "compile/compile_records.h"
#include "compile/run_compile.h"
#include "compile/section.h"
#include "style/project_style.h"

namespace tavlen::docx {

// One paragraph or character style the book uses: its role key in a style map and the name it
// has when the map does not name it.
struct StyleRole {
  std::string_view key;
  std::string_view default_name;
  bool character = false;
};
// Every role, in the order the styles are written.
std::span<const StyleRole> style_roles();

// The name of a role's style: the map's text for the role key (or for the default name), unless
// that is missing or blank; the default name otherwise.
std::string mapped_style_name(const StyleRole& role, const std::optional<compile::InDesignStyleMap>& map);

struct BookInput {
  const std::vector<compile::Section>& sections;
  const style::ProjectStyleConfig& style;
  compile::CompileMeta meta;
  compile::CompileOptions options;
  compile::DocxVariant variant = compile::DocxVariant::word;
  std::optional<compile::InDesignStyleMap> style_map;
  std::optional<std::filesystem::path> project_folder;  // where pictures are looked up; none: no pictures
  const citations::CitationPlan* citations = nullptr;    // none: citations show their label
  // The export's direction and contents page; none: decided here by the same rule
  // (compile::decide_book).
  const compile::BookFacts* facts = nullptr;
  // Every section's body, parsed once for the export; none: parsed here as they are read.
  const compile::SectionBodies* bodies = nullptr;
};

struct BookDocx {
  std::string bytes;
  std::vector<compile::ExportWarning> warnings;
};

// The finished package, or "Could not build the Word document: {}".
Result<BookDocx> build_book_docx(const BookInput& input);

// "about {n} words": under 10,000 to the nearest hundred, else to the nearest thousand, with
// thousands separated by commas; a book with words never shows fewer than 100.
std::string about_words(std::uint64_t words);

// The pipeline's DOCX writer: builds the book with the export's citation plan and writes it to the
// request's output path in one step.
Result<std::vector<compile::ExportWarning>> write_docx(const compile::WriterInput& input);

}  // namespace tavlen::docx
