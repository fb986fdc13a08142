// Right-to-left in the e-book: block marks, list numbering and the sheet's right-to-left rules.
#include "epub/rtl_marks.h"

#include <algorithm>
#include <vector>

#include "epub/css_sheet.h"
#include "epub/text_edits.h"

namespace tavlen::epub {

namespace rtl = bookparts::rtl;
using rtl::Dir;

namespace {

// The set is spelled out because std::isspace depends on the locale and is undefined for negative
// char values, which UTF-8 bytes can be.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view dir_word(Dir d) { return d == Dir::Rtl ? "rtl" : "ltr"; }

// One attribute of a start tag: where its value sits (quotes included) and its quote.
struct TagAttr {
  size_t value_begin = 0, value_end = 0;
  char quote = 0;  // 0 for an unquoted value
};

}  // namespace

// Scans the start tag by hand, notes offsets into the untouched text and hands all changes to
// apply_edits together. With Rtl, a tag that has class="a" and no dir ends up with class="a
// se-rtl" and dir="rtl". Text without a complete start tag comes back unchanged.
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
      // Four characters is the whole comment opener. For CDATA it is still inside the opener,
      // whose remaining characters cannot match "]]>".
      size_t end = xhtml.find(closer, open + 4);
      if (end == std::string_view::npos) return std::string(xhtml);
      open = end + closer.size();
      continue;
    }
    char c = xhtml[open + 1];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) break;
    // End tags, declarations and processing instructions land here; the search goes on behind
    // their '<'.
    ++open;
  }
  size_t i = open + 1;
  while (i < xhtml.size() && !is_ascii_space(xhtml[i]) && xhtml[i] != '>' && xhtml[i] != '/') ++i;
  size_t insert_at = i;  // after the tag name or the last attribute
  std::optional<TagAttr> cls, dir_attr;
  while (i < xhtml.size()) {
    while (i < xhtml.size() && is_ascii_space(xhtml[i])) ++i;
    // Stopping at '/' keeps the insertion point in front of the slash of a self-closing tag.
    if (i >= xhtml.size() || xhtml[i] == '>' || xhtml[i] == '/') break;
    size_t name_begin = i;
    while (i < xhtml.size() && !is_ascii_space(xhtml[i]) && xhtml[i] != '=' && xhtml[i] != '>' &&
           xhtml[i] != '/') {
      ++i;
    }
    std::string name(xhtml.substr(name_begin, i - name_begin));
    // Lower-cased so that CLASS or Dir is recognized too; only the copy changes, not the text.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char ch) { return (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch; });
    TagAttr attr{i, i, 0};
    // j looks ahead for '=' across spaces. i follows only if there is one, so after a bare
    // attribute the insertion point stays directly behind its name.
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
    // The range includes any quotes around the old value, so the new value brings its own.
    edits.push_back({dir_attr->value_begin, dir_attr->value_end, "\"" + word + "\""});
  } else {
    added += " dir=\"" + word + "\"";
  }
  if (cls) {
    std::string_view value = xhtml.substr(cls->value_begin, cls->value_end - cls->value_begin);
    if (cls->quote) value = value.substr(1, value.size() - 2);
    bool has = false;
    // Compares whole words between spaces, so "se-rtl-note" does not count as "se-rtl". Stepping
    // to end + 1 ends the loop after the last word, and an empty value takes one harmless round.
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
      // The old quote is kept because the value may contain the other kind. An unquoted value gets
      // double quotes, since the joined text can now hold a space.
      char q = cls->quote ? cls->quote : '"';
      edits.push_back({cls->value_begin, cls->value_end, q + joined + q});
    }
  } else {
    added += " class=\"" + klass + "\"";
  }
  // Both missing attributes go in as one insertion.
  if (!added.empty()) edits.push_back({insert_at, insert_at, added});
  return apply_edits(xhtml, std::move(edits));
}

std::string_view list_css(rtl::DigitStyle digits) {
  switch (digits) {
    case rtl::DigitStyle::ArabicIndic:
      // CSS predefines both counter styles, so the rule needs no @counter-style definition beside
      // it.
      return "ol { list-style-type: arabic-indic; }";
    case rtl::DigitStyle::ExtendedArabicIndic:
      return "ol { list-style-type: persian; }";
    case rtl::DigitStyle::Western:
      break;
  }
  return "";
}

std::string mirrored_css(std::string_view sheet) { return css::mirrored(sheet); }

std::string arabic_font_faces() {
  std::string out;
  for (auto [weight, file] : {std::pair{"400", "amiri-regular.ttf"}, {"700", "amiri-bold.ttf"}}) {
    // The URL resolves against the sheet that holds the rule, so that sheet must sit in a folder
    // beside "fonts".
    out += std::string("@font-face { font-family: 'Amiri'; font-weight: ") + weight +
           "; font-style: normal; src: url('../fonts/" + file + "'); }\n";
  }
  return out;
}

std::string with_arabic_fallback(std::string_view sheet) {
  return css::with_fallback_family(sheet, "'Amiri'");
}

}  // namespace tavlen::epub
