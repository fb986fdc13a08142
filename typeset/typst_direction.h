// The writer run's direction and digits in Typst's terms: the record the baking takes, the digit
// one of numbering patterns and the test for a left-hand page.
#pragma once

#include <string>
#include <string_view>

#include "bookparts/rtl.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

// The run's direction and digits as the Typst baking takes them (the preamble and the element
// functions read no run state of their own).
TypstDirection typst_direction(const bookparts::rtl::Direction& direction);

// The digit one for Typst numbering patterns: "1", "١" or "۱".
std::string_view typst_digit_style(const bookparts::rtl::Direction& direction);

// The Typst test for a left-hand page: calc.even for left-to-right books, calc.odd for
// right-to-left ones.
std::string typst_left_page(const bookparts::rtl::Direction& direction, std::string_view page);

}  // namespace tavlen::typeset
