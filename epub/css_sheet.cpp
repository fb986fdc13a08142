// CSS reading for the right-to-left adaptation: rules and declarations as ranges, the mirrored
// counterparts and the fallback family.
#include "epub/css_sheet.h"

#include "common/text.h"
#include "epub/text_edits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace tavlen::epub::css {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Where the comment, string or escape at `i` ends; `i` itself when none starts there. A string
// that is not closed ends at its line end, as CSS reads it.
size_t skip_opaque(std::string_view s, size_t i) {
  if (i >= s.size()) return i;
  char c = s[i];
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    size_t end = s.find("*/", i + 2);
    return end == std::string_view::npos ? s.size() : end + 2;
  }
  if (c == '"' || c == '\'') {
    size_t j = i + 1;
    while (j < s.size()) {
      if (s[j] == '\\') {
        j += 2;
      } else if (s[j] == c) {
        return j + 1;
      } else if (s[j] == '\n') {
        return j;
      } else {
        ++j;
      }
    }
    return s.size();
  }
  if (c == '\\') return std::min(s.size(), i + 2);
  return i;
}

// The first position in [i, end) holding one of `stops` outside comments, strings and
// parentheses or brackets; `end` when there is none.
size_t find_outside(std::string_view s, size_t i, size_t end, std::string_view stops) {
  int depth = 0;
  while (i < end) {
    size_t past = skip_opaque(s, i);
    if (past != i) {
      i = past;
      continue;
    }
    char c = s[i];
    if (depth == 0 && stops.find(c) != std::string_view::npos) return i;
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
    ++i;
  }
  return end;
}

// The "}" that closes the block opened at `open`, or the end of the text.
size_t block_end(std::string_view s, size_t open) {
  int depth = 1;
  size_t i = open + 1;
  while (i < s.size()) {
    size_t past = skip_opaque(s, i);
    if (past != i) {
      i = past;
      continue;
    }
    if (s[i] == '{') ++depth;
    if (s[i] == '}' && --depth == 0) return i;
    ++i;
  }
  return s.size();
}

// Pieces of `text` separated by `separator` outside strings, comments and brackets, trimmed.
std::vector<std::string_view> split_outside(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  size_t start = 0;
  const char stops[] = {separator, '\0'};
  while (true) {
    size_t at = find_outside(text, start, text.size(), std::string_view(stops, 1));
    out.push_back(trimmed(text.substr(start, at - start)));
    if (at >= text.size()) break;
    start = at + 1;
  }
  return out;
}

// The value's words, split at white space outside strings and brackets.
std::vector<std::string_view> value_words(std::string_view value) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && is_space(value[i])) ++i;
    if (i >= value.size()) break;
    size_t start = i;
    int depth = 0;
    while (i < value.size() && (depth > 0 || !is_space(value[i]))) {
      size_t past = skip_opaque(value, i);
      if (past != i) {
        i = past;
        continue;
      }
      if (value[i] == '(' || value[i] == '[') ++depth;
      if ((value[i] == ')' || value[i] == ']') && depth > 0) --depth;
      ++i;
    }
    out.push_back(value.substr(start, i - start));
  }
  return out;
}

std::vector<Declaration> read_declarations(std::string_view s, size_t begin, size_t end) {
  std::vector<Declaration> out;
  size_t start = begin;
  while (start < end) {
    size_t stop = find_outside(s, start, end, ";{");
    if (stop < end && s[stop] == '{') {
      // A nested rule: not a declaration; step over its block.
      stop = std::min(block_end(s, stop), end);
      start = stop + 1;
      continue;
    }
    size_t colon = find_outside(s, start, stop, ":");
    if (colon < stop) {
      Declaration d;
      d.property = tavlen::ascii_lower(without_comments(s.substr(start, colon - start)));
      size_t vb = colon + 1, ve = stop;
      while (vb < ve && is_space(s[vb])) ++vb;
      while (ve > vb && is_space(s[ve - 1])) --ve;
      d.value_begin = vb;
      d.value_end = ve;
      if (!d.property.empty()) out.push_back(std::move(d));
    }
    start = stop + 1;
  }
  return out;
}

bool is_group_rule(std::string_view prelude) {
  std::string name;
  for (size_t i = 1; i < prelude.size() && (tavlen::is_ascii_alnum(prelude[i]) ||
                                            prelude[i] == '-');
       ++i) {
    name += tavlen::ascii_lower(prelude[i]);
  }
  return name == "media" || name == "supports" || name == "container" || name == "layer" ||
         name == "document" || name == "-moz-document";
}

