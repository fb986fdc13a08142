// The preset library and preset files as a black box: tavlen-cmd processes on a sandbox of their
// own, whose library file and archives the test writes and reads behind their back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/zip_archive.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace presets_cmd_test {

// A sandbox whose processes keep their temporary folders in it, so that leftovers show.
struct Box : tavlen::testing::CmdSandbox {
  fs::path temp;
  // The folder has to exist before the first process starts, and scratch_left() lists it, which
  // throws on a missing folder. Setting TMPDIR in the environment points the processes' temporary
  // files here, away from the system's shared folder.
  Box() : CmdSandbox("presets") {
    temp = root / "tmp";
    fs::create_directories(temp);
    extra_environment.push_back("TMPDIR=" + temp.string());
  }
  fs::path app_data() const { return data / "com.tavlen.app"; }
  fs::path library() const { return app_data() / "style_presets.json"; }
  // Matches on the name's prefix: rfind with position 0 can match only at the very start. The
  // folder must already exist, since directory_iterator throws otherwise, so the tests call this
  // after a command or put() has run.
  std::vector<std::string> safety_copies() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(app_data())) {
      std::string name = entry.path().filename().string();
      if (name.rfind("style_presets.unreadable-", 0) == 0) names.push_back(name);
    }
    return names;
  }
  // The names come in no fixed order, so the tests only ask whether the list is empty.
  std::vector<std::string> scratch_left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp)) names.push_back(entry.path().filename().string());
    return names;
  }
};

// Box is the first base, so the folders and the environment are ready when the session is built,
// and the session ends before the sandbox is torn down. The cast passes the Box part alone: a
// plain *this is a CmdSession as well and would bring that class's copy constructor into the
// choice.
struct Cmd : Box, tavlen::testing::CmdSession {
  Cmd() : CmdSession(static_cast<const Box&>(*this)) {}
};

// A failed read turns into a marker text, so it shows up as a mismatch in the comparison instead
// of stopping the test program.
std::string slurp(const fs::path& file) { return tavlen::read_file(file).value_or("<unreadable>"); }

// ASSERT needs a function returning void. On failure it records the error and leaves this helper,
// while the calling test goes on.
void put(const fs::path& file, const std::string& bytes) { ASSERT_TRUE(tavlen::write_file_atomic(file, bytes).ok()); }

// The reference text is compact, so it can be compared byte for byte with dump() of a returned
// config. That catches changed key order and number spelling as well as changed values.
std::string default_compact() {
  return slurp(std::string(TAVLEN_TEST_DATA) + "/default_style.compact.json");
}

Json default_style() { return Json::parse(default_compact()); }

// The lists this is compared with, such as id, name, config, created_at, are not alphabetical, so
// the checks rest on Json keeping keys in document order.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

// Order and duplicates are kept, so comparing the result also checks where a preset stands in the
// list.
std::vector<std::string> names(const Json& presets) {
  std::vector<std::string> out;
  for (const auto& p : presets) out.push_back(p["name"].get<std::string>());
  return out;
}

