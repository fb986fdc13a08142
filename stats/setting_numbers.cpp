// The strict reading of integers stored as project-setting text.
#include "setting_numbers.h"

#include <charconv>

namespace stats {

std::optional<std::int64_t> parse_setting_integer(std::string_view text) {
  // from_chars takes a "-" but not a "+", and a sign must be followed by digits.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  const char* first = negative ? digits.data() - 1 : digits.data();
  const char* last = digits.data() + digits.size();
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace stats
