// The run record of the EPUB writer: one `EpubRun` lives and dies with one export or proof and is
// passed to every renderer that reads or fills it, so no two runs ever share a value. The package
// assembly sets each field at fixed points of a build; the section renderer, the notes and the
// package documents read and fill them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "citations/citation_plan.h"
#include "compile/section_bodies.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// A collected note: its number, its XHTML and the target its back-link returns to.
struct CollectedNote {
  std::uint32_t number = 0;
  std::string xhtml;
  std::string back_link;
};

// A picture of the text written with no description: the section that shows it and its place
// among that section's pictures, counted from 1.
struct UndescribedPicture {
  std::string section_id;
  std::string section_title;
  std::uint32_t place = 0;
};

struct EpubRun {
  std::string current_book_lang;                         // XML-escaped language of the book
  std::map<std::string, std::uint32_t> file_number_of;   // section id -> file number
  std::map<std::string, std::uint32_t> anchor_file_of;   // "{section id}#{anchor}" -> file number
  std::map<std::string, std::string> current_link_map;   // section id -> "section-NNNN.xhtml#section-{id}"
  std::uint32_t endnote_counter = 0;
  std::vector<CollectedNote> endnote_collector;
  std::pair<std::uint32_t, std::uint32_t> image_alt_stats{0, 0};  // pictures written, with a description
  // The section whose file is being written, and how many pictures each section's text has shown
  // so far: a picture without a description is named to the author by its section and place.
  std::string current_section_id;
  std::string current_section_title;
  std::map<std::string, std::uint32_t> pictures_in_section;
  std::vector<UndescribedPicture> undescribed_pictures;  // in book order
  std::optional<citations::CitationPlan> citation_plan;
  std::size_t citation_cursor = 0;
  int note_body_depth = 0;  // inside a note body or a caption: no heading ids, index anchors or citations
  bool notes_in_separate_file = false;
  std::vector<CollectedNote> separate_file_notes;
  std::uint32_t separate_file_note_counter = 0;
  std::string current_section_href;                      // "section-0001.xhtml"
  std::size_t heading_index_offset = 0;
  std::optional<std::string> next_heading_anchor;
  std::vector<std::pair<std::uint32_t, std::string>> section_footnote_asides;
  std::uint32_t section_footnote_counter = 0;
  // The picture files the package carries (names under "OEBPS/Images/"); none while a body is
  // rendered outside a package. A picture of the text that is not among them is left out and
  // named in `left_out_pictures`, so no file names a resource the package lacks.
  std::optional<std::set<std::string>> packaged_pictures;
  std::vector<std::string> left_out_pictures;
  // The warning sentence of a left-out picture when it is not simply missing.
  std::map<std::string, std::string> left_out_reasons;
  // The file of each Kindle faded copy the package carries, by its picture's file and opacity.
  std::map<std::pair<std::string, std::uint8_t>, std::string> faded_copies;
  bookparts::rtl::Direction direction;     // the book's direction and digits
  bookparts::book_index::IndexRun index;   // the index plan and the anchors placed
  compile::SectionBodies bodies;           // the sections' parsed bodies
};

// Whether the package carries the picture file `file` (always true outside a package). A picture
// it lacks is named once in `left_out_pictures`, so the build warns of it.
bool picture_in_package(EpubRun& run, const std::string& file);
// Names a picture the book shows but the package leaves out, once.
void note_left_out_picture(EpubRun& run, const std::string& file);

// Counts a picture the text shows, at `place` among its section's pictures; one without a
// description is kept in `undescribed_pictures`, for the export's notes.
void count_text_picture(EpubRun& run, bool described, std::uint32_t place);

// Installs or removes the citation plan of a build and rewinds the citation cursor.
void set_citation_plan(EpubRun& run, std::optional<citations::CitationPlan> plan);

}  // namespace tavlen::epub
