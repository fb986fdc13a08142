// The writer run's direction and digits in Typst's terms.
#include "typeset/typst_direction.h"

#include "bookparts/rtl.h"

namespace tavlen::typeset {

namespace rtl = bookparts::rtl;

// The book's direction and the active flag are copied apart because the element functions use them
// differently: the first picks physical sides, the second switches alignments to start and end.
TypstDirection typst_direction(const rtl::Direction& run) {
  TypstDirection direction;
  direction.rtl_book = run.book == rtl::Dir::Rtl;
  direction.rtl_active = run.active;
  switch (run.digits) {
    case rtl::DigitStyle::ArabicIndic:
      direction.digits = style::NumberDigits::arabic;
      break;
    case rtl::DigitStyle::ExtendedArabicIndic:
      direction.digits = style::NumberDigits::persian;
      break;
    case rtl::DigitStyle::Western:
      direction.digits = style::NumberDigits::western;
      break;
  }
  return direction;
}

// Typst reads the numeral system from the pattern's digit, so returning a one in the right script
// is enough.
std::string_view typst_digit_style(const rtl::Direction& direction) {
  switch (direction.digits) {
    case rtl::DigitStyle::ArabicIndic:
      return "\u0661";
    case rtl::DigitStyle::ExtendedArabicIndic:
      return "\u06F1";
    case rtl::DigitStyle::Western:
      break;
  }
  return "1";
}

// The page argument is pasted in as Typst source, so "pg" in a right-to-left book gives
// "calc.odd(pg)".
std::string typst_left_page(const rtl::Direction& direction, std::string_view page) {
  return std::string(direction.book == rtl::Dir::Rtl ? "calc.odd(" : "calc.even(") + std::string(page) + ")";
}

}  // namespace tavlen::typeset
