// SVG pages for the preview pane: the engine's one SVG of a whole document cut into one document
// per page, and a page's size turned from points into the device pixels of a window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tavlen::typeset {

// Cuts the engine's SVG of a whole document (every page one below the other: the shared styles
// and definitions, then per page a group moved by "translate(x, y)" and carrying its size in
// "data-page-width" and "data-page-height", in whole points rounded up) into one SVG document per
// page. Each page's root has the page's width and height in points ("432pt"; exact when the page
// has a fill, which draws it) and its view box from 0 0, and holds the page's group moved to the
// origin, the styles, and only the definitions the page refers to; the text layer a viewer selects
// in and the script calls of internal links are left out. Fails when the text is not such a
// document or when it holds another number of pages than `expected_pages`.
tavlen::Result<std::vector<std::string>> split_svg_pages(std::string merged, std::size_t expected_pages);

// The page's size in device pixels, rewritten in place: the first width="…pt" and the first
// height="…pt" after it multiplied by `scale` x 1.3333334 and rounded, the "pt" dropped. Every other
// length keeps its points; a first width that is not in points leaves the text unchanged.
void svg_at_screen_scale(std::string& svg, float scale);

}  // namespace tavlen::typeset
