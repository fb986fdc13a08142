// The count of what a BibTeX file's abbreviations make, as the reader tokenises the file.
#include <gtest/gtest.h>

#include <string>

#include "citations/bibtex_strings.h"

namespace tavlen::citations {
namespace {

// Each case gives the entries the reader would reach and the bytes that expanded abbreviations
// make. Literal text is not counted, so `s # {!}` adds only the length of s.
TEST(BibtexStrings, CountsEveryUseAsTheReaderExpandsIt) {
  const std::string ten(10, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::uint64_t entries, made;
  };
  // Building an abbreviation from others counts as well as using it: `t = s # s` makes 20 bytes
  // and `title = t` makes 20 more, hence 40. An unclosed entry is not counted, but the 10 bytes
  // expanded before the break are.
  const Case cases[] = {
      {"no abbreviations", "@book{a, title = {T}, year = 2001}\n@misc(b, note = \"n\")", 2, 0},
      {"a quoted one used twice", "@string{s = \"" + ten + "\"}@misc{a, title = s, note = s # {!}}", 1, 20},
      {"names in any case", "@STRING{Ss = {" + ten + "}}@misc{a, title = sS}", 1, 10},
      {"braces and escapes inside", "@string{s = \"a{b\"c}\\{d\"}@misc{a, title = s}", 1, 9},
      {"a closing brace is text inside quotes", "@string{s = \"a}b\"}@misc{a, title = s}", 1, 3},
      {"a number", "@string{s = 12345}@misc{a, title = s}", 1, 5},
      {"a name the file never defines", "@misc{a, month = jan}", 1, kPredefinedStringBytes},
      {"one built from another", "@string{s = \"" + ten + "\"}@string{t = s # s}@misc{a, title = t}", 1, 40},
      {"in a preamble", "@string{s = \"" + ten + "\"}@preamble{s # s}", 0, 20},
      {"a comment line passes over an entry", "@comment{a, title = s}\n@string{s = \"" + ten + "\"}", 0, 0},
      {"a bare @comment is an entry", "@string{s = \"" + ten + "\"}@comment\n{a, title = s}", 1, 10},
      {"a % comment in an entry", "@string{s = \"" + ten + "\"}@misc{a, % title = s\n note = s}", 1, 10},
      {"counting stops where the reader would", "@string{s = \"" + ten + "\"}@misc{a, title = s\n@misc{b, title = s}", 0, 10},
  };
  for (const auto& c : cases) {
    StringExpansion counted = count_string_expansion(c.text);
    EXPECT_EQ(counted.entries, c.entries) << c.what;
    EXPECT_EQ(counted.made, c.made) << c.what;
  }
  // Doubling sixty times stops growing instead of wrapping around.
  std::string doubling = "@string{a0 = \"xxxxxxxx\"}";
  // Abbreviation number i stands for 8·2^i bytes, so number 61 would need 2^64, one more than 64
  // bits can hold. The chain runs on to 70 to go well past that point.
  for (int i = 1; i <= 70; ++i)
    doubling += "@string{a" + std::to_string(i) + " = a" + std::to_string(i - 1) + " # a" + std::to_string(i - 1) + "}";
  // Only a lower bound is checked, so the exact ceiling of the count may change without breaking
  // this test.
  EXPECT_GT(count_string_expansion(doubling + "@misc{k, title = a70}").made, std::uint64_t{1} << 60);
}

}  // namespace
}  // namespace tavlen::citations
