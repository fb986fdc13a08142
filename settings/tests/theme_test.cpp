// Theme files: their exact form, the round trip, and the answer to each kind of bad file.
#include <gtest/gtest.h>

#include "settings/tests/scratch.h"
#include "settings/theme.h"

using tavlen::settings::CustomTheme;
using tavlen::settings::SurfaceSpec;
using tavlen::Json;
namespace fs = std::filesystem;

namespace {

// Sets the four required fields and leaves every optional one empty, so its JSON holds exactly id,
// name, seed and mode. Several tests below compare an imported file with this value, so a change
// here must be matched in their JSON literals.
CustomTheme minimal_theme() {
  CustomTheme theme;
  theme.id = "t-1";
  theme.name = "Ink";
  theme.seed = "#1a2b3c";
  theme.mode = "light";
  return theme;
}

// Fills all four optional fields. The name mixes escaped quotes, a long dash and a non-ASCII
// letter, so the round trip also covers JSON escaping and UTF-8.
CustomTheme full_theme() {
  CustomTheme theme = minimal_theme();
  theme.name = "Dusk \"glow\" — Ørsted";
  theme.chrome = SurfaceSpec{"#202830", "dark"};
  theme.page = SurfaceSpec{"#f4efe6", "light"};
  theme.accent = "#d08a2c";
  // The back end never judges colours or slots: these pass through unchanged.
  theme.overrides = {{{"appBg", "#101418"}, {"notASlot", "teal"}}};
  return theme;
}

// The importer puts this text before its reason and a full stop after it, so the answers built
// from it below end with a full stop.
const char* kNotATheme = "That file isn't a Tavlen theme: ";

}  // namespace

// The file is compared byte for byte. The two-space indent comes from dump(2), no newline follows
// the last brace, and the keys stand in the order in which to_json assigns them, so moving an
// assignment there fails this test.
TEST(ThemeFile, ExportWritesTheExactForm) {
  scratch::Folder folder;
  fs::path path = folder.path() / "ink.tavlentheme";
  ASSERT_TRUE(tavlen::settings::export_theme_to_path(minimal_theme(), path).ok());
  EXPECT_EQ(scratch::read(path), R"({
  "format": "tavlen-theme",
  "version": 1,
  "theme": {
    "id": "t-1",
    "name": "Ink",
    "seed": "#1a2b3c",
    "mode": "light"
  }
})");

  // Absent optional fields are left out; a present overrides map is written even when empty.
  CustomTheme surfaces = minimal_theme();
  surfaces.chrome = SurfaceSpec{"#000000", "dark"};
  surfaces.accent = "#ffffff";
  Json without = surfaces;
  EXPECT_EQ(without.dump(),
            R"({"id":"t-1","name":"Ink","seed":"#1a2b3c","mode":"light",)"
            R"("chrome":{"seed":"#000000","mode":"dark"},"accent":"#ffffff"})");
  // emplace() without arguments makes an empty map present, which is not the same state as having
  // no map.
  surfaces.overrides.emplace();
  Json with_empty = surfaces;
  EXPECT_EQ(with_empty["overrides"].dump(), "{}");
}

TEST(ThemeFile, ExportedThemeImportsEqual) {
  scratch::Folder folder;
  CustomTheme with_empty_overrides = minimal_theme();
  // A present but empty map and an absent one compare unequal, so this theme fails the test if
  // export drops the empty object or import reads it as absent.
  with_empty_overrides.overrides.emplace();
  for (const CustomTheme& theme : {minimal_theme(), full_theme(), with_empty_overrides}) {
    // All three themes use one path, so the second and third exports also have to replace an
    // existing file.
    fs::path path = folder.path() / "theme.tavlentheme";
    ASSERT_TRUE(tavlen::settings::export_theme_to_path(theme, path).ok());
    auto imported = tavlen::settings::import_theme_from_path(path);
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(*imported, theme);
  }
}

