// The Markdown folder walk: visible entries in natural order, titles from names, Longform index
// notes and the items of one folder.
#include "import/md_folder.h"

#include <re2/re2.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include <sys/stat.h>

#include "common/text.h"
#include "document/unicode_chars.h"
#include "import/internal/text_lines.h"

namespace tavlen::import {

namespace fs = std::filesystem;

namespace {

std::string name_text(const fs::path& path) { return path.filename().native(); }

// The file stem when it is UTF-8, else empty.
std::string stem_text(const fs::path& path) {
  std::string stem = path.stem().native();
  return tavlen::is_valid_utf8(stem) ? stem : std::string();
}

// Links are followed, and a path that cannot be examined counts as no folder instead of throwing.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// Gives a string because a full lower-case mapping can be longer than one character. ASCII letters
// are mapped here without calling document::to_lower.
std::string lower_char(char32_t c) {
  if (c < 0x80) {
    char ascii = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return std::string(1, ascii);
  }
  return document::to_lower(std::u32string_view(&c, 1));
}

const RE2& name_title_re() {
  // After one to four digits comes either one of "-._)" with optional space around it, or space
  // alone, and then a letter. "3rd" has no separator and "12345 - End" has too many digits, so
  // neither matches. Static, so the pattern is compiled once.
  static const RE2 re(
      "^\\p{Nd}{1,4}(?:[\\p{Z}\\t\\n\\v\\f\\r\\x{85}]*[-._)][\\p{Z}\\t\\n\\v\\f\\r\\x{85}]*|"
      "[\\p{Z}\\t\\n\\v\\f\\r\\x{85}]+)(\\p{L}.*)$");
  return re;
}

std::string strip_quotes(std::string_view text) { return std::string(import::text::strip_quotes(text)); }

// Counts bytes, a tab as one, so an indent can also serve as an index into the line.
std::size_t leading_space(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return n;
}

// Depth-first search that stops at the first Markdown file. A folder that enter() turns down
// counts as holding none, which also ends the recursion on link cycles.
bool tree_has_md(const fs::path& folder, FolderWalk& walk) {
  if (!walk.enter(folder)) return false;
  bool found = false;
  for (const auto& entry : walk.entries(folder)) {
    if (is_md_path(entry) || (is_folder(entry) && tree_has_md(entry, walk))) {
      found = true;
      // Leaves the loop instead of returning, so that leave() still balances the enter() above.
      break;
    }
  }
  walk.leave();
  return found;
}

// The text of a Markdown file as an index note is looked for in it: UTF-8 with invalid sequences
// replaced, one byte-order mark removed; empty when unreadable or too large.
std::string note_text(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  // The size is checked before anything is read, so an oversized file costs no memory.
  if (ec || size > kMaxIndexNoteBytes) return {};
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text = tavlen::utf8_lossy(bytes);
  // A byte-order mark left in place would keep the first line from equalling "---" in
  // parse_longform_index.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

// Compares whole path components, so "/a/bc" is not within "/a/b", while a folder is within
// itself. Nothing is resolved here: both paths must already be canonical.
bool within(const fs::path& inner, const fs::path& outer) {
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

// A count as a sentence shows it: "200,000".
std::string grouped(std::size_t number) {
  std::string digits = std::to_string(number);
  // Works from the right, so earlier insertions never shift the next position: "1234567" becomes
  // "1234,567", then "1,234,567".
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

fs::path canonical_or_same(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  // A path that cannot be resolved, such as one that does not exist, is only made absolute and
  // tidied by its text; its links stay unresolved.
  return ec ? fs::absolute(path, ec).lexically_normal() : canonical;
}

}  // namespace

// The canonical root is what inside() compares link targets with; the path as given is kept only
// for the refusal sentences.
FolderWalk::FolderWalk(const fs::path& root, std::size_t max_depth, std::size_t max_files)
    : root_(canonical_or_same(root)), shown_(root), max_depth_(max_depth), max_files_(max_files) {}

// Each call that answers true must be paired with one leave(); after false, leave() must not be
// called. Once a refusal is set, no further folder is entered.
bool FolderWalk::enter(const fs::path& folder) {
  if (refusal_ || !inside(folder)) return false;
  struct stat info {};
  // stat follows links, so a link and its target give the same device and inode and count as one
  // folder.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // depth_ is still the number of folders currently open, which is this folder's own depth. With a
  // limit of 2, the root (0) and depths 1 and 2 are entered, and depth 3 stops the walk.
  if (depth_ > max_depth_) {
    refusal_ = "The folder " + tavlen::path_text(shown_) + " nests folders more than " + std::to_string(max_depth_) +
               " deep, the most one import walks; nothing was imported.";
    return false;
  }
  // Entries stay in the set after leave(), so a second link to a finished folder is turned down as
  // well as a cycle.
  if (!seen_.emplace(static_cast<std::uintmax_t>(info.st_dev), static_cast<std::uintmax_t>(info.st_ino)).second)
    return false;
  ++depth_;
  return true;
}

void FolderWalk::leave() {
  if (depth_ > 0) --depth_;
}

bool FolderWalk::take_file() {
  if (refusal_) return false;
  // Counts first, then compares: with a limit of 3 the third file is accepted and the fourth stops
  // the walk.
  if (++files_ <= max_files_) return true;
  refusal_ = "The folder " + tavlen::path_text(shown_) + " holds more than " + grouped(max_files_) +
             " files, the most one import reads; nothing was imported.";
  return false;
}

bool FolderWalk::inside(const fs::path& entry) const {
  std::error_code ec;
  if (!fs::is_symlink(entry, ec)) return true;
  // A link whose target cannot be resolved, such as a dangling one, is left out.
  fs::path target = fs::canonical(entry, ec);
  return !ec && within(target, root_);
}

std::vector<fs::path> FolderWalk::entries(const fs::path& folder) const {
  std::vector<fs::path> out = visible_entries(folder);
  std::erase_if(out, [&](const fs::path& entry) { return !inside(entry); });
  return out;
}

std::string md_sort_key(const fs::path& path) {
  // A folder name has no extension to drop: "Part 1.5" must keep its ".5", which stem() would cut.
  std::string key = is_folder(path) ? name_text(path) : path.stem().native();
  return tavlen::is_valid_utf8(key) ? key : std::string();
}

std::strong_ordering natural_cmp(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (true) {
    // When one text runs out first, the shorter sorts first; when both end together, the byte
    // comparison below decides.
    if (j >= b.size()) {
      if (i < a.size()) return std::strong_ordering::greater;
      break;
    }
    if (i >= a.size()) return std::strong_ordering::less;
    if (is_ascii_digit(static_cast<unsigned char>(a[i])) && is_ascii_digit(static_cast<unsigned char>(b[j]))) {
      // Moves the index past the whole run of digits and returns the run without leading zeros; a
      // run of zeros gives an empty view.
      auto digits = [](std::string_view t, std::size_t& k) {
        std::size_t start = k;
        while (k < t.size() && is_ascii_digit(static_cast<unsigned char>(t[k]))) ++k;
        std::string_view run = t.substr(start, k - start);
        while (!run.empty() && run.front() == '0') run.remove_prefix(1);
        return run;
      };
      std::string_view x = digits(a, i), y = digits(b, j);
      // Without leading zeros the longer run is the larger number, so "9" sorts before "10". Runs
      // of equal length compare digit by digit, and no conversion can overflow.
      if (x.size() != y.size()) return x.size() < y.size() ? std::strong_ordering::less : std::strong_ordering::greater;
      if (auto c = x.compare(y); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
      continue;
    }
    char32_t x = document::next_char(a, i), y = document::next_char(b, j);
    if (x == y) continue;
    if (auto c = lower_char(x).compare(lower_char(y)); c != 0)
      return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Only texts that differ in case or leading zeros alone get this far with a difference: "file07"
  // and "file7" tie above, and here "file07" comes first.
  if (auto c = a.compare(b); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

std::vector<fs::path> visible_entries(const fs::path& folder) {
  std::vector<std::pair<std::string, fs::path>> keyed;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // The error-code forms do not throw: a folder that cannot be opened skips the loop, and an error
  // midway keeps the entries listed so far.
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = name_text(it->path());
    if (tavlen::is_valid_utf8(name) && !name.empty() && name.front() == '.') continue;
    // The key is computed once per entry, since md_sort_key asks the file system and the sort
    // would repeat that in every comparison.
    keyed.emplace_back(md_sort_key(it->path()), it->path());
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& x, const auto& y) { return natural_cmp(x.first, y.first) < 0; });
  std::vector<fs::path> out;
  out.reserve(keyed.size());
  for (auto& [key, path] : keyed) out.push_back(std::move(path));
  return out;
}

std::string md_name_title(std::string_view name) {
  std::string_view trimmed = tavlen::trim_white_space(name);
  std::string title;
  // FullMatch leaves the title unset when the name does not fit the pattern; then the trimmed name
  // itself is the title.
  if (RE2::FullMatch(trimmed, name_title_re(), &title)) return tavlen::trimmed(title);
  return std::string(trimmed);
}

bool is_md_path(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::string extension = path.extension().native();
  if (extension.empty()) return false;
  // extension() includes its dot, which must go before the comparison. A file named just ".md" has
  // no extension and was turned away above.
  extension.erase(0, 1);
  if (!tavlen::is_valid_utf8(extension)) return false;
  extension = tavlen::ascii_lower(extension);
  return extension == "md" || extension == "markdown";
}

bool md_tree_has_md(const fs::path& folder, const fs::path& root) {
  // A fresh walk for each call, so folders seen by an earlier search do not hide anything here. A
  // stop at a limit simply answers false.
  FolderWalk walk(root.empty() ? folder : root);
  return tree_has_md(folder, walk);
}

Result<bool> md_tree_has_md_within(const fs::path& folder) {
  FolderWalk walk(folder);
  // A file found wins over a refusal: the sentence matters only when the search ended without an
  // answer.
  if (tree_has_md(folder, walk)) return true;
  if (walk.refusal()) return tavlen::err(*walk.refusal());
  return false;
}

std::optional<LongformIndex> parse_longform_index(std::string_view text) {
  std::vector<std::string_view> lines = import::text::lines_of(text);
  if (lines.empty() || tavlen::trim_white_space(lines[0]) != "---") return std::nullopt;
  std::vector<std::string_view> front;
  for (std::size_t i = 1; i < lines.size() && tavlen::trim_white_space(lines[i]) != "---"; ++i) front.push_back(lines[i]);
  auto without_trailing = [](std::string_view line) { return tavlen::trim_end_white_space(line); };
  bool longform = false, drafts = false;
  for (auto line : front) {
    // Only trailing space is trimmed, so the key must start its line and have no value after it;
    // an indented "longform:" does not count.
    longform |= without_trailing(line) == "longform:";
    drafts |= without_trailing(line) == "drafts:";
  }
  if (!longform) {
    // An empty index still marks the note as an index, so md_dir_items leaves it out of the items
    // although it orders nothing.
    if (drafts && text.find("managed by Longform") != std::string_view::npos) return LongformIndex{};
    return std::nullopt;
  }
  LongformIndex index;
  // Reads the list after the key line at `at`; answers the line after the list.
  auto read_list = [&](std::size_t at, auto add) {
    std::size_t base_indent = leading_space(front[at]);
    std::optional<std::size_t> base_column;
    std::size_t i = at + 1;
    for (; i < front.size(); ++i) {
      std::string_view line = front[i];
      std::size_t indent = leading_space(line);
      // The list ends at a blank line, at one without a dash, or at one indented no deeper than
      // its key. The size test must precede line[indent].
      if (indent <= base_indent || indent >= line.size() || line[indent] != '-') break;
      std::size_t column = indent;
      std::string_view rest = line.substr(indent);
      // Each dash moves the column on with the space after it. If "  - A" comes first, its text
      // column 4 becomes the base; "    - B" and "  - - B" both reach column 6, giving depth (6 -
      // 4) / 2 = 1.
      while (rest.starts_with('-')) {
        std::size_t consumed = 1 + leading_space(rest.substr(1));
        column += consumed;
        rest.remove_prefix(consumed);
      }
      if (!base_column) base_column = column;
      std::string item = strip_quotes(tavlen::trim_white_space(rest));
      if (item.empty()) continue;
      // An item left of the first one gets depth 0; the unsigned subtraction would otherwise wrap
      // round.
      add(std::move(item), column < *base_column ? 0 : (column - *base_column) / 2);
    }
    return i;
  };
  // No increment in the header: read_list answers the line that ended its list, which must still
  // be examined as a possible key.
  for (std::size_t i = 0; i < front.size();) {
    std::string_view line = tavlen::trim_white_space(front[i]);
    auto colon = line.find(':');
    std::string_view key = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : tavlen::trim_white_space(line.substr(colon + 1));
    if (key == "scenes" && value.empty()) {
      i = read_list(i, [&](std::string item, std::uint64_t depth) { index.scenes.emplace_back(std::move(item), depth); });
    } else if (key == "ignoredFiles" && value.empty()) {
      i = read_list(i, [&](std::string item, std::uint64_t) { index.ignored_files.push_back(std::move(item)); });
    } else {
      if (key == "sceneFolder") index.scene_folder = strip_quotes(value);
      ++i;
    }
  }
  return index;
}

std::vector<MdItem> md_dir_items(const fs::path& folder, const fs::path& root) {
  // Used only for its root and its link check; no folder is entered, so the depth and file limits
  // play no part here.
  const FolderWalk walk(root.empty() ? folder : root);
  std::vector<fs::path> entries = walk.entries(folder);
  std::vector<bool> taken(entries.size(), false);
  std::optional<LongformIndex> index;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!is_md_path(entries[i])) continue;
    auto found = parse_longform_index(note_text(entries[i]));
    if (!found) continue;
    taken[i] = true;
    // Every index note is taken out of the items, but the first one that lists scenes sets the
    // order; one without scenes serves only until a later one replaces it.
    if (!index || index->scenes.empty()) index = std::move(found);
  }

  // A scene folder counts only inside the walked folder: the index is outside input, and
  // "../elsewhere" must not pull files from beyond what the author chose.
  std::optional<fs::path> scene_folder;
  if (index && index->scene_folder) {
    std::string_view name = *index->scene_folder;
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
    // The outer slashes are gone by now; joining a name with a leading "/" would have replaced the
    // folder altogether.
    fs::path candidate = folder / std::string(name);
    if (!name.empty() && name != "." && is_folder(candidate) &&
        within(canonical_or_same(candidate), canonical_or_same(folder)))
      scene_folder = candidate;
  }
  std::vector<fs::path> candidates;
  std::vector<bool> candidate_taken;
  std::vector<std::optional<std::size_t>> entry_of;  // a candidate's index among the entries
  if (scene_folder) {
    for (auto& path : walk.entries(*scene_folder))
      if (is_md_path(path)) {
        candidates.push_back(path);
        entry_of.push_back(std::nullopt);
      }
  } else {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (is_md_path(entries[i])) {
        candidates.push_back(entries[i]);
        entry_of.push_back(i);
      }
  }
  candidate_taken.assign(candidates.size(), false);
  // Marks the candidate and, when it is also an entry of this folder, that entry, so the last loop
  // does not list it again.
  auto take = [&](std::size_t c) {
    candidate_taken[c] = true;
    if (entry_of[c]) taken[*entry_of[c]] = true;
  };
  for (std::size_t c = 0; c < candidates.size(); ++c)
    if (entry_of[c] && taken[*entry_of[c]]) candidate_taken[c] = true;

  std::vector<MdItem> items;
  if (index) {
    for (const auto& [name, depth] : index->scenes) {
      std::string wanted = tavlen::ascii_lower(name);
      // Each file serves one scene at most: a repeated name takes the next file with that stem,
      // and a scene without a file adds nothing.
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (candidate_taken[c] || tavlen::ascii_lower(stem_text(candidates[c])) != wanted) continue;
        take(c);
        items.push_back(MdFile{candidates[c], depth});
        break;
      }
    }
    std::vector<std::unique_ptr<RE2>> patterns;
    for (const auto& pattern : index->ignored_files) {
      std::string expression = "(?i)^";
      std::string_view rest = pattern;
      for (bool first = true;; first = false) {
        auto star = rest.find('*');
        if (!first) expression += ".*";
        // The text between stars is quoted, so a dot matches only a dot. "draft*" gives
        // "(?i)^draft.*$": the star ends the first piece, and the empty rest adds only ".*".
        expression += RE2::QuoteMeta(rest.substr(0, star));
        if (star == std::string_view::npos) break;
        rest.remove_prefix(star + 1);
      }
      expression += "$";
      auto re = std::make_unique<RE2>(expression, RE2::Quiet);
      if (re->ok()) patterns.push_back(std::move(re));
    }
    // Runs after the scenes were taken, so a file that is both listed and ignored remains a scene.
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      if (candidate_taken[c]) continue;
      std::string stem = stem_text(candidates[c]);
      for (const auto& re : patterns)
        if (RE2::FullMatch(stem, *re)) {
          take(c);
          break;
        }
    }
    // Unlisted files of the scene folder follow the scenes at depth 0. They are not among the
    // entries, so the last loop would never reach them.
    if (scene_folder) {
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (candidate_taken[c]) continue;
        take(c);
        items.push_back(MdFile{candidates[c], 0});
      }
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (taken[i]) continue;
    // The scene folder's files are already items. Canonical paths are compared because the index
    // may spell the folder differently or reach it through a link.
    if (scene_folder && canonical_or_same(entries[i]) == canonical_or_same(*scene_folder)) continue;
    if (is_md_path(entries[i])) items.push_back(MdFile{entries[i], 0});
    else if (is_folder(entries[i]) && md_tree_has_md(entries[i], walk.root())) items.push_back(MdFolder{entries[i]});
  }
  return items;
}

}  // namespace tavlen::import
