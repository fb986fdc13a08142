// Project templates through tavlen-cmd: a book exported as a template carries its binder and
// folders but not its private parts, a book is created from it, and hostile archives leave
// nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/zip_archive.h"
#include "project/database.h"
#include "project/tests/scratch.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// The session takes its settings from the sandbox half of the same object, so the sandbox must
// stay the first base and be built before it.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("templates"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

// Missing parent folders are made and an existing file is replaced. The stream is a temporary that
// closes at the end of the statement, so the bytes are on disk before the next line reads them.
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// The text is compared byte for byte with the exported manifest, so key order, the two-space
// indent and the missing line end all count, as does the version number written in it.
const std::string kManifest =
    "{\n  \"template_name\": \"Cosy\",\n  \"description\": \"A small book\",\n  \"creator_name\": \"Ann\",\n"
    "  \"created_with_version\": \"1.8.5\",\n  \"schema_version\": 1\n}";

// Where the research file of exported_template's book is stored inside the book.
std::string research_file;

// A book with a chapter, a snapshot, a comment, a trashed note, a research file (and a stray
// file in its research folder that no record names) and a title and author, exported as a
// template; answers the template's path.
fs::path exported_template(Cmd& cmd) {
  Json book = cmd.ok("create_project", {{"name", "Source"}, {"parentDir", cmd.books}});
  const fs::path folder = fs::path(book["dbPath"].get<std::string>()).parent_path();
  Json chapter = cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", "Harbour"}, {"docType", "chapter"}, {"position", 9}});
  cmd.ok("create_snapshot", {{"documentId", chapter["id"]}, {"content", "{}"}, {"message", "first"}});
  cmd.ok("create_comment", {{"docId", chapter["id"]}, {"anchorId", "a-1"}, {"content", "Why?"}});
  // The note is created only to be trashed: it leaves a record under the trash folder that the
  // exported copy must not contain.
  Json note = cmd.ok("create_document", {{"parentId", book["notesId"]}, {"name", "Old"}, {"docType", "note"}, {"position", 0}});
  cmd.ok("trash_document", {{"id", note["id"]}});
  write(cmd.root / "report.txt", "report");
  // The stored path is relative to the book's folder and is known only after the import. It goes
  // into the shared variable, so a test must call this function before it uses "research_file".
  research_file = cmd.ok("import_research_file", {{"sourcePath", cmd.root / "report.txt"}})["file_path"];
  write(folder / "research/files/stray.txt", "stray");
  Json style = cmd.ok("get_project_style");
  // The whole style is read, changed in two places and saved back, so the other settings keep
  // their values. Title and author are filled in so that their blanking in the template can be
  // seen.
  style["book_metadata"]["title"] = "The Harbour";
  style["book_metadata"]["author"] = "Ann Lee";
  cmd.ok("save_project_style", {{"config", style}});
  const fs::path out = cmd.root / "cosy.tavlentemplate";
  EXPECT_TRUE(cmd.ok("export_project_as_template",
                     {{"destPath", out}, {"templateName", "Cosy"}, {"description", "A small book"}, {"creatorName", "Ann"}})
                  .is_null());
  return out;
}

struct Entry {
  std::string name;
  std::string bytes;
};

// Entries keep the order they have in the archive. One that cannot be read comes back with empty
// bytes, not as an error.
std::vector<Entry> entries_of(const fs::path& archive) {
  auto zip = tavlen::ZipReader::open_file(archive);
  EXPECT_TRUE(zip) << zip.error();
  std::vector<Entry> out;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) out.push_back({zip->entries()[i].name, zip->read(i).value_or("")});
  return out;
}

// The fatal assertions are possible because the function returns nothing, but they leave only this
// helper; the calling test carries on after a failure here.
void write_archive(const fs::path& file, const std::vector<Entry>& entries) {
  tavlen::ZipWriter zip;
  for (const auto& e : entries) ASSERT_TRUE(zip.add_file(e.name, e.bytes)) << e.name;
  ASSERT_TRUE(zip.write_to(file));
}

// The iterator works with an error code, so a folder that does not exist or cannot be read gives
// false instead of an exception. The step uses increment(ec) for the same reason, as the plain ++
// would throw.
bool any_font_below(const fs::path& folder) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".ttf") return true;
  }
  return false;
}

}  // namespace

