// Text direction and digit shapes: the per-thread state, directions of texts and nodes, and the
// right-to-left markings of XHTML and CSS.
#include "bookparts/rtl.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <vector>

#include "bookparts/css_sheet.h"
#include "bookparts/text_edits.h"
#include "common/text.h"

namespace tavlen::bookparts::rtl {

thread_local Dir BOOK = Dir::Ltr;
thread_local bool ACTIVE = false;
thread_local DigitStyle DIGITS = DigitStyle::Western;
thread_local std::optional<Dir> CONTEXT;

namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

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

constexpr std::array<document::NodeKind, 11> kScopedBlocks{
    document::NodeKind::Heading,     document::NodeKind::Paragraph,   document::NodeKind::Subheading,
    document::NodeKind::Blockquote,  document::NodeKind::VerseBlock,  document::NodeKind::InsetBlock,
    document::NodeKind::BulletList,  document::NodeKind::WrittenNote, document::NodeKind::OrderedList,
    document::NodeKind::Conversation, document::NodeKind::AttributionBlock};

// What each digit style writes.
struct DigitForms {
  char32_t zero;                // the digit zero
  std::string_view typst_one;   // the digit one of Typst numbering patterns
  std::string_view list_rule;   // the list-numbering rule of the EPUB style sheet
};

const DigitForms& digit_forms() {
  static const DigitForms western{U'0', "1", ""};
  static const DigitForms arabic{0x0660, "\u0661", "ol { list-style-type: arabic-indic; }"};
  static const DigitForms persian{0x06F0, "\u06F1", "ol { list-style-type: persian; }"};
  switch (DIGITS) {
    case DigitStyle::ArabicIndic:
      return arabic;
    case DigitStyle::ExtendedArabicIndic:
      return persian;
    case DigitStyle::Western:
      break;
  }
  return western;
}

std::string_view dir_word(Dir d) { return d == Dir::Rtl ? "rtl" : "ltr"; }

// One attribute of a start tag: where its value sits (quotes included) and its quote.
struct TagAttr {
  size_t value_begin = 0, value_end = 0;
  char quote = 0;  // 0 for an unquoted value
};

}  // namespace

