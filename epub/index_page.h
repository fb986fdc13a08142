// The book index in the e-book: the entries of the index page, first without locators (while the
// section files are written and the anchors are not all placed) and then, once every file is
// written, with links from each entry to the files that mention it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compile/section.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// The markers around the index page's entries, which the package fills once every anchor is known.
inline constexpr std::string_view kIndexStart = "<!--tavlen-index-->";
inline constexpr std::string_view kIndexEnd = "<!--/tavlen-index-->";

// File name ("section-0001.xhtml") to the title of the section written there.
using FileTitles = std::map<std::string, std::string>;

// The entries of the installed index plan: letter headings, entries with their ids and
// sub-entries, and cross references linked to the entries the plan has. With `file_titles`, each
// entry links once to every file holding one of its anchors, labelled with that file's title (or
// the link's running number when the title is blank). The empty text without a plan.
std::string index_region_xhtml(EpubRun& run, const FileTitles* file_titles);

// The same entries for the one-page proof: locators name the sections (`listed`) holding the
// marks, and nothing is a link.
std::string index_preview_xhtml(EpubRun& run, const std::vector<compile::Section>& listed);

// The page with the region between the two markers (markers included) replaced by the entries
// with their locator links; unchanged when a marker is missing or they are out of order.
std::string fill_index_page(EpubRun& run, std::string_view xhtml, const FileTitles& file_titles);

}  // namespace tavlen::epub