void read_rule_list(std::string_view s, size_t begin, size_t end, std::vector<std::string>& groups,
                    std::vector<StyleRule>& out) {
  size_t i = begin;
  while (i < end) {
    // White space and comments between rules.
    if (is_space(s[i])) {
      ++i;
      continue;
    }
    if (size_t past = skip_opaque(s, i); past != i && s[i] == '/') {
      i = past;
      continue;
    }
    if (s[i] == '}') {  // stray
      ++i;
      continue;
    }
    size_t stop = find_outside(s, i, end, "{;}");
    if (stop >= end) break;
    if (s[stop] != '{') {  // an at-statement (@import ...) or a broken prelude
      i = stop + 1;
      continue;
    }
    size_t close = std::min(block_end(s, stop), end);
    std::string prelude = without_comments(s.substr(i, stop - i));
    if (!prelude.empty() && prelude.front() == '@') {
      if (is_group_rule(prelude)) {
        groups.push_back(prelude);
        read_rule_list(s, stop + 1, close, groups, out);
        groups.pop_back();
      }
    } else {
      out.push_back({prelude, groups, read_declarations(s, stop + 1, close)});
    }
    i = close + 1;
  }
}

// --- Mirroring.

// The value without a trailing "!important", and that suffix (with its leading blank).
std::pair<std::string, std::string> split_important(std::string_view value) {
  std::string v = without_comments(value);
  size_t bang = find_outside(v, 0, v.size(), "!");
  if (bang < v.size() && tavlen::ascii_lower(trimmed(std::string_view(v).substr(bang + 1))) == "important") {
    return {std::string(trimmed(std::string_view(v).substr(0, bang))), " !important"};
  }
  return {v, ""};
}

// The left and right values of one family resolved inside one rule, without "!important";
// none where the rule leaves a side to the cascade.
struct Sides {
  std::optional<std::string> left, right;
  bool left_important = false, right_important = false;
  bool touched = false;  // a declaration in the rule can make the sides differ
};

// A property family whose left and right sides are mirrored together.
struct Family {
  const char* shorthand;  // four-value box shorthand (top, right, bottom, left), or null
  const char* left;       // the left longhand
  const char* right;      // the right longhand
  const char* initial;    // what the mirror puts on a side the rule leaves out
  const char* symmetric;  // a shorthand that sets both sides alike, or null
};

constexpr std::array<Family, 7> kFamilies{{
    {"margin", "margin-left", "margin-right", "0", nullptr},
    {"padding", "padding-left", "padding-right", "0", nullptr},
    {nullptr, "border-left", "border-right", "none", "border"},
    {"border-width", "border-left-width", "border-right-width", "medium", nullptr},
    {"border-style", "border-left-style", "border-right-style", "none", nullptr},
    {"border-color", "border-left-color", "border-right-color", "currentcolor", nullptr},
    {"inset", "left", "right", "auto", nullptr},
}};

constexpr std::array<const char*, 3> kKeywordProperties{"text-align", "float", "clear"};

void resolve(const Family& f, const Declaration& d, std::string_view sheet, Sides& sides) {
  auto [value, important] = split_important(sheet.substr(d.value_begin, d.value_end - d.value_begin));
  bool imp = !important.empty();
  if (d.property == f.left) {
    sides.left = value;
    sides.left_important = imp;
    sides.touched = true;
  } else if (d.property == f.right) {
    sides.right = value;
    sides.right_important = imp;
    sides.touched = true;
  } else if ((f.symmetric && d.property == f.symmetric) ||
             (f.shorthand && d.property == f.shorthand)) {
    auto words = value_words(value);
    if (words.empty()) return;
    std::string right(words.size() >= 2 ? words[1] : words[0]);
    std::string left(words.size() == 4 ? words[3] : right);
    if (f.symmetric && d.property == f.symmetric) left = right = value;
    sides.left = left;
    sides.right = right;
    sides.left_important = sides.right_important = imp;
    if (left != right) sides.touched = true;
  }
}

std::string mirrored_selector(std::string_view selector) {
  std::string out;
  for (std::string_view one : split_outside(selector, ',')) {
    if (one.empty()) continue;
    if (!out.empty()) out += ", ";
    std::string low = tavlen::ascii_lower(one);
    auto root_like = [&](std::string_view head) {
      return low.compare(0, head.size(), head) == 0 &&
             (low.size() == head.size() ||
              std::string_view(" .:#[>+~").find(low[head.size()]) != std::string_view::npos);
    };
    // The direction class sits on the root element itself.
    if (root_like("html") || root_like(":root")) {
      size_t head = root_like("html") ? 4 : 5;
      out.append(one.substr(0, head)).append(".se-rtl").append(one.substr(head));
    } else {
      out.append(".se-rtl ").append(one);
    }
  }
  return out;
}