std::string primary_subtag(std::string_view language) {
  language = language.substr(0, std::min(language.find('-'), language.find('_')));
  while (!language.empty() && is_ascii_space(language.front())) language.remove_prefix(1);
  while (!language.empty() && is_ascii_space(language.back())) language.remove_suffix(1);
  std::string out(language);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void set_book(std::string_view language, bool has_rtl_text) {
  static constexpr std::array<std::string_view, 10> kRtlLanguages{"ar", "he", "iw", "fa", "ur",
                                                                   "yi", "ps", "sd", "ku", "dv"};
  std::string tag = primary_subtag(language);
  bool rtl = std::find(kRtlLanguages.begin(), kRtlLanguages.end(), tag) != kRtlLanguages.end();
  BOOK = rtl ? Dir::Rtl : Dir::Ltr;
  ACTIVE = rtl || has_rtl_text;
}

void set_digits(style::NumberDigits number_digits, std::string_view language) {
  switch (number_digits) {
    case style::NumberDigits::western:
      DIGITS = DigitStyle::Western;
      return;
    case style::NumberDigits::arabic:
      DIGITS = DigitStyle::ArabicIndic;
      return;
    case style::NumberDigits::persian:
      DIGITS = DigitStyle::ExtendedArabicIndic;
      return;
    case style::NumberDigits::automatic:
      break;
  }
  std::string tag = primary_subtag(language);
  if (tag == "ar" || tag == "ps" || tag == "sd" || tag == "ku") {
    DIGITS = DigitStyle::ArabicIndic;
  } else if (tag == "fa" || tag == "ur") {
    DIGITS = DigitStyle::ExtendedArabicIndic;
  } else {
    DIGITS = DigitStyle::Western;
  }
}

style::TypstDirection typst_direction() {
  style::TypstDirection direction;
  direction.rtl_book = BOOK == Dir::Rtl;
  direction.rtl_active = ACTIVE;
  switch (DIGITS) {
    case DigitStyle::ArabicIndic:
      direction.digits = style::NumberDigits::arabic;
      break;
    case DigitStyle::ExtendedArabicIndic:
      direction.digits = style::NumberDigits::persian;
      break;
    case DigitStyle::Western:
      direction.digits = style::NumberDigits::western;
      break;
  }
  return direction;
}

scoped::scoped(std::optional<Dir> dir) : previous_(CONTEXT) { CONTEXT = dir; }
scoped::~scoped() { CONTEXT = previous_; }

bool has_rtl_text(std::string_view text) {
  bool found = false;
  for_each_char(text, [&](UChar32 c) {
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

bool any_rtl(const document::TiptapNode& node) {
  if (explicit_dir(node) == Dir::Rtl) return true;
  if (node.text && has_rtl_text(*node.text)) return true;
  return std::any_of(node.content.begin(), node.content.end(),
                     [](const document::TiptapNode& child) { return any_rtl(child); });
}

std::optional<Dir> node_dir::first(const document::TiptapNode& node) {
  if (node.text) {
    if (auto d = text_dir(*node.text)) return d;
  }
  for (const auto& child : node.content) {
    if (auto d = first(child)) return d;
  }
  return std::nullopt;
}

bool is_rtl(const document::TiptapNode& node) {
  std::optional<Dir> d = explicit_dir(node);
  if (!d) d = node_dir::first(node);
  if (!d) d = CONTEXT;
  return d == Dir::Rtl;
}

std::optional<Dir> scope_change(const document::TiptapNode& node) {
  if (!ACTIVE) return std::nullopt;
  if (std::find(kScopedBlocks.begin(), kScopedBlocks.end(), node.type.kind()) == kScopedBlocks.end()) {
    return std::nullopt;
  }
  std::optional<Dir> d = explicit_dir(node);
  if (!d && node.text) d = text_dir(*node.text);
  for (size_t i = 0; !d && i < node.content.size(); ++i) d = node_dir::first(node.content[i]);
  if (!d || d == CONTEXT) return std::nullopt;
  return d;
}

std::string digits(std::string_view text) {
  const DigitForms& forms = digit_forms();
  if (forms.zero == U'0') return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      append_utf8(out, forms.zero + static_cast<char32_t>(c - '0'));
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view typst_digit_style() { return digit_forms().typst_one; }

std::string typst_left_page(std::string_view page) {
  return std::string(BOOK == Dir::Rtl ? "calc.odd(" : "calc.even(") + std::string(page) + ")";
}

std::string mark_xhtml(std::string_view xhtml, std::optional<Dir> dir) {
  if (!dir) return std::string(xhtml);
  // The first start tag: "<" and a letter, outside comments and CDATA sections.
  size_t open = 0;
  while (true) {
    open = xhtml.find('<', open);
    if (open == std::string_view::npos || open + 1 >= xhtml.size()) return std::string(xhtml);
    std::string_view rest = xhtml.substr(open);
    std::string_view closer = rest.starts_with("<!--")        ? "-->"
                              : rest.starts_with("<![CDATA[") ? "]]>"
                                                              : "";
    if (!closer.empty()) {
      size_t end = xhtml.find(closer, open + 4);
      if (end == std::string_view::npos) return std::string(xhtml);
      open = end + closer.size();
      continue;
    }
    char c = xhtml[open + 1];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) break;
    ++open;
  }
  size_t i = open + 1;
  while (i < xhtml.size() && !is_ascii_space(xhtml[i]) && xhtml[i] != '>' && xhtml[i] != '/') ++i;
  size_t insert_at = i;  // after the tag name or the last attribute
  std::optional<TagAttr> cls, dir_attr;
  while (i < xhtml.size()) {
    while (i < xhtml.size() && is_ascii_space(xhtml[i])) ++i;
    if (i >= xhtml.size() || xhtml[i] == '>' || xhtml[i] == '/') break;
    size_t name_begin = i;
    while (i < xhtml.size() && !is_ascii_space(xhtml[i]) && xhtml[i] != '=' && xhtml[i] != '>' &&
           xhtml[i] != '/') {
      ++i;
    }
    std::string name(xhtml.substr(name_begin, i - name_begin));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char ch) { return (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch; });
    TagAttr attr{i, i, 0};
    size_t j = i;
    while (j < xhtml.size() && is_ascii_space(xhtml[j])) ++j;
    if (j < xhtml.size() && xhtml[j] == '=') {
      ++j;
      while (j < xhtml.size() && is_ascii_space(xhtml[j])) ++j;
      attr.value_begin = j;
      if (j < xhtml.size() && (xhtml[j] == '"' || xhtml[j] == '\'')) {
        attr.quote = xhtml[j];
        size_t close = xhtml.find(attr.quote, j + 1);
        if (close == std::string_view::npos) return std::string(xhtml);  // broken tag
        j = close + 1;
      } else {
        while (j < xhtml.size() && !is_ascii_space(xhtml[j]) && xhtml[j] != '>') ++j;
      }
      attr.value_end = j;
      i = j;
    }
    if (name == "class") cls = attr;
    if (name == "dir") dir_attr = attr;
    insert_at = i;
  }
  if (i >= xhtml.size()) return std::string(xhtml);  // no end of the tag

  std::string word(dir_word(*dir));
  std::string klass = "se-" + word;
  std::vector<TextEdit> edits;
  std::string added;
  if (dir_attr) {
    edits.push_back({dir_attr->value_begin, dir_attr->value_end, "\"" + word + "\""});
  } else {
    added += " dir=\"" + word + "\"";
  }
  if (cls) {
    std::string_view value = xhtml.substr(cls->value_begin, cls->value_end - cls->value_begin);
    if (cls->quote) value = value.substr(1, value.size() - 2);
    bool has = false;
    for (size_t k = 0; k <= value.size();) {
      size_t end = value.find(' ', k);
      if (end == std::string_view::npos) end = value.size();
      if (value.substr(k, end - k) == klass) has = true;
      k = end + 1;
    }
    if (!has) {
      std::string joined(value);
      if (!joined.empty()) joined += ' ';
      joined += klass;
      char q = cls->quote ? cls->quote : '"';
      edits.push_back({cls->value_begin, cls->value_end, q + joined + q});
    }
  } else {
    added += " class=\"" + klass + "\"";
  }
  if (!added.empty()) edits.push_back({insert_at, insert_at, added});
  return apply_edits(xhtml, std::move(edits));
}

std::string_view list_css() { return digit_forms().list_rule; }

std::string mirrored_css(std::string_view sheet) { return css::mirrored(sheet); }

std::string arabic_font_faces() {
  std::string out;
  for (auto [weight, file] : {std::pair{"400", "amiri-regular.ttf"}, {"700", "amiri-bold.ttf"}}) {
    out += std::string("@font-face { font-family: 'Amiri'; font-weight: ") + weight +
           "; font-style: normal; src: url('../fonts/" + file + "'); }\n";
  }
  return out;
}

std::string with_arabic_fallback(std::string_view sheet) {
  return css::with_fallback_family(sheet, "'Amiri'");
}

}  // namespace tavlen::bookparts::rtl
