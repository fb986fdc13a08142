// Note references in the e-book text: each footnote (and each citation set as a note) is numbered
// and recorded where its body will be written (the endnotes file, the notes file, or asides at
// the end of the section's own file), and the reference put in the text links there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "compile/compile_records.h"
#include "epub/build_state.h"
#include "style/text_blocks.h"

namespace tavlen::epub {

// Records the note's XHTML and returns the numbered reference for the text. Visible numbers use
// the book's digit style; ids and hrefs always use ASCII digits.
std::string note_marker_xhtml(EpubRun& run, std::string_view note_xhtml, style::NoteStyle note_style);

// The file a note's body is written to: the endnotes file, the notes file, or the current
// section's own file when its notes stay there as asides.
std::string note_body_href(const EpubRun& run, style::NoteStyle note_style);

// The note body with its number mark, placed inside a leading paragraph when there is one.
std::string prefix_note_number(const EpubRun& run, std::uint32_t number, std::string_view note_xhtml);

// The asides of the current section's footnotes, emptying the list; the empty text without any.
std::string drain_section_footnote_asides_xhtml(EpubRun& run);

// The notes file of a book whose footnotes are collected in one place, each note linking back to
// its reference. Called with at least one note.
std::string build_notes_page(const EpubRun& run, const std::vector<CollectedNote>& notes);

// The endnotes file: a numbered list of the notes, each linking back to its reference. Called
// with at least one note.
std::string build_endnotes_page(EpubRun& run, const std::vector<CollectedNote>& notes, compile::ExportTarget target,
                                std::string_view language);

}  // namespace tavlen::epub
