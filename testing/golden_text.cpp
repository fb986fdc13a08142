// Golden texts: whole files, and variants kept as line differences from a base.
#include "testing/golden_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/atomic_file.h"

namespace tavlen::golden {

namespace {

// The lines of a text, split at line feeds; a text that ends with one has an empty last line, so
// that joining the lines again gives the text back byte for byte.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const auto lf = text.find('\n');
    lines.push_back(text.substr(0, lf));
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

std::string joined(const std::vector<std::string_view>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// One step of the edit script: a line kept, left out of the base, or put in.
struct Step {
  char kind;  // ' ', '-', '+'
  std::size_t base_line;
  std::string_view text;
};

// The shortest edit script by the longest common subsequence of lines (goldens are a few hundred
// lines, so the table stays small).
std::vector<Step> edit_script(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::uint32_t>> common(n + 1, std::vector<std::uint32_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::vector<Step> steps;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      steps.push_back({' ', i, a[i]});
      ++i, ++j;
    } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
      steps.push_back({'-', i, a[i]});
      ++i;
    } else {
      steps.push_back({'+', i, b[j]});
      ++j;
    }
  }
  return steps;
}

void write_text(const std::filesystem::path& file, const std::string& text) {
  auto written = tavlen::write_file_atomic(file, text);
  ASSERT_TRUE(written) << written.error();
}

}  // namespace

std::string text_difference(std::string_view base, std::string_view text, std::size_t context) {
  const auto steps = edit_script(lines_of(base), lines_of(text));
  std::string out;
  std::size_t at = 0;
  while (at < steps.size()) {
    // The next change, and the kept lines before it that the hunk shows.
    std::size_t change = at;
    while (change < steps.size() && steps[change].kind == ' ') ++change;
    if (change == steps.size()) break;
    std::size_t start = change - std::min(context, change - at);
    // The hunk runs on while the kept lines between two changes are few enough to show.
    std::size_t end = change;
    while (true) {
      while (end < steps.size() && steps[end].kind != ' ') ++end;
      std::size_t kept = end;
      while (kept < steps.size() && steps[kept].kind == ' ') ++kept;
      if (kept < steps.size() && kept - end <= 2 * context) {
        end = kept;
        continue;
      }
      end = std::min(kept, end + context);
      break;
    }
    out += "@@ " + std::to_string(steps[start].base_line + 1) + "\n";
    for (std::size_t k = start; k < end; ++k) {
      out += steps[k].kind;
      out += steps[k].text;
      out += '\n';
    }
    at = end;
  }
  return out;
}

tavlen::Result<std::string> apply_difference(std::string_view base, std::string_view difference) {
  auto lines = lines_of(base);
  std::vector<std::string> owned;  // the lines put in, kept alive for the views
  owned.reserve(difference.size());
  std::size_t from = 0;  // no hunk applies before the end of the previous one
  auto hunk_lines = lines_of(difference);
  if (!hunk_lines.empty() && hunk_lines.back().empty()) hunk_lines.pop_back();
  std::size_t k = 0;
  while (k < hunk_lines.size()) {
    const std::string_view header = hunk_lines[k];
    if (!header.starts_with("@@ ")) return tavlen::err("A hunk does not start with \"@@\": " + std::string(header));
    const std::size_t hint = static_cast<std::size_t>(std::max(1L, std::atol(std::string(header.substr(3)).c_str()))) - 1;
    std::vector<std::string_view> old_lines, new_lines;
    for (++k; k < hunk_lines.size() && !hunk_lines[k].starts_with("@@ "); ++k) {
      const std::string_view line = hunk_lines[k];
      if (line.empty()) return tavlen::err("An empty line in the hunk at " + std::string(header));
      const std::string_view body = line.substr(1);
      if (line[0] != '+') old_lines.push_back(body);
      if (line[0] != '-') {
        owned.emplace_back(body);
        new_lines.push_back(owned.back());
      }
    }
    // The place nearest the hint where the hunk's old lines stand.
    std::optional<std::size_t> best;
    for (std::size_t at = from; at + old_lines.size() <= lines.size(); ++at) {
      if (!std::equal(old_lines.begin(), old_lines.end(), lines.begin() + static_cast<std::ptrdiff_t>(at))) continue;
      const auto distance = [&](std::size_t p) { return p > hint ? p - hint : hint - p; };
      if (!best || distance(at) < distance(*best)) best = at;
    }
    if (!best) return tavlen::err("The hunk " + std::string(header) + " no longer fits the base.");
    const auto place = lines.begin() + static_cast<std::ptrdiff_t>(*best);
    lines.erase(place, place + static_cast<std::ptrdiff_t>(old_lines.size()));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*best), new_lines.begin(), new_lines.end());
    from = *best + new_lines.size();
  }
  return joined(lines);
}

bool updating_goldens() {
  return std::getenv("TAVLEN_UPDATE_GOLDEN") != nullptr || std::getenv("TAVLEN_UPDATE_GOLDENS") != nullptr;
}

void expect_golden(const std::filesystem::path& file, const std::string& text) {
  if (updating_goldens()) {
    write_text(file, text);
    return;
  }
  auto stored = tavlen::read_file(file);
  ASSERT_TRUE(stored) << "missing golden file " << file.string();
  EXPECT_EQ(text, *stored) << "differs from " << file.filename().string();
}

void expect_golden_difference(const std::filesystem::path& base_file, const std::filesystem::path& difference_file,
                              const std::string& text) {
  auto base = tavlen::read_file(base_file);
  ASSERT_TRUE(base) << "missing golden file " << base_file.string();
  if (updating_goldens()) {
    write_text(difference_file, text_difference(*base, text));
    return;
  }
  auto difference = tavlen::read_file(difference_file);
  ASSERT_TRUE(difference) << "missing golden difference " << difference_file.string();
  auto expected = apply_difference(*base, *difference);
  ASSERT_TRUE(expected) << difference_file.filename().string() << ": " << expected.error();
  EXPECT_EQ(text, *expected) << "differs from " << base_file.filename().string() << " with "
                             << difference_file.filename().string();
}

}  // namespace tavlen::golden
