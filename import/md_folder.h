// The Markdown folder walk: which entries of a folder an import takes and in which order (hidden
// entries left out, names in natural order, a Longform index note's scene order), the titles that
// names give, and the guard that keeps a walk through folder links from going round in circles.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.h"
#include "import/internal/import_limits.h"

namespace tavlen::import {

// A Markdown file larger than this is read as empty when looking for an index note: no index
// note comes near it, and reading it would cost its whole size once per listing.
inline constexpr std::uintmax_t kMaxIndexNoteBytes = 64ull << 20;

// One walk of a chosen folder. A link is followed only while it stays inside the chosen folder;
// each folder is walked once, known by its device and inode, however many links lead to it; the
// walk stops with a sentence that names the limit when the folder nests too deep or holds too
// many files.
inline constexpr std::size_t kMaxWalkDepth = kImportLimits.walk_depth;
inline constexpr std::size_t kMaxWalkFiles = kImportLimits.walk_files;

class FolderWalk {
 public:
  // A walk of `root`, which counts as depth 0 once entered, within the given limits.
  explicit FolderWalk(const std::filesystem::path& root, std::size_t max_depth = kMaxWalkDepth,
                      std::size_t max_files = kMaxWalkFiles);

  // Enters `folder` when it lies inside the chosen folder, was not walked before and is not too
  // deep; answers whether it did. Past the depth limit the walk stops with its sentence.
  bool enter(const std::filesystem::path& folder);
  // Leaves the folder entered last.
  void leave();
  // Counts one file taken by the walk; answers false, and stops the walk with its sentence, past
  // the file limit.
  bool take_file();
  // Whether an entry may be read: it is no link, or its target lies inside the chosen folder.
  bool inside(const std::filesystem::path& entry) const;
  // The visible entries of a folder that are inside the chosen folder, in natural order.
  std::vector<std::filesystem::path> entries(const std::filesystem::path& folder) const;

  // The sentence the walk stopped with, when it did.
  const std::optional<std::string>& refusal() const { return refusal_; }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;  // canonical
  std::filesystem::path shown_; // as the author chose it
  std::set<std::pair<std::uintmax_t, std::uintmax_t>> seen_;  // (device, inode)
  std::size_t max_depth_;
  std::size_t max_files_;
  std::size_t depth_ = 0;
  std::size_t files_ = 0;
  std::optional<std::string> refusal_;
};

// The entries of a folder (full paths) without hidden ones (a UTF-8 name starting with "."), in
// natural order of their sort keys; a stable sort keeps the system's order among equal keys.
// An unreadable folder gives none.
std::vector<std::filesystem::path> visible_entries(const std::filesystem::path& folder);

// A folder's whole name, else the file's stem; empty for a name that is not UTF-8.
std::string md_sort_key(const std::filesystem::path& path);

// Natural order: runs of ASCII digits compare by their value (any length), other characters by
// their full lower-case mapping; texts equal so far are ordered by their bytes.
std::strong_ordering natural_cmp(std::string_view a, std::string_view b);

// The title a name gives: the trimmed name without a leading number of one to four digits and
// its separator when a letter follows ("01 - Prologue" -> "Prologue"; "1984" stays).
std::string md_name_title(std::string_view name);

// A regular file (links followed) whose extension is "md" or "markdown" in any ASCII case.
bool is_md_path(const std::filesystem::path& path);

// Whether a Markdown file lies anywhere below the folder (folder links followed while they stay
// inside `root`, the folder itself when empty; each folder entered once).
bool md_tree_has_md(const std::filesystem::path& folder, const std::filesystem::path& root = {});
// The same for a chosen folder, or the walk's sentence when it found none before it stopped at a
// limit.
Result<bool> md_tree_has_md_within(const std::filesystem::path& folder);

// What a Longform index note gives.
struct LongformIndex {
  std::vector<std::pair<std::string, std::uint64_t>> scenes;  // scene names with their depth
  std::vector<std::string> ignored_files;                     // stem patterns, "*" any run
  std::optional<std::string> scene_folder;                    // relative to the note's folder
};
std::optional<LongformIndex> parse_longform_index(std::string_view text);

// One item of a folder: a Markdown file with its scene depth, or a folder that holds Markdown.
struct MdFile {
  std::filesystem::path path;
  std::uint64_t depth = 0;
};
struct MdFolder {
  std::filesystem::path path;
};
using MdItem = std::variant<MdFile, MdFolder>;

// The items of a folder in import order: scenes of an index note first (from its scene folder
// when that lies inside the folder), then the rest in natural order; index notes and ignored
// files are no items; links that lead out of `root` (the folder itself when empty) are left out.
// Never fails.
std::vector<MdItem> md_dir_items(const std::filesystem::path& folder, const std::filesystem::path& root = {});

}  // namespace tavlen::import
