// The run record of the Typst writer: what one export or preview shares while it writes (the
// pictures it may show, the warnings it collects, the section being written, the markup's
// numbering, the book's direction and index). One `TypstRun` lives and dies with one run and is
// passed to every function that reads or fills it, so no two runs ever share a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "compile/compile_records.h"
#include "compile/section_bodies.h"
#include "typeset/markup_state.h"

namespace tavlen::typeset {

struct BuildState {
  // The picture files the markup names, as resolved: the engine world may read these and nothing
  // else.
  std::set<std::filesystem::path> picture_files;
  // The most pixels a picture needs on a side on this run's pages: a larger one reaches the engine
  // scaled down to it. Set from the page by each writer; the default fits a letter page.
  std::uint32_t picture_side = 3375;
  // Picture warnings, in the order they were pushed; drained into the export's answer.
  std::vector<compile::ExportWarning> image_warnings;
  // The notes on characters no installed font has, set by each build of the book.
  std::vector<compile::ExportWarning> glyph_warnings;
  // The section being written ("" outside any section).
  std::string section_id;
  std::string section_title;
  // Where each section's markup begins in the book's source (a byte offset) and, for each
  // picture file, the first section that shows it: an engine error names the section it came
  // from.
  std::vector<std::pair<std::size_t, std::string>> section_starts;
  // Where the book's markup begins in its source, after the head every source of it opens with.
  std::size_t body_start = 0;
  // Where each contents page's markup ends in the book's source, in the order they stand.
  std::vector<std::size_t> contents_ends;
  std::map<std::filesystem::path, std::string> picture_sections;
};

struct TypstRun {
  BuildState build;
  MarkupState markup;
  bookparts::rtl::Direction direction;    // the book's direction and digits
  bookparts::book_index::IndexRun index;  // the index plan and its anchors
  compile::SectionBodies bodies;          // the sections' parsed bodies
  std::string language;                   // the book's language tag: the case of its letters
};

// Records a resolved picture file as readable by the world made for this run.
void note_image_fs_root(BuildState& build, const std::filesystem::path& file);

// Adds the warning for a picture the book cannot show: `reference` as written, with the section
// being written when there is one and `in_section` is set (a picture named by the style or the
// book's details belongs to no section).
void push_image_warning(BuildState& build, const std::string& reference, bool in_section = true);

}  // namespace tavlen::typeset
