// Frame arguments on the command line and the placement of a new window beside its parent.
#include <gtest/gtest.h>

#include <array>
#include <unistd.h>

#include "app/shell/window_frame.h"

using namespace tavlen::app::shell;

// Each row holds a whole argument list, program name included, and the frame it should give, or
// nothing. The refused rows cover too few numbers, a trailing comma, an empty piece, a zero or
// negative size, a stray letter, a number one past the signed 64-bit range and a switch with no
// value after it.
TEST(WindowFrame, ReadsTheFrameAfterTheSwitch) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::array<long long, 4>> expected;
  } cases[] = {
      {{"tavlen", "--new-window", "--window-frame", "120,80,1400,900"}, {{120, 80, 1400, 900}}},
      {{"tavlen", "--window-frame", "100, 200 , 800,600"}, {{100, 200, 800, 600}}},
      {{"tavlen", "--window-frame", "-50,-20,800,600"}, {{-50, -20, 800, 600}}},
      {{"tavlen", "--window-frame", "+5,6,+7,8"}, {{5, 6, 7, 8}}},
      {{"tavlen", "--window-frame", "100,200,800"}, std::nullopt},
      {{"tavlen", "--window-frame", "100,200,800,600,"}, std::nullopt},
      {{"tavlen", "--window-frame", "100,,800,600"}, std::nullopt},
      {{"tavlen", "--window-frame", "0,0,0,600"}, std::nullopt},
      {{"tavlen", "--window-frame", "0,0,800,-1"}, std::nullopt},
      {{"tavlen", "--window-frame", "1x0,0,800,600"}, std::nullopt},
      {{"tavlen", "--window-frame", "9223372036854775808,0,800,600"}, std::nullopt},
      {{"tavlen", "--window-frame", "-9223372036854775808,0,800,600"}, {{0, 0, 800, 600}}},
      {{"tavlen", "--window-frame"}, std::nullopt},
      {{"tavlen", "--new-window"}, std::nullopt},
      // Only the first switch counts, even when its frame is unreadable.
      {{"tavlen", "--window-frame", "x", "--window-frame", "1,2,3,4"}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto frame = window_frame_arg(c.args);
    // Two-element lists have no third argument, so their last one names the row in a failure
    // message.
    std::string label = c.args.size() > 2 ? c.args[2] : c.args.back();
    // This has to stop the test on a mismatch: the comparisons below dereference both optionals,
    // while the next line looks at the parsed frame alone.
    ASSERT_EQ(frame.has_value(), c.expected.has_value()) << label;
    if (!frame) continue;
    // The lowest 32 bits of the most negative 64-bit number are 0.
    EXPECT_EQ(frame->x, static_cast<std::int32_t>((*c.expected)[0])) << label;
    EXPECT_EQ(frame->y, (*c.expected)[1]) << label;
    EXPECT_EQ(frame->width, static_cast<std::uint32_t>((*c.expected)[2])) << label;
    EXPECT_EQ(frame->height, static_cast<std::uint32_t>((*c.expected)[3])) << label;
  }
}

// Writes a frame and reads it again, with a negative x so that the sign has to survive both ways.
TEST(WindowFrame, FrameTextReadsBack) {
  WindowFrame frame{-12, 34, 1400, 900};
  EXPECT_EQ(frame_arg_text(frame), "-12,34,1400,900");
  auto back = window_frame_arg({"tavlen", "--window-frame", frame_arg_text(frame)});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->x, -12);
  EXPECT_EQ(back->height, 900u);
}

// The positions follow from an offset of 32 times the scale. In the first row it is 64, so 100
// becomes 164, and the decoration's 56 comes off the height: 900 - 56 = 844. In the last row the
// shifted corner leaves 1920 - 1832 = 88 by 1080 - 932 = 148, so the minimum size wins while the
// position stays.
TEST(WindowFrame, NewWindowPlacement) {
  struct Case {
    const char* name;
    WindowFrame frame;
    Size decoration;
    double scale;
    // Without a work area the frame is moved but not shortened.
    std::optional<Rect> work_area;
    Placement expected;
  } cases[] = {
      {"scale 2 inside a large work area", {100, 100, 1400, 900}, {0, 56}, 2.0,
       Rect{0, 25, 2880, 1750}, {{1400, 844}, 164, 164}},
      {"scale 1.5 gives an offset of 48", {0, 0, 800, 600}, {0, 0}, 1.5, std::nullopt,
       {{800, 600}, 48, 48}},
      {"scale 1.25 gives an offset of 40", {0, 0, 800, 600}, {0, 0}, 1.25, std::nullopt,
       {{800, 600}, 40, 40}},
      {"right edge beyond the work area shrinks the width", {1000, 0, 1400, 900}, {0, 0}, 1.0,
       Rect{0, 0, 1920, 1080}, {{1920 - 1032, 900}, 1032, 32}},
      {"never below 400 by 300", {1800, 900, 1400, 900}, {0, 0}, 1.0, Rect{0, 0, 1920, 1080},
       {{400, 300}, 1832, 932}},
  };
  for (const auto& c : cases) {
    Placement p = place_new_window(c.frame, c.decoration, c.scale, c.work_area);
    EXPECT_EQ(p.inner_size.width, c.expected.inner_size.width) << c.name;
    EXPECT_EQ(p.inner_size.height, c.expected.inner_size.height) << c.name;
    EXPECT_EQ(p.x, c.expected.x) << c.name;
    EXPECT_EQ(p.y, c.expected.y) << c.name;
  }
}
