// ZIP archives: round trips of every method, archives of Debian's zip tool, damaged input and safe extraction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "common/atomic_file.h"
#include "common/ids.h"
#include "common/zip_archive.h"

using namespace tavlen;
namespace fs = std::filesystem;

namespace zip_test {

// Asks the shell through "command -v", whose exit status is 0 when it finds the tool. The name
// goes into the command unquoted, so it must be a plain word such as "unzip".
bool on_path(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The fixed seed makes every run use the same bytes, so a failure can be repeated. Noise like this
// hardly compresses.
std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

// Repeats the sentence until it reaches n bytes and cuts it there. The repetition matters: the
// size check on compressed entries relies on this text shrinking far.
std::string prose(size_t n) {
  std::string out;
  while (out.size() < n) out += "It was a dark and stormy night; the rain fell in torrents. ";
  out.resize(n);
  return out;
}

// Overwrites two bytes in place, low byte first as ZIP stores its numbers: 14 becomes 0E 00. Both
// bytes must already lie inside the string.
void set16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xff);
  s[at + 1] = static_cast<char>(v >> 8);
}

// The low half goes first, so 0x01020304 is written as 04 03 02 01.
void set32(std::string& s, size_t at, uint32_t v) {
  set16(s, at, static_cast<uint16_t>(v & 0xffff));
  set16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

// Starts at the highest byte and shifts down to the lowest, undoing set32. The cast to unsigned
// char keeps a byte of 0x80 or more from spreading its sign over the upper bits.
uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Offset of the first central directory header, read from the end record (archives without comment).
size_t central_directory(const std::string& zip) { return get32(zip, zip.size() - 22 + 16); }

// A one-file stored archive, easy to damage at known places.
std::string one_stored_file(const std::string& name, const std::string& bytes) {
  ZipWriter writer;
  // Stored data is kept as it is, so a byte changed there damages only the content and leaves the
  // checksum as the means of noticing it.
  EXPECT_TRUE(writer.add_file(name, bytes, {.method = ZipMethod::stored}));
  return writer.to_bytes().value();
}

template <class T>
std::string error_of(const Result<T>& result) {
  // An unexpected success yields a text too, so the failed expectation prints "<no error>" and
  // error() is not asked of a result that has none.
  return result ? "<no error>" : result.error();
}

// Counts regular files at every depth; folders do not count. The iterator throws for a missing
// folder, so dir must exist.
size_t files_below(const fs::path& dir) {
  size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) ++n;
  return n;
}

