// Pruning the @font-face rules of a style sheet down to the font files the package carries.
#include "epub/font_face_pruning.h"

#include <vector>

namespace tavlen::epub {

namespace {

constexpr std::string_view kRule = "@font-face";
// Only sources written exactly this way, with a single quote and this relative path, are
// recognised as font files. A rule without one keeps no names and is removed whole.
constexpr std::string_view kUrl = "url('../fonts/";

// The font file names a rule names that the package carries.
std::vector<std::string> kept_names(std::string_view rule, const std::set<std::string, std::less<>>& embedded) {
  std::vector<std::string> out;
  for (std::size_t at = rule.find(kUrl); at != std::string_view::npos; at = rule.find(kUrl, at)) {
    at += kUrl.size();
    const std::size_t quote = rule.find('\'', at);
    if (quote == std::string_view::npos) break;
    const std::string name(rule.substr(at, quote - at));
    if (embedded.count(name)) out.push_back(name);
    // The search goes on from the closing quote, so each source of a rule with several is seen.
    at = quote;
  }
  return out;
}

bool holds_any(std::string_view line, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (line.find(name) != std::string_view::npos) return true;
  }
  return false;
}

// A line that ends a source list early ends it with ";": a "," at the end of a source line whose
// next line names no further source.
void end_source_list(std::vector<std::string>& lines) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::string& line = lines[i];
    const bool source = line.find(kUrl) != std::string::npos;
    const bool next_source = lines[i + 1].find(kUrl) != std::string::npos;
    // When the last source of a list is dropped, its ";" goes with it, and the "," left on the
    // line before would run into the next declaration.
    if (source && !next_source && !line.empty() && line.back() == ',') line.back() = ';';
  }
}

std::string rebuilt_rule(std::string_view rule, const std::vector<std::string>& names) {
  // The rule is handled line by line and sources are kept or dropped as whole lines, so a line
  // with several sources stays if one of them is carried.
  std::vector<std::string> lines;
  bool pending_source = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = rule.find('\n', start);
    std::string line(rule.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    // A carriage return would hide the trailing "," from end_source_list; the rebuilt rule
    // therefore has plain "\n" line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool names_file = line.find(kUrl) != std::string::npos;
    if (names_file && !holds_any(line, names)) {
      // If the dropped line held "src:", the next kept source must take it over. With only B.ttf
      // carried, "src: url('../fonts/A.ttf')," goes and the following "  url('../fonts/B.ttf');"
      // becomes "  src: url('../fonts/B.ttf');".
      if (line.find("src:") != std::string::npos) pending_source = true;
    } else if (names_file && pending_source) {
      const std::size_t text = line.find_first_not_of(" \t");
      lines.push_back(line.substr(0, text) + "src: " + line.substr(text));
      pending_source = false;
    } else {
      lines.push_back(std::move(line));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  end_source_list(lines);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace

std::string prune_unembedded_font_faces(std::string_view css, const std::set<std::string, std::less<>>& embedded) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t rule = css.find(kRule, at);
    if (rule == std::string_view::npos) break;
    const std::size_t open = css.find('{', rule);
    const std::size_t close = open == std::string_view::npos ? open : css_block_end(css, open);
    // A rule without an opening brace or an end stops the pruning, and the sheet from `at` onwards
    // is copied as it stands.
    if (close == std::string_view::npos) break;
    const std::string_view text = css.substr(rule, close + 1 - rule);
    // The text between rules is copied before the rule is judged, so the loop below can take back
    // the indentation of a rule that is removed.
    out += css.substr(at, rule - at);
    const std::vector<std::string> names = kept_names(text, embedded);
    if (names.empty()) {
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    } else {
      out += rebuilt_rule(text, names);
    }
    at = close + 1;
  }
  out += css.substr(at);
  return out;
}

std::size_t css_block_end(std::string_view css, std::size_t open) {
  // `open` is the index of the "{". The first "}" outside quotes ends the block, so nested blocks
  // are not counted. Inside quotes a backslash skips the next character, which keeps an escaped
  // quote from closing the string.
  char quote = 0;
  for (std::size_t i = open + 1; i < css.size(); ++i) {
    const char c = css[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '}') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace tavlen::epub