// Each case runs the whole import on one file. Many of the bad files break a single rule; where
// two are broken, the answer shows which check comes first: format "Tavlen-Theme" with version 9
// is answered for its format, not its version.
TEST(ThemeFile, ImportAnswersEachKindOfFile) {
  const std::string theme = R"({"id":"t-1","name":"Ink","seed":"#1a2b3c","mode":"light"})";
  // Both arguments are pasted in as raw JSON, so a text value must bring its own quotes: passing 1
  // gives a number, while passing "1" with the quotes gives a text, which is refused as a version.
  auto file = [&](const std::string& format, const std::string& version) {
    return R"({"format":)" + format + R"(,"version":)" + version + R"(,"theme":)" + theme + "}";
  };
  // Version 0 belongs with the good files because the importer refuses only versions above the one
  // it knows, and anything that does not read as an unsigned whole number.
  struct Case {
    std::string bytes;
    std::string answer;  // empty: imports as the minimal theme
  } cases[] = {
      {file(R"("tavlen-theme")", "1"), ""},
      {file(R"("tavlen-theme")", "0"), ""},
      {"\n  " + file(R"("tavlen-theme")", "1") + "\n\n", ""},
      {file(R"("tavlen-theme")", "2"),
       "This theme was made with a newer version of Tavlen (theme format 2, this build reads 1). "
       "Update Tavlen to use it."},
      {file(R"("tavlen-theme")", "-1"),
       std::string(kNotATheme) + R"(its "version" is missing or not a whole number.)"},
      {file(R"("tavlen-theme")", "1.5"),
       std::string(kNotATheme) + R"(its "version" is missing or not a whole number.)"},
      {file(R"("tavlen-theme")", "1.0"),
       std::string(kNotATheme) + R"(its "version" is missing or not a whole number.)"},
      {file(R"("tavlen-theme")", R"("1")"),
       std::string(kNotATheme) + R"(its "version" is missing or not a whole number.)"},
      {R"({"format":"tavlen-theme","theme":)" + theme + "}",
       std::string(kNotATheme) + R"(its "version" is missing or not a whole number.)"},
      // The format is judged first, whatever the version.
      {file(R"("Tavlen-Theme")", "9"),
       std::string(kNotATheme) + R"(its "format" is not "tavlen-theme".)"},
      {R"({"version":1,"theme":)" + theme + "}",
       std::string(kNotATheme) + R"(its "format" is not "tavlen-theme".)"},
      {R"({"format":"tavlen-theme","version":1})", std::string(kNotATheme) + "it holds no theme."},
      {R"({"format":"tavlen-theme","version":1,"theme":null})",
       std::string(kNotATheme) + "it holds no theme."},
      {R"({"format":"tavlen-theme","version":1,"theme":{"id":"t","name":"n","seed":"#000000"}})",
       std::string(kNotATheme) + R"(its theme is damaged (missing key "mode").)"},
      {R"({"format":"tavlen-theme","version":1,"theme":{"id":"t","name":"n","seed":"#000000",)"
       R"("mode":"dark","chrome":{"seed":"#111111"}}})",
       std::string(kNotATheme) + R"(its theme is damaged ("chrome": missing key "mode").)"},
      {R"({"format":"tavlen-theme","version":1,"theme":{"id":"t","name":"n","seed":"#000000",)"
       R"("mode":"dark","overrides":{"appBg":1}}})",
       std::string(kNotATheme) + R"(its theme is damaged ("overrides": "appBg": must be text).)"},
      {"", std::string(kNotATheme) + "it is not valid JSON."},
      {"seed = #1a2b3c", std::string(kNotATheme) + "it is not valid JSON."},
      {file(R"("tavlen-theme")", "1") + "x", std::string(kNotATheme) + "it is not valid JSON."},
      {"\xEF\xBB\xBF" + file(R"("tavlen-theme")", "1"),
       std::string(kNotATheme) + "it begins with a byte-order mark."},
      {R"({"format":"tavlen-theme","format":"tavlen-theme","version":1,"theme":)" + theme + "}",
       std::string(kNotATheme) + R"(the key "format" appears twice in one object.)"},
      {"[" + file(R"("tavlen-theme")", "1") + "]",
       std::string(kNotATheme) + "it does not hold a JSON object."},
      {"{\"format\":\"tavlen-theme\",\"version\":1,\"theme\":{\"id\":\"t-1\",\"name\":\"Ink \xE9\"}}",
       "Could not read theme file: it is not UTF-8 text"},
  };
  scratch::Folder folder;
  fs::path path = folder.path() / "in.tavlentheme";
  for (const auto& c : cases) {
    // All cases share one loop, so a failure is reported with the bytes of the file that caused
    // it.
    SCOPED_TRACE(c.bytes);
    scratch::write(path, c.bytes);
    auto imported = tavlen::settings::import_theme_from_path(path);
    if (c.answer.empty()) {
      // ASSERT leaves the test on failure, so the result is not dereferenced below when it holds
      // an error.
      ASSERT_TRUE(imported.ok()) << imported.error();
      EXPECT_EQ(*imported, minimal_theme());
    } else {
      ASSERT_FALSE(imported.ok());
      EXPECT_EQ(imported.error(), c.answer);
    }
  }
}

