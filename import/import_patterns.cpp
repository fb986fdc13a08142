// The importers' shared patterns, in RE2. RE2's \s and \d are ASCII, so Unicode white space and
// digits are written out as classes, and \b after the chapter words as a class of what no word
// holds.
#include "import/import_patterns.h"

#include <re2/re2.h>

namespace tavlen::import {

#define TAVLEN_SPACE "[\\p{Z}\\t\\n\\v\\f\\r\\x{85}]"

const RE2& meta_trigger_re() {
  static const RE2 re("(?i)^\\[(?P<field>Synopsis|Note)\\]" TAVLEN_SPACE "*(?P<content>.*)$");
  return re;
}
const RE2& node_trigger_re() {
  static const RE2 re(
      "(?i)^\\[(?P<type>Subheading|Attribution|Verse|WrittenNote|Conversation|AlignmentBlock|Blockquote)\\]" TAVLEN_SPACE
      "*(?P<content>.*)$");
  return re;
}
const RE2& list_item_re() {
  static const RE2 re("^(?:(?P<bullet>[•\\*\\-–·])" TAVLEN_SPACE "+(?P<bcontent>.+)|(?P<num>\\p{Nd}+|[a-zA-Z])[.)]" TAVLEN_SPACE
                      "+(?P<ncontent>.+))$");
  return re;
}

namespace {

#undef TAVLEN_SPACE

// A word boundary after the word: the end, or a character that is no letter, digit, mark or
// connector.
const RE2& chapter_re() {
  static const RE2 re("(?i)^(?:chapter|prologue|epilogue)(?:$|[^\\p{L}\\p{N}\\p{M}\\p{Pc}])");
  return re;
}

std::optional<Marker> two_groups(const RE2& re, std::string_view text) {
  std::string first, second;
  if (!RE2::FullMatch(text, re, &first, &second)) return std::nullopt;
  return Marker{std::move(first), std::move(second)};
}

}  // namespace

std::optional<Marker> meta_trigger(std::string_view text) { return two_groups(meta_trigger_re(), text); }
std::optional<Marker> node_trigger(std::string_view text) { return two_groups(node_trigger_re(), text); }

std::optional<ListItem> list_item(std::string_view text) {
  std::string bullet, bcontent, num, ncontent;
  if (!RE2::FullMatch(text, list_item_re(), &bullet, &bcontent, &num, &ncontent)) return std::nullopt;
  if (!bullet.empty()) return ListItem{true, std::move(bcontent)};
  return ListItem{false, std::move(ncontent)};
}

bool is_chapter_line(std::string_view text) { return RE2::PartialMatch(text, chapter_re()); }

}  // namespace tavlen::import
