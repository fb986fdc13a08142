// Window frames on the command line ("--window-frame x,y,w,h") and where a new window goes: beside
// the window that started it, inside the monitor's work area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen::app::shell {

// A window's outer frame: top-left corner and outer size, in the shell's pixels.
struct WindowFrame {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Reads one piece of a frame text: surrounding white space trimmed, then an optional sign and one
// or more decimal digits that fit a signed 64-bit integer; nothing otherwise.
std::optional<std::int64_t> read_frame_number(std::string_view piece);

// The frame after the first "--window-frame" of the arguments (element 0 included): exactly four
// numbers separated by commas, width and height above 0; nothing otherwise.
std::optional<WindowFrame> window_frame_arg(const std::vector<std::string>& args);

// "x,y,width,height", the form `window_frame_arg` reads.
std::string frame_arg_text(const WindowFrame& frame);

// Where the new window's main window goes, and its inner size.
struct Placement {
  Size inner_size;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The new-window placement: `frame` moved right and down by 32 points (times `scale`), shortened to
// end inside `work_area` when one is known, and turned into an inner size of at least 400 by 300
// by taking off the window's `decoration` size.
Placement place_new_window(const WindowFrame& frame, Size decoration, double scale,
                           const std::optional<Rect>& work_area);

}  // namespace tavlen::app::shell
