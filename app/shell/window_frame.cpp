// Frame text parsing and the arithmetic of placing a new window beside its parent.
#include "app/shell/window_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/text.h"

namespace tavlen::app::shell {

// At most one sign is taken, so "+-5" fails at its second sign and "- 5" at the space, neither
// being a digit.
std::optional<std::int64_t> read_frame_number(std::string_view piece) {
  while (!piece.empty() && is_ascii_space(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && is_ascii_space(piece.back())) piece.remove_suffix(1);
  bool negative = false;
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  // Catches a blank piece and a lone sign, which the digit loop would let through as 0.
  if (piece.empty()) return std::nullopt;
  // Accumulate towards the negative side, which holds one more value than the positive one.
  std::int64_t value = 0;
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    // Tested before multiplying, because signed overflow is undefined. At -922337203685477580 a
    // further 8 gives exactly the minimum and passes, while for a 9 the limit is
    // -922337203685477579 and the number is refused.
    if (value < (min + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so 9223372036854775808 is refused unless it has a
    // minus sign.
    if (value == min) return std::nullopt;
    value = -value;
  }
  return value;
}

std::optional<WindowFrame> window_frame_arg(const std::vector<std::string>& args) {
  auto flag = std::find(args.begin(), args.end(), "--window-frame");
  if (flag == args.end() || flag + 1 == args.end()) return std::nullopt;
  std::string_view text = *(flag + 1);
  std::vector<std::int64_t> numbers;
  while (true) {
    size_t comma = text.find(',');
    // With no comma left, substr takes the rest of the text. After a trailing comma that rest is
    // empty, so "100,200,800,600," fails here.
    auto number = read_frame_number(text.substr(0, comma));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // The sizes are tested at 64 bits because a negative one would look like a large positive number
  // once narrowed to unsigned.
  if (numbers.size() != 4 || numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
  // Narrowed to 32 bits by keeping the low bits, as the frame's fields are.
  return WindowFrame{static_cast<std::int32_t>(static_cast<std::uint32_t>(numbers[0])),
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(numbers[1])),
                     static_cast<std::uint32_t>(numbers[2]), static_cast<std::uint32_t>(numbers[3])};
}

std::string frame_arg_text(const WindowFrame& frame) {
  return std::to_string(frame.x) + "," + std::to_string(frame.y) + "," +
         std::to_string(frame.width) + "," + std::to_string(frame.height);
}

namespace {

// Saturates instead of wrapping when a 64-bit sum does not fit a placement's field.
std::int32_t clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Placement place_new_window(const WindowFrame& frame, Size decoration, double scale,
                           const std::optional<Rect>& work_area) {
  double scaled = std::round(scale * 32.0);  // std::round takes halves away from zero
  // Converting NaN or an out-of-range double to an integer is undefined, so NaN gives no offset
  // and other values stop at the 32-bit limits.
  std::int32_t offset = std::isnan(scaled) ? 0
                        : scaled >= std::numeric_limits<std::int32_t>::max()
                            ? std::numeric_limits<std::int32_t>::max()
                        : scaled <= std::numeric_limits<std::int32_t>::min()
                            ? std::numeric_limits<std::int32_t>::min()
                            : static_cast<std::int32_t>(scaled);
  // Widened to 64 bits so that a corner near the 32-bit limit can take the offset without
  // overflow.
  std::int64_t width = frame.width;
  std::int64_t height = frame.height;
  std::int64_t x = frame.x;
  std::int64_t y = frame.y;
  if (work_area) {
    // The room from the shifted corner to the work area's far edge. It is negative when the corner
    // lies beyond that edge, and the minimum size below then takes over.
    width = std::min<std::int64_t>(
        width, std::int64_t{work_area->x} + work_area->width - (x + offset));
    height = std::min<std::int64_t>(
        height, std::int64_t{work_area->y} + work_area->height - (y + offset));
  }
  Placement placement;
  placement.inner_size.width = clamp32(std::max<std::int64_t>(width - decoration.width, 400));
  placement.inner_size.height = clamp32(std::max<std::int64_t>(height - decoration.height, 300));
  placement.x = clamp32(x + offset);
  placement.y = clamp32(y + offset);
  return placement;
}

}  // namespace tavlen::app::shell
