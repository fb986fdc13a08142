// The style preset library and preset files, called directly on a scratch data folder: the list
// forms, what a library file with foreign content reads as and keeps, the failures that must not
// cost the user presets, the enclosed-name rules and the archives that import refuses.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/zip_archive.h"
#include "style/preset_files.h"
#include "style/presets.h"
#include "testing/temporary_folder.h"

namespace tavlen::style {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& file) { return tavlen::read_file(file).value_or("<unreadable>"); }

// Some callers write below folders that do not exist yet, so they count on the write creating the
// missing parents.
void put(const fs::path& file, const std::string& bytes) { ASSERT_TRUE(tavlen::write_file_atomic(file, bytes).ok()); }

// The fixed time and a size with an exact binary form, 12.5, make the written text repeatable and
// let a preset read back compare equal.
StylePreset sample(const std::string& id, const std::string& name) {
  StylePreset preset;
  preset.id = id;
  preset.name = name;
  preset.config.body_size_pt = 12.5f;
  preset.created_at = "2026-01-02T03:04:05+00:00";
  return preset;
}

// A data folder and a temporary folder of the test's own, so leftovers are visible.
struct PresetFolder : ::testing::Test {
  fs::path root;
  fs::path data;
  fs::path temp;
  // Optional because it can be built only once SetUp knows the path, and must be released before
  // TearDown deletes the folder under it.
  std::optional<tavlen::testing::PrivateTemporaryFolder> temporary;

