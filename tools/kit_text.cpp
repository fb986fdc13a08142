// Kit text to documents: tables and task items rewritten for the Markdown converter, hard breaks
// for the short lines of a page, the epigraph page, note titles and numbers with thousands.
#include "common/json.h"
#include "common/text.h"
#include "import/md_convert.h"
#include "tools/genre_kits.h"
#include "tools/internal/kit_lines.h"

namespace tavlen::tools::genre_kits {

namespace {

// A table row's cells: trimmed, outer bars removed, split at every bar, each trimmed.
std::vector<std::string> cells(std::string_view line) {
  std::string_view row = tavlen::trim_white_space(line);
  while (row.starts_with('|')) row.remove_prefix(1);
  while (row.ends_with('|')) row.remove_suffix(1);
  return split_trimmed(row, '|');
}

// Every cell must hold nothing but dashes and colons, as in "|---|:-:|". An empty cell rules the
// row out.
bool is_delimiter_row(std::string_view line) {
  for (const auto& cell : cells(line)) {
    if (cell.empty() || cell.find_first_not_of("-:") != std::string::npos) return false;
  }
  return true;
}

bool starts_table_row(std::string_view line) { return tavlen::trim_start_white_space(line).starts_with('|'); }

// One table row as a list item: its bold first cell, then "Header: value" for each other cell.
std::string table_item(const std::vector<std::string>& header, const std::vector<std::string>& row) {
  // With the header Who, Want, Fear, the row "Ana", "Home.", "Loss" becomes "- **Ana**. Want:
  // Home. Fear: Loss." Final periods are cut from the values because the joining text supplies its
  // own.
  std::string head = row.empty() ? std::string() : row[0];
  if (!head.starts_with("**")) head = "**" + head + "**";
  std::string kept;
  for (std::size_t i = 1; i < row.size(); ++i) {
    std::string_view value = row[i];
    if (value.empty()) continue;
    while (value.ends_with('.')) value.remove_suffix(1);
    if (!kept.empty()) kept += ". ";
    // A row may have more cells than the header. The extra values are written without a name.
    if (i < header.size() && !header[i].empty()) kept += header[i] + ": ";
    kept += value;
  }
  return kept.empty() ? "- " + head + "\n" : "- " + head + ". " + kept + ".\n";
}

// A list item or a numbered line: such lines never take a hard break before or after them.
bool starts_list(std::string_view trimmed) {
  // A leading digit is enough, with no check for a period, so a line opening with a year also gets
  // no hard break.
  return trimmed.starts_with("- ") || trimmed.starts_with("* ") ||
         (!trimmed.empty() && trimmed.front() >= '0' && trimmed.front() <= '9');
}

}  // namespace

std::string kit_markdown(std::string_view text) {
  const std::vector<std::string_view> all = lines(text);
  std::string out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string_view line = all[i];
    // A row counts as a table header when a delimiter row follows it. Other lines with bars pass
    // through unchanged.
    if (starts_table_row(line) && i + 1 < all.size() && is_delimiter_row(all[i + 1])) {
      const std::vector<std::string> header = cells(line);
      i += 2;
      for (; i < all.size() && starts_table_row(all[i]); ++i) out += table_item(header, cells(all[i]));
      // The blank line ends the list. Without it, Markdown would read a following paragraph line
      // as part of the last item.
      out += '\n';
      --i;  // the line that ended the table is read on the next turn
      continue;
    }
    const std::string_view lead = tavlen::trim_start_white_space(line);
    // Checked and unchecked items both become a bullet with an empty box, and the indent is kept
    // so nesting survives.
    if (lead.size() >= 6 && (lead.starts_with("- [ ] ") || lead.starts_with("- [x] "))) {
      out += std::string(line.substr(0, line.size() - lead.size())) + "- \u2610 " + std::string(lead.substr(6)) + "\n";
      continue;
    }
    out += line;
    out += '\n';
  }
  return out;
}

// Text from page_markdown can pass through here too: the trailing spaces it adds do no harm to
// table rows, since cells trims them.
std::string md_json(std::string_view text) { return import::markdown_to_tiptap_json(kit_markdown(text)); }

std::string page_markdown(std::string_view text) {
  const std::vector<std::string_view> all = lines(text);
  std::string out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string_view line = all[i];
    // Empty on the last line, which therefore gets no break.
    const std::string_view next = i + 1 < all.size() ? tavlen::trim_white_space(all[i + 1]) : std::string_view();
    out += line;
    const std::string_view trimmed = tavlen::trim_white_space(line);
    // A break goes after a line under 60 characters when a non-blank line follows, so the lines of
    // an address or a verse stay apart. Longer lines are taken as wrapped prose and left to flow
    // together.
    if (!tavlen::is_blank(line) && !next.empty() && utf8_length(line) < 60 && !starts_list(trimmed) && !starts_list(next) &&
        !line.starts_with('#')) {
      // Two spaces at the end of a line are a hard break in Markdown.
      out += "  ";
    }
    out += '\n';
  }
  return out;
}

std::string epigraph_json(std::string_view body) {
  std::vector<std::string> paragraphs;
  std::size_t start = 0;
  const std::string text(body);
  for (;;) {
    const auto blank = text.find("\n\n", start);
    const std::string piece = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    std::string joined;
    for (std::string_view line : lines(piece)) {
      const std::string_view trimmed = tavlen::trim_white_space(line);
      if (!joined.empty() && !trimmed.empty()) joined += ' ';
      joined += trimmed;
    }
    if (!joined.empty()) paragraphs.push_back(std::move(joined));
    if (blank == std::string::npos) break;
    start = blank + 2;
  }
  std::optional<std::string> attribution;
  // With two or more paragraphs the last one names the source. A single paragraph is all quote and
  // gets no attribution.
  if (paragraphs.size() >= 2) {
    attribution = std::move(paragraphs.back());
    paragraphs.pop_back();
  }
  // The nodes are built directly and not by the Markdown converter, so marks such as "*" remain
  // literal characters.
  auto text_node = [](const std::string& value) { return Json{{"type", "text"}, {"text", value}}; };
  Json quote = Json::array();
  for (const auto& paragraph : paragraphs) {
    quote.push_back(Json{{"type", "paragraph"}, {"content", Json::array({text_node(paragraph)})}});
  }
  Json content = Json::array({Json{{"type", "blockquote"}, {"content", std::move(quote)}}});
  if (attribution) {
    content.push_back(Json{{"type", "attributionBlock"}, {"content", Json::array({text_node(*attribution)})}});
  }
  return Json{{"type", "doc"}, {"content", std::move(content)}}.dump();
}

std::pair<std::string, std::string> after_h1(std::string_view text) {
  std::string title, body;
  bool found = false;
  for (std::string_view line : lines(text)) {
    // The first "# " line is the title, and later ones stay in the body. Without one the title is
    // empty.
    if (!found && line.starts_with("# ")) {
      title = tavlen::trim_white_space(line.substr(2));
      found = true;
      continue;
    }
    if (!found && tavlen::is_blank(line)) continue;
    body += line;
    body += '\n';
  }
  return {title, body};
}

std::string thousands(std::int64_t n) {
  std::string digits = std::to_string(n);
  const std::size_t sign = n < 0 ? 1 : 0;
  std::string out = digits.substr(0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: in 80000 that is at index 2,
    // giving "80,000". The test against sign prevents a comma before the first digit, as in
    // "-100".
    if (i > sign && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace tavlen::tools::genre_kits
