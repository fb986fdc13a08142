// The Markdown folder walk on folders made in the test: natural order, hidden entries, titles,
// Longform index notes, scene folders and folder links; and the name a folder gives its import.
#include "import/md_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "binder/document_record.h"
#include "binder/root_folders.h"
#include "import/ingest.h"
#include "import/tests/docx_fixtures.h"
#include "project/database.h"
#include "project/services.h"

namespace {

using namespace tavlen::import;
namespace fs = std::filesystem;

// A scratch folder with helpers that fill it. `root` is initialised from `scratch`, so `scratch`
// must stay declared first.
struct Tree {
  docx_fixture::Folder scratch;
  fs::path root = scratch.path;
  // Creates missing parent folders, so "Part/one/two/three.md" takes a single call. Writing a name
  // again replaces the file's text, which the scene folder test uses to swap its index note.
  // Binary mode keeps "\r\n" and stray bytes as given.
  fs::path file(const std::string& name, const std::string& text = "text") {
    fs::path path = root / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path folder(const std::string& name) {
    fs::create_directories(root / name);
    return root / name;
  }
};

// Keeps just the last part of each path, so the expected lists don't depend on where the scratch
// folder lies.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.filename().string());
  return out;
}
// Writes a file as "name:depth" and a folder as "name/", so one list of strings checks order, kind
// and scene depth together. Folders are not entered here.
std::vector<std::string> items(const std::vector<MdItem>& list) {
  std::vector<std::string> out;
  for (const auto& item : list) {
    if (auto* file = std::get_if<MdFile>(&item)) out.push_back(file->path.filename().string() + ":" + std::to_string(file->depth));
    else out.push_back(std::get<MdFolder>(item).path.filename().string() + "/");
  }
  return out;
}

TEST(NaturalOrder, NumbersByValueThenLetters) {
  Tree t;
  // The files are made out of order, so the order below must come from `visible_entries`. By value
  // 2 comes before 10, where plain text order would put "10" first. Files and folders are sorted
  // together: "2 Arrival.md" and "2 Interlude" tie on the number and are settled by their letters.
  for (const char* name : {"10 Departure.md", "2 Arrival.md", "1 Opening.md", ".draft.md", ".DS_Store"}) t.file(name);
  t.folder("2 Interlude");
  t.folder("Part Two");
  t.folder(".obsidian");
  EXPECT_EQ(names(visible_entries(t.root)),
            (std::vector<std::string>{"1 Opening.md", "2 Arrival.md", "2 Interlude", "10 Departure.md", "Part Two"}));
  // Pairs that tie by value or by case still need a fixed order: "007 Spy" goes before "7 Spy",
  // and "Chapter 3" before "chapter 3". The long numbers are too large for 64 bits and differ in
  // the last digit, so they can't be compared through an integer type. "äb" goes before "Äc"
  // because b and c decide before the case of the first letter does.
  const std::pair<const char*, const char*> less[] = {
      {"Chapter 3", "chapter 3"}, {"Chapter 3", "Chapter 3b"}, {"1a", "a"}, {"007 Spy", "7 Spy"}, {"0", "000"},
      {"9999999999999999999999998", "9999999999999999999999999"}, {"", "a"}, {"Ä", "ä"}, {"äb", "Äc"},
  };
  // Both directions are checked, since a sort needs an order that agrees with itself when the
  // arguments are swapped.
  for (const auto& [a, b] : less) {
    EXPECT_TRUE(natural_cmp(a, b) < 0) << a << " < " << b;
    EXPECT_TRUE(natural_cmp(b, a) > 0) << b << " > " << a;
  }
  EXPECT_TRUE(natural_cmp("same", "same") == 0);
}

TEST(MdNameTitle, DropsALeadingNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"01 - Prologue", "Prologue"}, {"2. the storm", "the storm"}, {"12_Intro", "Intro"}, {"3) Rise", "Rise"},
      {"7 Days", "Days"}, {"\u0663 - Rise", "Rise"}, {"1984", "1984"}, {"12345 Years", "12345 Years"},
      {"04 - 2nd Act", "04 - 2nd Act"}, {"Chapter 7", "Chapter 7"}, {"  5 Spaced  ", "Spaced"},
  };
  for (const auto& [name, title] : cases) EXPECT_EQ(md_name_title(name), title) << name;
}

TEST(MdDirItems, FoldersWithMarkdownAndPlainFiles) {
  Tree t;
  // "Part" has its Markdown three levels down and is still listed, while "pictures" holds just an
  // image and is left out. The same question is put to `md_tree_has_md` below.
  t.file("b.md");
  t.file("a.markdown");
  t.file("pictures/cover.png");
  t.file("Part/one/two/three.md");
  t.file("notes.txt");
  EXPECT_EQ(items(md_dir_items(t.root)), (std::vector<std::string>{"a.markdown:0", "b.md:0", "Part/"}));
  EXPECT_TRUE(md_tree_has_md(t.root / "Part"));
  EXPECT_FALSE(md_tree_has_md(t.root / "pictures"));
}

