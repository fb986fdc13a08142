// The personal dictionary's commands: changing the list and saving the settings file, and the
// word-list files of its import and export.
#include "settings/custom_dictionary.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/number_text.h"
#include "common/text.h"

namespace tavlen::settings {

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// Applies one change of the list to the settings file as it stands (another window may have
// changed the list since this one read it) and answers the list now in effect.
tavlen::Result<Words> change_list(ConfigState& state, const std::function<bool(Words&)>& change) {
  auto changed = change_config(state, [&](Config& config) { return change(config.custom_dictionary); });
  if (!changed) return changed.take_error();
  return std::move(changed->custom_dictionary);
}

std::string os_error() { return std::strerror(errno); }

}  // namespace

tavlen::Result<Words> add_to_dictionary(ConfigState& state, std::string_view word) {
  const std::string entry = tavlen::trimmed(word);
  if (entry.empty()) return err("Cannot add an empty word to the dictionary");
  return change_list(state, [&](Words& list) {
    if (std::find(list.begin(), list.end(), entry) != list.end()) return false;
    list.push_back(entry);
    return true;
  });
}

tavlen::Result<Words> add_words_to_dictionary(ConfigState& state, const Words& words) {
  return change_list(state, [&](Words& list) {
    std::set<std::string, std::less<>> present(list.begin(), list.end());
    const std::size_t before = list.size();
    for (const std::string& word : words) {
      std::string entry = tavlen::trimmed(word);
      if (entry.empty() || !present.insert(entry).second) continue;
      list.push_back(std::move(entry));
    }
    return list.size() != before;
  });
}

tavlen::Result<Words> remove_words_from_dictionary(ConfigState& state, const Words& words) {
  const std::set<std::string, std::less<>> gone(words.begin(), words.end());
  return change_list(state, [&](Words& list) {
    return std::erase_if(list, [&](const std::string& entry) { return gone.contains(entry); }) > 0;
  });
}

tavlen::Result<std::string> read_dictionary_file(const std::string& path) {
  if (tavlen::Status regular = tavlen::check_regular_file(path); !regular) return regular.take_error();
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return err("Couldn't open " + path + ": " + ec.message());
  if (size > kMaxWordListBytes) {
    return err(path + " is " + tavlen::fixed_f64(static_cast<double>(size) / (1024.0 * 1024.0), 1) +
               " MB, which is too large to be a word list. Pick a .txt or .dic file with one word per line.");
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err("Couldn't open " + path + ": " + os_error());
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string why = os_error();
      ::close(fd);
      return err("Couldn't read " + path + ": " + why);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A file that grew past the limit since it was measured is not read on.
    if (bytes.size() > kMaxWordListBytes) break;
  }
  ::close(fd);
  if (bytes.size() > kMaxWordListBytes) bytes.resize(kMaxWordListBytes);
  return utf8_lossy(bytes);
}

tavlen::Status write_dictionary_file(const std::string& path, std::string_view contents) {
  const std::string extension = fs::path(path).extension().string();
  if (extension.size() > 1) {
    const std::string lower = tavlen::ascii_lower(extension.substr(1));
    if (lower != "txt" && lower != "dic")
      return err("A dictionary is saved as a plain word list \u2014 .txt or .dic, not ." + lower + ".");
  }
  if (auto written = write_file_atomic(path, contents); !written) {
    // The atomic write names the target in its own words; the reason is what the author needs.
    const std::string prefix = "Could not write " + path_text(path) + ": ";
    std::string why = written.error();
    if (why.starts_with(prefix)) why = why.substr(prefix.size());
    if (why.ends_with('.')) why.pop_back();
    return err("Couldn't write " + path + ": " + why);
  }
  return {};
}

}  // namespace tavlen::settings
