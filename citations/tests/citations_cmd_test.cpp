// The citation commands as a black box: one tavlen-cmd process per test, in a sandbox of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/json.h"
#include "project/database.h"
#include "project/project_settings.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// The order of the bases matters: the sandbox is built first because the session is constructed
// from it, and it is destroyed last, after the session.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("citations"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

// Reads the bytes as they are, with no line-ending conversion. A file that cannot be opened gives
// an empty string, not a failure.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every line of the sandbox's application logs.
std::string logs(const fs::path& root) {
  // The walk visits files in no fixed order, so the joined text is good for searching but not for
  // checking which log came first.
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() == "app.log") all += read_text(entry.path());
  }
  return all;
}

// A book, and a folder of citation files to import into it.
struct Library : Cmd {
  // The project is created through the command itself, so the session has a book open before a
  // test imports anything.
  Library() {
    ok("create_project", {{"name", "Cited"}, {"parentDir", books}});
    fs::create_directories(root / "library");
  }
  // Writes a file of the folder; answers its path.
  std::string put(const char* name, const std::string& text) {
    // A file of the same name is overwritten, which lets a loop reuse one name.
    const fs::path file = root / "library" / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before its path is handed to a command.
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
};

// What a source sent as just {"id":"a"} looks like when read back. Tests also copy it and change
// single keys to build other expected sources.
const Json kOnlyA = Json::parse(
    R"({"id":"a","source_type":"","title":"","authors":[],"editors":[],"translators":[],"year":"",)"
    R"("container_title":"","publisher":"","publisher_place":"","volume":"","issue":"","pages":"","edition":"",)"
    R"("doi":"","isbn":"","url":"","accessed":"","genre":"","organization":"","note":"","include_uncited":false})");

// The locator is there as an ordinary extra attribute; the usage count goes by `sourceId` alone.
Json cite(std::string source_id) {
  return Json{{"type", "citationRef"}, {"attrs", {{"sourceId", std::move(source_id)}, {"locator", "p. 1"}}}};
}

// Gives the document as a string, because update_document_content is sent its content as text and
// not as a JSON object.
std::string paragraph_of(Json inlines) {
  return Json{{"type", "doc"}, {"content", Json::array({Json{{"type", "paragraph"}, {"content", inlines}}})}}.dump();
}

TEST(CitationsCommands, UsageCountsEveryDocumentOutsideTheTrash) {
  Cmd cmd;
  EXPECT_EQ(cmd.ok("citation_usage"), Json::object());  // the stand-by database
  cmd.ok("create_project", {{"name", "Counted"}, {"parentDir", cmd.books}});
  EXPECT_EQ(cmd.ok("citation_usage"), Json::object());

  const Json roots = cmd.ok("get_system_folder_ids");
  // Answers the new document's id from the command's reply, which the later calls use as a parent
  // or as the target of `fill`.
  auto make = [&](const std::string& parent, const std::string& name, const std::string& type) {
    return cmd.ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", 0}})["id"]
        .get<std::string>();
  };
  // Each document is filled once, so the expected counts can be read straight off the calls below.
  auto fill = [&](const std::string& id, Json inlines) {
    cmd.ok("update_document_content", {{"id", id}, {"content", paragraph_of(std::move(inlines))}, {"pastedWords", 0}});
  };
  std::string chapter = make(roots["draftId"], "One", "chapter");
  std::string note = make(roots["notesId"], "Note", "note");
  std::string trashed = make(roots["trashId"], "Gone", "scene");
  std::string trashed_folder = make(roots["trashId"], "Old", "folder");
  std::string deep = make(trashed_folder, "Deep", "scene");
  std::string deeper_folder = make(trashed_folder, "Older", "folder");
  std::string deeper = make(deeper_folder, "Deeper", "scene");
  Json empty_id = Json{{"type", "citationRef"}, {"attrs", {{"sourceId", ""}}}};
  // Three uses of "a" in one document count three times, and the reference with an empty id adds
  // no key of its own.
  fill(chapter, Json::array({cite("a"), Json{{"type", "text"}, {"text", "x"}}, cite("a"), empty_id, cite("a")}));
  fill(note, Json::array({cite("a"), cite("not-a-source")}));
  fill(trashed, Json::array({cite("a")}));
  fill(deep, Json::array({cite("a")}));
  // "b" is cited only here, two folders below the Trash's own root. If the Trash were left out at
  // its first levels only, a "b" key would appear in the result.
  fill(deeper, Json::array({cite("b")}));
  // "a" is 3 from the chapter and 1 from the note. "not-a-source" is counted although no source
  // was ever saved: the count follows the references in the text, not the list of sources.
  EXPECT_EQ(cmd.ok("citation_usage"), Json::parse(R"({"a": 4, "not-a-source": 1})"));
}

TEST(CitationsCommands, SourcesOfANewBookAreSavedWholeInFieldOrder) {
  Cmd cmd;
  EXPECT_EQ(cmd.ok("get_citation_sources"), Json::array());  // the stand-by database
  Json created = cmd.ok("create_project", {{"name", "Cited"}, {"parentDir", cmd.books}});
  EXPECT_EQ(cmd.ok("get_citation_sources"), Json::array());

  EXPECT_EQ(cmd.ok("save_citation_sources", {{"sources", Json::parse(R"([{"id":"a"}])")}}), Json(nullptr));
  // Compares the dumped texts, so that the written form is checked and not only the values.
  EXPECT_EQ(cmd.ok("get_citation_sources").dump(), Json::array({kOnlyA}).dump());

  // Keys out of order, an unknown key, a type outside the ten and a repeated id.
  Json sent = Json::parse(R"([{"include_uncited":true,"title":"T","id":"b","shelf":3,"source_type":"zine",)"
                          R"("authors":["Doe, Jane","Acme"]},{"id":"b"}])");
  // A save replaces the whole list: the source "a" stored above is gone afterwards.
  cmd.ok("save_citation_sources", {{"sources", sent}});
  Json expected_b = kOnlyA;
  // Assigning to a key that is already there keeps its place, so the copies stay in field order
  // for the dump compared below.
  expected_b["id"] = "b";
  Json first = expected_b;
  first["source_type"] = "zine";
  first["title"] = "T";
  first["authors"] = {"Doe, Jane", "Acme"};
  first["include_uncited"] = true;
  const Json stored = cmd.ok("get_citation_sources");
  // The unknown `shelf` is dropped, "zine" is kept, and both sources with the id "b" stay in the
  // order they were sent.
  EXPECT_EQ(stored.dump(), Json::array({first, expected_b}).dump());

  // Refused arguments store nothing.
  struct Refusal {
    Json sources;
    std::string reason;
  };
  // In the second case source 0 is valid and source 1 is not. Since nothing may be stored after a
  // refusal, the whole list has to be checked before any of it is written.
  const std::vector<Refusal> refusals = {
      {Json::parse(R"([{"id":"b","year":1999}])"), "source 0 has `year` as the number 1999 where a text belongs"},
      {Json::parse(R"([{"id":"c"},{"title":"no id"}])"), "source 1 has no `id`"},
      {Json::parse(R"([{"id":"c","note":null}])"), "source 0 has `note` as null where a text belongs"},
      {Json(nullptr), "the sources must be a list, not null"},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(cmd.error("save_citation_sources", {{"sources", r.sources}}),
              "invalid args `sources` for command `save_citation_sources`: " + r.reason);
  }
  // Leaving the argument out gives a different reason from sending null, which reaches the check
  // for a list and fails there.
  EXPECT_EQ(cmd.error("save_citation_sources"),
            "invalid args `sources` for command `save_citation_sources`: command save_citation_sources missing "
            "required key sources");
  // Checked once after all the refusals: a single one that wrote something would change this list.
  EXPECT_EQ(cmd.ok("get_citation_sources"), stored);
}

TEST(CitationsCommands, UnreadableStoredSourcesAreKeptBeforeTheNextSave) {
  Cmd cmd;
  Json created = cmd.ok("create_project", {{"name", "Cited"}, {"parentDir", cmd.books}});
  // Valid for a parser that keeps the last of two equal keys, but refused by the reader of stored
  // text. The save command cannot produce it, so the test writes it into the setting directly.
  const std::string bad = R"([{"id":"a","title":"x","title":"y"}])";
  {
    // The inner block ends this connection's life before the command process is asked about the
    // same database file.
    auto db = tavlen::project::Database::open(created["dbPath"].get<std::string>(), {});
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(tavlen::project::write_project_setting(*db, "citation_sources", bad).ok());
  }
  // Unreadable stored text reads as an empty list and not as an error, so the command stays
  // usable; the old text is still in the database at this point.
  EXPECT_EQ(cmd.ok("get_citation_sources"), Json::array());
  // The save must put the unreadable text aside under a key of its own before the new list takes
  // its place.
  cmd.ok("save_citation_sources", {{"sources", Json::parse(R"([{"id":"new"}])")}});
  EXPECT_EQ(cmd.ok("get_citation_sources")[0]["id"], "new");
  // The session is finished before the test opens the database and the logs, so the checks below
  // look at what it left behind.
  cmd.finish();

  auto db = tavlen::project::Database::open(created["dbPath"].get<std::string>(), {});
  ASSERT_TRUE(db.ok()) << db.error();
  // The key ends in the time of the save, which the test cannot know, so the row is found by
  // pattern. In LIKE the `%` matches any run of characters, and each `_` matches any single
  // character, not only an underscore.
  auto stmt = db->prepare("SELECT key, value FROM project_metadata WHERE key LIKE 'citation_sources_unreadable_%'");
  ASSERT_TRUE(stmt.ok());
  std::vector<std::pair<std::string, std::string>> kept;
  ASSERT_TRUE(stmt->each_row([&] { kept.emplace_back(stmt->text_at(0), stmt->text_at(1)); }).ok());
  // Exactly one copy: the reads before and after the save add none.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].second, bad);
  // "citation_sources_unreadable_2026-12-16T13:28:42.123+00:00"
  EXPECT_TRUE(kept[0].first.ends_with("+00:00")) << kept[0].first;
  // The log has to name both the reason and the exact key, because the key is how the kept text
  // can be found again.
  EXPECT_NE(logs(cmd.root).find("[citations] the stored citation sources could not be read (the key `title` is given "
                                "twice in one object); they were kept under \"" + kept[0].first + "\""),
            std::string::npos)
      << logs(cmd.root);
}

// No create_project call is made anywhere in this test, so the command has to work from the path
// alone.
TEST(CitationsCommands, ValidatingCslFilesWithNoProjectOpen) {
  Cmd cmd;
  const fs::path dir = cmd.root / "styles";
  fs::create_directories(dir);
  struct Builtin {
    const char* file;
    const char* title;
  };
  const std::vector<Builtin> builtins = {
      {"apa.csl", "APA Style 7th edition"},
      {"modern-language-association.csl", "MLA Handbook 9th edition (in-text citations)"},
      {"chicago-notes-bibliography.csl", "Chicago Manual of Style 18th edition (notes and bibliography)"},
      {"chicago-author-date.csl", "Chicago Manual of Style 18th edition (author-date)"},
      {"harvard-cite-them-right.csl", "Cite Them Right 12th edition (author-date/Harvard)"},
      {"ieee.csl", "IEEE Reference Guide version 11.29.2023"},
      {"nlm-citation-sequence.csl", "NLM/Vancouver: Citing Medicine 2nd edition (citation-sequence)"},
      {"american-medical-association.csl", "AMA Manual of Style 11th edition"},
  };
  // The styles come from the source tree, whose location the build supplies, and each is validated
  // from a copy in the sandbox.
  const fs::path carried = fs::path(TAVLEN_SOURCE_DIR) / "citations" / "styles";
  for (const auto& b : builtins) {
    // By default copy_file fails if the target exists, so each name can be copied into the folder
    // only once.
    fs::copy_file(carried / b.file, dir / b.file);
    EXPECT_EQ(cmd.ok("validate_csl_file", {{"path", (dir / b.file).string()}}), b.title) << b.file;
  }

  auto put = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  fs::copy_file(carried / "locales-en-US.xml", dir / "locales-en-US.xml");
  // It has a class and a title but no citation element. The link to its independent parent is what
  // gets it the message about dependent styles, and not one about a missing part.
  const std::string dependent = put(
      "journal.csl",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<style xmlns=\"http://purl.org/net/xbiblio/csl\" "
      "class=\"in-text\" version=\"1.0\" default-locale=\"en-US\">\n  <info>\n    <title>A Journal</title>\n"
      "    <link href=\"http://www.zotero.org/styles/apa\" rel=\"independent-parent\"/>\n  </info>\n</style>\n");
  // Written as well-formed XML, with the meta element closed, so that parsing succeeds and the
  // refusal comes from the root element's name.
  const std::string html =
      put("styles.csl", "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/><title>Styles</title>"
                        "</head><body><p>Citation styles</p></body></html>\n");
  struct Refusal {
    std::string path;
    std::string error;
  };
  // A path of spaces counts as no path at all. The line break after "gone.csl" is trimmed before
  // the file is opened, which is why the expected message shows the path without it.
  const std::vector<Refusal> refusals = {
      {(dir / "locales-en-US.xml").string(),
       "That .csl file is a locale file — it holds one language's terms, not a citation style. Choose the style's "
       "own .csl file instead."},
      {dependent,
       "That .csl file is a dependent style — it only points at another style. Download the independent style it "
       "names instead."},
      {html, "That file is not a CSL citation style Tavlen can read (the root element is <html>, not <style>)."},
      {"   ", "No custom .csl file selected."},
      {(dir / "gone.csl").string() + "\n", "Could not read " + (dir / "gone.csl").string() + ": No such file or directory"},
  };
  for (const auto& r : refusals) EXPECT_EQ(cmd.error("validate_csl_file", {{"path", r.path}}), r.error) << r.path;
  // A path that is not text is refused as an argument, before any file is looked for, so the
  // message has the form of the other argument errors.
  EXPECT_EQ(cmd.error("validate_csl_file", {{"path", 3}}),
            "invalid args `path` for command `validate_csl_file`: expected text, found the number 3");
}

// A .bib file read whole, and one whose braces nest deeper than any entry refused with a sentence
// that names it, before the reader sees it.
TEST(CitationsCommands, ImportingABibFileAndOneNestedTooDeep) {
  Library cmd;
  // Braces nested `depth` deep inside an entry, whose own braces make one more.
  auto nested = [](int depth) { return std::string(depth, '{') + "x" + std::string(depth, '}'); };
  // The deepest value that is accepted: 99 braces in the title and the entry's own make 100, the
  // limit.
  const std::string fine = cmd.put("fine.bib", "@book{deep, title = " + nested(99) + ", year = 2001}\n"
                                               "@book{nasa, title = {The {NASA} Story}, year = 1999}\n");
  Json read = cmd.ok("import_citation_file", {{"path", fine}});
  ASSERT_EQ(read.size(), 2u) << read;
  // The braces are grouping and not part of the title, so all 99 pairs are gone from the result.
  EXPECT_EQ(read[0]["title"], "x");
  EXPECT_EQ(read[1]["title"], "The NASA Story");
  // 100 braces and the entry's own make 101, one past the limit. The second depth is one at which
  // a reader that calls itself for each brace could run out of stack, so the check must not
  // recurse that way either.
  for (int depth : {100, 100000}) {
    const std::string deep = cmd.put("deep.bib", "@book{deep, title = " + nested(depth) + "}\n");
    EXPECT_EQ(cmd.error("import_citation_file", {{"path", deep}}),
              "Could not read " + deep + ": its braces are nested more than 100 deep")
        << depth;
  }
}

// Abbreviations (@string) are expanded by the reader in every place they are used: one large one
// used by many entries is refused with a sentence naming the file before the reader makes any of
// it, and the stored list stays as it was; ordinary use (a journal's name, months) reads as
// always.
TEST(CitationsCommands, AbbreviationsThatWouldMakeTooMuchTextAreRefusedFirst) {
  Library cmd;
  cmd.ok("save_citation_sources", {{"sources", Json::array({kOnlyA})}});
  // Gives every entry a key of its own, k0, k1 and so on, so entries differ even when their fields
  // are the same.
  auto entries = [](int count, const std::string& fields, const std::string& type = "misc") {
    std::string out;
    for (int i = 0; i < count; ++i) out += "@" + type + "{k" + std::to_string(i) + ", " + fields + "}\n";
    return out;
  };
  // Each abbreviation joins the last to itself: the fortieth stands for eight terabytes.
  std::string doubling = "@string{a0 = \"xxxxxxxx\"}\n";
  // a0 is 8 characters, a1 is 16, a2 is 32: each step doubles the length while the file grows by
  // one short line. The size therefore has to be worked out from lengths, without building the
  // text.
  for (int i = 1; i <= 40; ++i)
    doubling += "@string{a" + std::to_string(i) + " = a" + std::to_string(i - 1) + " # a" + std::to_string(i - 1) + "}\n";
  const std::string big = "@string{big = \"" + std::string(100'000, 'x') + "\"}\n";
  const std::string sentence =
      ": its @string abbreviations would make more than 32 MB of text, or more than 16 KB for each of its entries";
  struct Refused {
    const char* name;
    std::string text;
  };
  // "reused" makes 200 times 100,000 characters, about 20 MB, which is under 32 MB but about 100
  // KB for each entry. "in-one-entry" makes 300,000 characters over 11 entries, about 27 KB each.
  // "doubling-unused" is refused although no entry uses the abbreviations, as defining them
  // already expands them. "in-a-preamble" makes 400,000 characters outside any entry, with only
  // one entry to set against them.
  const Refused refused[] = {
      {"reused.bib", big + entries(200, "title = big")},
      {"in-one-entry.bib", big + "@misc{k, title = big # big # big}\n" + entries(10, "title = {t}")},
      {"doubling.bib", doubling + entries(1, "title = a40")},
      {"doubling-unused.bib", doubling + entries(3, "title = {t}")},
      {"in-a-preamble.bib", big + "@preamble{big # big # big # big}\n@misc{k, title = {t}}\n"},
  };
  for (const auto& r : refused) {
    const std::string path = cmd.put(r.name, r.text);
    EXPECT_EQ(cmd.error("import_citation_file", {{"path", path}}), "Could not read " + path + sentence) << r.name;
  }
  EXPECT_EQ(cmd.ok("get_citation_sources"), Json::array({kOnlyA}));

  // A journal's name and a month used by every entry, and a kilobyte's abbreviation used by a
  // hundred: all read, each use expanded.
  const std::string kilobyte(1000, 'k');
  // Each entry expands to the 17 characters of the journal's name, the month and the 1,000 of
  // `long`: about 1 KB an entry and 100 KB in all, well under both limits.
  const std::string fine = "@string{jot = \"Journal of Things\"}\n@string{long = \"" + kilobyte + "\"}\n" +
                           entries(100, "journal = jot, month = jan, note = long # {!}, title = {T}, year = 2001", "article");
  Json read = cmd.ok("import_citation_file", {{"path", cmd.put("fine.bib", fine)}});
  // The 100 imported entries and the source saved at the start of the test: the reply is the whole
  // list, not only what was read.
  ASSERT_EQ(read.size(), 101u) << read.dump().substr(0, 400);
  EXPECT_EQ(read[1]["container_title"], "Journal of Things");
  // `#` joins an abbreviation to literal text, so the note is the expanded kilobyte followed by
  // the "!" from the braces.
  EXPECT_EQ(read[100]["note"], kilobyte + "!");
}

}  // namespace
