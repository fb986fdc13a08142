// Colour helpers and the print copy of a style.
#include "style/colour_helpers.h"

#include <cmath>

#include "common/text.h"
#include "style/json_numbers.h"

namespace tavlen::style {

namespace {

// Returns a view into the given text, so nothing is copied; "##abc" gives "abc", and a text of
// hashes alone gives the empty view.
std::string_view strip_hashes(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return text;
}

// -1 marks a character that is no hexadecimal digit; 0 cannot serve for that, being the value of
// '0'.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True for the empty text as well, so callers that need a real colour must also test the length.
bool all_hex(std::string_view text) {
  for (char c : text) {
    if (hex_value(c) < 0) return false;
  }
  return true;
}

// "abc" as "aabbcc"; any other text unchanged.
std::string widen_three(std::string_view digits) {
  if (digits.size() != 3) return std::string(digits);
  return {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
}

// The byte of two hexadecimal digits, or -1 when either is not one (no sign, no prefix).
int hex_pair(std::string_view text, std::size_t at) {
  int high = hex_value(text[at]);
  int low = hex_value(text[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

// The length is not checked: "#12345" gives "12345". The result is a view, so the text behind
// `colour` must outlive it.
std::string_view hex_digits_of(std::string_view colour) {
  auto digits = strip_hashes(tavlen::trim_white_space(colour));
  return all_hex(digits) ? digits : std::string_view{};
}

std::string hex_or_white(std::string_view text) {
  auto digits = strip_hashes(tavlen::trim_white_space(text));
  // Checked before widening, so the later steps see only three or six digits. The empty text
  // passes all_hex and is turned away by its length.
  if (!all_hex(digits) || (digits.size() != 3 && digits.size() != 6)) return "#FFFFFF";
  std::string out = "#" + widen_three(digits);
  for (char& c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string hex_to_rgba(std::string_view text, float opacity) {
  // Trimmed and widened like hex_or_white, so "#abc" is its own colour and not the fallback, and
  // a stray space does not shift the pairs.
  auto digits = widen_three(strip_hashes(tavlen::trim_white_space(text)));
  const int fallback[3] = {120, 60, 0};
  int rgb[3] = {fallback[0], fallback[1], fallback[2]};
  // Guards the pair reads, which index up to the sixth digit without a check of their own. Digits
  // past the sixth are ignored: "#11223344" gives 17,34,51.
  if (digits.size() >= 6) {
    for (int k = 0; k < 3; ++k) {
      int byte = hex_pair(digits, static_cast<std::size_t>(2 * k));
      // Each component falls back alone: "#12zz56" gives 18,60,86.
      if (byte >= 0) rgb[k] = byte;
    }
  }
  return "rgba(" + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) + "," +
         fixed_f32(opacity, 2) + ")";
}

std::string to_grey(std::string_view text) {
  auto digits = widen_three(strip_hashes(tavlen::trim_white_space(text)));
  // Returns the text as it was passed in, with its white space and hashes, not the trimmed digits.
  if (digits.size() != 6) return std::string(text);
  int r = hex_pair(digits, 0), g = hex_pair(digits, 2), b = hex_pair(digits, 4);
  if (r < 0 || g < 0 || b < 0) return std::string(text);
  // Summed in 32-bit floats, step by step: "#d7d7d7" must come to 214.99998 and round to 215.
  float luma = 0.299f * static_cast<float>(r);
  luma += 0.587f * static_cast<float>(g);
  luma += 0.114f * static_cast<float>(b);
  // "#ff0000" sums to about 76.2, rounds to 76 and is written as 4 * 16 + 12, "4c", giving
  // "#4c4c4c". The clamp below keeps both indices inside kHex.
  long grey = std::lround(luma);
  if (grey < 0) grey = 0;
  if (grey > 255) grey = 255;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string pair{kHex[grey / 16], kHex[grey % 16]};
  return "#" + pair + pair + pair;
}

// The style is cloned only once a change is needed; an empty result means no copy was made.
std::optional<ProjectStyleConfig> for_print(const ProjectStyleConfig& style) {
  std::optional<ProjectStyleConfig> copy;
  if (!style.print_specs.print_in_colour) {
    copy = style.clone();
    copy->colors.text = "#000000";
    copy->colors.heading = "#000000";
    copy->colors.accent = "#000000";
    copy->colors.bg = "#FFFFFF";
    copy->drop_cap.color = "#000000";
    auto& ae = copy->advanced_elements;
    // The pointers refer to members of the copy, so the greys land there and not in the given
    // style.
    for (ElementStyle* element : {&ae.blockquote, &ae.attribution, &ae.verse, &ae.written_note, &ae.conversation,
                                  &ae.inset_block}) {
      element->background_color = to_grey(element->background_color);
      element->border_color = to_grey(element->border_color);
    }
    copy->conversation.received_bg = to_grey(copy->conversation.received_bg);
    copy->conversation.sent_bg = to_grey(copy->conversation.sent_bg);
  }
  const auto& background = style.page_background;
  // The picture's text colour counts only when a picture is named too. The optional is tested
  // before it is read, and blank texts count as unset.
  if (!tavlen::trim_white_space(background.image).empty() && background.text_color && !tavlen::trim_white_space(*background.text_color).empty()) {
    std::string colour(tavlen::trim_white_space(*background.text_color));
    if (!colour.starts_with('#')) colour.insert(0, "#");
    // Reuses the black and white copy if there is one, keeping its greys and white background.
    // This block must run second, or the black set above would overwrite the picture's colour.
    if (!copy) copy = style.clone();
    copy->colors.text = colour;
    copy->colors.heading = colour;
    copy->colors.accent = colour;
    copy->drop_cap.color = colour;
  }
  return copy;
}

}  // namespace tavlen::style
