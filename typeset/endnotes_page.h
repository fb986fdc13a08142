// The page that collects a book's endnotes: each note numbered as its marker in the text, linked
// back to that marker and labelled for the marker to link to.
#pragma once

#include <string>

#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// The endnotes page for the notes collected so far, which it takes (so notes met later go to the
// next endnotes page); empty, leaving the collection as it is, when the style sets footnotes, and
// empty when nothing was collected. Numbers are in the book's digits, like the markers.
std::string take_endnotes_page(TypstRun& run, const style::ProjectStyleConfig& style);

}  // namespace tavlen::typeset
