// The region's paper from ICU's locale data.
#include "bookparts/paper_size.h"

#include <unicode/ulocdata.h>

namespace tavlen::bookparts {

namespace {

// The height of US letter in whole millimetres, as ICU gives it.
constexpr int32_t kLetterHeightMm = 279;

}  // namespace

PaperSize paper_size_for_locale(std::string_view locale) {
  // An empty name would make ICU fall back to its own default locale; no locale means A4.
  if (locale.empty()) return PaperSize::a4;
  const std::string name(locale);
  int32_t height = 0;
  int32_t width = 0;
  UErrorCode status = U_ZERO_ERROR;
  ulocdata_getPaperSize(name.c_str(), &height, &width, &status);
  if (U_FAILURE(status)) return PaperSize::a4;
  return height == kLetterHeightMm ? PaperSize::letter : PaperSize::a4;
}

}  // namespace tavlen::bookparts
