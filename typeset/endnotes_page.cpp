/*
 * Prints the notes gathered in the run as a closing page, each linked back to its reference in the
 * text, and writes nothing when the style does not use endnotes or none were gathered.
 */
#include "typeset/endnotes_page.h"

#include "bookparts/rtl.h"
#include "style/effective_fonts.h"
#include "typeset/typst_preamble.h"
#include "typeset/typst_text.h"
#include "typeset/markup_state.h"

namespace tavlen::typeset {

std::string take_endnotes_page(TypstRun& run, const style::ProjectStyleConfig& style) {
  if (style.notes.style != style::NoteStyle::endnote) return {};
  // Reached only for the endnote style, so under another note style the run's notes are left
  // untouched.
  auto notes = take_endnotes(run.markup);
  if (notes.empty()) return {};
  std::string entries;
  for (const auto& [number, note] : notes) {
    const std::string label = std::to_string(number);  // labels stay ASCII
    // The printed number follows the run's digits, but note 3 is still labelled note-3 and links
    // to note-ref-3.
    entries += "#block(below: 0.8em)[" + bookparts::rtl::digits(run.direction, label) + ". " + note + " #link(<note-ref-" + label +
               ">)[\u21A9]<note-" + label + ">]\n";
  }
  std::string out = "\n// \u2500\u2500 Endnotes ";
  for (int i = 0; i < 61; ++i) out += "\u2500";
  return out + "\n#page(header: none)[\n#text(font: \"" +
         typeset::typst_string_literal(style::effective_header_typst_name(style)) +
         "\", size: 1.4em)[Endnotes]\n#v(1.5em)\n" + entries +
         std::string(kSectionEndMarks) + "\n]\n";
}

}  // namespace tavlen::typeset