// Each test works in a folder of its own under a fresh UUID, so tests that run side by side do not
// meet.
class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tavlen-zip-" + new_uuid());
    fs::create_directories(dir);
  }
  // GoogleTest runs this after a failed ASSERT as well, so a test that stops early still leaves no
  // folder behind.
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ZipTest, RoundTripsEveryMethodThroughMemoryAndFile) {
  struct File {
    std::string name;
    std::string bytes;
  };
  // Text that compresses well, an entry of no bytes, noise that does not compress, and a name and
  // content outside ASCII.
  const std::vector<File> files = {
      {"notes/chapter.txt", prose(100'000)},
      {"empty.txt", ""},
      {"pictures/cover.bin", random_bytes(5000, 7)},
      {"kapitel/\xc3\xb8vrig.md", "\xc3\xa6\xc3\xb8\xc3\xa5"},
  };
  // The classic ZIP time field counts seconds in steps of two, so an even second can come back
  // unchanged. The leap day tests the date.
  const ZipTime when{2024, 2, 29, 23, 59, 58};
  for (ZipMethod method : {ZipMethod::stored, ZipMethod::deflate, ZipMethod::zstd}) {
    SCOPED_TRACE(static_cast<int>(method));
    ZipWriter writer;
    // The folder is added without a slash and comes back as "notes/". It takes entry 0, which is
    // why files[i] is found at entry i + 1 below.
    ASSERT_TRUE(writer.add_folder("notes", when));
    for (const File& f : files)
      ASSERT_TRUE(writer.add_file(f.name, f.bytes, {.method = method, .modified = when}));
    fs::path path = dir / ("archive-" + std::to_string(static_cast<int>(method)) + ".zip");
    ASSERT_TRUE(writer.write_to(path));

    // The writer has already written its file and must still hand out its bytes, so both readers
    // get the same archive.
    auto from_memory = ZipReader::open_memory(writer.to_bytes().value());
    auto from_file = ZipReader::open_file(path);
    for (auto* opened : {&from_memory, &from_file}) {
      ASSERT_TRUE(*opened) << opened->error();
      const ZipReader& zip = opened->value();
      ASSERT_EQ(zip.entries().size(), files.size() + 1);
      EXPECT_EQ(zip.entries()[0].name, "notes/");
      EXPECT_TRUE(zip.entries()[0].is_folder());
      for (size_t i = 0; i < files.size(); ++i) {
        const ZipEntryInfo& info = zip.entries()[i + 1];
        EXPECT_EQ(info.name, files[i].name);
        // The values of ZipMethod are the method numbers in the archive's headers, so the enum can
        // be compared with the number read.
        EXPECT_EQ(info.method, static_cast<uint16_t>(method));
        EXPECT_EQ(info.size, files[i].bytes.size());
        EXPECT_EQ(info.modified, when);
        EXPECT_EQ(zip.read(i + 1).value_or("<error>"), files[i].bytes);
        EXPECT_EQ(zip.read(files[i].name).value_or("<error>"), files[i].bytes);
      }
      // Entry 1 is the 100,000 bytes of prose. Stored it keeps that size, just below 100,001; the
      // two compressing methods must get it under 10,000.
      EXPECT_LT(zip.entries()[1].compressed_size,
                method == ZipMethod::stored ? 100'001u : 10'000u);
    }
    // An independent reader agrees (Debian's unzip knows no Zstandard).
    if (method != ZipMethod::zstd && on_path("unzip")) {
      // With -t unzip unpacks each entry in memory and checks its CRC; exit status 0 means it
      // found no error.
      EXPECT_EQ(std::system(("unzip -tqq '" + path.string() + "'").c_str()), 0);
    }
  }
}

// A writer to a file writes its entries as they come: the archive, past the pieces it writes at
// once, is whole for an outside reader once finished, the target is untouched until then, and an
// archive dropped unfinished leaves nothing behind.
TEST_F(ZipTest, AnArchiveWrittenToAFileAsItGoesIsWholeOnceFinished) {
  // The folder "out" does not exist yet, so the writer has to make it.
  const fs::path target = dir / "out" / "book.zip";
  std::vector<std::string> parts;
  // Six parts of 1.5 million random bytes give about 9 MB that compression cannot shrink much. The
  // seeds 100 to 105 make the parts differ, so pieces written in the wrong place would show.
  for (int i = 0; i < 6; ++i) parts.push_back(random_bytes(1'500'000, 100 + i));
  {
    auto writer = ZipWriter::to_file(target);
    ASSERT_TRUE(writer) << writer.error();
    ASSERT_TRUE(writer->add_file("mimetype", "application/epub+zip", {.method = ZipMethod::stored}));
    for (size_t i = 0; i < parts.size(); ++i) ASSERT_TRUE(writer->add_file("part" + std::to_string(i), parts[i]));
    EXPECT_FALSE(fs::exists(target));
    // A writer bound to a file cannot give the archive as bytes.
    EXPECT_FALSE(writer->to_bytes());
    ASSERT_TRUE(writer->finish());
    // finish works once; a second call is refused.
    EXPECT_FALSE(writer->finish());
  }
  auto zip = ZipReader::open_file(target);
  ASSERT_TRUE(zip) << zip.error();
  ASSERT_EQ(zip->entries().size(), parts.size() + 1);
  for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(zip->read("part" + std::to_string(i)).value_or(""), parts[i]);
  if (on_path("unzip")) {
    EXPECT_EQ(std::system(("unzip -tqq '" + target.string() + "'").c_str()), 0);
  }
  // One entry in the folder means that the archive is there and no temporary file was left beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), {}), 1);

  {
    auto dropped = ZipWriter::to_file(dir / "out" / "dropped.zip");
    ASSERT_TRUE(dropped);
    // The block ends here without finish, so the clean-up falls to the writer's destructor.
    ASSERT_TRUE(dropped->add_file("part", parts[0]));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), {}), 1) << "only the finished archive";
}