// Unknown keys sit at all three levels: "made_by" in the envelope, "glow" in the theme and "grain"
// in its page surface. The readers ask only for keys they know, so none of these stops the import.
TEST(ThemeFile, ImportDropsUnknownKeysAndReadsNullAsAbsent) {
  scratch::Folder folder;
  fs::path path = folder.path() / "in.tavlentheme";
  scratch::write(path, R"({"format":"tavlen-theme","version":1,"made_by":"x","theme":{
      "id":"t-1","name":"Ink","seed":"#1a2b3c","mode":"light","accent":null,"glow":true,
      "page":{"seed":"#ffffff","mode":"light","grain":2}}})");
  auto imported = tavlen::settings::import_theme_from_path(path);
  ASSERT_TRUE(imported.ok()) << imported.error();
  // The accent stays absent in the expected value, because the file's null must read like a
  // missing key and not like an empty text.
  CustomTheme expected = minimal_theme();
  expected.page = SurfaceSpec{"#ffffff", "light"};
  EXPECT_EQ(*imported, expected);
  // Writing the theme out again shows that unknown keys are lost and not carried along:
  // CustomTheme has no field to hold them, and the null accent is left out too.
  EXPECT_EQ(Json(*imported).dump(),
            R"({"id":"t-1","name":"Ink","seed":"#1a2b3c","mode":"light",)"
            R"("page":{"seed":"#ffffff","mode":"light"}})");
}

TEST(ThemeFile, ImportRefusesFilesItCannotOrShouldNotRead) {
  scratch::Folder folder;
  fs::path large = folder.path() / "large.tavlentheme";
  // Valid JSON padded past the limit: refused by its size, before it is read.
  std::string padded = std::string(tavlen::settings::kThemeFileMaxBytes, ' ') + "{}";
  // The limit is 1,048,576 bytes, so the spaces and the two braces make 1,048,578, two too many. A
  // file of exactly the limit is not refused for its size.
  scratch::write(large, padded);
  struct Case {
    fs::path path;
    std::string answer;
  } cases[] = {
      {large, "That file is too large to be a Tavlen theme (a theme file is at most 1 MiB)."},
      {folder.path() / "missing.tavlentheme",
       "Could not read theme file: No such file or directory"},
      {folder.path(), "Could not read theme file: Is a directory"},
  };
  for (const auto& c : cases) {
    auto imported = tavlen::settings::import_theme_from_path(c.path);
    ASSERT_FALSE(imported.ok()) << c.path;
    EXPECT_EQ(imported.error(), c.answer);
  }
}

TEST(ThemeFile, FailedExportChangesNothing) {
  scratch::Folder folder;
  // Export checks the folder itself before it calls the shared writer, which would create it. The
  // check after the error text confirms that no folder appeared.
  auto missing = tavlen::settings::export_theme_to_path(minimal_theme(),
                                              folder.path() / "no-such" / "ink.tavlentheme");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Could not write theme file: the folder " +
                                 (folder.path() / "no-such").string() + " does not exist.");
  EXPECT_FALSE(fs::exists(folder.path() / "no-such"));

  // A write that fails part-way leaves an earlier export whole and no temporary file behind.
  fs::path path = folder.path() / "ink.tavlentheme";
  ASSERT_TRUE(tavlen::settings::export_theme_to_path(minimal_theme(), path).ok());
  // Read before the failing export, so that the old content can be compared byte for byte
  // afterwards.
  std::string before = scratch::read(path);
  CustomTheme big = full_theme();
  // full_theme() has an overrides map, so the dereference is valid. Each of the 100 entries takes
  // at least 17 bytes, which puts the file above 1,700 bytes and well past the 512-byte cap set
  // below.
  for (int i = 0; i < 100; ++i) (*big.overrides)["slot" + std::to_string(i)] = "#000000";
  {
    // The inner braces end the cap's life before the folder is read and listed again.
    scratch::FileSizeCap cap(512);
    EXPECT_FALSE(tavlen::settings::export_theme_to_path(big, path).ok());
  }
  EXPECT_EQ(scratch::read(path), before);
  // Comparing the full list of names, and not just looking for the theme file, is what catches a
  // leftover temporary file.
  EXPECT_EQ(scratch::names_in(folder.path()), std::vector<std::string>{"ink.tavlentheme"});
}
