// Smart quotes: straight quotes in paragraphs and headings become curly quotes, an apostrophe
// before an elided word ('em, 'twas, '90s) becoming an apostrophe rather than an opening quote.
#include <mutex>

#include "common/text.h"
#include "document/json_text.h"
#include "document/tiptap.h"
#include "document/unicode_chars.h"

namespace tavlen::document {

namespace {

constexpr char32_t kLeftDouble = 0x201C, kRightDouble = 0x201D;
constexpr char32_t kLeftSingle = 0x2018, kRightSingle = 0x2019;

constexpr const char* kElisionsJson =
#include "elisions_json.inc"
    ;

bool has_straight_quote(const std::string& text) {
  for (char c : text)
    if (c == '"' || c == '\'') return true;
  return false;
}

// The typographic mark counts as well as the straight one, so 'n' is recognised whether or not its
// closing quote has been curled.
bool is_apostrophe(char32_t c) { return c == '\'' || c == kRightSingle; }

bool listed(std::u32string_view word) { return elisions().count(to_lower(word)) > 0; }

// Works on the block's direct children and carries the last character from run to run. A child
// without text, such as a hard break, leaves that character as it was, so a double quote that
// follows "Yes" and a break closes.
void curl_block(TiptapNode& block) {
  std::optional<char32_t> previous;
  for (auto& child : block.content) {
    if (!child.text) continue;
    std::string& text = *child.text;
    // A run without straight quotes is not rebuilt, but its last character still sets the context
    // for the next run. An empty run leaves the context alone.
    if (!has_straight_quote(text)) {
      if (auto last = last_char(text)) previous = last;
      continue;
    }
    std::u32string chars = to_u32(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < chars.size(); ++i) {
      char32_t c = chars[i];
      if (c == '"') {
        c = is_open_quote_context(previous) ? kLeftDouble : kRightDouble;
      } else if (c == '\'') {
        if (!is_open_quote_context(previous)) {
          c = kRightSingle;
        } else {
          // The lookahead stops at the end of this run: in "say '" followed by a separate run "em"
          // the mark becomes an opening quote.
          c = starts_elision(std::u32string_view(chars).substr(i + 1)) ? kRightSingle : kLeftSingle;
        }
      }
      tavlen::append_utf8(out, c);
      // The curled character is stored, not the straight one, so a pair of double quotes with
      // nothing between them gives two opening quotes.
      previous = c;
    }
    text = std::move(out);
  }
}

}  // namespace

const std::unordered_set<std::string>& elisions() {
  // Built once on first use. If the list can't be read as an object with a "words" array the set
  // stays empty, and just decades and 'n' are still recognised.
  static const std::unordered_set<std::string> words = [] {
    std::unordered_set<std::string> set;
    auto list = read_json(kElisionsJson);
    if (list && list->is_object()) {
      auto it = list->find("words");
      if (it != list->end() && it->is_array())
        for (const auto& word : *it)
          if (word.is_string()) set.insert(word.get<std::string>());
    }
    return set;
  }();
  return words;
}

bool is_open_quote_context(std::optional<char32_t> previous) {
  // No previous character means the start of the block, where a quote opens.
  if (!previous) return true;
  char32_t c = *previous;
  if (is_white_space(c)) return true;
  switch (c) {
    case '"':
    case '\'':
    case '(':
    case '<':
    case '[':
    case '{':
    case kLeftSingle:
    case kLeftDouble:
      return true;
    default:
      return false;
  }
}

bool starts_elision(std::u32string_view following) {
  size_t w = 0;
  while (w < following.size() && (is_alphabetic(following[w]) || is_numeric(following[w]))) ++w;
  if (w == 0) return false;
  std::u32string_view word = following.substr(0, w);
  auto ascii_digit = [](char32_t c) { return c >= '0' && c <= '9'; };
  // Two digits with an optional small "s" are a decade or year: "90s" and "69" pass, while "905"
  // and "90S" go on to the letter check below and fail.
  if ((w == 2 || (w == 3 && word[2] == 's')) && ascii_digit(word[0]) && ascii_digit(word[1]))
    return true;
  for (char32_t c : word)
    if (!is_alphabetic(c)) return false;
  if (w < following.size() && is_apostrophe(following[w])) {
    size_t s = w + 1;
    while (s < following.size() && is_alphabetic(following[s])) ++s;
    std::u32string_view after = following.substr(w + 1, s - (w + 1));
    std::string lower = to_lower(word);
    // A word closed straight away by another mark is taken as quoted, so 'em' gets an opening
    // quote although "em" is listed. The exception is the "n" of rock 'n' roll.
    if (after.empty()) return lower == "n";
    if (elisions().count(lower)) return true;
    // A negative is looked up without its "n": "twasn't" splits into "twasn" and "t", and "twas"
    // is then found.
    return to_lower(after) == "t" && lower.size() > 1 && lower.back() == 'n' &&
           elisions().count(lower.substr(0, lower.size() - 1)) > 0;
  }
  return listed(word);
}

void apply_smart_quotes(TiptapNode& node) {
  // The walk stops here because curling handles the block's own runs. Text directly inside other
  // kinds of block, such as subheadings, stays straight.
  if (node.type == NodeKind::Paragraph || node.type == NodeKind::Heading) {
    curl_block(node);
    return;
  }
  for (auto& child : node.content) apply_smart_quotes(child);
}

}  // namespace tavlen::document
