// Text direction and digit shapes: the book's direction and the directions of texts and nodes.
#include "bookparts/rtl.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <vector>

#include "common/text.h"

namespace tavlen::bookparts::rtl {

namespace {

// Decides which way text runs and which digit shapes numbers take. Language and style settings
// fill a Direction once for the book; nodes are then judged against it by their "dir" attribute,
// their first strong character or the current context. That context is the state shared between
// steps: scope_change reports when a block departs from it, and a `scoped` object sets it and
// later restores it. Character tests rest on ICU's bidirectional classes.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Decodes UTF-8 and hands over one code point at a time; the visitor returns false to stop early.
template <class Visit>
void for_each_char(std::string_view text, Visit&& visit) {
  int32_t i = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) continue;  // not UTF-8: no direction
    if (!visit(c)) return;
  }
}

// Digits, spaces and punctuation are not strong and give none, so a search goes on past them.
std::optional<Dir> strong_dir(UChar32 c) {
  switch (u_charDirection(c)) {
    case U_LEFT_TO_RIGHT:
      return Dir::Ltr;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
      return Dir::Rtl;
    default:
      return std::nullopt;
  }
}

bool is_rtl_letter(UChar32 c) {
  auto d = u_charDirection(c);
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// The block types that scope_change considers; a node of another type never switches direction by
// itself.
constexpr std::array<document::NodeKind, 11> kScopedBlocks{
    document::NodeKind::Heading,     document::NodeKind::Paragraph,   document::NodeKind::Subheading,
    document::NodeKind::Blockquote,  document::NodeKind::VerseBlock,  document::NodeKind::InsetBlock,
    document::NodeKind::BulletList,  document::NodeKind::WrittenNote, document::NodeKind::OrderedList,
    document::NodeKind::Conversation, document::NodeKind::AttributionBlock};

// What each digit style writes.
struct DigitForms {
  // The other nine digits follow it in code point order, so digits() reaches them by addition.
  char32_t zero;                // the digit zero
};

const DigitForms& digit_forms(DigitStyle style) {
  static const DigitForms western{U'0'};
  static const DigitForms arabic{0x0660};
  static const DigitForms persian{0x06F0};
  switch (style) {
    case DigitStyle::ArabicIndic:
      return arabic;
    case DigitStyle::ExtendedArabicIndic:
      return persian;
    case DigitStyle::Western:
      break;
  }
  return western;
}

}  // namespace