  void SetUp() override {
    // mkdtemp replaces the six X characters in place with a unique ending, so the pattern has to
    // be a writable string and becomes the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "tavlen-presets-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    data = root / "data";
    temp = root / "tmp";
    temporary.emplace(temp);
  }
  void TearDown() override {
    temporary.reset();
    fs::remove_all(root);
  }
  fs::path library() const { return data / kPresetLibraryName; }
  // Some tests look before the data folder exists or after removing it, so a missing folder counts
  // as no copies. The result is sorted because directory order is not defined.
  std::vector<std::string> safety_copies() const {
    std::vector<std::string> names;
    if (!fs::exists(data)) return names;
    for (const auto& entry : fs::directory_iterator(data)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("style_presets.unreadable-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> scratch_left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp)) names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST(PresetList, WritesPrettyAndReadsStrictly) {
  EXPECT_EQ(write_preset_list({}), "[]");
  const std::vector<StylePreset> two = {sample("a", "One"), sample("b", "Two")};
  const std::string text = write_preset_list(two);
  EXPECT_EQ(text.substr(0, 13), "[\n  {\n    \"id");
  EXPECT_EQ(text.substr(text.size() - 6), "\n  }\n]");
  // The seam between two entries is checked as well: the comma follows the closing brace and the
  // next entry opens on its own line.
  EXPECT_NE(text.find("\n  },\n  {\n    \"id\": \"b\",\n    \"name\": \"Two\",\n    \"config\": {\n      \"body_font\""),
            std::string::npos);
  EXPECT_EQ(read_preset_list(text).value(), two);
  EXPECT_EQ(read_preset_list(" [] \n").value(), std::vector<StylePreset>{});

  // The compact texts serve both as input and as lengths, so the expected columns follow along
  // when the default style gains or loses fields.
  const std::string one = write_compact(sample("a", "One"));
  const std::string config = write_compact(ProjectStyleConfig{});
  struct Case {
    std::string text;
    std::string error;
  };
  // Columns count from 1 and point at the character where reading stopped. For the missing field,
  // 1 for the bracket, the first entry, 30 for the text up to the second config, that config and 1
  // for the closing brace give the two sizes plus 32. For the duplicate id, column 15 is the
  // closing quote of the second key.
  const std::vector<Case> cases = {
      {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"[" + one + ",{\"id\":\"b\",\"name\":\"\",\"config\":" + config + "}]",
       "missing field `created_at` at line 1 column " + std::to_string(one.size() + 32 + config.size())},
      {"[[\"a\",\"n\"," + config + "]]",
       "invalid length 3, expected struct StylePreset with 4 elements at line 1 column " +
           std::to_string(11 + config.size())},
      {"[[\"a\",\"n\"," + config + ",\"t\",1]]",
       "trailing characters at line 1 column " + std::to_string(16 + config.size())},
      {"[{\"id\":\"a\",\"id\":\"b\"}]", "duplicate field `id` at line 1 column 15"},
  };
  for (const auto& c : cases) {
    auto read = read_preset_list(c.text);
    // ASSERT, because error() is only meaningful on a failed read.
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_EQ(read.error(), c.error) << c.text;
  }
}

// What a library file reads as, and whether the next change keeps a copy of it first.
TEST_F(PresetFolder, ForeignLibraryContentReadsWhatItCanAndIsKeptBeforeAChange) {
  const std::string good = write_compact(sample("a", "One"));
  const std::string config = write_compact(ProjectStyleConfig{});
  // Complete but for created_at, which makes this one entry unreadable while the file stays valid
  // JSON.
  const std::string no_time = "{\"id\":\"x\",\"name\":\"\",\"config\":" + config + "}";
  struct Case {
    std::string file;
    std::vector<std::string> names;  // of the presets that read
    // Whether the change must first save the old file: true where something in it could not be
    // read.
    bool copied;
  };
  // Blank files count as an empty library, so there is nothing to save. Text after the list or
  // broken JSON loses the whole list, while a bad entry loses only itself. An entry may be an
  // array of exactly four values; three or five make it unreadable. In the last case the later
  // "name" wins and the unknown key is skipped, and neither calls for a copy, although
  // read_preset_list refuses a duplicate key.
  const std::vector<Case> cases = {
      {"", {}, false},
      {" \n\t\r\n", {}, false},
      {"{}", {}, true},
      {"[" + good + "] x", {}, true},
      {"not json", {}, true},
      {"[" + good + "," + no_time + "," + good + "]", {"One", "One"}, true},
      {"[[\"a\",\"Arr\"," + config + ",\"t\"]]", {"Arr"}, false},
      {"[[\"a\",\"Arr\"," + config + "]]", {}, true},
      {"[[\"a\",\"Arr\"," + config + ",\"t\",5]]", {}, true},
      {"[{\"id\":\"a\",\"name\":\"Old\",\"extra\":[1],\"name\":\"New\",\"config\":" + config +
           ",\"created_at\":\"t\"}]",
       {"New"}, false},
  };
  for (const auto& c : cases) {
    // Clearing the folder removes the copy left by the case before, so the counts below belong to
    // this case alone.
    fs::remove_all(data);
    put(library(), c.file);
    auto read = read_presets(data);
    // Foreign content is no error for a reader: it gets the presets that could be read, possibly
    // none.
    ASSERT_TRUE(read.ok()) << c.file;
    std::vector<std::string> names;
    for (const auto& p : *read) names.push_back(p.name);
    EXPECT_EQ(names, c.names) << c.file;
    EXPECT_TRUE(safety_copies().empty()) << "reading alone wrote a copy: " << c.file;

    auto made = create_preset(data, "Added", ProjectStyleConfig{});
    ASSERT_TRUE(made.ok()) << made.error();
    auto copies = safety_copies();
    EXPECT_EQ(copies.size(), c.copied ? 1u : 0u) << c.file;
    if (!copies.empty()) {
      EXPECT_EQ(slurp(data / copies[0]), c.file);
    }
    names.push_back("Added");
    std::vector<std::string> after;
    // The rewritten file goes through the strict reader, so it must be entirely well formed even
    // when the old one was not.
    for (const auto& p : read_preset_list(slurp(library())).value()) after.push_back(p.name);
    EXPECT_EQ(after, names) << c.file;
    // Unknown keys do not survive a change: the list is written from the parsed presets, which do
    // not carry them.
    EXPECT_EQ(slurp(library()).find("extra"), std::string::npos);
  }
}

TEST_F(PresetFolder, CreateUpdateAndDelete) {
  // No file: an empty library, and reading creates none.
  EXPECT_TRUE(read_presets(data).value().empty());
  EXPECT_FALSE(fs::exists(library()));

  ProjectStyleConfig style;
  style.book_metadata.title = "A Book";
  style.book_metadata.author = "Ada";
  style.body_size_pt = 13.0f;
  auto first = create_preset(data, "Same", style);
  ASSERT_TRUE(first.ok()) << first.error();
  // The pattern is that of a random UUID: the third group starts with the version digit 4 and the
  // fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(first->id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  // The fraction of a second may be missing or have 3, 6 or 9 digits, and the offset is written as
  // +00:00, not Z.
  EXPECT_TRUE(std::regex_match(first->created_at,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << first->created_at;
  EXPECT_EQ(first->config.book_metadata, BookMetadata{});
  EXPECT_EQ(first->config.body_size_pt, 13.0f);
  EXPECT_TRUE(safety_copies().empty());
  // Names need not be unique; the id alone tells two presets apart.
  auto second = create_preset(data, "Same", ProjectStyleConfig{});
  ASSERT_TRUE(second.ok());
  EXPECT_NE(first->id, second->id);
  auto listed = read_presets(data).value();
  ASSERT_EQ(listed.size(), 2u);
  // Comparing whole presets shows that what create returned is what was stored, with the newer one
  // at the end.
  EXPECT_EQ(listed[0], *first);
  EXPECT_EQ(listed[1], *second);
  EXPECT_EQ(slurp(library()).back(), ']');

  // An absent id changes nothing, byte for byte.
  const std::string before = slurp(library());
  EXPECT_EQ(update_preset(data, "no-such-id", "X", ProjectStyleConfig{}).error(), "Preset not found.");
  EXPECT_EQ(slurp(library()), before);

  auto updated_style = style;
  updated_style.body_size_pt = 9.0f;
  ASSERT_TRUE(update_preset(data, first->id, "Renamed", updated_style).ok());
  listed = read_presets(data).value();
  EXPECT_EQ(listed[0].id, first->id);
  // An update replaces name and config but keeps the id, the creation time and the place in the
  // list.
  EXPECT_EQ(listed[0].created_at, first->created_at);
  EXPECT_EQ(listed[0].name, "Renamed");
  EXPECT_EQ(listed[0].config.body_size_pt, 9.0f);
  EXPECT_EQ(listed[0].config.book_metadata, BookMetadata{});

  // Two entries with one id: an update changes the first, a delete removes both.
  auto twin = listed[0];
  twin.name = "Twin";
  listed.push_back(twin);
  // The list is written directly because create_preset assigns a new id each time and so could not
  // produce this duplicate. The order is now the first preset, the second, then the twin.
  ASSERT_TRUE(write_presets(data, listed).ok());
  ASSERT_TRUE(update_preset(data, first->id, "First", style).ok());
  listed = read_presets(data).value();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, "First");
  EXPECT_EQ(listed[2].name, "Twin");
  ASSERT_TRUE(delete_preset(data, first->id).ok());
  listed = read_presets(data).value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, second->id);

  // Deleting an absent id is no error and still rewrites the file in the pretty form.
  put(library(), "[" + write_compact(listed[0]) + "]");
  ASSERT_TRUE(delete_preset(data, "no-such-id").ok());
  EXPECT_EQ(slurp(library()), write_preset_list(listed));
  ASSERT_TRUE(delete_preset(data, second->id).ok());
  EXPECT_EQ(slurp(library()), "[]");
  EXPECT_TRUE(safety_copies().empty());
}

TEST_F(PresetFolder, AnUnreadableLibraryIsNeverReplacedByTheNewListAlone) {
  // A folder where the file should be: reading answers nothing, every change fails with why.
  fs::create_directories(library() / "inside");
  // Reading treats this as an empty library, whereas a change must fail, or it would put a list
  // with just the new preset in place of what is there.
  EXPECT_TRUE(read_presets(data).value().empty());
  auto made = create_preset(data, "New", ProjectStyleConfig{});
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error(), "Cannot read the style preset library " + library().string() + ": it is not a file.");
  EXPECT_FALSE(delete_preset(data, "x").ok());
  EXPECT_FALSE(update_preset(data, "x", "n", {}).ok());
  EXPECT_TRUE(fs::is_directory(library() / "inside"));

  // A pipe in its place neither hangs a read nor a change.
  fs::remove_all(library());
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // here. The kind of file must be checked before reading, or this test would hang.
  ASSERT_EQ(::mkfifo(library().c_str(), 0600), 0);
  EXPECT_TRUE(read_presets(data).value().empty());
  EXPECT_EQ(create_preset(data, "New", ProjectStyleConfig{}).error(),
            "Cannot read the style preset library " + library().string() + ": it is not a file.");

  // A data folder that cannot be made.
  put(root / "plain-file", "x");
  // The parent is a plain file, so the system cannot create a folder below it. Unlike an
  // unreadable library, this makes even reading fail.
  EXPECT_EQ(read_presets(root / "plain-file" / "data").error(), "Cannot create app data dir: Not a directory");
}

TEST_F(PresetFolder, SafetyCopiesInOneSecondAreAllKept) {
  // Three unreadable files in quick succession put several copies under the same time stamp. Later
  // ones then get the ending -2 or -3 and do not overwrite the earlier ones.
  put(library(), "{\"first\": 1}");
  ASSERT_TRUE(create_preset(data, "A", {}).ok());
  put(library(), "{\"second\": 2}");
  ASSERT_TRUE(create_preset(data, "B", {}).ok());
  put(library(), "{\"third\": 3}");
  ASSERT_TRUE(create_preset(data, "C", {}).ok());
  std::vector<std::string> kept;
  for (const auto& name : safety_copies()) kept.push_back(slurp(data / name));
  // Sorted by content, since the order of the names depends on whether the clock moved to a new
  // second in between.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"{\"first\": 1}", "{\"second\": 2}", "{\"third\": 3}"}));
  for (const auto& name : safety_copies()) {
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(style_presets\.unreadable-\d{8}-\d{6}(-[23])?\.json)"))) << name;
  }
}

TEST_F(PresetFolder, AFailedSafetyCopyFailsTheChange) {
  // A data folder whose path is so long that the library's own files still fit within the
  // system's path limit but the longer name of a safety copy does not.
  fs::path deep = data;
  // PATH_MAX counts the closing NUL, hence the 1. With the usual 4096 the folder's path is 4055
  // long. A slash and "style_presets.json" add 19 and fit within 4095, leaving room for a slightly
  // longer scratch name, while a copy's name adds at least 46 and makes 4101.
  const std::size_t target = PATH_MAX - 1 - 40;
  while (deep.string().size() + 201 < target) deep /= std::string(200, 'd');
  // Fills up to the exact length, with 1 taken off for the slash. The loop stops when at most 201
  // characters remain, so this last name is no longer than 200 and stays under the usual limit of
  // 255 for one name.
  deep /= std::string(target - deep.string().size() - 1, 'e');
  ASSERT_EQ(deep.string().size(), target);
  // Shows that the folder and the library can be written at this depth, so the later failure must
  // come from the longer name of the copy.
  ASSERT_TRUE(create_preset(deep, "Fits", {}).ok()) << "the library itself must fit";
  const fs::path file = deep / kPresetLibraryName;
  put(file, "{\"unreadable\": true}");
  auto made = create_preset(deep, "Lost?", {});
  ASSERT_FALSE(made.ok());
  EXPECT_NE(made.error().find("its safety copy could not be written"), std::string::npos) << made.error();
  // The copy comes before the new list is written, so when it fails the old content is still
  // there, unchanged.
  EXPECT_EQ(slurp(file), "{\"unreadable\": true}");
}

TEST(EnclosedName, KeepsNamesInsideTheFolder) {
  struct Case {
    std::string name;
    // No value means the name is refused. An empty path is a valid answer, meaning the folder
    // itself, as for "./".
    std::optional<std::string> path;
  };
  // Both slashes separate, and a root, drive or network share prefix is dropped, with the rest
  // taken relative to the folder. "a/../b.txt" enters a, leaves it and gives b.txt; "a/../../x"
  // steps out once more than it went in and is refused. A drive is a single letter before the
  // colon, so "a:b" becomes "b" but "ab:c" stays. "C:..\\x" loses its drive first and then climbs
  // out.
  const std::vector<Case> cases = {
      {"preset.json", "preset.json"},
      {"fonts/a-regular.ttf", "fonts/a-regular.ttf"},
      {"/notes/x.txt", "notes/x.txt"},
      {"a/../b.txt", "b.txt"},
      {"./a//b/./c", "a/b/c"},
      {"a\\b.txt", "a/b.txt"},
      {"C:\\x\\y", "x/y"},
      {"c:x", "x"},
      {"\\\\server\\share\\x", "x"},
      {"//server/share/dir/x", "dir/x"},
      {"\\\\?\\C:\\x", "x"},
      {"\\\\?\\UNC\\server\\share\\x", "x"},
      {"notes/", "notes"},
      {"./", ""},
      {"a:b", "b"},
      {"ab:c", "ab:c"},
      {"../x", std::nullopt},
      {"..\\x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"C:..\\x", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    auto path = enclosed_name(c.name);
    ASSERT_EQ(path.has_value(), c.path.has_value()) << c.name;
    if (path) {
      EXPECT_EQ(path->generic_string(), *c.path) << c.name;
    }
  }
}

// Archives made by hand, imported with the fonts left out: each answer, and what was unpacked.
TEST_F(PresetFolder, ImportRefusesUnsafeAndBrokenArchives) {
  const std::string manifest = write_pretty(SharedPresetManifest{"Shared", ProjectStyleConfig{}, "1.8.5"});
  std::string without_version = manifest;
  // Cuts the last member together with the comma before it, then closes the object again. The
  // closing brace stands alone on the last line, which is why the expected error names that line
  // and column 1.
  without_version.erase(without_version.rfind(",\n  \"created_with_version\""));
  without_version += "\n}";
  std::string extra_key = manifest;
  // Goes in right after the opening brace. A manifest with a key this program does not know must
  // still import.
  extra_key.insert(1, "\n  \"later\": {\"x\": [1, 2]},");

  struct Entry {
    std::string name;
    std::string bytes;
  };
  struct Case {
    std::string label;
    std::vector<Entry> entries;
    std::string error;                       // empty: imports
    std::vector<std::string> unpacked = {};  // files found in the folder when the fonts install
  };
  // Errors found on opening, such as too many entries, carry the "Not a valid preset file" prefix;
  // size limits hit while unpacking do not. The file named "." comes down to the folder itself,
  // leaving no name to write to. In the last case both files stay under 50000 and make 98000
  // together, so passing 100000 takes a manifest of more than 2000 bytes.
  const std::vector<Case> cases = {
      {"plain", {{"preset.json", manifest}}, ""},
      {"rooted name", {{"/notes/x.txt", "n"}, {"a/../b.txt", "b"}, {"preset.json", manifest}}, "",
       {"b.txt", "notes/x.txt", "preset.json"}},
      {"folders and back slashes", {{"fonts\\", ""}, {"fonts\\f.txt", "f"}, {"preset.json", manifest}}, "",
       {"fonts/f.txt", "preset.json"}},
      {"climbing", {{"preset.json", manifest}, {"../x", "x"}}, "Preset archive contains an unsafe file path."},
      {"climbing back slash", {{"..\\x", "x"}, {"preset.json", manifest}}, "Preset archive contains an unsafe file path."},
      {"climbing after a folder", {{"a/../../x", "x"}}, "Preset archive contains an unsafe file path."},
      {"NUL", {{std::string("a\0b", 3), "x"}}, "Preset archive contains an unsafe file path."},
      {"a file named as the folder", {{".", "x"}}, "Preset archive contains an unsafe file path."},
      {"manifest in a subfolder", {{"export/preset.json", manifest}},
       "Preset file is missing its manifest, so it is not a valid Tavlen preset."},
      {"manifest is a folder", {{"preset.json/", ""}},
       "Preset file is missing its manifest, so it is not a valid Tavlen preset."},
      {"no version", {{"preset.json", without_version}},
       "The manifest (preset.json) of the preset file {zip} cannot be read: missing field `created_with_version` at line " +
           std::to_string(std::count(without_version.begin(), without_version.end(), '\n') + 1) + " column 1."},
      {"extra key", {{"preset.json", extra_key}}, ""},
      {"manifest is text", {{"preset.json", "hello"}},
       "The manifest (preset.json) of the preset file {zip} cannot be read: expected value at line 1 column 1."},
      {"too many entries", {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}, {"preset.json", manifest}},
       "Not a valid preset file: Could not read the ZIP archive {zip}: it has 5 entries, more than the limit of 4."},
      {"an entry too large", {{"preset.json", manifest}, {"big", std::string(60000, 'x')}},
       "Could not read the ZIP archive {zip}: the entry \"big\" unpacks to 60000 bytes, more than the limit of 50000."},
      {"too large in all", {{"preset.json", manifest}, {"b1", std::string(49000, 'x')}, {"b2", std::string(49000, 'x')}},
       "Could not read the ZIP archive {zip}: it unpacks to more than the limit of 100000 bytes."},
  };
  // At most 4 entries, 50000 bytes for one entry and 100000 for all, small enough for the cases to
  // pass them with little data.
  PresetArchiveLimits limits{4, 50000, 100000};
  for (const auto& c : cases) {
    ZipWriter zip;
    for (const auto& e : c.entries) {
      // A trailing slash of either kind marks a folder entry. back() needs a name that is not
      // empty, which holds for the whole table.
      Status added = e.name.back() == '/' || e.name.back() == '\\' ? zip.add_folder(e.name)
                                                                  : zip.add_file(e.name, e.bytes);
      ASSERT_TRUE(added.ok()) << added.error();
    }
    const fs::path archive = root / "in.tavlenpreset";
    ASSERT_TRUE(zip.write_to(archive).ok());
    std::vector<std::string> unpacked;
    PresetFonts fonts;
    // Stands in for the font installation and runs while the unpacked folder still exists, which
    // makes it the place to see what was written there and under which names.
    fonts.install = [&](const fs::path& folder) -> Status {
      for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file()) unpacked.push_back(fs::relative(it->path(), folder).generic_string());
      }
      std::sort(unpacked.begin(), unpacked.end());
      return {};
    };
    const auto before = read_presets(data).value().size();
    auto imported = import_preset_from_file(fonts, data, archive, limits);
    std::string error = c.error;
    if (auto at = error.find("{zip}"); at != std::string::npos) error.replace(at, 5, archive.string());
    if (error.empty()) {
      ASSERT_TRUE(imported.ok()) << c.label << ": " << imported.error();
      EXPECT_EQ(imported->name, "Shared");
      EXPECT_EQ(read_presets(data).value().size(), before + 1) << c.label;
      // An empty list means that the case does not state its files, not that none were unpacked.
      if (!c.unpacked.empty()) {
        EXPECT_EQ(unpacked, c.unpacked) << c.label;
      }
    } else {
      ASSERT_FALSE(imported.ok()) << c.label;
      EXPECT_EQ(imported.error(), error) << c.label;
      EXPECT_EQ(read_presets(data).value().size(), before) << c.label;
    }
    // Checked for both outcomes, as a refusal halfway through unpacking has already written some
    // files.
    EXPECT_TRUE(scratch_left().empty()) << c.label;
  }

