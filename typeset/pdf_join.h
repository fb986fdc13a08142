// One print file from the files of a book typeset in parts: the parts' pages in turn, with one
// outline, one page-label tree and one structure tree for the tagged text, the first part's
// catalog (language, metadata, output intents) and document information.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

class QPDF;

namespace tavlen::typeset {

struct PdfPart {
  std::filesystem::path file;
  // Pages at the part's start that only carry the state over (a recto or verso to start from)
  // and are left out.
  std::uint32_t stand_in_pages = 0;
};

// A link of a part to an address that starts so names the label of a place in another part,
// which the join links to: "tavlen-part:note-3".
inline constexpr std::string_view kLinkElsewhere = "tavlen-part:";

// A place of the joined book: its page (from 1), the point on it, in points from the page's top
// left, and the page's counter there, by which a link describes the page ("page 12").
struct BookPlace {
  std::size_t page = 0;
  double x = 0;
  double y = 0;
  std::int64_t number = 0;
};

// Writes the joined file to `out` (created or emptied; not synced, for the caller to move into
// place), after `finish` was given the joined document. A part is read from its file, on a thread
// of its own while the parts before it are copied, and let go once its pages are copied, and the
// joined file is written as it is made, so that what the join holds is the objects' dictionaries
// of a few parts and not the book's bytes. A link to
// kLinkElsewhere and a label becomes a link to the label's place in `places`, as the engine links
// to a place in its own file. Fails, naming what
// it met, on anything a part holds that the join cannot carry over exactly (named destinations,
// forms, a stand-in page with content of the tagged text, a structure tree of another shape,
// page labels in only some parts): the caller then typesets the book whole.
tavlen::Status join_pdf_parts(const std::vector<PdfPart>& parts, const std::filesystem::path& out,
                              const std::map<std::string, BookPlace>& places = {},
                              const std::function<void(QPDF&)>& finish = {});

}  // namespace tavlen::typeset
