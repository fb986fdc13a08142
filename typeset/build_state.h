// What one Typst build shares while it runs on a thread: the pictures it may show, the warnings it
// collects and the section being written. Each thread has its own; a preview on one thread never
// sees a book being built on another.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "compile/compile_records.h"
#include "typeset/markup_state.h"

namespace tavlen::typeset {

struct BuildState {
  // The picture files the markup names, as resolved: the engine world may read these and nothing
  // else.
  std::set<std::filesystem::path> picture_files;
  // Picture warnings, in the order they were pushed; drained into the export's answer.
  std::vector<compile::ExportWarning> image_warnings;
  // The section being written ("" outside any section).
  std::string section_id;
  std::string section_title;
  // Where each section's markup begins in the book's source (a byte offset) and, for each
  // picture file, the first section that shows it: an engine error names the section it came
  // from.
  std::vector<std::pair<std::size_t, std::string>> section_starts;
  std::map<std::filesystem::path, std::string> picture_sections;
};

// This thread's state.
BuildState& build_state();

// One export or preview on this thread from a new state: empty build and markup states, no
// direction, digits or index plan of an earlier run. What it found is put back when it ends, so a
// run on a thread that built something else before typesets as it would on a new thread.
class FreshBuild {
 public:
  FreshBuild();
  ~FreshBuild();
  FreshBuild(const FreshBuild&) = delete;
  FreshBuild& operator=(const FreshBuild&) = delete;

 private:
  bookparts::rtl::FreshState direction_;
  bookparts::book_index::FreshState index_;
  BuildState saved_build_;
  MarkupState saved_markup_;
};

// Records a resolved picture file as readable by the next world made on this thread.
void note_image_fs_root(const std::filesystem::path& file);

// Adds the warning for a picture the book cannot show: `reference` as written, with the section
// being written when there is one and `in_section` is set (a picture named by the style or the
// book's details belongs to no section).
void push_image_warning(const std::string& reference, bool in_section = true);

}  // namespace tavlen::typeset