  // Not an archive at all, and no file.
  put(root / "notes.tavlenpreset", "just some text\n");
  EXPECT_EQ(import_preset_from_file({}, data, root / "notes.tavlenpreset").error(),
            "Not a valid preset file: Could not read the ZIP archive " + (root / "notes.tavlenpreset").string() +
                ": it is not a ZIP archive.");
  EXPECT_EQ(import_preset_from_file({}, data, root / "missing.tavlenpreset").error(),
            "Could not open " + (root / "missing.tavlenpreset").string() + ": No such file or directory.");
  // As with the library, a pipe has to be turned away before anything waits on reading it.
  ASSERT_EQ(::mkfifo((root / "pipe.tavlenpreset").c_str(), 0600), 0);
  EXPECT_EQ(import_preset_from_file({}, data, root / "pipe.tavlenpreset").error(),
            "Could not open " + (root / "pipe.tavlenpreset").string() + ": it is not a file.");
  EXPECT_TRUE(scratch_left().empty());
}

TEST_F(PresetFolder, AFailedExportLeavesTheDestinationAlone) {
  const fs::path destination = root / "out.tavlenpreset";
  // Earlier content at the destination shows whether a failed export touched it.
  put(destination, "the earlier file");
  const StylePreset preset = sample("a", "Mine");

  PresetFonts failing;
  // The fonts are staged before the destination is written, so this error must come back unchanged
  // and leave the file as it was.
  failing.stage = [](const ProjectStyleConfig&, const fs::path&) -> Status { return err("No fonts today."); };
  EXPECT_EQ(export_preset_to_file(failing, preset, destination).error(), "No fonts today.");
  EXPECT_EQ(slurp(destination), "the earlier file");

  // A walk cut short (here by a folder nested deeper than the walk goes) writes no file.
  PresetFonts nested;
  nested.stage = [](const ProjectStyleConfig&, const fs::path& folder) -> Status {
    fs::path deep = folder / "fonts";
    // Together with "fonts" this makes 71 levels of folders. The export must report that it could
    // not pack everything and not deliver an archive with the deep file missing.
    for (int i = 0; i < 70; ++i) deep /= "d";
    put(deep / "f.ttf", "x");
    return {};
  };
  EXPECT_EQ(export_preset_to_file(nested, preset, destination).error(),
            "The preset could not be packed whole, so no file was written.");
  EXPECT_EQ(slurp(destination), "the earlier file");

  // The destination is a folder.
  fs::create_directories(root / "folder.tavlenpreset");
  // The wording depends on the system's error, so only the failure is checked, and after it that
  // no scratch files remain.
  EXPECT_FALSE(export_preset_to_file({}, preset, root / "folder.tavlenpreset").ok());
  EXPECT_TRUE(scratch_left().empty());

  // And the sound path replaces it with the archive.
  ASSERT_TRUE(export_preset_to_file({}, preset, destination).ok());
  auto zip = ZipReader::open_file(destination);
  ASSERT_TRUE(zip.ok()) << zip.error();
  ASSERT_EQ(zip->entries().size(), 1u);
  EXPECT_EQ(zip->entries()[0].name, "preset.json");
  EXPECT_EQ(zip->entries()[0].method, 0);
  // The manifest must equal the pretty form exactly, with the preset's name and config and the
  // program's own version constant, and without id or creation time.
  EXPECT_EQ(zip->read("preset.json").value(),
            write_pretty(SharedPresetManifest{"Mine", preset.config, kPresetFileVersion}));
  EXPECT_TRUE(scratch_left().empty());
}

}  // namespace
}  // namespace tavlen::style