TEST(PresetCommands, TheLibraryThroughItsFourCommands) {
  Cmd cmd;
  // No file: [] and no file made.
  EXPECT_EQ(cmd.ok("get_style_presets"), Json::array());
  EXPECT_FALSE(fs::exists(cmd.library()));

  // The title and author are filled in so that their removal shows: the stored config must equal
  // the default style again.
  Json style = default_style();
  style["book_metadata"]["title"] = "My Book";
  style["book_metadata"]["author"] = "Ada";
  const Json made = cmd.ok("create_style_preset", {{"name", "Classic"}, {"config", style}});
  EXPECT_EQ(keys(made), (std::vector<std::string>{"id", "name", "config", "created_at"}));
  // The answer's numbers are the styler's (1.72), and the book metadata is gone.
  EXPECT_EQ(made["config"].dump(), default_compact());
  // These bytes are the reference for the refused commands below; comparing the whole text would
  // also catch a rewrite that kept the data but changed the layout.
  const std::string file = slurp(cmd.library());
  // The first 14 and last 6 characters pin the pretty form: two spaces of indent per level and no
  // newline after the closing bracket.
  EXPECT_EQ(file.substr(0, 14), "[\n  {\n    \"id\"");
  EXPECT_EQ(file.substr(file.size() - 6), "\n  }\n]");
  EXPECT_TRUE(cmd.safety_copies().empty());
  EXPECT_EQ(cmd.ok("get_style_presets"), Json::array({made}));

  // A bad style is refused before anything is written.
  EXPECT_EQ(cmd.error("create_style_preset", {{"name", "Bad"}, {"config", Json::object()}}),
            "invalid args `config` for command `create_style_preset`: missing field `body_font`");
  EXPECT_EQ(cmd.error("update_style_preset", {{"id", made["id"]}, {"config", style}}),
            "invalid args `name` for command `update_style_preset`: command update_style_preset missing required key name");
  EXPECT_EQ(slurp(cmd.library()), file);

  // An absent id: "Preset not found." and the file byte for byte as it was.
  EXPECT_EQ(cmd.error("update_style_preset", {{"id", "nope"}, {"name", "X"}, {"config", style}}), "Preset not found.");
  EXPECT_EQ(slurp(cmd.library()), file);

  // Two entries with one id: an update changes the first, a delete removes both.
  const std::string entry = made.dump();
  Json twin = made;
  twin["name"] = "Twin";
  // The hand-written file is on one line, unlike the program's own layout. It is still a sound
  // list, so no safety copy may appear by the end of the test.
  put(cmd.library(), "[" + entry + "," + twin.dump() + "]");
  Json changed = style;
  // 9.5 has an exact binary form, so it survives the trip through float and text and can be
  // compared with ==.
  changed["body_size_pt"] = 9.5;
  EXPECT_EQ(cmd.ok("update_style_preset", {{"id", made["id"]}, {"name", "Changed"}, {"config", changed}}), Json(nullptr));
  Json listed = cmd.ok("get_style_presets");
  EXPECT_EQ(names(listed), (std::vector<std::string>{"Changed", "Twin"}));
  EXPECT_EQ(listed[0]["config"]["body_size_pt"], 9.5);
  // The update was sent the title and author again, so this shows that updating clears the book
  // metadata just as creating does.
  EXPECT_EQ(listed[0]["config"]["book_metadata"], default_style()["book_metadata"]);
  EXPECT_EQ(listed[0]["created_at"], made["created_at"]);
  EXPECT_EQ(cmd.ok("delete_style_preset", {{"id", made["id"]}}), Json(nullptr));
  EXPECT_EQ(cmd.ok("get_style_presets"), Json::array());
  // Deleting the last preset leaves a file holding an empty list and does not remove the file.
  EXPECT_EQ(slurp(cmd.library()), "[]");
  EXPECT_TRUE(cmd.safety_copies().empty());
}

TEST(PresetCommands, ForeignContentIsReadAroundAndKeptBeforeTheNextChange) {
  const std::string good = Json{{"id", "g"}, {"name", "Good"}, {"config", default_style()}, {"created_at", "t"}}.dump();
  Json no_time = Json::parse(good);
  no_time.erase("created_at");
  struct Case {
    std::string file;
    std::vector<std::string> read;
  };
  // The first file is valid JSON but no list, so nothing is read from it. In the second, the
  // middle entry lacks created_at and is skipped, while the two sound ones around it both stay
  // although they share the id "g".
  const std::vector<Case> cases = {
      {"{}", {}},
      {"[" + good + "," + no_time.dump() + "," + good + "]", {"Good", "Good"}},
  };
  for (const auto& c : cases) {
    // A new sandbox for each case keeps the count of safety copies starting at zero.
    Cmd cmd;
    put(cmd.library(), c.file);
    EXPECT_EQ(names(cmd.ok("get_style_presets")), c.read) << c.file;
    EXPECT_TRUE(cmd.safety_copies().empty());
    cmd.ok("create_style_preset", {{"name", "New"}, {"config", default_style()}});
    auto copies = cmd.safety_copies();
    ASSERT_EQ(copies.size(), 1u) << c.file;
    // The copy must hold the original bytes, including the entry that could not be read, because
    // the create rewrites the library without it.
    EXPECT_EQ(slurp(cmd.app_data() / copies[0]), c.file);
    auto expected = c.read;
    expected.push_back("New");
    EXPECT_EQ(names(cmd.ok("get_style_presets")), expected);
  }
}

