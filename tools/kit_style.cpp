// A kit's style (the default with style.json laid over it) and the texts the kit notes are made
// of: the codex guide, the "Where it falls" sentence and unwrapped paragraphs.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "common/text.h"
#include "common/json_read.h"
#include "style/field_table.h"
#include "tools/genre_kits.h"
#include "tools/internal/kit_lines.h"

namespace tavlen::tools::genre_kits {

namespace fs = std::filesystem;

namespace {

// A plain or fractional decimal: digits, at most one point, at least one digit.
std::optional<double> parse_percent(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  // from_chars reads the point whatever the process locale. Out of range it leaves the value: a
  // run of whole digits too long for a double reads as infinity, and the word count then
  // saturates; a fraction too small for one reads as 0.
  double value = 0.0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
    return text.find_first_of("123456789") < text.find('.') ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

// p percent of the target, rounded to 500 words (halves away from zero), saturating.
std::int64_t words_at(double percent, std::int64_t target) {
  const double steps = std::round(percent * static_cast<double>(target) / 100.0 / 500.0);
  if (std::isnan(steps)) return 0;
  const double words = steps * 500.0;
  if (words >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (words <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(words);
}

bool starts_item(std::string_view lead) {
  if (lead.starts_with("- ") || lead.starts_with("* ")) return true;
  std::size_t digits = 0;
  while (digits < lead.size() && lead[digits] >= '0' && lead[digits] <= '9') ++digits;
  return digits > 0 && lead.substr(digits).starts_with(". ");
}

}  // namespace

Status merge(Json& base, const Json& overlay, const std::string& path) {
  if (!base.is_object() || !overlay.is_object()) {
    base = overlay;
    return {};
  }
  for (const auto& [key, value] : overlay.items()) {
    const std::string here = path.empty() ? key : path + "." + key;
    auto found = base.find(key);
    if (found == base.end()) return err("no setting \"" + here + "\"");
    if (found->is_object() && value.is_object()) {
      if (Status merged = merge(*found, value, here); !merged) return merged;
    } else {
      *found = value;
    }
  }
  return {};
}

Result<style::ProjectStyleConfig> kit_style(const fs::path& genre_folder) {
  Json value = style::write_json_value(style::default_project_style());
  const fs::path file = genre_folder / "style.json";
  // No style.json, or one whose metadata cannot be read: the default stands.
  std::error_code ec;
  if (fs::exists(file, ec) && !ec) {
    auto text = read(file);
    if (!text) return text.take_error();
    auto overlay = tavlen::parse_json_text(*text);
    if (!overlay) return err(path_text(file) + ": " + overlay.error());
    if (Status merged = merge(value, *overlay, ""); !merged) return err(path_text(file) + ": " + merged.error());
  }
  auto style = style::read_style_config(value);
  if (!style) return err(path_text(file) + ": " + style.error());
  return std::move(*style);
}

std::string codex_guide(std::string_view intro, const std::vector<CodexTemplateDef>& templates) {
  std::string out;
  if (!intro.empty()) {
    out += intro;
    out += "\n\n";
  }
  out += "Make a new entry from one of these sheets with the + beside any Codex section.\n\n";
  for (const auto& def : templates) {
    out += "## " + def.name + "\n\n";
    for (const auto& section : def.sections) {
      out += "### " + section.name + "\n\n";
      for (const auto& field : section.fields) {
        out += field.help.empty() ? "- **" + field.label + "**\n" : "- **" + field.label + "**: " + field.help + "\n";
      }
      out += "\n";
    }
  }
  return out;
}

std::string position_line(std::string_view position, std::int64_t word_target) {
  const std::string whole(position);
  const std::string short_form = "Where it falls: " + whole + ".";
  std::string_view rest = position.substr(0, position.find('('));
  rest = tavlen::trim_white_space(rest);
  if (rest.starts_with("around ")) rest.remove_prefix(7);
  if (rest.empty() || !rest.ends_with('%') || word_target <= 0) return short_form;
  rest.remove_suffix(1);
  std::optional<double> low, high;
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    low = parse_percent(tavlen::trim_white_space(rest.substr(0, dash)));
    high = parse_percent(tavlen::trim_white_space(rest.substr(dash + 1)));
  } else {
    low = high = parse_percent(tavlen::trim_white_space(rest));
  }
  if (!low || !high) return short_form;
  std::string phrase;
  if (*low == 0) {
    phrase = "the first " + thousands(words_at(*high, word_target)) + " words";
  } else if (*low == *high) {
    phrase = "about " + thousands(words_at(*low, word_target)) + " words in";
  } else {
    phrase = "about " + thousands(words_at(*low, word_target)) + " to " + thousands(words_at(*high, word_target)) +
             " words in";
  }
  return "Where it falls: " + whole + " of the book, " + phrase + " (of a " + thousands(word_target) +
         "-word draft). A guide, not a rule.";
}

std::string unwrap_lines(std::string_view text) {
  std::vector<std::string> out;
  bool after_blank = true;
  for (std::string_view line : lines(text)) {
    if (tavlen::trim_white_space(line).empty()) {
      out.emplace_back();
      after_blank = true;
      continue;
    }
    if (after_blank || out.empty() || starts_item(tavlen::trim_start_white_space(line))) {
      out.emplace_back(tavlen::trim_end_white_space(line));
    } else {
      out.back() += ' ';
      out.back() += tavlen::trim_white_space(line);
    }
    after_blank = false;
  }
  std::string joined;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i) joined += '\n';
    joined += out[i];
  }
  return std::string(tavlen::trim_white_space(joined));
}

}  // namespace tavlen::tools::genre_kits