TEST_F(ZipTest, ReadsAnArchiveWrittenByTheZipTool) {
  if (!on_path("zip")) GTEST_SKIP() << "zip is not installed";
  fs::path src = dir / "src";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"text/chapter one.txt", prose(20'000)},
      {"text/empty.txt", ""},
      {"noise.bin", random_bytes(3000, 3)},
  };
  for (const auto& [name, bytes] : files) ASSERT_TRUE(write_file_atomic(src / name, bytes));
  fs::create_directories(src / "empty folder");
  // The first run packs the whole tree; the second replaces noise.bin with an uncompressed entry
  // through -0. The archive thus holds both methods that are checked below. The command runs
  // inside src, so ../tool.zip lands in dir.
  std::string cmd = "cd '" + src.string() + "' && zip -q -X -r ../tool.zip . && zip -q -0 ../tool.zip noise.bin";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  auto zip = ZipReader::open_file(dir / "tool.zip");
  ASSERT_TRUE(zip) << zip.error();
  for (const auto& [name, bytes] : files) EXPECT_EQ(zip->read(name).value_or("<error>"), bytes) << name;
  // 8 is deflate and 0 is stored.
  EXPECT_EQ(zip->entries()[*zip->index_of("text/chapter one.txt")].method, 8);
  EXPECT_EQ(zip->entries()[*zip->index_of("noise.bin")].method, 0);
  // The zip tool gives a folder's name a closing slash, and index_of must be asked with it.
  ASSERT_TRUE(zip->index_of("empty folder/"));
  EXPECT_TRUE(zip->entries()[*zip->index_of("empty folder/")].is_folder());

  ASSERT_TRUE(zip->extract_all(dir / "out"));
  for (const auto& [name, bytes] : files) EXPECT_EQ(read_file(dir / "out" / name).value_or("<error>"), bytes);
  // No file lies in this folder, so only its own entry can bring it back.
  EXPECT_TRUE(fs::is_directory(dir / "out" / "empty folder"));
}

TEST_F(ZipTest, ExtractionRefusesNamesThatEscapeTheFolder) {
  // The names climb up, climb after first going down, start at the root, or end at the target
  // itself. Backslashes and drive letters are plain characters on Linux but lead elsewhere on
  // Windows, and are refused here as well.
  const char* names[] = {"../evil.txt",  "a/../../evil.txt", "/tmp/evil.txt", "..\\evil.txt",
                         "a\\..\\..\\evil.txt", "C:/evil.txt", "c:evil.txt", "sub/.."};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ZipWriter writer;
    // The harmless entry comes first, so checking each name just before writing its file would
    // already have left fine.txt behind.
    ASSERT_TRUE(writer.add_file("fine.txt", "fine"));
    // The writer accepts these names, so refusing them is the task of extract_all.
    ASSERT_TRUE(writer.add_file(name, "evil"));
    auto zip = ZipReader::open_memory(writer.to_bytes().value());
    ASSERT_TRUE(zip);
    // The target lies two folders below dir, so a file that climbed one level would land in
    // dir/target and be counted by files_below.
    fs::path target = dir / "target" / "inner";
    Status s = zip->extract_all(target);
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find(std::string("\"") + name + "\""), std::string::npos) << s.error();
    // Refused before anything is written, and nothing landed beside the target either.
    EXPECT_EQ(files_below(dir), 0u);
  }
}

