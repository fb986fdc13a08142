// The global settings file: its keys and defaults, the strict read, the corrupt copy, the atomic save and the update command.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include "settings/config.h"
#include "settings/tests/scratch.h"

using tavlen::settings::Config;
using tavlen::Json;
namespace fs = std::filesystem;

namespace config_test {

// Checks the settings record on three levels: reading and writing text with no settings folder,
// loading and saving in a scratch folder, and the update command on a ConfigState in memory. The
// folder tests steer load and save through TAVLEN_CONFIG_DIR, and the backup test swaps HOME; both
// are process-wide, so these tests must not run side by side in one process. This text holds just
// the four required keys, and several tests build their variants by adding or erasing a member of
// it.
const char* kRequiredOnly =
    R"({"theme":"ink-quill","editor_font":"Crimson Pro","drag_threshold":6,"autosave_interval_ms":300})";

// Whole seconds, rounded down, the unit of the number in a corrupt copy's name. Readings taken
// before and after a load therefore enclose that number, with both ends allowed.
long long unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Points the settings folder at a scratch folder for one test.
class SettingsFolder : public testing::Test {
 protected:
  // The scratch folder already exists here, since members are constructed before SetUp runs.
  void SetUp() override { point_at(folder_.path()); }
  // Runs before folder_ is destroyed, so the variable does not go on naming a removed folder in
  // later tests.
  void TearDown() override { ::unsetenv("TAVLEN_CONFIG_DIR"); }
  // The last argument makes setenv replace an existing value, which lets a test call this again to
  // move away from the folder chosen in SetUp.
  void point_at(const fs::path& dir) { ::setenv("TAVLEN_CONFIG_DIR", dir.c_str(), 1); }
  // Stays in the scratch folder even after a test has pointed the settings elsewhere.
  fs::path file() const { return folder_.path() / "config.json"; }