TEST(LongformIndex, ScenesDepthsIgnoredFilesAndSceneFolders) {
  // The index starts with a byte order mark and has "\r\n" line ends. "- - Flashback" opens a list
  // inside the list, so Flashback and its neighbour Aftermath are at depth 1, and Chase is back at
  // 0.
  const std::string index =
      "\xEF\xBB\xBF---\r\nlongform:\r\n  format: scenes\r\n  scenes:\r\n    - Opening\r\n    - - Flashback\r\n"
      "      - Aftermath\r\n    - Chase\r\n  ignoredFiles:\r\n    - Draft*\r\n  sceneFolder: \"/\"\r\n---\r\n";
  // Cuts off the three bytes of the mark for the direct parse. The file written below keeps them,
  // so the folder listing has to cope with the mark itself.
  auto parsed = parse_longform_index(index.substr(3));
  ASSERT_TRUE(parsed);
  std::vector<std::pair<std::string, std::uint64_t>> scenes{{"Opening", 0}, {"Flashback", 1}, {"Aftermath", 1}, {"Chase", 0}};
  EXPECT_EQ(parsed->scenes, scenes);
  EXPECT_EQ(parsed->ignored_files, std::vector<std::string>{"Draft*"});
  EXPECT_EQ(parsed->scene_folder, "/");
  // The front matter must start on the first line, and `longform` must stand at its left edge.
  EXPECT_FALSE(parse_longform_index("\n---\nlongform:\n---"));
  EXPECT_FALSE(parse_longform_index("---\n  longform:\n---"));
  // Here `scenes` stands beside `longform` and not under it, so the note counts as an index but
  // names no scenes.
  auto flat = parse_longform_index("---\nlongform:\nscenes:\n- A\n---");
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->scenes.empty());

  Tree t;
  t.file("Index.md", index);
  for (const char* name : {"opening.md", "Flashback.md", "Aftermath.md", "Chase.md", "Draft 2.md", "draft-old.md",
                           "Old Draft.md", "Extra.md"})
    t.file(name);
  // Indexed scenes come first, in index order, and "Opening" finds "opening.md" despite the case.
  // "Draft*" must match from the start of the name: it drops "Draft 2.md" and "draft-old.md" but
  // leaves "Old Draft.md". Files the index doesn't name follow at depth 0, and the index note
  // itself is not listed.
  EXPECT_EQ(items(md_dir_items(t.root)),
            (std::vector<std::string>{"opening.md:0", "Flashback.md:1", "Aftermath.md:1", "Chase.md:0", "Extra.md:0",
                                      "Old Draft.md:0"}));
}

TEST(LongformIndex, ASceneFolderOutsideTheWalkedFolderIsIgnored) {
  Tree t;
  t.file("outside/Stolen.md");
  // "../outside" leads out of the walked "book", so Stolen is not found there. Own is still found
  // beside the index, and "scenes" stays an ordinary folder.
  t.file("book/Index.md", "---\nlongform:\n  scenes:\n    - Stolen\n    - Own\n  sceneFolder: ../outside\n---\n");
  t.file("book/Own.md");
  t.file("book/scenes/Inside.md");
  EXPECT_EQ(items(md_dir_items(t.root / "book")), (std::vector<std::string>{"Own.md:0", "scenes/"}));

  // With a scene folder inside the book, its files take the place of the "scenes/" entry: first
  // the indexed Inside, then the unnamed Later, then the book's own rest.
  t.file("book/Index.md", "---\nlongform:\n  scenes:\n    - Inside\n  sceneFolder: scenes\n---\n");
  t.file("book/scenes/Later.md");
  EXPECT_EQ(items(md_dir_items(t.root / "book")), (std::vector<std::string>{"Inside.md:0", "Later.md:0", "Own.md:0"}));
}

TEST(MdTreeHasMd, ALinkBackToTheParentEndsTheWalk) {
  Tree t;
  t.folder("book/part");
  // "loop" leads back to "book", so a walk that followed it blindly would go round book, part,
  // loop without end.
  fs::create_directory_symlink(t.root / "book", t.root / "book" / "part" / "loop");
  EXPECT_FALSE(md_tree_has_md(t.root / "book"));
  EXPECT_EQ(items(md_dir_items(t.root / "book")), std::vector<std::string>{});
  // One real file makes "part" count, with the loop still in place.
  t.file("book/part/scene.md");
  EXPECT_TRUE(md_tree_has_md(t.root / "book"));
  EXPECT_EQ(items(md_dir_items(t.root / "book")), std::vector<std::string>{"part/"});
}

