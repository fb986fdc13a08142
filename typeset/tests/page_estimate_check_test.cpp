// The page-estimate check's result line.
#include <gtest/gtest.h>

#include "typeset/page_estimate_check.h"

TEST(PageEstimateCheck, RatioLineRoundsToThreeAndOneDecimalsWithTheSign) {
  using tavlen::typeset::page_estimate_check::ratio_line;
  EXPECT_EQ(ratio_line(171, 160), "real / estimate ratio: 1.069  (+6.9%)");
  // 150 / 160 is exactly 0.9375, or -6.25%. Both are ties that go to the even digit: 0.938 and
  // -6.2.
  EXPECT_EQ(ratio_line(150, 160), "real / estimate ratio: 0.938  (-6.2%)");
  EXPECT_EQ(ratio_line(1, 1), "real / estimate ratio: 1.000  (+0.0%)");
}