TEST_F(ZipTest, ExtractionDoesNotFollowASymbolicLinkOutOfTheFolder) {
  fs::create_directories(dir / "outside");
  fs::create_directories(dir / "target");
  // The link lies inside the target but leads out of it. The entry names contain no "..", so
  // looking at the names alone cannot reveal the way out.
  fs::create_directory_symlink(dir / "outside", dir / "target" / "link");
  ZipWriter writer;
  // This entry would need a folder made through the link, the next one only a file.
  ASSERT_TRUE(writer.add_file("link/new folder/planted.txt", "evil"));
  ASSERT_TRUE(writer.add_file("link/planted.txt", "evil"));
  auto zip = ZipReader::open_memory(writer.to_bytes().value());
  Status s = zip->extract_all(dir / "target");
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("outside the target folder"), std::string::npos) << s.error();
  // Empty means that not even "new folder" was made before the refusal.
  EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

TEST_F(ZipTest, ExtractionStopsAtTheLimits) {
  ZipWriter writer;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(writer.add_file("part" + std::to_string(i) + ".txt", std::string(1000, 'x')));
  auto zip = ZipReader::open_memory(writer.to_bytes().value());
  // The three entries hold 3 x 1000 = 3000 bytes. Limits of exactly 3000 bytes and 3 entries pass,
  // and one less of either is refused.
  struct Case {
    ZipExtractOptions options;
    const char* error;  // nullptr: extraction succeeds
  } cases[] = {
      {{.max_total_size = 3000, .max_entries = 3}, nullptr},
      {{.max_total_size = 2999, .max_entries = 3}, "more than the limit of 2999 bytes"},
      {{.max_total_size = 3000, .max_entries = 2}, "3 entries, more than the limit of 2"},
  };
  for (const Case& c : cases) {
    fs::path target = dir / new_uuid();
    Status s = zip->extract_all(target, c.options);
    if (!c.error) {
      EXPECT_TRUE(s) << s.error();
      EXPECT_EQ(files_below(target), 3u);
    } else {
      ASSERT_FALSE(s);
      EXPECT_NE(s.error().find(c.error), std::string::npos) << s.error();
      // A refused extraction may leave the target folder but no file in it. Existence is asked
      // first because files_below throws for a missing folder.
      EXPECT_FALSE(fs::exists(target) && files_below(target) > 0);
    }
  }
}