TEST(TemplateCmd, ExportLeavesThePrivatePartsOutAndABookIsMadeFromIt) {
  Cmd cmd;
  const fs::path out = exported_template(cmd);
  auto zip = tavlen::ZipReader::open_file(out);
  ASSERT_TRUE(zip) << zip.error();
  std::vector<std::string> names;
  for (const auto& entry : zip->entries()) {
    names.push_back(entry.name);
    // Method 0 is the ZIP format's "stored", meaning the entry is kept without compression.
    EXPECT_EQ(entry.method, 0) << entry.name;
    EXPECT_FALSE(entry.is_folder()) << entry.name;
    // The book is open during the export, so this guards against a database side file travelling
    // along with the template.
    EXPECT_EQ(entry.name.find("journal"), std::string::npos) << entry.name;
  }
  for (const std::string& wanted : {std::string("template.tavlen"), std::string("template.json"), research_file}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
  EXPECT_EQ(zip->read("template.json").value_or(""), kManifest);

  const fs::path copy = cmd.root / "copy.tavlen";
  // The database is opened by path, so the entry is first written out as a file of its own.
  ASSERT_TRUE(tavlen::write_file_atomic(copy, zip->read("template.tavlen").value_or("")));
  {
    auto db = tavlen::project::Database::open_read_only(copy);
    ASSERT_TRUE(db) << db.error();
    // The three zero counts mean something only together with the count of 1 for "Harbour" below,
    // which shows that the copy still holds the book's records and was not simply emptied.
    EXPECT_EQ(scratch::one(*db, "SELECT COUNT(*) FROM snapshots"), "0");
    EXPECT_EQ(scratch::one(*db, "SELECT COUNT(*) FROM comments"), "0");
    EXPECT_EQ(scratch::one(*db, "SELECT COUNT(*) FROM documents WHERE parent_id = "
                                "(SELECT id FROM documents WHERE system_role = 'trash')"), "0");
    EXPECT_EQ(scratch::one(*db, "SELECT COUNT(*) FROM documents WHERE name = 'Harbour'"), "1");
    // The source book was still open when it was exported, yet its copy must be marked as properly
    // closed.
    EXPECT_EQ(scratch::one(*db, "SELECT value FROM project_metadata WHERE key = 'clean_shutdown'"), "1");
    Json style = Json::parse(scratch::one(*db, "SELECT value FROM project_metadata WHERE key = 'project_style'"));
    // Both keys stay in the style with empty values; the source had "The Harbour" and "Ann Lee"
    // there.
    EXPECT_EQ(style["book_metadata"]["title"], "");
    EXPECT_EQ(style["book_metadata"]["author"], "");
  }

  // The spaces around the name are part of the test: folder, database file and project title are
  // all expected as "My Novel".
  Json made = cmd.ok("create_project_from_template", {{"zipPath", out}, {"name", "  My Novel  "}, {"parentDir", cmd.books}});
  std::vector<std::string> keys;
  for (const auto& [key, value] : made.items()) keys.push_back(key);
  // The keys are compared as a list, so their order in the answer is checked along with their
  // names.
  EXPECT_EQ(keys, (std::vector<std::string>{"projectFolder", "dbPath", "draftId", "notesId", "researchId", "trashId",
                                            "templateName", "templateCreator"}));
  EXPECT_EQ(made["projectFolder"], (cmd.books / "My Novel").string());
  EXPECT_EQ(made["dbPath"], (cmd.books / "My Novel" / "My Novel.tavlen").string());
  EXPECT_EQ(made["templateName"], "Cosy");
  EXPECT_EQ(made["templateCreator"], "Ann");
  EXPECT_EQ(cmd.ok("get_project_title"), "My Novel");
  // The chapter must hang under the Draft id given in the answer, which shows that the returned
  // ids belong to the copied database.
  bool harbour = false;
  for (const auto& doc : cmd.ok("get_all_documents")) harbour = harbour || (doc["name"] == "Harbour" && doc["parent_id"] == made["draftId"]);
  EXPECT_TRUE(harbour);
  EXPECT_FALSE(fs::exists(cmd.books / "My Novel" / "template.json"));
  EXPECT_EQ(tavlen::read_file(cmd.books / "My Novel" / research_file).value_or(""), "report");
  // The stray file lay in the source's research folder, but no record named it, so it never
  // reaches the new book.
  EXPECT_FALSE(fs::exists(cmd.books / "My Novel/research/files/stray.txt"));
  EXPECT_EQ(cmd.error("create_project_from_template", {{"zipPath", out}, {"name", "My Novel"}, {"parentDir", cmd.books}}),
            "A folder named \"My Novel\" already exists at that location.");
  EXPECT_EQ(cmd.error("create_project_from_template", {{"zipPath", out}, {"name", "   "}, {"parentDir", cmd.books}}),
            "Project name cannot be empty.");

  // The same export command that worked above is refused once no book is open.
  cmd.ok("close_project");
  EXPECT_EQ(cmd.error("export_project_as_template", {{"destPath", cmd.root / "x.tavlentemplate"}, {"templateName", "x"},
                                                     {"description", ""}, {"creatorName", ""}}),
            "No project open");
}

// The template export only reads the custom fonts it bundles: an application data folder where
// their folder cannot be made (a file has its name, as on a data folder that cannot be written)
// still exports the book.
TEST(TemplateCmd, ExportNeedsNoCustomFontFolderItCannotMake) {
  Cmd cmd;
  const fs::path data = cmd.ok("get_app_data_dir").get<std::string>();
  // The file has to be in place before the export runs. Its name takes the spot of the fonts
  // folder, so any attempt to create that folder would fail.
  write(data / "custom_fonts", "not a folder");
  Json book = cmd.ok("create_project", {{"name", "Plain"}, {"parentDir", cmd.books}});
  const fs::path out = cmd.root / "plain.tavlentemplate";
  EXPECT_TRUE(cmd.ok("export_project_as_template", {{"destPath", out}, {"templateName", "Plain"}, {"description", ""},
                                                     {"creatorName", ""}})
                  .is_null());
  EXPECT_TRUE(fs::is_regular_file(out));
  EXPECT_TRUE(fs::is_regular_file(data / "custom_fonts")) << "nothing was made in its place";
}

TEST(TemplateCmd, HostileArchivesLeaveNoFolderAndInstallNoFont) {
  Cmd cmd;
  // Every case below starts from this working archive and changes a part of it, so a refusal can
  // be traced to that change.
  const std::vector<Entry> good = entries_of(exported_template(cmd));
  auto without = [&](const std::string& name) {
    std::vector<Entry> out;
    for (const auto& e : good) if (e.name != name) out.push_back(e);
    return out;
  };
  // The extra entries go in front, so an unwanted path is met before the valid ones. The base is
  // passed by value, which keeps "good" unchanged for the next case.
  auto with = [&](std::vector<Entry> base, std::vector<Entry> extra) {
    base.insert(base.begin(), extra.begin(), extra.end());
    return base;
  };
  auto manifest = [&](const std::string& text) { return with(without("template.json"), {{"template.json", text}}); };
  // If the system has no such font the bytes are empty; the entries keep their names, and the
  // check for font files still applies.
  const std::string serif = tavlen::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf").value_or("");
  // The first font is properly described and the second has a stem that climbs out of its folder.
  // Paired with a missing manifest they show that a refused template installs neither, not even
  // the well-formed one.
  const std::vector<Entry> fonts = {
      {"fonts_manifest.json", R"([{"stem":"serif","display":"Serif","variants":["regular"],"parent":null},)"
                              R"({"stem":"../evil","display":"Evil","variants":["regular"],"parent":null}])"},
      {"fonts/serif-regular.ttf", serif},
      {"fonts/../evil-regular.ttf", serif}};
  const std::string unsafe = "Template archive contains an unsafe file path.";
  // The braces and the schema version are left out so that each case can close the text in its own
  // way: with "}" alone it is valid JSON that lacks the version, and with nothing added it is cut
  // short.
  const std::string base = R"("template_name":"T","description":"","creator_name":"","created_with_version":"1")";
  struct Case {
    std::string what;
    std::vector<Entry> entries;
    std::string message;  // empty: any message
  };
  // "a/../../x" goes one step in and two out, so it ends one level above the new folder, although
  // it does not begin with "..". The name with a NUL is built with an explicit length of 3, since
  // a plain literal would end after the "a".
  const std::vector<Case> cases = {
      {"climbs out", with(good, {{"../x", "x"}}), unsafe},
      {"climbs out later", with(good, {{"a/../../x", "x"}}), unsafe},
      {"a drive inside", with(good, {{"a\\C:\\x", "x"}}), unsafe},
      {"a NUL", with(good, {{std::string("a\0b", 3), "x"}}), unsafe},
      {"no manifest, fonts", with(without("template.json"), fonts),
       "Template is missing its manifest (template.json), so it is not a valid Tavlen template."},
      {"no database", without("template.tavlen"), "Template archive is missing its project database."},
      {"a damaged book", with(without("template.tavlen"), {{"template.tavlen", "not a book"}}),
       "No book was made from the template " + (cmd.root / "hostile.tavlentemplate").string() +
           ": the book inside it cannot be read (file is not a database)."},
      {"no schema version", manifest("{" + base + "}"), "The template's manifest has no \"schema_version\"."},
      {"text after", manifest("{" + base + R"(,"schema_version":1} x)"),
       "The template's manifest has text after its closing brace."},
      {"cut short", manifest("{" + base), "The template's manifest is not valid JSON."},
      {"a key twice", manifest("{" + base + R"(,"schema_version":1,"description":"d"})"),
       "The template's manifest names \"description\" twice."},
  };
  for (const auto& c : cases) {
    // The path must match the one written into the expected message of the damaged book. The same
    // file is overwritten for each case.
    const fs::path archive = cmd.root / "hostile.tavlentemplate";
    write_archive(archive, c.entries);
    // The plain call is used so that an unexpected success can be reported with the case's name
    // and the full answer.
    Json answer = cmd.call("create_project_from_template", {{"zipPath", archive}, {"name", "Hostile"}, {"parentDir", cmd.books}});
    ASSERT_TRUE(answer.contains("error")) << c.what << ": " << answer.dump();
    if (!c.message.empty()) {
      EXPECT_EQ(answer["error"], c.message) << c.what;
    }
    // The name "Hostile" is used for each case, so a folder left by one would also get in the way
    // of those after it.
    EXPECT_FALSE(fs::exists(cmd.books / "Hostile")) << c.what;
    EXPECT_FALSE(any_font_below(cmd.data)) << c.what;
  }
  write(cmd.root / "plain.txt", "not an archive");
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // beginning of the message and leaves the detail after the colon open.
  EXPECT_EQ(cmd.error("create_project_from_template", {{"zipPath", cmd.root / "plain.txt"}, {"name", "Hostile"}, {"parentDir", cmd.books}})
                .rfind("Not a valid template file: ", 0),
            0u);
  EXPECT_FALSE(fs::exists(cmd.books / "Hostile"));
  EXPECT_EQ(cmd.error("create_project_from_template", {{"zipPath", cmd.root}, {"name", "Hostile"}, {"parentDir", cmd.books}}),
            "No book was made from the template " + cmd.root.string() + ": it is a folder, not a template file.");

  // A leading root and a step in and out again land inside the new folder.
  std::vector<Entry> odd = good;
  // Unlike "a/../../x", the path "a/../template.json" goes one step in and one out and so stays at
  // the top of the archive. The leading slash of the research file is dropped, not taken as the
  // root of the disk.
  for (Entry& e : odd) {
    if (e.name == research_file) e.name = "/" + e.name;
    if (e.name == "template.json") e.name = "a/../template.json";
  }
  write_archive(cmd.root / "odd.tavlentemplate", odd);
  cmd.ok("create_project_from_template", {{"zipPath", cmd.root / "odd.tavlentemplate"}, {"name", "Odd"}, {"parentDir", cmd.books}});
  EXPECT_EQ(tavlen::read_file(cmd.books / "Odd" / research_file).value_or(""), "report");
}

// A small archive whose entries unpack to far more than it holds: what the book does not use is
// never unpacked, so the new book holds its own files and nothing else.
TEST(TemplateCmd, OnlyWhatTheBookUsesIsUnpacked) {
  Cmd cmd;
  std::vector<Entry> entries = entries_of(exported_template(cmd));
  // This is 256 MiB, or 268,435,456 bytes. Used for four entries it comes to 1 GiB unpacked, while
  // deflate shrinks such zeros to roughly a thousandth.
  const std::string zeros(256ull << 20, '\0');
  // There is one name for each place a template may fill: the top level, the research folder, the
  // pictures and the fonts. No record in the book or font manifest refers to them.
  const char* unused[] = {"padding.bin", "research/files/unused.bin", ".tavlen-assets/unused.png", "fonts/unused-regular.ttf"};
  tavlen::ZipWriter zip;
  for (const Entry& e : entries) ASSERT_TRUE(zip.add_file(e.name, e.bytes));
  for (const char* name : unused) ASSERT_TRUE(zip.add_file(name, zeros, {tavlen::ZipMethod::deflate, 1}));
  const fs::path archive = cmd.root / "padded.tavlentemplate";
  ASSERT_TRUE(zip.write_to(archive));
  // This secures the premise of the test: the archive stays under 8 MiB even though its contents
  // are more than a hundred times larger.
  ASSERT_LT(fs::file_size(archive), 8u << 20);

  cmd.ok("create_project_from_template", {{"zipPath", archive}, {"name", "Padded"}, {"parentDir", cmd.books}});
  const fs::path book = cmd.books / "Padded";
  EXPECT_EQ(tavlen::read_file(book / research_file).value_or(""), "report");
  std::uintmax_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(book))
    if (entry.is_regular_file()) total += entry.file_size();
  // A single one of the padded entries would exceed this 16 MiB limit sixteen times over, so the
  // sum catches one unpacked under another name, which the check by name below would not see.
  EXPECT_LT(total, 16u << 20);
  for (const char* name : unused) EXPECT_FALSE(fs::exists(book / name)) << name;
}

