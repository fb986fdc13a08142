// Shared helpers: time stamps, identifiers, digests, atomic writes, UTF-8 and quoted texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/digest.h"
#include "common/ids.h"
#include "common/text.h"

using namespace tavlen;
namespace fs = std::filesystem;
using namespace std::chrono;

// Pins the exact results of the shared helpers, mostly with tables that pair an input with its
// expected text and run through one loop. The tests of file writing use a fixture that gives each
// of them a folder of its own, and they count or list its entries to find temporaries left behind.
// The text tests sit at the edges of the rules: the first and last character of each UTF-8 length,
// sequences cut short, and white space of more than one byte. Error sentences are checked for the
// name of the file concerned.
TEST(Clock, Rfc3339UsesFewestFractionDigitsAndPlusOffset) {
  struct Case {
    long long nanos;
    const char* expected;
  } cases[] = {
      {0, "2025-03-14T09:26:53+00:00"},
      {120000000, "2025-03-14T09:26:53.120+00:00"},
      {123456000, "2025-03-14T09:26:53.123456+00:00"},
      {123456789, "2025-03-14T09:26:53.123456789+00:00"},
      {1, "2025-03-14T09:26:53.000000001+00:00"},
  };
  // A whole second, so the fraction printed comes from the case's nanoseconds alone. It grows in
  // groups of three digits: 120000000 gives ".120" and not ".12", and 0 gives no fraction at all.
  SystemTime base = sys_days{2025y / March / 14} + 9h + 26min + 53s;
  for (const auto& c : cases) {
    // The cast brings the sum to the system clock's own tick. The cases ending in 789 and 001
    // therefore need a clock that counts nanoseconds; a coarser tick would cut those digits before
    // the formatter sees them.
    auto when = time_point_cast<system_clock::duration>(base + nanoseconds(c.nanos));
    EXPECT_EQ(rfc3339_utc(when), c.expected) << c.nanos;
  }
}

TEST(Clock, LocalFormats) {
  EXPECT_TRUE(std::regex_match(local_date_today(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
  EXPECT_TRUE(std::regex_match(local_backup_stamp(),
                               std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})")));
  EXPECT_TRUE(std::regex_match(local_log_stamp(system_clock::now()),
                               std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})")));
  EXPECT_TRUE(std::regex_match(utc_stamp_now(), std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)")));
}

TEST(Ids, UuidV4IsLowerCaseHyphenatedAndRandom) {
  std::string a = new_uuid(), b = new_uuid();
  // The fixed 4 is the version digit. The digit after the third hyphen carries the variant in its
  // two top bits, binary 10, which leaves only 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(
      a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_NE(a, b);
}

TEST(Digest, Sha256AndBase64KnownValues) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  struct Case {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.plain), c.encoded);
    // The fallback text keeps a failed decode apart from a decode to the empty string, which is
    // the right result for the first case.
    EXPECT_EQ(base64_decode(c.encoded).value_or("<none>"), c.plain);
  }
  // The length is given because the bytes begin with a NUL; without it the string would end there
  // and be empty.
  std::string binary("\0\xff\x10", 3);
  EXPECT_EQ(base64_decode(base64_encode(binary)).value(), binary);
  // Two kinds of refusal: a character outside the alphabet after a complete group, and a text
  // whose length is not a multiple of four.
  EXPECT_FALSE(base64_decode("Zm9v!").has_value());
  EXPECT_FALSE(base64_decode("Zm9").has_value());
}

// Gives each test a new folder. GoogleTest builds a fresh fixture per test, and the random name
// keeps test runs at the same time apart. TearDown also runs after a failed ASSERT in the test
// body, so the folder goes either way.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tavlen-common-" + new_uuid());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

using AtomicFile = TempDir;

TEST_F(AtomicFile, CreatesFolderReplacesTargetAndLeavesNoTemporaryFile) {
  // Neither "a" nor "b" exists yet, so the first write has to create both folders; the second
  // write meets an existing file and has to replace it.
  fs::path target = dir / "a" / "b" / "settings.json";
  ASSERT_TRUE(write_file_atomic(target, "first").ok());
  ASSERT_TRUE(write_file_atomic(target, "second").ok());
  EXPECT_EQ(read_file(target).value(), "second");
  // A temporary left beside the target would raise the count to 2.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(target.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(AtomicFile, PiecesAreWrittenOneAfterTheOther) {
  fs::path target = dir / "book.pdf";
  ASSERT_TRUE(write_file_atomic(target, "old").ok());
  // The empty piece in the middle adds nothing and does not end the text early.
  ASSERT_TRUE(write_file_atomic(target, {"head|", "", "tail"}).ok());
  EXPECT_EQ(read_file(target).value(), "head|tail");
}

// A batch gives no target its new bytes before the commit, every one after it, and leaves no
// temporary behind, whether it commits, is dropped, or a rename fails (a folder in a target's place).
TEST_F(AtomicFile, ABatchNamesEveryFileAtItsCommitAndLeavesNoTemporary) {
  auto entries = [&](const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  };
  // One target exists before the batch and the others do not, so the commit has to both replace
  // and create.
  ASSERT_TRUE(write_file_atomic(dir / "kept" / "b.png", "old").ok());
  {
    AtomicBatch batch;
    ASSERT_TRUE(batch.add(dir / "kept" / "a.png", "first").ok());
    ASSERT_TRUE(batch.add(dir / "kept" / "b.png", "second").ok());
    ASSERT_TRUE(batch.add(dir / "other" / "c.png", "third").ok());
    // The files added so far must not show under their final names: b.png keeps its old bytes and
    // a.png is still absent.
    EXPECT_EQ(read_file(dir / "kept" / "b.png").value(), "old");
    EXPECT_FALSE(fs::exists(dir / "kept" / "a.png"));
    ASSERT_TRUE(batch.commit().ok());
  }
  EXPECT_EQ(entries(dir / "kept"), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(read_file(dir / "kept" / "a.png").value(), "first");
  EXPECT_EQ(read_file(dir / "kept" / "b.png").value(), "second");
  EXPECT_EQ(read_file(dir / "other" / "c.png").value(), "third");
  {
    AtomicBatch dropped;
    ASSERT_TRUE(dropped.add(dir / "dropped" / "d.png", "never").ok());
  }
  // The batch ended with its block, without a commit. Its folder remains, as add had made it for
  // the temporary, but nothing is left inside.
  EXPECT_TRUE(entries(dir / "dropped").empty());
  // A folder that is not empty stands where f.png should go, so the rename onto it fails. The adds
  // still succeed, because the final names are not touched until the commit.
  fs::create_directories(dir / "failed" / "f.png" / "inside");
  AtomicBatch failing;
  ASSERT_TRUE(failing.add(dir / "failed" / "e.png", "renamed first").ok());
  ASSERT_TRUE(failing.add(dir / "failed" / "f.png", "refused").ok());
  ASSERT_TRUE(failing.add(dir / "failed" / "g.png", "never renamed").ok());
  Status result = failing.commit();
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("f.png"), std::string::npos) << result.error();
  // The files are renamed in the order they were added, and a failure undoes nothing: e.png stays
  // with its new bytes, f.png is still the folder, and g.png never appears.
  EXPECT_EQ(entries(dir / "failed"), (std::vector<std::string>{"e.png", "f.png"}));
  EXPECT_EQ(read_file(dir / "failed" / "e.png").value(), "renamed first");
}

TEST_F(AtomicFile, FolderThatCannotBeMadeFailsWithASentence) {
  ASSERT_TRUE(write_file_atomic(dir / "file", "x").ok());
  // A regular file stands where the parent folder would have to be, so no folder can be made. The
  // file in the way must keep its content.
  Status result = write_file_atomic(dir / "file" / "inner.json", "y");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("inner.json"), std::string::npos);
  EXPECT_EQ(read_file(dir / "file").value(), "x");
}

