// Text direction and digit shapes for the book writers: the per-thread direction and digit state
// of one writer run and the direction of texts and nodes.
//
// A writer run is one call on one thread: it sets the book direction and the digit style with
// `set_book` and `set_digits` before it writes, and the node walks move `CONTEXT` through
// `scoped`. Another thread's run never sees these values.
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

// --- Per-thread state of the current writer run. Read freely; set only through `set_book`,
// `set_digits` and `scoped`.
extern thread_local Dir BOOK;              // the book's direction
extern thread_local bool ACTIVE;           // right-to-left handling is on for this book
extern thread_local DigitStyle DIGITS;     // never "auto" once set_digits has run
extern thread_local std::optional<Dir> CONTEXT;  // direction of the node being written

// The primary language subtag: the text before the first "-" or "_", trimmed, lower-cased.
std::string primary_subtag(std::string_view language);

// Sets BOOK (right-to-left when the primary subtag is one of ar, he, iw, fa, ur, yi, ps, sd,
// ku, dv) and ACTIVE (that, or `has_rtl_text`).
void set_book(std::string_view language, bool has_rtl_text);
// Sets DIGITS: the style's choice, or for "auto" the language's: ar, ps, sd, ku Arabic-Indic;
// fa, ur Extended Arabic-Indic; anything else Western.
void set_digits(style::NumberDigits number_digits, std::string_view language);

// Sets CONTEXT for its lifetime and puts the previous value back when it ends.
class scoped {
 public:
  explicit scoped(std::optional<Dir> dir);
  ~scoped();
  scoped(const scoped&) = delete;
  scoped& operator=(const scoped&) = delete;

 private:
  std::optional<Dir> previous_;
};

// Starts a writer run from the state a new thread has (a left-to-right book, Western digits, no
// context) and puts back the state it found when it ends, so nothing of one run reaches the next.
class FreshState {
 public:
  FreshState();
  ~FreshState();
  FreshState(const FreshState&) = delete;
  FreshState& operator=(const FreshState&) = delete;

 private:
  Dir book_;
  bool active_;
  DigitStyle digits_;
  std::optional<Dir> context_;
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
// The node's "dir", else its first strong character, else CONTEXT, is right-to-left.
bool is_rtl(const document::TiptapNode& node);
// The direction that a block's scope switches to, shared by the Typst and XHTML walks: only
// while ACTIVE and for the block types that carry a direction; the node's "dir", else the
// direction of its own text, else the first child's found direction; none when that is none
// or equals CONTEXT.
std::optional<Dir> scope_change(const document::TiptapNode& node);

// --- Digits.
// The text with its ASCII digits in the DIGITS style.
std::string digits(std::string_view text);

}  // namespace tavlen::bookparts::rtl
