// The print file's finishing pass: every page gets a BleedBox equal to its MediaBox and a TrimBox
// inset by the bleed at the top, the bottom and the outer edge, the hyphens that line breaking
// added read as "-" in the text layer (copying, searching, accessibility), and the catalog's mark
// information loses a /Suspects of false, its default, which poppler's tools warn of.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"

class QPDF;

namespace tavlen::typeset {

// Rewrites `pdf` in place: a file that ends with a classic cross-reference table keeps its bytes
// and gets the changed pages and character maps appended as an update; any other is written anew. Page n (from 1) has its outer edge on the right when n is odd in a
// left-to-right book or even in a right-to-left one. Pages without their own MediaBox of four
// numbers keep what they have. With a bleed of 0 both boxes equal the MediaBox. On failure `pdf`
// is left exactly as it was and the error says which step failed ("could not re-open the PDF
// (...)" or "could not write the PDF back (...)").
tavlen::Status set_page_boxes(std::string& pdf, float bleed_in, bool right_to_left);

// The same pass answering the update to append to `pdf` in place of appending it, so that a long
// book's bytes need not be copied; "" when `pdf` was written anew. With `parsed`, the parsed file
// (which refers to `pdf`'s bytes) is handed over there when an update is answered, for the caller
// to let go where its release costs no time.
tavlen::Result<std::string> page_boxes_update(std::string& pdf, float bleed_in, bool right_to_left,
                                              std::shared_ptr<void>* parsed = nullptr);

// The same pass on a parsed file that is then written anew, as the join of a long book's parts
// writes its file. Throws qpdf's exceptions.
void set_page_boxes_in(QPDF& doc, float bleed_in, bool right_to_left);

}  // namespace tavlen::typeset
