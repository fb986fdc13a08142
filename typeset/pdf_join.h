// One print file from the files of a book typeset in parts: the parts' pages in turn, with one
// outline, one page-label tree and one structure tree for the tagged text, the first part's
// catalog (language, metadata, output intents) and document information.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace tavlen::typeset {

struct PdfPart {
  std::string bytes;
  // Pages at the part's start that only carry the state over (a recto or verso to start from)
  // and are left out.
  std::uint32_t stand_in_pages = 0;
};

// The joined file. Fails, naming what it met, on anything a part holds that the join cannot carry
// over exactly (named destinations, forms, a stand-in page with content of the tagged text, a
// structure tree of another shape): the caller then typesets the book whole.
tavlen::Result<std::string> join_pdf_parts(const std::vector<PdfPart>& parts);

}  // namespace tavlen::typeset