  scratch::Folder folder_;
};

// One table serves two records: a default Config and one read from the four required keys. That
// works because kRequiredOnly holds the default values for those keys. Only spellcheck_locales
// differs between the columns: a new file gets ["en-us"], but a stored file without the key reads
// as an empty list. A new field needs a row here, at its place in the written order.
TEST(ConfigRecord, KeysDefaultsAndMissingValuesFollowTheTable) {
  struct Row {
    const char* key;
    const char* fallback;  // value of a new file
    const char* missing;   // value when a stored file leaves the key out (required keys: same)
  } rows[] = {
      {"last_project_path", "null", "null"},
      {"recent_projects", "[]", "[]"},
      {"theme", R"("ink-quill")", R"("ink-quill")"},
      {"bg_image_path", "null", "null"},
      {"editor_font", R"("Crimson Pro")", R"("Crimson Pro")"},
      {"writing_font", R"("")", R"("")"},
      {"ui_font_scale", R"("N")", R"("N")"},
      {"ui_zoom", "1.0", "1.0"},
      {"editor_font_scale", R"("17")", R"("17")"},
      {"drag_threshold", "6", "6"},
      {"autosave_interval_ms", "300", "300"},
      {"custom_themes", "[]", "[]"},
      {"typewriter_scrolling", "false", "false"},
      {"auto_capitalise", "true", "true"},
      {"setup_done", "null", "null"},
      {"editor_line_height", "1.85", "1.85"},
      {"editor_content_width", R"("N")", R"("N")"},
      {"editor_text_align", R"("left")", R"("left")"},
      {"focus_width_pct", "60", "60"},
      {"focus_dimming", R"("off")", R"("off")"},
      {"focus_exit", R"("both")", R"("both")"},
      {"custom_dictionary", "[]", "[]"},
      {"spellcheck_locales", R"(["en-us"])", "[]"},
      {"spellcheck_locale", R"("en-us")", R"("en-us")"},
      {"spellcheck_enabled", "true", "true"},
      {"show_invisibles", "false", "false"},
      {"flag_whitespace_issues", "true", "true"},
      {"codex_mentions", "true", "true"},
      {"codex_at_link", "true", "true"},
      {"world_suggestions", "true", "true"},
      {"backup_dir", "null", "null"},
      {"backup_max_count", "20", "20"},
      {"backup_word_threshold", "500", "500"},
      {"ui_density", R"("comfortable")", R"("comfortable")"},
      {"binder_width", "0", "0"},
      {"inspector_width", "0", "0"},
  };
  Json fresh = Config{};
  auto read = tavlen::settings::parse_config_text(kRequiredOnly);
  ASSERT_TRUE(read.ok()) << read.error();
  Json sparse = *read;
  // Must stop the test on a mismatch, because the loop below indexes rows by position and would
  // run past its end if the record had more keys.
  ASSERT_EQ(fresh.size(), std::size(rows));
  size_t i = 0;
  // Pairs the first member with the first row and so on, so the order of the keys in the file is
  // checked along with their names.
  for (const auto& [key, value] : fresh.items()) {
    const Row& row = rows[i++];
    EXPECT_EQ(key, row.key);
    // Compare the written text, so 1.0 must stay a float and 6 a whole number.
    EXPECT_EQ(value.dump(), row.fallback) << row.key;
    EXPECT_EQ(sparse.at(row.key).dump(), row.missing) << row.key;
  }
}

// Fixes the exact bytes of a new file: two-space indent, empty lists on one line, one line per
// list entry and no newline after the last brace.
TEST(ConfigRecord, DefaultFileText) {
  auto text = tavlen::settings::config_file_text(Config{});
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({
  "last_project_path": null,
  "recent_projects": [],
  "theme": "ink-quill",
  "bg_image_path": null,
  "editor_font": "Crimson Pro",
  "writing_font": "",
  "ui_font_scale": "N",
  "ui_zoom": 1.0,
  "editor_font_scale": "17",
  "drag_threshold": 6,
  "autosave_interval_ms": 300,
  "custom_themes": [],
  "typewriter_scrolling": false,
  "auto_capitalise": true,
  "setup_done": null,
  "editor_line_height": 1.85,
  "editor_content_width": "N",
  "editor_text_align": "left",
  "focus_width_pct": 60,
  "focus_dimming": "off",
  "focus_exit": "both",
  "custom_dictionary": [],
  "spellcheck_locales": [
    "en-us"
  ],
  "spellcheck_locale": "en-us",
  "spellcheck_enabled": true,
  "show_invisibles": false,
  "flag_whitespace_issues": true,
  "codex_mentions": true,
  "codex_at_link": true,
  "world_suggestions": true,
  "backup_dir": null,
  "backup_max_count": 20,
  "backup_word_threshold": 500,
  "ui_density": "comfortable",
  "binder_width": 0,
  "inspector_width": 0
})");
}

// Every field set away from its default, lists with entries, two custom themes, escapes and
// non-ASCII text: reading and writing it again gives the same bytes.
TEST(ConfigRecord, FullFileReadsAndWritesBackByteForByte) {
  std::string fixture = scratch::read(fs::path(TAVLEN_TEST_DATA) / "full_config.json");
  auto read = tavlen::settings::parse_config_text(fixture);
  ASSERT_TRUE(read.ok()) << read.error();
  // The largest value that 32 unsigned bits hold is still accepted; one more is refused in the
  // invalid-file cases below.
  EXPECT_EQ(read->drag_threshold, 4294967295u);
  EXPECT_EQ(read->editor_line_height, 2.0);
  // Stops here on a wrong size, since the next lines index both entries.
  ASSERT_EQ(read->custom_themes.size(), 2u);
  EXPECT_EQ(read->custom_themes[0].chrome->seed, "#202830");
  EXPECT_TRUE(read->custom_themes[1].overrides->empty());
  // A failed write becomes an empty text and so shows up as a mismatch.
  EXPECT_EQ(tavlen::settings::config_file_text(*read).value_or(""), fixture);
}

TEST(ConfigRecord, LenientWhereTheFormatAllows) {
  // Inserts the extra member before the closing brace, the last character of the text: with
  // "ui_zoom":1 the end changes from 300} to 300,"ui_zoom":1}.
  auto with = [](const std::string& extra) {
    std::string text = kRequiredOnly;
    text.insert(text.size() - 1, "," + extra);
    return tavlen::settings::parse_config_text(text);
  };
  // A whole number is fine for a fractional field; it is held as a double and so written back as
  // 1.0. The reverse, 6.0 for a whole-number field, is refused.
  auto zoom = with(R"("ui_zoom":1)");
  ASSERT_TRUE(zoom.ok());
  EXPECT_EQ(Json(*zoom)["ui_zoom"].dump(), "1.0");
  // Null is allowed where the field is optional and reads as no value. The key accent is not in
  // the record, so its null is passed over.
  auto nulls = with(R"("setup_done":null,"backup_dir":null,"accent":null)");
  ASSERT_TRUE(nulls.ok());
  EXPECT_FALSE(nulls->setup_done.has_value());
  EXPECT_FALSE(nulls->backup_dir.has_value());
  // An unknown key is dropped, whatever its value, and not kept for the next save: the record
  // equals the one read without it.
  auto unknown = with(R"("window_glow":{"a":[1,2]})");
  ASSERT_TRUE(unknown.ok());
  EXPECT_FALSE(Json(*unknown).contains("window_glow"));
  EXPECT_EQ(*unknown, tavlen::settings::parse_config_text(kRequiredOnly).value());
  // Only whitespace may surround the object; other text after it makes the file invalid.
  auto spaced = tavlen::settings::parse_config_text(std::string(" \n") + kRequiredOnly + " \r\n\t");
  EXPECT_TRUE(spaced.ok());
}

TEST(ConfigRecord, ReadErrorsNameTheKey) {
  // The registry answers these as the reason of its invalid-argument error.
  struct Case {
    // Already parsed, so these cases reach only the checks on keys and types, not those on the
    // JSON text such as repeated keys.
    Json value;
    const char* error;
  } cases[] = {
      {Json::parse(R"({"theme":"a","editor_font":"b","drag_threshold":6})"),
       R"(missing key "autosave_interval_ms")"},
      {Json::parse(
           R"({"theme":"a","editor_font":"b","drag_threshold":6.5,"autosave_interval_ms":3})"),
       R"("drag_threshold": must be a whole number from 0 to 4294967295)"},
      {Json::parse(R"({"theme":"a","editor_font":"b","drag_threshold":6,"autosave_interval_ms":3,
                       "custom_themes":[{"id":"x","name":"n","seed":"#000000"}]})"),
       R"("custom_themes": entry 1: missing key "mode")"},
      {Json::array(), "the settings must be a JSON object"},
  };
  for (const auto& c : cases) {
    // The same reader that update_global_config is registered with for its arguments.
    auto read = tavlen::settings::config_from_json(c.value);
    ASSERT_FALSE(read.ok()) << c.value.dump();
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST_F(SettingsFolder, MissingFileGivesTheDefaultsAndWritesThem) {
  // A settings folder that does not exist yet is created, without a "Tavlen" folder inside.
  fs::path nested = folder_.path() / "fresh" / "settings";
  // Neither of the two folders exists yet, so loading has to create both levels.
  point_at(nested);
  ASSERT_EQ(tavlen::settings::config_path().value_or(""), nested / "config.json");
  auto loaded = tavlen::settings::load_config();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded, Config{});
  EXPECT_EQ(scratch::read(nested / "config.json"), tavlen::settings::config_file_text(Config{}).value());
  // Exactly one name: no temporary file stays behind, and a missing file does not count as a
  // corrupt one.
  EXPECT_EQ(scratch::names_in(nested), std::vector<std::string>{"config.json"});
}

// Each case must give the defaults, leave the bad file untouched and put one copy with a time in
// its name beside it. Load still answers ok, so the caller sees no error for a file it could not
// read.
TEST_F(SettingsFolder, InvalidFileIsCopiedAsideAndTheDefaultsUsedWithoutWriting) {
  // Returns the text unparsed, unlike the helper of the same name above, because these cases go
  // through the file on disk.
  auto with = [](const std::string& extra) {
    std::string text = kRequiredOnly;
    text.insert(text.size() - 1, "," + extra);
    return text;
  };
  auto without = [](const std::string& key) {
    Json json = Json::parse(kRequiredOnly);
    json.erase(key);
    return json.dump();
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not JSON", "theme = ink-quill"},
      {"empty", ""},
      {"not an object", "[]"},
      {"theme missing", without("theme")},
      {"editor_font missing", without("editor_font")},
      {"drag_threshold missing", without("drag_threshold")},
      {"autosave_interval_ms missing", without("autosave_interval_ms")},
      {"fraction", R"({"theme":"a","editor_font":"b","drag_threshold":6.5,"autosave_interval_ms":1})"},
      {"whole float", R"({"theme":"a","editor_font":"b","drag_threshold":6.0,"autosave_interval_ms":1})"},
      {"exponent", R"({"theme":"a","editor_font":"b","drag_threshold":6e0,"autosave_interval_ms":1})"},
      {"negative", R"({"theme":"a","editor_font":"b","drag_threshold":-1,"autosave_interval_ms":1})"},
      {"number as text", R"({"theme":"a","editor_font":"b","drag_threshold":"6","autosave_interval_ms":1})"},
      {"above 32 bits", R"({"theme":"a","editor_font":"b","drag_threshold":4294967296,"autosave_interval_ms":1})"},
      {"text as number", with(R"("editor_font_scale":17)")},
      {"null for a required key", R"({"theme":null,"editor_font":"b","drag_threshold":6,"autosave_interval_ms":1})"},
      {"null for a defaulted key", with(R"("ui_zoom":null)")},
      {"overflowing number", with(R"("ui_zoom":1e400)")},
      {"list of numbers", with(R"("recent_projects":[1])")},
      {"bad custom theme", with(R"("custom_themes":[{"id":"x","name":"n","seed":"#000000"}])")},
      {"bad theme surface", with(R"("custom_themes":[{"id":"x","name":"n","seed":"#000000","mode":"dark","chrome":{"seed":"#111111"}}])")},
      {"repeated key", with(R"("theme":"dusk")")},
      {"repeated key in a theme", with(R"("custom_themes":[{"id":"x","id":"y","name":"n","seed":"#000000","mode":"dark"}])")},
      {"text after the object", std::string(kRequiredOnly) + " {}"},
      {"byte-order mark", "\xEF\xBB\xBF" + std::string(kRequiredOnly)},
      {"bytes that are not UTF-8", with("\"recent_projects\":[\"/home/ana/B\xF8ger\"]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the folder between cases; a copy left by the previous case would break the count of
    // two names below.
    for (const auto& entry : fs::directory_iterator(folder_.path())) fs::remove(entry.path());
    scratch::write(file(), c.bytes);
    long long before = unix_seconds();
    auto loaded = tavlen::settings::load_config();
    long long after = unix_seconds();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, Config{});
    // The defaults are not saved over the bad file, so its contents can still be repaired by hand.
    EXPECT_EQ(scratch::read(file()), c.bytes);
    auto names = scratch::names_in(folder_.path());
    ASSERT_EQ(names.size(), 2u);
    // The names are sorted, and "config.corrupt" comes before "config.json" because c sorts before
    // j, so the copy is at index 0.
    ASSERT_EQ(names[1], "config.json");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(names[0], match, std::regex(R"(config\.corrupt\.(\d+)\.json)")))
        << names[0];
    // The digits in the name are Unix seconds and must lie between the two clock readings taken
    // around the load.
    long long seconds = std::stoll(match[1]);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    // Compared as bytes, because some cases hold a byte-order mark or text that is not UTF-8 and
    // the copy must keep them.
    EXPECT_EQ(scratch::read(folder_.path() / names[0]), c.bytes);
  }
}

TEST_F(SettingsFolder, FailedWriteLeavesTheOldFileWhole) {
  std::string old_text = tavlen::settings::config_file_text(Config{}).value();
  scratch::write(file(), old_text);
  Config changed;
  changed.theme = "custom:dusk";
  // 200 words of 13 letters make at least 2600 bytes, far over the 256-byte cap below, so the
  // write is sure to fail.
  changed.custom_dictionary.assign(200, "worldbuilding");
  {
    // The cap applies to the whole process until this block ends, so the block holds only the save
    // and the checks on its error.
    scratch::FileSizeCap cap(256);
    auto saved = tavlen::settings::save_config(changed);
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("config.json"), std::string::npos) << saved.error();
  }
  EXPECT_EQ(scratch::read(file()), old_text);
  // The failed save must also clear away whatever it had written so far.
  EXPECT_EQ(scratch::names_in(folder_.path()), std::vector<std::string>{"config.json"});

  // The same record saves once the cap is gone, which shows that the cap caused the failure.
  ASSERT_TRUE(tavlen::settings::save_config(changed).ok());
  // A failed load would yield the defaults, which differ from the changed record, so it cannot
  // pass unnoticed.
  EXPECT_EQ(tavlen::settings::load_config().value_or(Config{}), changed);
  EXPECT_EQ(scratch::names_in(folder_.path()), std::vector<std::string>{"config.json"});
}

TEST_F(SettingsFolder, UpdateKeepsStoredProjectsAndDictionary) {
  Config stored;
  stored.last_project_path = "/home/ana/Books/Atlas";
  stored.recent_projects = {"/home/ana/Books/Atlas", "/home/ana/Books/Tide"};
  stored.custom_dictionary = {"Ørsted"};
  // The state is seeded in memory only; no settings file exists until the update writes one.
  tavlen::settings::ConfigState state(stored);

  Config sent = tavlen::settings::get_global_config(state);
  sent.theme = "custom:dusk";
  sent.ui_zoom = 1.5;
  // These three fields belong to the stored record: the update must ignore what is sent for them,
  // whether cleared as here or replaced as in the next two lines.
  sent.last_project_path.reset();
  sent.recent_projects = {"/tmp/elsewhere"};
  sent.custom_dictionary = {"teh"};
  ASSERT_TRUE(tavlen::settings::update_global_config(state, sent).ok());

  // Only the theme and the zoom are taken from the sent record; the rest stays as stored.
  Config expected = stored;
  expected.theme = "custom:dusk";
  expected.ui_zoom = 1.5;
  EXPECT_EQ(tavlen::settings::get_global_config(state), expected);
  // Memory and disk must agree after an update, so the file has to hold the merged record and not
  // the one that was sent.
  EXPECT_EQ(tavlen::settings::load_config().value_or(Config{}), expected);
}

TEST_F(SettingsFolder, FailedUpdateAnswersTheErrorAndKeepsTheRecord) {
  Config stored;
  stored.theme = "ink-quill";
  tavlen::settings::ConfigState state(stored);
  // A settings folder below a plain file cannot be created, whoever runs the test.
  scratch::write(folder_.path() / "plain", "x");
  // Switched only after the plain file exists; the save then has to create a folder below it,
  // which fails.
  point_at(folder_.path() / "plain" / "settings");
  Config sent = stored;
  sent.theme = "custom:dusk";
  auto updated = tavlen::settings::update_global_config(state, sent);
  ASSERT_FALSE(updated.ok());
  EXPECT_FALSE(updated.error().empty());
  // The new theme must not show in memory when it could not be saved, or the running program and
  // the file would disagree.
  EXPECT_EQ(tavlen::settings::get_global_config(state), stored);
}

TEST(DefaultBackupDir, FirstExistingOfDownloadsDesktopDocuments) {
  scratch::Folder home;
  // Copied into a string at once, because the setenv below may invalidate the pointer that getenv
  // returned.
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.path().c_str(), 1);
  // The steps build on each other: folders made earlier stay, and each step adds one that ranks
  // higher. Desktop is made while Documents exists and wins, then Downloads wins over both, so
  // reordering the steps would change the expected answers.
  struct Step {
    const char* create;  // folder made before asking
    // Without a book name the folder is called "Tavlen Backups"; with "Atlas" it is "Atlas
    // Backups".
    std::optional<std::string> book;
    std::string expected;  // relative to the home folder, or the error
  } steps[] = {
      {nullptr, "Atlas",
       "Cannot resolve a default backup directory (no Downloads, Desktop, or Documents folder "
       "found)"},
      {"Documents", "Atlas", "Documents/Atlas Backups"},
      {"Desktop", std::nullopt, "Desktop/Tavlen Backups"},
      {"Downloads", "Atlas", "Downloads/Atlas Backups"},
  };
  for (const auto& step : steps) {
    if (step.create) fs::create_directory(home.path() / step.create);
    auto dir = tavlen::settings::default_backup_dir(step.book);
    // Either branch catches a wrong outcome: an unexpected success compares a path with the error
    // text, and an unexpected error compares its text with a folder name.
    if (dir.ok()) {
      EXPECT_EQ(*dir, home.path() / step.expected);
      // The function only names the folder; asking for the default must not create it.
      EXPECT_FALSE(fs::exists(*dir));
    } else {
      EXPECT_EQ(dir.error(), step.expected);
    }
  }
  ::setenv("HOME", old_home.c_str(), 1);
}

}  // namespace config_test
