// The personal dictionary: the words of `Config::custom_dictionary` that spell checking never
// flags, changed by three commands that save the settings file, and the reading and writing of
// word-list files for its import and export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/config.h"

namespace tavlen::settings {

// A word-list file larger than this is refused: 8 MiB, a file of exactly this size is read.
inline constexpr std::uintmax_t kMaxWordListBytes = 8 * 1024 * 1024;

// Command "add_to_dictionary" {"word"}: the word, trimmed of Unicode white space, appended unless
// an equal entry (byte for byte) is there already. Answers the whole list, or "Cannot add an empty
// word to the dictionary" for a word of white space only, or the save's error.
//
// Every change is one locked step on the settings file as it stands (`change_config`), so words
// added in another window at the same time are kept, and takes effect in memory only once the
// file holds it, so a word the author was told could not be added is not in effect either.
tavlen::Result<std::vector<std::string>> add_to_dictionary(ConfigState& state, std::string_view word);

// Command "add_words_to_dictionary" {"words"}: each word trimmed; empty ones, ones already there
// and repeats within the request skipped; the rest appended in order. The file is written only
// when a word was added. Answers the whole list or the save's error.
tavlen::Result<std::vector<std::string>> add_words_to_dictionary(ConfigState& state,
                                                                 const std::vector<std::string>& words);

// Command "remove_words_from_dictionary" {"words"}: every entry equal to one of the words as sent
// (not trimmed) removed, the rest kept in order; written only when the list became shorter.
tavlen::Result<std::vector<std::string>> remove_words_from_dictionary(ConfigState& state,
                                                                      const std::vector<std::string>& words);

// Command "read_dictionary_file" {"path"}: the file's text, invalid UTF-8 replaced by U+FFFD;
// "Couldn't open {}: {}", "{} is {:.1} MB, which is too large to be a word list. ..." or
// "Couldn't read {}: {}".
tavlen::Result<std::string> read_dictionary_file(const std::string& path);

// Command "write_dictionary_file" {"path", "contents"}: writes the text whole (a failed write
// leaves no half-written file). An extension other than .txt or .dic in any case is refused with
// "A dictionary is saved as a plain word list — .txt or .dic, not .{}."; a path without one is
// written. A failure answers "Couldn't write {}: {}".
tavlen::Status write_dictionary_file(const std::string& path, std::string_view contents);

}  // namespace tavlen::settings