TEST_F(AtomicFile, ScratchFileIsTheOwnersAloneAndReplacesALongerText) {
  fs::path target = dir / "job-1.typ";
  // The long text comes first so that a write which failed to cut the file to its new length would
  // leave a tail of the letter behind "short".
  ASSERT_TRUE(write_scratch_file(target, std::string(200000, 'a')).ok());
  ASSERT_TRUE(write_scratch_file(target, "short").ok());
  EXPECT_EQ(read_file(target).value(), "short");
  // The mask leaves only the read, write and execute bits of owner, group and others. They must
  // equal 0600, so neither the group nor others can read the file.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Unlike write_file_atomic, this function does not create a missing folder; it fails with a
  // sentence naming the file.
  Status missing = write_scratch_file(dir / "gone" / "job-2.typ", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("job-2.typ"), std::string::npos);
}

TEST_F(AtomicFile, TargetThatIsAFolderFailsCleanly) {
  fs::path target = dir / "occupied";
  fs::create_directories(target / "inner");
  Status result = write_file_atomic(target, "x");
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(fs::is_directory(target / "inner"));
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(Text, Utf8LossyReplacesEachBadSequence) {
  struct Case {
    // Some literals in the table are split in two because a hex escape takes in every hex digit
    // that follows: "\xff" written together with "b" would be read as one escape.
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
      {"\xe2\x82", "\xEF\xBF\xBD"},                       // truncated sequence: one replacement
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: each byte
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      // Long ASCII runs, with sequences across and just past each run of eight bytes.
      {"0123456\xc3\xa9" "0123456789abcdef", "0123456\xc3\xa9" "0123456789abcdef"},
      {"01234567\xff" "89abcdef01234567", "01234567\xEF\xBF\xBD" "89abcdef01234567"},
      {"0123456789abcde\xe2\x82", "0123456789abcde\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    // A text counts as valid exactly when the lossy conversion leaves it unchanged, so each case
    // checks both functions against each other.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
  // Characters are counted, not bytes: c, a, f, é, the space and the emoji make 6, though they
  // take 3 + 2 + 1 + 4 = 10 bytes.
  EXPECT_EQ(utf8_length("caf\xc3\xa9 \xf0\x9f\x98\x80"), 6u);
}

TEST(Text, Utf8SequenceLengthFollowsTheLeadByteRanges) {
  struct Case {
    std::string bytes;
    // A length of 0 means that no valid sequence of two or more bytes starts there; bad_length is
    // then the number of bytes one replacement stands for. E2 82 could still have become a
    // character, so both bytes count as one. ED A0 can never begin one, so only the first byte
    // counts and the next is judged afresh. A valid sequence reports 1.
    size_t length, bad_length;
  } cases[] = {
      {"a", 0, 1},                 // ASCII is the caller's
      {"\xc3\xa9", 2, 1},
      {"\xc1\xbf", 0, 1},          // overlong two-byte form
      {"\xe0\xa0\x80", 3, 1},      // lowest three-byte character
      {"\xe0\x9f\xbf", 0, 1},      // overlong three-byte form
      {"\xed\x9f\xbf", 3, 1},      // last character before the surrogates
      {"\xed\xa0\x80", 0, 1},      // a surrogate
      {"\xef\xbf\xbd", 3, 1},
      {"\xe2\x82", 0, 2},          // cut short by the end of the text
      {"\xe2\x82x", 0, 2},
      {"\xf0\x90\x80\x80", 4, 1},  // lowest four-byte character
      {"\xf0\x8f\xbf\xbf", 0, 1},  // overlong four-byte form
      {"\xf4\x8f\xbf\xbf", 4, 1},  // U+10FFFF
      {"\xf4\x90\x80\x80", 0, 1},  // past U+10FFFF
      {"\xf5\x80\x80\x80", 0, 1},
      {"\x80", 0, 1},              // a continuation byte alone
  };
  for (const auto& c : cases) {
    size_t bad = 0;
    EXPECT_EQ(utf8_sequence_length(c.bytes, 0, &bad), c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(bad, c.bad_length) << testing::PrintToString(c.bytes);
  }
  // The offset chooses the byte to judge: at 1 stands the lead byte of é, at 2 its continuation
  // byte, which starts nothing. The pointer for the bad length may be left out.
  EXPECT_EQ(utf8_sequence_length("x\xc3\xa9", 1), 2u);
  EXPECT_EQ(utf8_sequence_length("x\xc3\xa9", 2), 0u);
}

TEST(Text, AppendUtf8WritesOneToFourBytes) {
  struct Case {
    char32_t cp;
    std::string bytes;
  } cases[] = {
      {U'A', "A"}, {0x7F, "\x7f"}, {0x80, "\xc2\x80"}, {0x7FF, "\xdf\xbf"}, {0x800, "\xe0\xa0\x80"},
      {0xFFFD, "\xef\xbf\xbd"}, {0x10000, "\xf0\x90\x80\x80"}, {0x10FFFF, "\xf4\x8f\xbf\xbf"},
  };
  for (const auto& c : cases) {
    // The text starts with a character of its own, so a function that overwrote instead of
    // appending would be caught. The code points sit on both sides of each change of length, such
    // as 7F with one byte and 80 with two.
    std::string out = "<";
    append_utf8(out, c.cp);
    EXPECT_EQ(out, "<" + c.bytes) << static_cast<uint32_t>(c.cp);
  }
}

TEST(Text, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {"", ""},           {" \t a b \n", "a b"},   {"\u2028x\u2029", "x"},  {"\u00a0x\u3000", "x"},
      {"\u200bx", "\u200bx"},  // a zero-width space is not white space
      {"\xff ", "\xff"},  // a broken byte stops the trim without harm
      {" \xc2", "\xc2"},  // so does a sequence cut short at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
    EXPECT_EQ(trimmed(c.text), c.trimmed) << c.text;
    // A text is blank exactly when trimming leaves nothing of it, so the expected trimmed text
    // serves this check too.
    EXPECT_EQ(is_blank(c.text), std::string_view(c.trimmed).empty()) << c.text;
  }
  EXPECT_EQ(trim_start_white_space(" a "), "a ");
  EXPECT_EQ(trim_end_white_space(" a\u00a0"), " a");
}

TEST(Text, CaseMappings) {
  // The ASCII mappings change only A to Z and a to z, and the bytes of Ä pass through as they are.
  EXPECT_EQ(ascii_lower("ÄbC.PNG"), "Äbc.png");
  EXPECT_EQ(ascii_upper("äbc-1"), "äBC-1");
  // Unicode mappings can change the number of characters: ß becomes SS, and İ in lower case
  // becomes i followed by the combining dot U+0307.
  EXPECT_EQ(unicode_upper("straße ärger"), "STRASSE ÄRGER");
  EXPECT_EQ(unicode_lower("ÀÉÎ İ"), "àéî i\u0307");
  // A broken byte comes out as the replacement character, not unchanged.
  EXPECT_EQ(unicode_upper("\xff"), "\uFFFD");
}

TEST(Text, DebugQuotedEscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string text, quoted;
  } cases[] = {
      {"", R"("")"},
      {"My Book", R"("My Book")"},
      {"say \"hi\"\\now", R"("say \"hi\"\\now")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.text), c.quoted);
}
