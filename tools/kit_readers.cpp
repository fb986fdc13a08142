// Reading a genre kit's files: comments, headings, variant tags, setup.md, the page files, the
// beat outlines and codex.md.
#include <charconv>
#include <system_error>

#include "bookparts/special_page.h"
#include "common/atomic_file.h"
#include "common/text.h"
#include "tools/genre_kits.h"
#include "tools/internal/kit_lines.h"

namespace tavlen::tools::genre_kits {

namespace {

// No tags at all means the item is meant for every variant. Otherwise one tag must equal the
// variant exactly, case included: {a, b} admits "b" but not "B".
bool applies(const std::optional<std::vector<std::string>>& tags, std::string_view variant) {
  if (!tags) return true;
  for (const auto& tag : *tags) {
    if (tag == variant) return true;
  }
  return false;
}

// Splits at the first "|": both sides trimmed; none without a bar.
std::optional<std::pair<std::string, std::string>> split_bar(std::string_view text) {
  // Later bars stay in the second part: "a | b | c" gives "a" and "b | c".
  const auto bar = text.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(tavlen::trim_white_space(text.substr(0, bar))), std::string(tavlen::trim_white_space(text.substr(bar + 1)))};
}

std::vector<std::string> split_commas(std::string_view text) { return split_trimmed(text, ','); }

// "dropdown: a, b" -> the options; none when the text before the first colon is not "dropdown".
std::optional<std::vector<std::string>> dropdown_options(std::string_view type) {
  // A bare "dropdown" has no colon and so gives none here. The callers test for it separately and
  // accept it as a dropdown without options.
  const auto colon = type.find(':');
  if (colon == std::string_view::npos || type.substr(0, colon) != "dropdown") return std::nullopt;
  return split_commas(type.substr(colon + 1));
}

// An optional sign, then only digits, within 64 bits.
std::optional<std::int64_t> parse_whole(std::string_view text) {
  // from_chars takes a minus but refuses a plus, so the plus is removed by hand. The check after
  // it keeps "+-5" from being read as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  if (text.empty() || text == "-") return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be reached as well: "80000 words" stops at the space and gives none, as does a
  // number too large for 64 bits.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct PageLabel {
  std::string_view label;
  std::string_view kind;
};
// Labels are matched exactly against the heading text before the colon, and parse_pages fails on
// one that is not listed. Two labels share the kind "chapter", so the kind does not lead back to
// the label.
constexpr PageLabel kPageLabels[] = {
    {"Title Page", "title_page"},   {"Copyright", "copyright"},
    {"Dedication", "dedication"},   {"Epigraph", "epigraph"},
    {"Contents", "toc"},            {"Also By", "also_by"},
    {"Coming Next", "teaser"},      {"Chapter page", "chapter"},
    {"Author's Note", "chapter"},   {"Acknowledgments", "acknowledgments"},
    {"Full Page Image", "full_page_image"}, {"About the Author", "about_author"},
    {"Glossary", "glossary"},       {"Book Club Questions", "book_club"},
    {"Note (not a page)", "note"},
};

// The collected quote lines of a page, added to its guidance: blank-line pieces, builder notes
// dropped, the "delete this block" lead-in removed.
void flush_quote(std::vector<std::string>& quote, std::string& guidance) {
  // parse_pages calls this for each body line as well as at the end of a page, so an empty quote
  // is the usual case and must leave the guidance alone.
  if (quote.empty()) return;
  std::string joined;
  for (std::size_t i = 0; i < quote.size(); ++i) joined += (i ? "\n" : "") + quote[i];
  quote.clear();
  std::size_t start = 0;
  for (;;) {
    // A bare ">" line arrives as an empty string, which makes the double newline searched for
    // here: "a", "", "b" joins to "a\n\nb" and yields the pieces "a" and "b".
    const auto blank = joined.find("\n\n", start);
    const std::size_t length = blank == std::string::npos ? std::string::npos : blank - start;
    std::string_view piece = tavlen::trim_white_space(std::string_view(joined).substr(start, length));
    if (!piece.empty() && !piece.starts_with("Builder note")) {
      constexpr std::string_view kLeadIn = "Guidance (delete this block):";
      while (piece.starts_with(kLeadIn)) piece.remove_prefix(kLeadIn.size());
      piece = tavlen::trim_white_space(piece);
      // The guidance may already hold pieces from an earlier quote on the same page, so the
      // separator depends on the guidance and not on the position in this quote.
      if (!guidance.empty()) guidance += "\n\n";
      guidance += piece;
    }
    if (blank == std::string::npos) return;
    start = blank + 2;
  }
}

// A copyright page loses its leading "Copyright ©" lines: the book's own line is made by the page.
std::string without_copyright_lines(std::string_view body) {
  std::vector<std::string_view> rest = lines(body);
  std::size_t first = 0;
  while (first < rest.size() && tavlen::trim_white_space(rest[first]).starts_with("Copyright \u00a9")) ++first;
  std::string joined;
  for (std::size_t i = first; i < rest.size(); ++i) {
    if (i > first) joined += '\n';
    joined += rest[i];
  }
  return std::string(tavlen::trim_white_space(joined));
}

// Parentheses are taken off the two ends without being paired, and those inside the text stay.
std::string trim_parentheses(std::string_view text) {
  while (text.starts_with('(')) text.remove_prefix(1);
  while (text.ends_with(')')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

Result<std::string> read(const std::filesystem::path& path) {
  auto text = read_whole_file(path);
  if (!text) return err(path_text(path) + ": " + text.error());
  // Kit text becomes names, documents and JSON: bytes that are not text stop here.
  if (!is_valid_utf8(*text)) return err(path_text(path) + ": the file is not UTF-8 text");
  // Later steps search for "\n\n" to find paragraph ends, and a carriage return between the
  // newlines would hide them.
  replace_all(*text, "\r\n", "\n");
  return std::move(*text);
}

// Comments do not nest: the first "-->" closes. The text on both sides is joined with nothing
// between, so "a<!-- x -->b" becomes "ab".
std::string strip_comments(std::string_view text) {
  std::string out;
  for (;;) {
    const auto open = text.find("<!--");
    if (open == std::string_view::npos) {
      out += text;
      return out;
    }
    out += text.substr(0, open);
    // Searched from the opening itself: "<!-->" closes at once.
    const auto close = text.find("-->", open + 2);
    // An unclosed comment swallows the rest of the text, and what came before it is kept.
    if (close == std::string_view::npos) return out;
    text.remove_prefix(close + 3);
  }
}

// The prefix must stand at the very start of a line. With "## ", a "### " line does not match and
// stays in the body, which lets parse_codex split its templates further. Repeated headings remain
// separate entries in file order.
Sections sections(std::string_view text, std::string_view prefix) {
  Sections out;
  for (std::string_view line : lines(text)) {
    if (line.starts_with(prefix)) {
      out.sections.emplace_back(std::string(tavlen::trim_white_space(line.substr(prefix.size()))), std::string());
      continue;
    }
    // Chosen anew for each line, because adding a section can move the stored strings and leave an
    // older reference dangling.
    std::string& body = out.sections.empty() ? out.preamble : out.sections.back().second;
    body += line;
    body += '\n';
  }
  return out;
}

// Works from the last "{" and needs "}" at the very end: "Draft {a, b}" gives "Draft" with the
// tags "a" and "b". Braces elsewhere are ordinary text, and the result then has no tags.
std::pair<std::string, std::optional<std::vector<std::string>>> split_tag(std::string_view text) {
  text = tavlen::trim_end_white_space(text);
  const auto open = text.rfind('{');
  if (!text.ends_with('}') || open == std::string_view::npos) return {std::string(text), std::nullopt};
  // The length leaves out both braces: in "x {a}" the size is 5 and the brace is at 2, so one
  // character is taken from position 3.
  return {std::string(tavlen::trim_end_white_space(text.substr(0, open))), split_commas(text.substr(open + 1, text.size() - open - 2))};
}

Result<Setup> parse_setup(std::string_view text, std::string_view variant) {
  Setup setup;
  // Looping over a member of the returned value keeps the whole value alive until the loop ends.
  // Text before the first heading is not read.
  for (const auto& [heading, body] : sections(text, "## ").sections) {
    for (std::string_view raw : lines(body)) {
      std::string_view line = tavlen::trim_white_space(raw);
      const bool bullet = line.starts_with("- ");
      if (bullet) line.remove_prefix(2);
      auto [name, tags] = split_tag(line);
      // The variant is tested before the line is parsed, so a malformed line tagged for another
      // variant causes no error.
      if (!applies(tags, variant)) continue;
      // Handled before the bullet test because the target may be a plain line. Lines that are not
      // a whole number are passed over, and the last number that applies wins.
      if (heading == "Word target") {
        if (auto target = parse_whole(name)) setup.word_target = *target;
        continue;
      }
      if (!bullet) continue;
      if (heading == "Labels") {
        auto parts = split_bar(name);
        if (!parts) return err("label \"" + name + "\"");
        setup.labels.push_back({parts->first, parts->second});
      } else if (heading == "Statuses") {
        // Assigned, not appended: one bullet holds the whole comma list, and a later bullet that
        // applies replaces it.
        setup.statuses = split_commas(name);
      } else if (heading == "Codex sections") {
        auto parts = split_bar(name);
        if (!parts) return err("Codex section \"" + name + "\"");
        std::string icon = parts->second;
        // "icon: star" is stored as "star", and a value without the prefix is stored unchanged.
        if (icon.size() >= 5 && icon.starts_with("icon:")) icon = std::string(tavlen::trim_white_space(std::string_view(icon).substr(5)));
        setup.codex_sections.push_back({parts->first, icon});
      } else if (heading == "Outliner columns") {
        auto parts = split_bar(name);
        if (!parts) return err("column \"" + name + "\"");
        Column column{parts->first, parts->second, {}};
        // "dropdown: a, b" is stored as the type "dropdown" with its options apart. Other types
        // must match one of the names below exactly.
        if (auto options = dropdown_options(parts->second)) {
          column.field_type = "dropdown";
          column.options = std::move(*options);
        } else if (parts->second != "text" && parts->second != "date" && parts->second != "dropdown") {
          return err("column \"" + parts->first + "\": type \"" + parts->second + "\"");
        }
        setup.columns.push_back(std::move(column));
      } else if (heading == "Timeline plotlines") {
        auto parts = split_bar(name);
        if (!parts) return err("plotline \"" + name + "\"");
        setup.plotlines.push_back({parts->first, parts->second});
      }
    }
  }
  // Checked after the variant filter, so each variant needs its own complete set. Codex sections,
  // columns and plotlines may be missing, and a target written as 0 counts as missing.
  if (setup.labels.empty() || setup.statuses.empty() || setup.word_target == 0) {
    return err("setup.md needs Labels, Statuses and a Word target");
  }
  return setup;
}

Result<std::vector<Page>> parse_pages(std::string_view text, std::string_view variant) {
  std::vector<Page> pages;
  // Comments go before the split, so a "## " line inside a comment does not start a page.
  const std::string stripped = strip_comments(text);
  for (const auto& [heading, body_text] : sections(stripped, "## ").sections) {
    auto [name, tags] = split_tag(heading);
    if (!applies(tags, variant)) continue;
    // The first colon divides the heading, so a title may contain colons: "Epigraph: One: Two" has
    // the label "Epigraph" and the title "One: Two".
    const auto colon = name.find(':');
    if (colon == std::string::npos) return err("page heading \"" + name + "\"");
    const std::string label(tavlen::trim_white_space(std::string_view(name).substr(0, colon)));
    const PageLabel* known = nullptr;
    for (const auto& row : kPageLabels) {
      if (row.label == label) known = &row;
    }
    if (!known) return err("page type \"" + label + "\"");

    Page page;
    page.title = tavlen::trim_white_space(std::string_view(name).substr(colon + 1));
    page.kind = known->kind;
    std::string body;
    std::vector<std::string> quote;
    for (std::string_view line : lines(body_text)) {
      // A rule line is dropped without flushing the quote, so quote lines directly above and below
      // it count as one run.
      if (tavlen::trim_white_space(line) == "---") continue;
      if (line.starts_with('>')) {
        line.remove_prefix(1);
        // One space belongs to the quote mark. Deeper indentation is kept as part of the guidance.
        if (line.starts_with(' ')) line.remove_prefix(1);
        quote.emplace_back(line);
        continue;
      }
      flush_quote(quote, page.guidance);
      body += line;
      body += '\n';
    }
    // A quote that ends the page has no body line after it to trigger the flush.
    flush_quote(quote, page.guidance);
    const std::string trimmed(tavlen::trim_white_space(body));

    // These kinds take their content from special_page_meta. The kit's own body text turns into
    // guidance instead, placed ahead of the quoted guidance.
    if (page.kind == "toc" || page.kind == "title_page" || page.kind == "full_page_image") {
      page.content = bookparts::special_page::special_page_meta(page.kind).content;
      if (!trimmed.empty()) {
        std::string first = trim_parentheses(trimmed);
        page.guidance = page.guidance.empty() ? first : first + "\n\n" + page.guidance;
      }
    } else if (page.kind == "epigraph") {
      page.content = epigraph_json(trimmed);
    } else if (page.kind == "copyright") {
      page.content = md_json(page_markdown(without_copyright_lines(trimmed)));
    } else if (page.kind == "note") {
      // A note skips page_markdown, so its short lines get no forced breaks.
      page.content = md_json(trimmed);
    } else {
      page.content = md_json(page_markdown(trimmed));
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

Result<Outline> parse_outline(std::string_view text) {
  Outline outline;
  std::optional<std::string> part;
  // Remembers the field that later lines continue. Both kinds of heading clear it, so text under a
  // new heading is not added to an earlier field.
  std::string key;
  bool intro = true;
  for (std::string_view line : lines(text)) {
    if (line.starts_with("# ")) continue;
    if (line.starts_with("## Part:")) {
      part = std::string(tavlen::trim_white_space(line.substr(8)));
      key.clear();
      intro = false;
      continue;
    }
    if (line.starts_with("### ")) {
      Beat beat;
      beat.title = tavlen::trim_white_space(line.substr(4));
      // A beat takes the part most recently opened, or none if no part heading has come yet.
      beat.part = part;
      outline.beats.push_back(std::move(beat));
      key.clear();
      intro = false;
      continue;
    }
    if (intro) {
      outline.intro += line;
      outline.intro += '\n';
      continue;
    }
    // Text between a part heading and the first beat has no beat to belong to and is skipped.
    if (outline.beats.empty()) continue;
    Beat& beat = outline.beats.back();
    // A field must start at the left edge. An indented "  - Tip: x" under Notes is therefore note
    // text, while the same line without its indent is an unknown field and fails.
    const auto colon = line.starts_with("- ") ? line.find(':', 2) : std::string_view::npos;
    if (colon != std::string_view::npos) {
      key = tavlen::trim_white_space(line.substr(2, colon - 2));
      const std::string value(tavlen::trim_white_space(line.substr(colon + 1)));
      if (key == "Label") {
        beat.label = value;
      } else if (key == "Position") {
        beat.position = value;
      } else if (key == "Synopsis") {
        beat.synopsis = value;
      } else if (key == "Notes") {
        beat.notes = value;
      } else if (key == "Chapters") {
        // The first run of digits: "3 chapters" is 3.
        const auto start = value.find_first_of("0123456789");
        std::uint64_t chapters = 0;
        bool parsed = false;
        if (start != std::string::npos) {
          const auto end = value.find_first_not_of("0123456789", start);
          const std::string digits = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
          // Digits beyond 64 bits fail here and, like a value with no digits, end in the error
          // below.
          auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), chapters);
          parsed = ec == std::errc() && ptr == digits.data() + digits.size();
        }
        if (!parsed) return err(beat.title + ": Chapters: " + value);
        beat.chapters = chapters;
      } else if (key == "Outside parts") {
        // Undoes the part taken from the heading for this beat alone. The next beat gets the
        // current part again, and the field's value is ignored.
        beat.part.reset();
      } else {
        return err(beat.title + ": unknown outline field \"" + key + "\"");
      }
      continue;
    }
    if (key == "Notes") {
      // Removes the two spaces that place a line under its bullet, so a nested list keeps its
      // relative indent: four spaces become two.
      beat.notes += line.starts_with("  ") ? line.substr(2) : line;
      beat.notes += '\n';
    } else if (key == "Synopsis") {
      // A wrapped synopsis is joined into one line with single spaces, and blank lines add
      // nothing.
      const std::string_view more = tavlen::trim_white_space(line);
      if (!more.empty()) {
        beat.synopsis += ' ';
        beat.synopsis += more;
      }
    }
  }
  // Trimmed before the check below, so Notes made of blank lines count as empty.
  for (Beat& beat : outline.beats) beat.notes = tavlen::trim_white_space(beat.notes);
  for (const Beat& beat : outline.beats) {
    if (beat.label.empty() || beat.synopsis.empty() || beat.notes.empty()) {
      return err("beat \"" + beat.title + "\" needs a Label, a Synopsis and Notes");
    }
  }
  outline.intro = tavlen::trim_white_space(outline.intro);
  return outline;
}

Result<Codex> parse_codex(std::string_view text) {
  Codex codex;
  // The prefix has no trailing space because sections trims the name that follows it.
  const Sections split = sections(text, "## Template:");
  codex.intro = tavlen::trim_white_space(after_h1(split.preamble).second);
  for (const auto& [name, body] : split.sections) {
    CodexTemplateDef def{name, {}};
    for (std::string_view line : lines(body)) {
      if (line.starts_with("### Section:")) {
        def.sections.push_back({std::string(tavlen::trim_white_space(line.substr(12))), {}});
        continue;
      }
      if (line.starts_with("- ")) {
        // A field is stored in the last section opened, so one must exist before it.
        if (def.sections.empty()) return err(name + ": field before any section");
        const std::string_view rest = line.substr(2);
        auto parts = split_bar(rest);
        if (!parts) return err(name + ": \"" + std::string(rest) + "\" has no type");
        CodexField field{parts->first, parts->second, {}, {}};
        if (auto options = dropdown_options(parts->second)) {
          field.field_type = "dropdown";
          field.options = std::move(*options);
        } else if (parts->second != "text" && parts->second != "textarea" && parts->second != "dropdown") {
          return err(name + ": field type \"" + parts->second + "\"");
        }
        def.sections.back().fields.push_back(std::move(field));
        continue;
      }
      const std::string_view lead = tavlen::trim_start_white_space(line);
      // Help lines may be indented and belong to the field just above. Several are joined with
      // spaces, and one that comes before any field is ignored.
      if (lead.starts_with("> ") && !def.sections.empty() && !def.sections.back().fields.empty()) {
        CodexField& field = def.sections.back().fields.back();
        if (!field.help.empty()) field.help += ' ';
        field.help += tavlen::trim_white_space(lead.substr(2));
      }
    }
    codex.templates.push_back(std::move(def));
  }
  return codex;
}

}  // namespace tavlen::tools::genre_kits