TEST(PresetCommands, TwoProcessesCreatingAtOnceLoseNothing) {
  // A sandbox without a session: each thread opens its own on it, so two separate processes
  // compete for one library file. The lambda holds the box by reference, which is fine because
  // both threads are joined before it goes.
  Box box;
  auto create_many = [&box](const std::string& who) {
    tavlen::testing::CmdSession cmd(box);
    for (int i = 0; i < 50; ++i) {
      cmd.ok("create_style_preset", {{"name", who + std::to_string(i)}, {"config", default_style()}});
    }
  };
  std::thread first(create_many, "a");
  std::thread second(create_many, "b");
  first.join();
  second.join();
  tavlen::testing::CmdSession cmd(box);
  // 50 presets from each process make 100. If one process wrote back a list it had read before the
  // other's latest change, that change would vanish and the count would fall short.
  EXPECT_EQ(cmd.ok("get_style_presets").size(), 100u);
}

// Sorting makes the result independent of the order of entries in the archive. If the archive
// cannot be opened, the failure is recorded and an empty list returned, so the zip is not
// dereferenced. Method 0 is the ZIP format's number for an uncompressed entry.
std::vector<std::string> entry_names(const fs::path& archive) {
  auto zip = tavlen::ZipReader::open_file(archive);
  EXPECT_TRUE(zip.ok()) << zip.error();
  std::vector<std::string> out;
  if (!zip) return out;
  for (const auto& e : zip->entries()) {
    EXPECT_EQ(e.method, 0) << e.name;  // stored
    out.push_back(e.name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PresetCommands, APresetFileCarriesItsFontsToAnotherLibrary) {
  Cmd cmd;
  const Json plain = cmd.ok("create_style_preset", {{"name", "Plain"}, {"config", default_style()}});
  const fs::path plain_file = cmd.root / "plain.tavlenpreset";
  EXPECT_EQ(cmd.ok("export_style_preset", {{"id", plain["id"]}, {"destPath", plain_file.string()}}), Json(nullptr));
  EXPECT_EQ(entry_names(plain_file), std::vector<std::string>{"preset.json"});
  const std::string manifest = tavlen::ZipReader::open_file(plain_file)->read("preset.json").value();
  EXPECT_EQ(manifest.substr(0, 22), "{\n  \"name\": \"Plain\",\n ");
  const Json read = Json::parse(manifest);
  // The library's id and created_at are not in the shared manifest, so an import has to assign its
  // own.
  EXPECT_EQ(keys(read), (std::vector<std::string>{"name", "config", "created_with_version"}));
  EXPECT_EQ(read["created_with_version"], "1.8.5");
  EXPECT_EQ(cmd.error("export_style_preset", {{"id", "nope"}, {"destPath", plain_file.string()}}), "Preset not found.");

  // A style with an uploaded font, and one that is not installed, which is left out.
  const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  ASSERT_EQ(cmd.ok("upload_custom_fonts", {{"paths", {serif}}}), Json(nullptr));
  Json style = default_style();
  style["custom_body_font"] = {{"stem", "dejavuserif"}, {"display", "DejaVu Serif"}};
  // No font with the stem "gone" was uploaded. The export must still succeed and leave it out of
  // the archive, while the config goes on naming it.
  style["custom_header_font"] = {{"stem", "gone"}, {"display", "Gone"}};
  const Json fonted = cmd.ok("create_style_preset", {{"name", "Fonted"}, {"config", style}});
  const fs::path fonted_file = cmd.root / "fonted.tavlenpreset";
  EXPECT_EQ(cmd.ok("export_style_preset", {{"id", fonted["id"]}, {"destPath", fonted_file.string()}}), Json(nullptr));
  EXPECT_EQ(entry_names(fonted_file),
            (std::vector<std::string>{"fonts/dejavuserif-regular.ttf", "fonts_manifest.json", "preset.json"}));

  // Deleted here, the font comes back with the import, which adds the preset under a new id.
  ASSERT_EQ(cmd.ok("delete_custom_font", {{"stem", "dejavuserif"}}), Json(nullptr));
  const Json imported = cmd.ok("import_style_preset_from_file", {{"zipPath", fonted_file.string()}});
  EXPECT_NE(imported["id"], fonted["id"]);
  EXPECT_EQ(imported["name"], "Fonted");
  EXPECT_EQ(imported["config"], fonted["config"]);
  const Json fonts = cmd.ok("get_custom_fonts");
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0]["stem"], "dejavuserif");
  EXPECT_EQ(slurp(cmd.app_data() / "custom_fonts" / "dejavuserif-regular.ttf"), slurp(serif));
  // A second import keeps the installed font and adds a second preset of the same name.
  const Json again = cmd.ok("import_style_preset_from_file", {{"zipPath", fonted_file.string()}});
  EXPECT_NE(again["id"], imported["id"]);
  // One "Fonted" was created here and two were imported: equal names are not merged or renamed.
  EXPECT_EQ(names(cmd.ok("get_style_presets")), (std::vector<std::string>{"Plain", "Fonted", "Fonted", "Fonted"}));
  EXPECT_TRUE(cmd.scratch_left().empty());
}

