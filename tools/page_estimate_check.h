// Tool mode "--page-estimate-check <project.db> [out_dir]": prints what the page estimates count
// and read in a book, both estimates, then typesets the book to a real PDF in `out_dir` (the
// temporary folder by default) and prints its page count against the estimate. Opening a path
// with no file behind it creates an empty project there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavlen::tools::page_estimate_check {

// "real / estimate ratio: 1.069  (+6.9%)" for 171 real pages against 160 estimated.
std::string ratio_line(std::uint32_t real_pages, std::uint32_t estimated_pages);

// The tool mode: the arguments after the switch; answers the process status.
int run(const std::vector<std::string>& args);

}  // namespace tavlen::tools::page_estimate_check