std::string mirrored_declarations(const StyleRule& rule, std::string_view sheet) {
  std::vector<std::string> decls;
  for (const Family& f : kFamilies) {
    Sides sides;
    for (const Declaration& d : rule.declarations) resolve(f, d, sheet, sides);
    if (!sides.touched || sides.left == sides.right) continue;
    // Each side must win over the rule's own value for it, important or not.
    bool important = sides.left_important || sides.right_important;
    std::string suffix = important ? " !important" : "";
    decls.push_back(std::string(f.left) + ": " + sides.right.value_or(f.initial) + suffix);
    decls.push_back(std::string(f.right) + ": " + sides.left.value_or(f.initial) + suffix);
  }
  for (const char* property : kKeywordProperties) {
    std::optional<std::pair<std::string, std::string>> last;
    for (const Declaration& d : rule.declarations) {
      if (d.property == property) {
        last = split_important(sheet.substr(d.value_begin, d.value_end - d.value_begin));
      }
    }
    if (!last) continue;
    std::string word = tavlen::ascii_lower(last->first);
    if (word != "left" && word != "right") continue;
    decls.push_back(std::string(property) + ": " + (word == "left" ? "right" : "left") +
                    last->second);
  }
  std::string out;
  for (const std::string& d : decls) out += d + "; ";
  return out;
}

// --- Font-family lists.

bool is_generic_family(std::string_view word) {
  static constexpr std::array<std::string_view, 13> kGeneric{
      "serif",    "sans-serif", "monospace", "cursive",      "fantasy",     "system-ui", "math",
      "emoji",    "fangsong",   "ui-serif",  "ui-sans-serif", "ui-monospace", "ui-rounded"};
  std::string low = tavlen::ascii_lower(word);
  return std::find(kGeneric.begin(), kGeneric.end(), low) != kGeneric.end();
}

std::string unquoted(std::string_view family) {
  family = trimmed(family);
  if (family.size() >= 2 && (family.front() == '"' || family.front() == '\'') &&
      family.back() == family.front()) {
    family = family.substr(1, family.size() - 2);
  }
  return tavlen::ascii_lower(trimmed(family));
}

// Where to insert the family into a font-family value and with which separator; none to leave
// the value alone.
std::optional<std::string> with_family(std::string_view value, std::string_view quoted) {
  auto [list, important] = split_important(value);
  std::string low = tavlen::ascii_lower(list);
  static constexpr std::array<std::string_view, 5> kGlobal{"inherit", "initial", "unset", "revert",
                                                          "revert-layer"};
  if (list.empty() || low.find("var(") != std::string::npos ||
      std::find(kGlobal.begin(), kGlobal.end(), low) != kGlobal.end()) {
    return std::nullopt;
  }
  auto families = split_outside(list, ',');
  std::string wanted = unquoted(quoted);
  for (std::string_view f : families) {
    if (unquoted(f) == wanted) return std::nullopt;
  }
  std::string out;
  bool placed = false;
  for (std::string_view f : families) {
    if (f.empty()) continue;
    if (!placed && is_generic_family(f)) {
      if (!out.empty()) out += ", ";
      out += quoted;
      placed = true;
    }
    if (!out.empty()) out += ", ";
    out += f;
  }
  if (!placed) {
    if (!out.empty()) out += ", ";
    out += quoted;
  }
  return out + important;
}

}  // namespace

std::string without_comments(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t past = skip_opaque(text, i);
    if (past != i) {
      if (text[i] != '/') out.append(text.substr(i, past - i));
      i = past;
    } else {
      out += text[i++];
    }
  }
  return std::string(trimmed(out));
}

std::vector<StyleRule> style_rules(std::string_view sheet) {
  std::vector<StyleRule> out;
  std::vector<std::string> groups;
  read_rule_list(sheet, 0, sheet.size(), groups, out);
  return out;
}

std::string mirrored(std::string_view sheet) {
  std::string out;
  for (const StyleRule& rule : style_rules(sheet)) {
    std::string decls = mirrored_declarations(rule, sheet);
    if (decls.empty() || rule.selector.empty()) continue;
    std::string text = mirrored_selector(rule.selector) + " { " + decls + "}";
    for (auto g = rule.groups.rbegin(); g != rule.groups.rend(); ++g) {
      text = *g + " { " + text + " }";
    }
    out += text + "\n";
  }
  return out;
}

std::string with_fallback_family(std::string_view sheet, std::string_view family) {
  std::vector<TextEdit> edits;
  for (const StyleRule& rule : style_rules(sheet)) {
    for (const Declaration& d : rule.declarations) {
      if (d.property != "font-family") continue;
      auto value = with_family(sheet.substr(d.value_begin, d.value_end - d.value_begin), family);
      if (value) edits.push_back({d.value_begin, d.value_end, std::move(*value)});
    }
  }
  return apply_edits(sheet, std::move(edits));
}

}  // namespace tavlen::epub::css