TEST_F(ZipTest, DamagedArchivesGiveClearErrors) {
  const std::string good = one_stored_file("story.txt", prose(2000));
  // An end record without a comment is 22 bytes long and holds the offset of the central directory
  // at its byte 16.
  const size_t cd = central_directory(good);
  const size_t data = 30 + 9;  // local header and name of the only entry
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  // Each case damages its own copy of the good archive, so no damage carries over to the next.
  auto patched = [&](auto patch) {
    std::string s = good;
    patch(s);
    return s;
  };
  // The central header keeps the flags at byte 8, where bit 0 means encrypted, and the method at
  // byte 10. An offset of 0xffffffff is the marker that sends a reader to the ZIP64 records.
  const Case cases[] = {
      {"cut in half", good.substr(0, good.size() / 2), "is truncated (its central directory is missing)"},
      {"end record cut", good.substr(0, good.size() - 5), "is truncated"},
      {"not a zip", "just some text that is not an archive at all", "is not a ZIP archive"},
      {"empty", "", "is not a ZIP archive"},
      {"central header signature", patched([&](std::string& s) { s[cd] = 'X'; }),
       "central directory is damaged"},
      {"directory beyond end", patched([&](std::string& s) { set32(s, s.size() - 22 + 16, cd + 100); }),
       "truncated or its central directory is damaged"},
      {"zip64 marker", patched([&](std::string& s) { set32(s, s.size() - 22 + 16, 0xffffffff); }),
       "ZIP64"},
      {"method", patched([&](std::string& s) { set16(s, cd + 10, 14); }), "compression method 14"},
      {"checksum", patched([&](std::string& s) { s[data + 10] ^= 1; }), "CRC-32 checksum does not match"},
      {"local header", patched([&](std::string& s) { s[0] = 'X'; }), "does not start where"},
      {"encrypted", patched([&](std::string& s) { set16(s, cd + 8, 1); }), "encrypted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto zip = ZipReader::open_memory(c.bytes);
    // Some damage shows when the archive is opened, some only when the entry is read; the case
    // takes the error from whichever step fails first.
    std::string error = zip ? error_of(zip->read(0)) : zip.error();
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // rfind with position 0 tests only the start of the text, so this checks the prefix.
    EXPECT_EQ(error.rfind("Could not read the ZIP archive: ", 0), 0u) << error;
  }
  // A file names itself in the sentence.
  ASSERT_TRUE(write_file_atomic(dir / "cut.zip", good.substr(0, 100)));
  auto zip = ZipReader::open_file(dir / "cut.zip");
  ASSERT_FALSE(zip);
  // The whole sentence is compared, with the path set between "archive" and the colon.
  EXPECT_EQ(zip.error(), "Could not read the ZIP archive " + (dir / "cut.zip").string() +
                             ": it is truncated (its central directory is missing).");
}

TEST_F(ZipTest, CompressedDataThatOutgrowsItsRecordedSizeIsRefused) {
  // A bomb that understates its size must not unpack past what it declares.
  for (ZipMethod method : {ZipMethod::deflate, ZipMethod::zstd}) {
    ZipWriter writer;
    ASSERT_TRUE(writer.add_file("bomb.txt", std::string(1'000'000, 'a'), {.method = method}));
    std::string bytes = writer.to_bytes().value();
    // Byte 24 of the central header holds the unpacked size. The entry now claims 1000 bytes while
    // its data unpacks to 1,000,000; the directory itself stays well formed, so opening still
    // succeeds.
    set32(bytes, central_directory(bytes) + 24, 1000);
    auto zip = ZipReader::open_memory(bytes);
    ASSERT_TRUE(zip);
    auto read = zip->read(0);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("unpacks to more than its recorded size"), std::string::npos)
        << read.error();
    EXPECT_FALSE(zip->extract_all(dir / "out"));
    // The failed extraction must not leave a partly unpacked file under the entry's name.
    EXPECT_FALSE(fs::exists(dir / "out" / "bomb.txt"));
  }
  // And an honest entry above the read limit is refused before it is unpacked.
  ZipWriter writer;
  ASSERT_TRUE(writer.add_file("big.txt", std::string(5000, 'a')));
  // The entry is one byte over the limit, 5000 against 4999.
  auto zip = ZipReader::open_memory(writer.to_bytes().value(), {.max_entry_size = 4999});
  EXPECT_NE(error_of(zip->read("big.txt")).find("more than the limit of 4999"),
            std::string::npos);
}

TEST(ZipWriter, RefusesEntriesItCannotWriteWell) {
  ZipWriter writer;
  ASSERT_TRUE(writer.add_file("a.txt", "a"));
  // The calls in this table run in order while it is built, all on the writer that already holds
  // a.txt.
  struct Case {
    Status status;
    const char* error;
  } cases[] = {
      {writer.add_file("a.txt", "again"), "already has an entry of that name"},
      {writer.add_file("", "x"), "the name is empty"},
      {writer.add_file("folder/", "x"), "must not end in \"/\""},
      {writer.add_file("b.txt", "x", {.level = 99}), "level 99 is not valid"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.status);
    EXPECT_NE(c.status.error().find(c.error), std::string::npos) << c.status.error();
  }
  // The refused calls must leave the writer usable and its entry unchanged: one entry, holding "a"
  // and not "again".
  auto zip = ZipReader::open_memory(writer.to_bytes().value());
  ASSERT_EQ(zip->entries().size(), 1u);
  EXPECT_EQ(zip->read("a.txt").value(), "a");
  EXPECT_NE(error_of(zip->read("missing.txt")).find("no entry named \"missing.txt\""),
            std::string::npos);
}

}  // namespace zip_test
