// What one export decides once for every writer: the book's direction and digits, and where the
// automatic contents page stands. The pipeline decides both before the writer runs and hands them
// over in the writer's input; the previews decide the direction of their one section by the
// same rule.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "bookparts/rtl.h"
#include "compile/compile_records.h"
#include "compile/section.h"
#include "compile/section_bodies.h"
#include "style/project_style.h"

namespace tavlen::compile {

// Whether the book holds right-to-left text: in its title, in a section's title, or in a block
// of a section's body ("dir" "rtl" or right-to-left letters), looked at in order up to the first.
bool holds_rtl_text(std::string_view title, const std::vector<Section>& sections, SectionBodies& bodies);

// The direction and digits of a book in `language` (the export's metadata language): right to left
// by the language, right-to-left handling on as well when the title or the sections hold
// right-to-left text, the digits the style's choice or, for "auto", the language's.
bookparts::rtl::Direction book_direction(std::string_view language, std::string_view title,
                                         const std::vector<Section>& sections, style::NumberDigits digits,
                                         SectionBodies& bodies);

// Where the automatic contents page stands: after the pages that open the book (title page,
// dedication, copyright, epigraph, foreword, preface), before the section at the answered
// position; after the last section when every section opens the book (the answer is then the
// number of sections). None when the options ask for no contents page or the book
// has a contents page of its own.
std::optional<std::size_t> contents_page_at(const std::vector<Section>& sections, const CompileOptions& options);

// The decisions of one export.
struct BookFacts {
  bookparts::rtl::Direction direction;      // the book's direction and digits
  std::optional<std::size_t> contents_at;   // by contents_page_at
};

// Both decisions for the book of `meta`, `options` and `style`, reading the sections' parsed bodies.
BookFacts decide_book(const CompileMeta& meta, const CompileOptions& options, const std::vector<Section>& sections,
                      const style::ProjectStyleConfig& style, SectionBodies& bodies);

}  // namespace tavlen::compile
