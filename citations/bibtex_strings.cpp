#include "citations/bibtex_strings.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace tavlen::citations {

namespace {

// Sizes stop growing here: a chain of abbreviations that each double the last passes any count.
constexpr std::uint64_t kSaturated = UINT64_MAX / 4;

std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
  return a >= kSaturated || b >= kSaturated - a ? kSaturated : a + b;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool starts_name(char c) { return is_letter(c) || c == '_'; }
bool in_name(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == ':' || c == '+' || c == '-'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The reader's tokens, followed through its states: between entries, an entry's type and key,
// its fields, and quoted and braced values. Each step answers false where the reader would stop
// with an error.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text) {}

  StringExpansion run() {
    while (at_ < t_.size()) {
      if (t_[at_] != '@') {
        auto next = t_.find('@', at_);
        at_ = next == std::string_view::npos ? t_.size() : next;
        continue;
      }
      // "@comment" and the rest of its line are passed over, when its line goes on after it.
      if (starts_with_word(at_ + 1, "comment") && at_ + 8 < t_.size() && t_[at_ + 8] != '\n' && t_[at_ + 8] != '\r') {
        auto end = t_.find_first_of("\r\n", at_);
        at_ = end == std::string_view::npos ? t_.size() : end;
        continue;
      }
      ++at_;
      if (!entry()) break;
    }
    return out_;
  }

 private:
  bool starts_with_word(std::size_t from, std::string_view word) const {
    if (from + word.size() > t_.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (lower(t_[from + k]) != word[k]) return false;
    return true;
  }

  // White space and "%" comments, which run to the end of their line.
  void blank() {
    while (at_ < t_.size()) {
      if (is_space(t_[at_])) {
        ++at_;
      } else if (t_[at_] == '%') {
        auto end = t_.find_first_of("\r\n", at_);
        at_ = end == std::string_view::npos ? t_.size() : end;
      } else {
        break;
      }
    }
  }

  bool take(char c) {
    if (at_ >= t_.size() || t_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool take_open() {
    if (at_ >= t_.size() || (t_[at_] != '{' && t_[at_] != '(')) return false;
    ++at_;
    return true;
  }
  bool take_close() {
    if (at_ >= t_.size() || (t_[at_] != '}' && t_[at_] != ')')) return false;
    ++at_;
    return true;
  }

  std::string name() {
    std::string out;
    if (at_ >= t_.size() || !starts_name(t_[at_])) return out;
    while (at_ < t_.size() && in_name(t_[at_])) out += lower(t_[at_++]);
    return out;
  }

  bool entry() {
    blank();
    if (starts_with_word(at_, "string")) {
      at_ += 6;
      blank();
      if (!take_open()) return false;
      blank();
      std::string key = name();
      if (key.empty()) return false;
      blank();
      if (!take('=')) return false;
      blank();
      auto size = expression();
      if (!size) return false;
      strings_[key] = *size;
      blank();
      return take_close();
    }
    if (starts_with_word(at_, "preamble")) {
      at_ += 8;
      blank();
      if (!take_open()) return false;
      blank();
      if (!expression()) return false;
      blank();
      return take_close();
    }
    if (name().empty()) return false;
    blank();
    if (!take_open()) return false;
    blank();
    // The key: anything up to a comma or white space.
    std::size_t key = at_;
    while (at_ < t_.size() && t_[at_] != ',' && !is_space(t_[at_])) ++at_;
    if (at_ == key || t_[key] == '{' || t_[key] == '(') return false;
    blank();
    if (!take(',')) return false;
    blank();
    while (at_ < t_.size() && starts_name(t_[at_])) {
      name();
      blank();
      if (!take('=')) return false;
      blank();
      if (!expression()) return false;
      blank();
      if (!take(',')) break;
      blank();
    }
    blank();
    if (!take_close()) return false;
    ++out_.entries;
    return true;
  }

  // The size of a value: parts joined with "#".
  std::optional<std::uint64_t> expression() {
    auto size = part();
    if (!size) return std::nullopt;
    blank();
    while (take('#')) {
      blank();
      auto next = part();
      if (!next) return std::nullopt;
      *size = plus(*size, *next);
      blank();
    }
    return size;
  }

  std::optional<std::uint64_t> part() {
    if (at_ >= t_.size()) return std::nullopt;
    char c = t_[at_];
    if (starts_name(c)) {
      auto found = strings_.find(name());
      std::uint64_t size = found == strings_.end() ? kPredefinedStringBytes : found->second;
      out_.made = plus(out_.made, size);
      return size;
    }
    if (is_digit(c) || (c == '-' && at_ + 1 < t_.size() && is_digit(t_[at_ + 1]))) {
      std::size_t from = at_++;
      while (at_ < t_.size() && is_digit(t_[at_])) ++at_;
      return at_ - from;
    }
    if (c == '"' || c == '{') return literal(c);
    return std::nullopt;
  }

  // A quoted or braced value makes the text between its delimiters, inner braces and all. Inside
  // quotes a closing brace is text; a backslash keeps the brace (or backslash) after it from
  // counting as one.
  std::optional<std::uint64_t> literal(char open) {
    std::size_t from = ++at_;
    std::size_t depth = open == '{' ? 1 : 0;
    while (at_ < t_.size()) {
      char c = t_[at_];
      char after = at_ + 1 < t_.size() ? t_[at_ + 1] : '\0';
      if (c == '\\' && (after == '\\' || after == '{' || (depth > 0 && after == '}'))) {
        at_ += 2;
        continue;
      }
      if (c == '{') {
        ++depth;
      } else if (c == '}' && depth > 0) {
        if (--depth == 0 && open == '{') return at_++ - from;
      } else if (c == '"' && depth == 0) {
        return at_++ - from;
      }
      ++at_;
    }
    return std::nullopt;
  }

  std::string_view t_;
  std::size_t at_ = 0;
  std::unordered_map<std::string, std::uint64_t> strings_;
  StringExpansion out_;
};

}  // namespace

StringExpansion count_string_expansion(std::string_view text) { return Scanner(text).run(); }

}  // namespace tavlen::citations
