// The e-book's links into the contents tree: the file each entry of the navigation document, the
// NCX and the contents pages links to, and their list items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compile/contents_tree.h"
#include "epub/build_state.h"

namespace tavlen::epub {

using compile::build_toc_tree;
using compile::toc_eligible;
using compile::toc_heading_args;
using compile::toc_page_eligible;
using compile::TocNode;
using compile::TocRule;

// The file number a node links to: the build's anchor map for a heading, then its section map,
// else the node's position + 1.
std::uint32_t file_number_for(EpubRun& run, const TocNode& node);

// The plain list items of the navigation document and the generated contents page.
void render_nav_items(EpubRun& run, const std::vector<TocNode>& nodes, std::string& out, const std::string& indent);

// "section-0001.xhtml" for 1: the number zero-padded to at least four digits.
std::string section_file_name(std::uint32_t number);

}  // namespace tavlen::epub
