// Text direction and digit shapes for the book writers: the direction record of one writer run and
// the direction of texts and nodes.
//
// A writer run holds one `Direction` in its run record: it is made by `book_direction` before the
// run writes, and the node walks move its `context` through `scoped`. Nothing of it outlives the
// run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/tiptap.h"
#include "style/font_refs.h"

namespace tavlen::bookparts::rtl {

enum class Dir : uint8_t { Ltr, Rtl };

// The digits of generated numbers; the values are the ones the writers test against.
enum class DigitStyle : uint8_t {
  Western = 1,
  ArabicIndic = 2,          // U+0660 to U+0669
  ExtendedArabicIndic = 3,  // U+06F0 to U+06F9
};

// The direction and digits of one writer run.
struct Direction {
  Dir book = Dir::Ltr;                   // the book's direction
  bool active = false;                   // right-to-left handling is on for this book
  DigitStyle digits = DigitStyle::Western;
  std::optional<Dir> context;            // direction of the node being written
};

// The primary language subtag: the text before the first "-" or "_", trimmed, lower-cased.
std::string primary_subtag(std::string_view language);

// The book's direction: right-to-left when the primary subtag is one of ar, he, iw, fa, ur, yi,
// ps, sd, ku, dv; handling is active for that or when the book `has_rtl_text`. The digits are the
// style's choice, or for "auto" the language's: ar, ps, sd, ku Arabic-Indic; fa, ur Extended
// Arabic-Indic; anything else Western. No context.
Direction book_direction(std::string_view language, bool has_rtl_text, style::NumberDigits number_digits);
// The digit style alone, by the same rule.
DigitStyle digit_style(style::NumberDigits number_digits, std::string_view language);
// Sets the book's direction and handling by the language rule above, keeping the digits.
void set_book(Direction& direction, std::string_view language, bool has_rtl_text);

// Sets the run's context for its lifetime and puts the previous value back when it ends.
class scoped {
 public:
  scoped(Direction& direction, std::optional<Dir> dir);
  ~scoped();
  scoped(const scoped&) = delete;
  scoped& operator=(const scoped&) = delete;

 private:
  Direction& direction_;
  std::optional<Dir> previous_;
};

// --- Directions of texts and nodes. A right-to-left letter is a character of bidirectional
// class R or AL; a strong character is one of class L, R or AL.
bool has_rtl_text(std::string_view text);
// The direction of the first strong character; none without one.
std::optional<Dir> text_dir(std::string_view text);
// The node's "dir" attribute when it is exactly "rtl" or "ltr".
std::optional<Dir> explicit_dir(const document::TiptapNode& node);
// True when the node or a descendant has "dir" "rtl" or holds right-to-left letters.
bool any_rtl(const document::TiptapNode& node);
namespace node_dir {
// The first strong character's direction, depth-first over the node's text and descendants.
std::optional<Dir> first(const document::TiptapNode& node);
}  // namespace node_dir
// The node's "dir", else its first strong character, else the run's context, is right-to-left.
bool is_rtl(const Direction& direction, const document::TiptapNode& node);
// The direction that a block's scope switches to, shared by the Typst and XHTML walks: only
// while handling is active and for the block types that carry a direction; the node's "dir", else the
// direction of its own text, else the first child's found direction; none when that is none
// or equals the run's context.
std::optional<Dir> scope_change(const Direction& direction, const document::TiptapNode& node);

// --- Digits.
// The text with its ASCII digits in the given style.
std::string digits(DigitStyle style, std::string_view text);
inline std::string digits(const Direction& direction, std::string_view text) {
  return digits(direction.digits, text);
}

}  // namespace tavlen::bookparts::rtl