namespace {

// A template whose design names an installed font by a stem that is no file stem (made by hand:
// a style holding one is refused when saved) gives a book whose design reads without that font,
// so no writer meets the stem: the e-book's style sheet holds nothing of it.
TEST(TemplateCmd, AFontStemThatIsNoFileStemNeverReachesTheBook) {
  Cmd cmd;
  std::vector<Entry> entries = entries_of(exported_template(cmd));
  const fs::path database = cmd.root / "planted.tavlen";
  // The database is taken out, changed as a file and put back into the same entry; the loop goes
  // by reference so that the change reaches the archive written afterwards.
  for (Entry& entry : entries) {
    if (entry.name != "template.tavlen") continue;
    write(database, entry.bytes);
    // The inner json() makes SQLite store an object; without it json_set would store the text as a
    // quoted string, and the style would hold no stem at all.
    scratch::run_raw_sql(database,
                         "UPDATE project_metadata SET value = json_set(value, '$.custom_body_font', "
                         "json('{\"stem\":\"red;}@import url(http://127.0.0.1:9/x);body{color:red\",\"display\":\"Ok\"}'))"
                         " WHERE key = 'project_style';");
    entry.bytes = tavlen::read_file(database).value_or("");
  }
  const fs::path archive = cmd.root / "planted.tavlentemplate";
  write_archive(archive, entries);
  cmd.ok("create_project_from_template", {{"zipPath", archive}, {"name", "Planted"}, {"parentDir", cmd.books}});
  // The font setting must already read as null in the new book, before any export is made from it.
  EXPECT_TRUE(cmd.ok("get_project_style")["custom_body_font"].is_null());
  const fs::path epub = cmd.books / "planted.epub";
  Json request = {{"format", "epub"}, {"target", "generic"}, {"output_path", epub.string()},
                  {"metadata", {{"title", "Planted"}, {"author", "Ann"}}}};
  // The book is compiled all the same: a dropped font must not keep the e-book from being written.
  Json answer = cmd.call("compile_document", {{"request", request}});
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  auto zip = tavlen::ZipReader::open_file(epub);
  ASSERT_TRUE(zip) << zip.error();
  const std::string css = zip->read("OEBPS/Styles/main.css").value_or("");
  // An unreadable style sheet turns into an empty string, in which "@import" could never be found,
  // so this check keeps the next one from passing for the wrong reason.
  EXPECT_FALSE(css.empty());
  EXPECT_EQ(css.find("@import"), std::string::npos) << css.substr(0, 600);
}

}  // namespace