TEST(PresetCommands, HandMadeArchivesGetTheirExactAnswers) {
  Cmd cmd;
  const Json plain = cmd.ok("create_style_preset", {{"name", "Plain"}, {"config", default_style()}});
  const fs::path exported = cmd.root / "plain.tavlenpreset";
  cmd.ok("export_style_preset", {{"id", plain["id"]}, {"destPath", exported.string()}});
  // A manifest from a real export goes into the hand-made archives, so a refusal comes from the
  // entry under test and not from a bad manifest.
  const std::string manifest = tavlen::ZipReader::open_file(exported)->read("preset.json").value();

  struct Entry {
    std::string name;
    std::string bytes;
    tavlen::ZipMethod method = tavlen::ZipMethod::stored;
  };
  struct Case {
    std::string label;
    std::vector<Entry> entries;
    std::string answer;  // empty: imports
  };
  const std::string unsafe = "Preset archive contains an unsafe file path.";
  // The unsafe entry stands both before and after the manifest, so a good manifest read first must
  // not let it through. The NUL name needs its length, 7, or the string would end after "a". The
  // oversized entry has 64 * 1024 * 1024 + 1 = 67108865 bytes, one above the limit, and is
  // deflated because zeros pack small.
  const std::vector<Case> cases = {
      {"../x", {{"preset.json", manifest}, {"../x", "x"}}, unsafe},
      {"..\\x", {{"..\\x", "x"}, {"preset.json", manifest}}, unsafe},
      {"a/../../x", {{"a/../../x", "x"}}, unsafe},
      {"NUL", {{std::string("a\0b.txt", 7), "x"}}, unsafe},
      {"/notes/x.txt", {{"/notes/x.txt", "notes"}, {"preset.json", manifest}}, ""},
      {"subfolder", {{"export/preset.json", manifest}},
       "Preset file is missing its manifest, so it is not a valid Tavlen preset."},
      {"oversized",
       {{"preset.json", manifest}, {"big.bin", std::string((64u << 20) + 1, '\0'), tavlen::ZipMethod::deflate}},
       "Could not read the ZIP archive {zip}: the entry \"big.bin\" unpacks to 67108865 bytes, more than the limit "
       "of 67108864."},
  };
  const fs::path archive = cmd.root / "hand-made.tavlenpreset";
  for (const auto& c : cases) {
    tavlen::ZipWriter zip;
    for (const auto& e : c.entries) {
      tavlen::ZipAddOptions options;
      options.method = e.method;
      ASSERT_TRUE(zip.add_file(e.name, e.bytes, options).ok()) << c.label;
    }
    ASSERT_TRUE(zip.write_to(archive).ok());
    // Accepted cases add to the same library, so each case is measured against the count just
    // before it.
    const auto before = cmd.ok("get_style_presets").size();
    // call() hands back the whole answer, success or error, as the table holds both kinds.
    Json answer = cmd.call("import_style_preset_from_file", {{"zipPath", archive.string()}});
    std::string expected = c.answer;
    // The archive's path is known only at run time, so the table carries a marker of 5 characters
    // that is replaced here.
    if (auto at = expected.find("{zip}"); at != std::string::npos) expected.replace(at, 5, archive.string());
    if (expected.empty()) {
      EXPECT_TRUE(answer.contains("ok")) << c.label << ": " << answer.dump();
      EXPECT_EQ(cmd.ok("get_style_presets").size(), before + 1) << c.label;
    } else {
      EXPECT_EQ(answer, Json({{"error", expected}})) << c.label;
      EXPECT_EQ(cmd.ok("get_style_presets").size(), before) << c.label;
    }
  }
  put(cmd.root / "notes.tavlenpreset", "These are my notes, not a preset.\n");
  EXPECT_EQ(cmd.error("import_style_preset_from_file", {{"zipPath", (cmd.root / "notes.tavlenpreset").string()}}),
            "Not a valid preset file: Could not read the ZIP archive " + (cmd.root / "notes.tavlenpreset").string() +
                ": it is not a ZIP archive.");
  // Refused imports have to clear their temporary folders just as successful ones do.
  EXPECT_TRUE(cmd.scratch_left().empty());
}

}  // namespace presets_cmd_test
