// Soft hyphens from libhyphen's patterns, put into the text of an XHTML page.
#include "epub/kindle_hyphenation.h"

#include <hyphen.h>
#include <unicode/uchar.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"

namespace tavlen::epub {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMinLetters = 8;
constexpr std::size_t kMinAround = 2;  // letters kept together at each end of a word
constexpr std::string_view kSoftHyphen = "&#173;";

struct DictFree {
  void operator()(HyphenDict* dict) const { hnj_hyphen_free(dict); }
};
using Dict = std::unique_ptr<HyphenDict, DictFree>;

// The staged file names for a language tag ("en-US", "pt_PT", "nb"): the region's own patterns
// first, then the language's.
std::vector<std::string> candidate_names(std::string_view language) {
  std::string tag;
  for (char c : language) tag += c == '-' ? '_' : tavlen::ascii_lower(c);
  if (tag.empty()) tag = "en_us";
  std::string lang = tag.substr(0, tag.find('_'));
  if (lang == "no" || lang == "nn") lang = "nb";
  std::vector<std::string> names;
  if (tag.size() > lang.size()) names.push_back("hyph_" + lang + "_" + tag.substr(tag.find('_') + 1) + ".dic");
  names.push_back("hyph_" + lang + ".dic");
  return names;
}

// Loaded once per file for the life of the process; libhyphen only reads a loaded dictionary.
HyphenDict* dictionary_for(std::string_view language, const fs::path& dir) {
  static std::mutex mutex;
  static std::map<std::string, Dict> loaded;
  std::lock_guard lock(mutex);
  for (const std::string& name : candidate_names(language)) {
    const fs::path file = dir / name;
    auto it = loaded.find(file.string());
    if (it == loaded.end()) {
      std::error_code ec;
      Dict dict(fs::is_regular_file(file, ec) ? hnj_hyphen_load(file.c_str()) : nullptr);
      it = loaded.emplace(file.string(), std::move(dict)).first;
    }
    if (it->second) return it->second.get();
  }
  return nullptr;
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = tavlen::utf8_sequence_length(text, i);
    if (length == 0) length = 1;
    char32_t cp = static_cast<unsigned char>(text[i]);
    if (length > 1) {
      cp &= 0xFF >> (length + 1);
      for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out += cp;
    i += length;
  }
  return out;
}

bool is_letter(char32_t cp) { return u_isalpha(static_cast<UChar32>(cp)) != 0; }

// The word with a soft hyphen at each break point the patterns give.
std::string hyphenate_word(HyphenDict* dict, const std::u32string& word) {
  std::string lower;
  for (char32_t cp : word) tavlen::append_utf8(lower, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
  std::vector<char> hyphens(lower.size() + 5, 0);
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  std::vector<bool> break_after(word.size(), false);
  // With UTF-8 patterns libhyphen answers one entry per letter, not per byte.
  if (hnj_hyphen_hyphenate2(dict, lower.data(), static_cast<int>(lower.size()), hyphens.data(),
                            nullptr, &rep, &pos, &cut) == 0) {
    for (std::size_t k = 0; k < word.size(); ++k) {
      // A break that changes the spelling (German "Schiffahrt") cannot be a soft hyphen.
      if (!(hyphens[k] & 1) || (rep && rep[k])) continue;
      if (k + 1 >= kMinAround && k + 1 + kMinAround <= word.size()) break_after[k] = true;
    }
  }
  if (rep) {
    for (std::size_t i = 0; i < lower.size(); ++i) std::free(rep[i]);
    std::free(rep);
  }
  std::free(pos);
  std::free(cut);

  std::string out;
  for (std::size_t k = 0; k < word.size(); ++k) {
    tavlen::append_utf8(out, word[k]);
    if (break_after[k]) out += kSoftHyphen;
  }
  return out;
}

// Text between tags: each run of letters long enough is hyphenated, everything else copied.
void hyphenate_text(HyphenDict* dict, std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {  // an entity passes whole
      std::size_t end = text.find(';', i);
      end = end == std::string_view::npos ? text.size() : end + 1;
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    std::size_t j = i;
    std::u32string word;
    while (j < text.size() && text[j] != '&') {
      std::size_t length = tavlen::utf8_sequence_length(text, j);
      if (length == 0) length = 1;
      std::u32string cp = decode(text.substr(j, length));
      if (cp.empty() || !is_letter(cp[0])) break;
      word += cp[0];
      j += length;
    }
    if (j == i) {
      std::size_t length = tavlen::utf8_sequence_length(text, i);
      if (length == 0) length = 1;
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    if (word.size() >= kMinLetters) out += hyphenate_word(dict, word);
    else out.append(text.substr(i, j - i));
    i = j;
  }
}

// The name of the element a tag opens or closes, lower case ("" for comments and declarations).
std::string tag_name(std::string_view tag) {
  std::size_t i = 1;
  if (i < tag.size() && tag[i] == '/') ++i;
  std::string name;
  while (i < tag.size() && (tavlen::is_ascii_alnum(tag[i]) || tag[i] == ':')) {
    name += tavlen::ascii_lower(tag[i]);
    ++i;
  }
  return name;
}

}  // namespace

fs::path hyphenation_dir() {
  // Where the program lies does not change while it runs: looked up once, not for every section.
  static const fs::path found = [] {
    auto exe = platform::executable_path();
    std::error_code ec;
    const fs::path dir = exe ? exe->parent_path() : fs::current_path(ec);
    fs::path beside = dir / "assets" / "hyphen";
    if (fs::is_directory(beside, ec)) return beside;
    return dir / ".." / "share" / "tavlen" / "hyphen";
  }();
  return found;
}

bool has_hyphenation_patterns(std::string_view language, const fs::path& patterns_dir) {
  return dictionary_for(language, patterns_dir) != nullptr;
}

std::string soft_hyphenate_word(std::string_view word, std::string_view language, const fs::path& patterns_dir) {
  HyphenDict* dict = dictionary_for(language, patterns_dir);
  if (!dict || word.empty()) return std::string(word);
  return hyphenate_word(dict, decode(word));
}

std::string apply_kindle_hyphenation(std::string_view xhtml, std::string_view language) {
  return apply_kindle_hyphenation(xhtml, language, hyphenation_dir());
}

std::string apply_kindle_hyphenation(std::string_view xhtml, std::string_view language,
                                     const fs::path& patterns_dir) {
  HyphenDict* dict = dictionary_for(language, patterns_dir);
  if (!dict) return std::string(xhtml);
  std::string out;
  out.reserve(xhtml.size() + xhtml.size() / 8);
  std::string skipping;  // the element whose text is left alone, while inside it
  std::size_t i = 0;
  while (i < xhtml.size()) {
    if (xhtml[i] == '<') {
      std::size_t end = xhtml.find('>', i);
      end = end == std::string_view::npos ? xhtml.size() : end + 1;
      std::string_view tag = xhtml.substr(i, end - i);
      const std::string name = tag_name(tag);
      const bool closing = tag.size() > 1 && tag[1] == '/';
      const bool self_closing = tag.size() > 2 && tag[tag.size() - 2] == '/';
      if (skipping.empty() && !closing && !self_closing &&
          (name == "head" || name == "style" || name == "script")) {
        skipping = name;
      } else if (closing && name == skipping) {
        skipping.clear();
      }
      out.append(tag);
      i = end;
      continue;
    }
    std::size_t end = xhtml.find('<', i);
    if (end == std::string_view::npos) end = xhtml.size();
    if (skipping.empty()) hyphenate_text(dict, xhtml.substr(i, end - i), out);
    else out.append(xhtml.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace tavlen::epub