// A walk's limits: a folder met again is entered once, a link out is no entry, and past the depth
// or the number of files the walk stops with its sentence (small limits here stand for the real).
TEST(FolderWalk, EntersEachFolderOnceStaysInsideAndStopsAtItsLimits) {
  Tree t;
  t.file("outside/secret.md");
  t.file("book/a/scene.md");
  t.folder("book/a/b/c");
  fs::create_directory_symlink(t.root / "book" / "a", t.root / "book" / "again");
  fs::create_directory_symlink(t.root / "outside", t.root / "book" / "away");
  fs::create_symlink(t.root / "outside" / "secret.md", t.root / "book" / "secret.md");

  // The limits are 2 levels and 3 files.
  FolderWalk walk(t.root / "book", 2, 3);
  ASSERT_TRUE(walk.enter(t.root / "book"));
  // "again" is listed because its target lies inside the book; it is `enter` that turns it away
  // later. "away" and "secret.md" point outside and are not listed at all.
  EXPECT_EQ(names(walk.entries(t.root / "book")), (std::vector<std::string>{"a", "again"}));
  EXPECT_TRUE(walk.enter(t.root / "book" / "a"));
  EXPECT_FALSE(walk.enter(t.root / "book" / "again"));  // the same folder by another path
  EXPECT_FALSE(walk.enter(t.root / "book" / "away"));
  EXPECT_TRUE(walk.enter(t.root / "book" / "a" / "b"));
  // Being turned away from "again" and "away" is no refusal: those folders are passed over and the
  // import may go on.
  EXPECT_FALSE(walk.refusal());
  // Counted from "book" at 0, "a" is 1, "b" is 2 and "c" is 3, one past the limit. This `false`
  // comes with a refusal.
  EXPECT_FALSE(walk.enter(t.root / "book" / "a" / "b" / "c"));
  EXPECT_EQ(walk.refusal().value_or(""), "The folder " + (t.root / "book").string() +
                                            " nests folders more than 2 deep, the most one import walks; nothing was imported.");

  FolderWalk counted(t.root / "book", 64, 1'000);
  // File 1,000 is still allowed and the next one is refused, so the limit itself is a permitted
  // count.
  for (int i = 0; i < 1'000; ++i) ASSERT_TRUE(counted.take_file());
  EXPECT_FALSE(counted.take_file());
  EXPECT_EQ(counted.refusal().value_or(""), "The folder " + (t.root / "book").string() +
                                               " holds more than 1,000 files, the most one import reads; nothing was imported.");
}

}  // namespace

// A chosen folder whose name is not UTF-8 cannot name its top folder; both imports call it
// "Imported Markdown" and still bring its files in.
TEST(MdFolderNames, AFolderNamedInBytesThatAreNoTextImportsAsImportedMarkdown) {
  Tree tree;
  // 0xE9 followed by a blank is a broken UTF-8 sequence, and 0xFF can't occur in UTF-8 at all.
  fs::path chosen = tree.folder("Caf\xE9 \xFF");
  std::ofstream(chosen / "One.md", std::ios::binary) << "Words.";
  auto db = tavlen::project::Database::open(tree.root / "book.tavlen", {});
  ASSERT_TRUE(db) << db.error();
  auto roots = tavlen::binder::seed_system_folders(*db);
  ASSERT_TRUE(roots) << roots.error();
  tavlen::project::Services services;
  IngestTarget target{*db, services, roots->draft_id, roots->research_id, std::nullopt, tree.root};
  // Both imports have the same signature, so one loop runs them through a function pointer.
  // `parent` is the root folder where each one's result must appear.
  struct Case {
    const char* what;
    tavlen::Result<std::string> (*run)(const fs::path&, const IngestTarget&);
    std::string parent;
  } cases[] = {{"manuscript", ingest_markdown_manuscript_in, roots->draft_id},
               {"notes", ingest_markdown_folder, roots->research_id}};
  for (const auto& c : cases) {
    // Joining "" adds a trailing separator, which leaves `filename()` empty, so the import can't
    // simply take the last part of the path as the name.
    auto id = c.run(chosen / "", target);
    ASSERT_TRUE(id) << c.what << ": " << id.error();
    auto top = tavlen::binder::get_documents_by_parent(*db, c.parent);
    ASSERT_TRUE(top && !top->empty()) << c.what;
    EXPECT_EQ(top->back().id, *id) << c.what;
    EXPECT_EQ(top->back().name, "Imported Markdown") << c.what;
    auto inside = tavlen::binder::get_documents_by_parent(*db, *id);
    ASSERT_TRUE(inside && inside->size() == 1u) << c.what;
    EXPECT_EQ(inside->front().name, "One") << c.what;
  }
}