std::string primary_subtag(std::string_view language) {
  // A missing separator gives npos, the largest value, so the minimum picks whichever comes first
  // or keeps the whole text. "AR_eg-x" is cut to "AR" and ends as "ar".
  language = language.substr(0, std::min(language.find('-'), language.find('_')));
  while (!language.empty() && is_ascii_space(language.front())) language.remove_prefix(1);
  while (!language.empty() && is_ascii_space(language.back())) language.remove_suffix(1);
  std::string out(language);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Direction book_direction(std::string_view language, bool has_rtl_text, style::NumberDigits number_digits) {
  Direction direction;
  set_book(direction, language, has_rtl_text);
  // set_book leaves the digits alone, so they are set separately.
  direction.digits = digit_style(number_digits, language);
  return direction;
}

void set_book(Direction& direction, std::string_view language, bool has_rtl_text) {
  static constexpr std::array<std::string_view, 10> kRtlLanguages{"ar", "he", "iw", "fa", "ur",
                                                                   "yi", "ps", "sd", "ku", "dv"};
  std::string tag = primary_subtag(language);
  bool rtl = std::find(kRtlLanguages.begin(), kRtlLanguages.end(), tag) != kRtlLanguages.end();
  direction.book = rtl ? Dir::Rtl : Dir::Ltr;
  // The two can differ: an English book quoting Hebrew stays left-to-right but has handling
  // active.
  direction.active = rtl || has_rtl_text;
}

DigitStyle digit_style(style::NumberDigits number_digits, std::string_view language) {
  switch (number_digits) {
    case style::NumberDigits::western:
      return DigitStyle::Western;
    case style::NumberDigits::arabic:
      return DigitStyle::ArabicIndic;
    case style::NumberDigits::persian:
      return DigitStyle::ExtendedArabicIndic;
    case style::NumberDigits::automatic:
      break;
  }
  // Reached only for the automatic setting; an explicit choice has already returned, whatever the
  // language.
  std::string tag = primary_subtag(language);
  if (tag == "ar" || tag == "ps" || tag == "sd" || tag == "ku") return DigitStyle::ArabicIndic;
  if (tag == "fa" || tag == "ur") return DigitStyle::ExtendedArabicIndic;
  return DigitStyle::Western;
}

// The old context is saved in the initializer list, before the body overwrites it. Nested scopes
// must end in reverse order, as block scoping ensures, and the Direction must outlive them.
scoped::scoped(Direction& direction, std::optional<Dir> dir)
    : direction_(direction), previous_(direction.context) {
  direction_.context = dir;
}
scoped::~scoped() { direction_.context = previous_; }

bool has_rtl_text(std::string_view text) {
  bool found = false;
  for_each_char(text, [&](UChar32 c) {
    // Overwritten for each character, but the walk stops at the first true, so the last value is
    // the answer.
    found = is_rtl_letter(c);
    return !found;
  });
  return found;
}

std::optional<Dir> text_dir(std::string_view text) {
  std::optional<Dir> found;
  for_each_char(text, [&](UChar32 c) {
    found = strong_dir(c);
    return !found;
  });
  return found;
}

std::optional<Dir> explicit_dir(const document::TiptapNode& node) {
  const document::Json* dir = node.attrs.find("dir");
  if (!dir || !dir->is_string()) return std::nullopt;
  const auto& word = dir->get_ref<const std::string&>();
  if (word == "rtl") return Dir::Rtl;
  if (word == "ltr") return Dir::Ltr;
  return std::nullopt;
}

// An explicit "ltr" does not end the search: right-to-left letters inside such a node still count.
bool any_rtl(const document::TiptapNode& node) {
  if (explicit_dir(node) == Dir::Rtl) return true;
  if (node.text && has_rtl_text(*node.text)) return true;
  return std::any_of(node.content.begin(), node.content.end(),
                     [](const document::TiptapNode& child) { return any_rtl(child); });
}

// Looks at text only; "dir" attributes on the node or its descendants are ignored here.
std::optional<Dir> node_dir::first(const document::TiptapNode& node) {
  if (node.text) {
    if (auto d = text_dir(*node.text)) return d;
  }
  for (const auto& child : node.content) {
    if (auto d = first(child)) return d;
  }
  return std::nullopt;
}

bool is_rtl(const Direction& direction, const document::TiptapNode& node) {
  std::optional<Dir> d = explicit_dir(node);
  if (!d) d = node_dir::first(node);
  if (!d) d = direction.context;
  // A node holding just "123" with no context leaves `d` empty, which compares unequal and gives
  // false.
  return d == Dir::Rtl;
}

std::optional<Dir> scope_change(const Direction& direction, const document::TiptapNode& node) {
  if (!direction.active) return std::nullopt;
  if (std::find(kScopedBlocks.begin(), kScopedBlocks.end(), node.type.kind()) == kScopedBlocks.end()) {
    return std::nullopt;
  }
  std::optional<Dir> d = explicit_dir(node);
  if (!d && node.text) d = text_dir(*node.text);
  // Children without a strong character are passed over until one yields a direction.
  for (size_t i = 0; !d && i < node.content.size(); ++i) d = node_dir::first(node.content[i]);
  // An empty context differs from both directions, so a left-to-right block at the outermost level
  // still reports Ltr.
  if (!d || d == direction.context) return std::nullopt;
  return d;
}

std::string digits(DigitStyle style, std::string_view text) {
  const DigitForms& forms = digit_forms(style);
  if (forms.zero == U'0') return std::string(text);
  std::string out;
  // Each replaced digit takes two bytes in UTF-8 instead of one, so twice the length is always
  // enough.
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // For Arabic-Indic, "7" becomes U+0660 + 7 = U+0667.
      append_utf8(out, forms.zero + static_cast<char32_t>(c - '0'));
    } else {
      // Bytes of multi-byte characters lie outside '0' to '9', so they pass through intact.
      out += c;
    }
  }
  return out;
}

}  // namespace tavlen::bookparts::rtl
