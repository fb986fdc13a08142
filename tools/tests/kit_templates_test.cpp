// The genre-kit templates and the kit guide book: the writer's rules on the tiny kit in
// tests/data/kit, and the two tool modes as a user runs them on the kits of the source tree,
// without a display, their books opened through tavlen-cmd and their files checked by EPUBCheck
// and poppler.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/json.h"
#include "export/template_export.h"
#include "project/database.h"
#include "style/stored_codec.h"
#include "testing/cmd_session.h"
#include "tools/genre_kits.h"
#include "tools/tests/tool_run.h"
#include "testing/epubcheck.h"

namespace fs = std::filesystem;
namespace kits = tavlen::tools::genre_kits;
using tavlen::Json;

namespace kit_templates_test {

// Two routes lead to a finished book here. The writer tests call the kit functions in process
// through build_and_open, which turns a kit folder into a template and the template into a
// project, while the tool tests start the executable with a mode argument and compare its status,
// output and error text. On both routes the project file is then read from outside with sqlite3,
// draft_of giving the Draft as plain text to compare. Each test has a Sandbox of its own for its
// output, and kits that need a change are copied into it first, so the source tree is only read.
const fs::path kFixture = fs::path(TAVLEN_TEST_DATA) / "kit";
const fs::path kKits = fs::path(TAVLEN_SOURCE_DIR) / "tools" / "kits";
const fs::path kGuide = fs::path(TAVLEN_SOURCE_DIR) / "tools" / "kit-guide";

using tool_run::Outcome;
using tool_run::quote;
using tool_run::shell;

struct Sandbox : tavlen::testing::CmdSandbox {
  Sandbox() : CmdSandbox("kits") {}

  Outcome run(const std::vector<std::string>& args) const { return tool_run::run(*this, root, args); }

  // A copy of a kits folder to change.
  fs::path copy_of(const fs::path& folder) const {
    // The copy keeps the folder's own name, so kFixture lands in root/"kit". A second copy of the
    // same folder in one sandbox would meet the first one's files, and fs::copy throws on those
    // without an overwrite option.
    const fs::path copy = root / folder.filename();
    fs::copy(folder, copy, fs::copy_options::recursive);
    return copy;
  }
};

// The Draft of a book as lines "{position} {type} {name}", children indented under their parent.
std::string draft_of(const fs::path& book) {
  // The sort key is the chain of positions from the Draft down, each padded to four digits,
  // because the keys are compared as text: unpadded, "10." would come before "2.". A part at 2 has
  // the key "0002." and its first chapter "0002.0000.", so a parent sorts just before its children
  // and ahead of "0003.". The Draft folder itself is depth 0 and left out; depth 1 has no indent
  // and each level below adds two spaces.
  return shell("sqlite3 " + quote(book.string()) + " " +
               quote("WITH RECURSIVE t(id, depth, path) AS (SELECT id, 0, '' FROM documents WHERE system_role='draft'"
                     " UNION ALL SELECT c.id, t.depth + 1, t.path || printf('%04d.', c.position) FROM documents c"
                     " JOIN t ON c.parent_id = t.id) SELECT substr('      ', 1, (depth - 1) * 2) || d.position || ' ' ||"
                     " d.doc_type || ' ' || d.name FROM t JOIN documents d ON d.id = t.id WHERE depth > 0 ORDER BY path"));
}

// Only the style part is filled in and the rest of Services keeps its defaults. The template
// builder, the step that unpacks a template and the guide builder all get their services from
// here.
tavlen::project::Services style_services() {
  tavlen::project::Services services;
  tavlen::style::provide_style(services);
  return services;
}

// Builds a variant of a kit folder into `out` and unpacks the template into a book; answers the
// book's project file, or the build's error.
tavlen::Result<fs::path> build_and_open(const fs::path& kit, const kits::Variant& variant, const fs::path& out) {
  const auto services = style_services();
  // The folder may exist already, as in the test that puts an older template there first;
  // create_directories accepts that.
  fs::create_directories(out);
  const fs::path archive = out / kits::template_file_name(variant.name);
  // The checklist comes from the shipped kits and not from the kit under test, so the fixture
  // tests too depend on that file and end up with its "Launch checklist" note.
  auto checklist = kits::read(kKits / "_shared" / "launch-checklist.md");
  if (!checklist) return checklist.take_error();
  // A failed build returns before anything is unpacked, and its error text is handed on unchanged,
  // so a test can compare the whole message.
  if (auto built = kits::build_variant(kit, variant, *checklist, archive, services); !built) return built.take_error();
  // The book always goes to "Book" below `out`, so builds that share a sandbox are given different
  // `out` folders.
  auto book = tavlen::exports::create_project_from_template(archive, out / "Book", "Book", services, {});
  if (!book) return book.take_error();
  return book->project_file;
}

// The outline path is taken from the kit passed in, so a changed copy is built from its own
// outline.md. A variant that brings its own manuscript has std::nullopt in this place.
kits::Variant outline_variant(const fs::path& kit) { return {"Fixture Outline", "A fixture.", kit / "outline.md", "outline"}; }

TEST(GenreKitsWriter, LaysOutTheFixtureKit) {
  Sandbox box;
  auto book = build_and_open(kFixture, outline_variant(kFixture), box.root);
  // This has to be an ASSERT: the lines below dereference the book, which holds no path after an
  // error.
  ASSERT_TRUE(book) << book.error();
  // Beats of part A, none, A: one part A, the part-less chapter after it, the last beat back in A.
  EXPECT_EQ(draft_of(*book),
            "0 title_page Title Page\n1 dedication Dedication\n2 part A\n  0 chapter One (1 of 3)\n"
            "  1 chapter One (2 of 3)\n  2 chapter One (3 of 3)\n  3 chapter Two\n3 chapter Loose\n"
            "4 about_author About the Author\n");
  const std::string q = "sqlite3 " + quote(book->string()) + " ";
  EXPECT_EQ(shell(q + quote("SELECT name FROM labels ORDER BY position; SELECT name FROM statuses ORDER BY position")),
            "Start\nMiddle\nTodo\nDone\n");
  // The documents table is joined to itself, `d` for the note and `f` for its folder. "Zebra"
  // ahead of "Front note" shows that the notes keep a set order and are not sorted by name.
  EXPECT_EQ(shell(q + quote("SELECT d.name FROM documents d JOIN documents f ON d.parent_id = f.id"
                            " WHERE f.name = 'Kit notes' ORDER BY d.position")),
            "Start here\nBeat map\nZebra\nFront note\nLaunch checklist\nCodex sheets: what goes where\n");
  // A chapter's notes open with where it falls; its label, status and the two columns are set.
  EXPECT_EQ(shell(q + quote("SELECT d.notes, l.name, s.name FROM documents d JOIN labels l ON d.label_id = l.id"
                            " JOIN statuses s ON d.status_id = s.id WHERE d.name = 'Two'")),
            "Where it falls: Midpoint.\n\nN3|Middle|Todo\n");
  // The joins give one line for each column that has a value, so a missing value would show as a
  // missing line. "Loose" is the chapter outside the parts, which gets both columns as well.
  EXPECT_EQ(shell(q + quote("SELECT f.name, v.value FROM document_custom_field_values v JOIN custom_field_defs f"
                            " ON f.id = v.field_def_id JOIN documents d ON d.id = v.document_id"
                            " WHERE d.name = 'Loose' ORDER BY f.position")),
            "Beat|Loose\nTarget %|40-50%\n");
  // The kit's sheets beside the built-in ones it does not redefine; its codex sections only.
  EXPECT_EQ(shell(q + quote("SELECT name FROM codex_templates ORDER BY name")), "Character\nItem\nLocation\nPlace\n");
  EXPECT_EQ(shell(q + quote("SELECT name, icon FROM codex_sections")), "People|book-user\n");
  // Field positions are stored as real numbers, which is why sqlite3 prints 0.0 and 1.0; whole
  // numbers in that column would fail here.
  EXPECT_EQ(shell(q + quote("SELECT f.label, f.position FROM codex_template_fields f JOIN codex_templates t"
                            " ON f.template_id = t.id WHERE t.name = 'Character' ORDER BY f.position")),
            "Role|0.0\nNotes|1.0\n");
  EXPECT_EQ(shell(q + quote("SELECT name FROM timeline_plotlines")), "Main\n");
}

// Three builds from one changed copy of the fixture kit: two with a rewritten outline.md and one
// with no outline. Each has its own output folder.
TEST(GenreKitsWriter, PartsBeatLabelsAndOlderTemplates) {
  Sandbox box;
  const fs::path kit = box.copy_of(kFixture);
  // A beat without a "Chapters" line gives one chapter, named without the "(1 of 3)" style of
  // count.
  const std::string beats = "### One\n- Label: Start\n- Synopsis: S\n- Notes: N\n";
  // ASSERT_TRUE returns from the lambda alone, and needs it to return void. A failed write marks
  // the test as failed, but the lines after the call still run.
  auto outline = [&](const std::string& text) { ASSERT_TRUE(tavlen::write_file_atomic(kit / "outline.md", text)); };

  // Parts A, B, A: three part documents, the first and the last both named A.
  outline("## Part: A\n" + beats + "## Part: B\n" + beats + "## Part: A\n" + beats);
  auto book = build_and_open(kit, outline_variant(kit), box.root / "abc");
  ASSERT_TRUE(book) << book.error();
  // In the fixture only a part-less chapter stands between two beats of part A, and both land in
  // one part. Here part B stands between them, so the second A becomes a new part at position 4.
  // Chapter positions start again at 0 in each part.
  EXPECT_EQ(draft_of(*book),
            "0 title_page Title Page\n1 dedication Dedication\n2 part A\n  0 chapter One\n3 part B\n  0 chapter One\n"
            "4 part A\n  0 chapter One\n5 about_author About the Author\n");

  // A label that setup.md lacks fails even for a beat without chapters, and leaves an older
  // template of that name as it was.
  outline("### Ghost\n- Label: Nowhere\n- Chapters: 0\n- Synopsis: S\n- Notes: N\n");
  // The folder is made here, ahead of build_and_open, so that the older template can be put in it
  // before the build starts.
  const fs::path out = box.root / "fail";
  fs::create_directories(out);
  // The name must be the one outline_variant uses, so that the older file lies exactly where the
  // build would write. Under another name it would survive whatever the build did.
  const fs::path older = out / kits::template_file_name("Fixture Outline");
  ASSERT_TRUE(tavlen::write_file_atomic(older, "an older template"));
  auto failed = build_and_open(kit, outline_variant(kit), out);
  ASSERT_FALSE(failed);
  // The full message is compared because build_and_open can also fail earlier, on the checklist;
  // only this text shows that the label was the cause.
  EXPECT_EQ(failed.error(), "beat \"Ghost\" has label \"Nowhere\", which setup.md doesn't define");
  // A file that can't be read gives an empty string, so a deleted template fails the comparison
  // just as an overwritten one does.
  EXPECT_EQ(tavlen::read_file(older).value_or(""), "an older template");
  // Without an outline: no parts, no chapters, no "Start here"; the memoir note comes with it.
  auto bring = build_and_open(kit, {"Fixture: Bring Your Manuscript", "B.", std::nullopt, "bring"}, box.root / "bring");
  // The copy's outline.md still holds the "Ghost" beat that failed above, so this success also
  // shows that a variant without an outline isn't stopped by one lying in the kit folder.
  ASSERT_TRUE(bring) << bring.error();
  EXPECT_EQ(draft_of(*bring), "0 title_page Title Page\n1 dedication Dedication\n2 about_author About the Author\n");
  EXPECT_EQ(shell("sqlite3 " + quote(bring->string()) + " " +
                  quote("SELECT d.name FROM documents d JOIN documents f ON d.parent_id = f.id"
                        " WHERE f.name = 'Kit notes' ORDER BY d.position")),
            "Beat map\nMemoir voice\nZebra\nFront note\nLaunch checklist\nCodex sheets: what goes where\n");
}

TEST(GenreKitTemplates, TheThirteenTemplatesAreBuiltAndMakeBooks) {
  Sandbox box;
  const fs::path out = box.root / "templates";
  const Outcome run = box.run({"--build-genre-kits", kKits.string(), out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The order is the one in which the tool prints its templates, and the index later numbers the
  // books. Five kits have two templates each, which makes ten; Literary Novel and Memoir have an
  // outline each and share one manuscript template, which makes thirteen.
  const char* names[] = {"Romance Outline", "Romance - Bring Your Manuscript", "Fantasy Outline",
                         "Fantasy - Bring Your Manuscript", "Thriller Outline", "Thriller - Bring Your Manuscript",
                         "Mystery Outline", "Mystery - Bring Your Manuscript", "Literary Novel Outline",
                         "Memoir Outline", "Literary & Memoir - Bring Your Manuscript", "Non-Fiction Outline",
                         "Non-Fiction - Bring Your Manuscript"};
  std::string expected = "Built 13 templates:\n";
  for (const char* name : names) expected += "  " + (out / (std::string(name) + ".tavlentemplate")).string() + "\n";
  EXPECT_EQ(run.out, expected);

  tavlen::testing::CmdSession cmd(box);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const std::string book = "Book " + std::to_string(i);
    Json made = cmd.call("create_project_from_template",
                         {{"zipPath", (out / (std::string(names[i]) + ".tavlentemplate")).string()},
                          {"name", book},
                          {"parentDir", box.books.string()}});
    ASSERT_TRUE(made.contains("ok")) << names[i] << ": " << made.dump();
    // The file name has " -" where the template's own name keeps its colon.
    std::string name = names[i];
    // Two characters, the space and the hyphen, give way to the colon and the second space stays:
    // "Romance - Bring" becomes "Romance: Bring". The hyphen in "Non-Fiction" has no spaces around
    // it and is passed over, and a name without " - " is left alone.
    if (auto dash = name.find(" - "); dash != std::string::npos) name.replace(dash, 2, ":");
    EXPECT_EQ(made["ok"]["templateName"], name);
    // One session serves all thirteen books, so each is closed before the next is made.
    cmd.call("close_project");
  }
  cmd.finish();

  // "Book 0" is the first entry of `names`, the Romance outline.
  const fs::path romance = box.books / "Book 0" / "Book 0.tavlen";
  // Front matter, parts and back matter share one series of positions. The last chapter belongs to
  // no part, so it takes 7 as a sibling of the three acts.
  EXPECT_EQ(draft_of(romance),
            "0 title_page Title Page\n1 copyright Copyright\n2 dedication Dedication\n3 toc Contents\n"
            "4 part Act One\n  0 chapter Ordinary Life\n  1 chapter Meet-Cute (1 of 3)\n  2 chapter Meet-Cute (2 of 3)\n"
            "  3 chapter Meet-Cute (3 of 3)\n5 part Act Two\n  0 chapter Growing Closer (1 of 2)\n"
            "  1 chapter Growing Closer (2 of 2)\n  2 chapter The Midpoint Kiss\n  3 chapter The Breakup\n"
            "6 part Act Three\n  0 chapter The Grand Gesture\n7 chapter Happily Ever After\n"
            "8 acknowledgments Acknowledgments\n9 about_author About the Author\n10 also_by Also By\n"
            "11 teaser Coming Next\n");
  const std::string q = "sqlite3 " + quote(romance.string()) + " ";
  // The inner SELECT sorts the names before group_concat joins them, which puts the whole list on
  // one line in position order.
  EXPECT_EQ(shell(q + quote("SELECT group_concat(name, ',') FROM (SELECT name FROM labels ORDER BY position)")),
            "Setup,Meeting,Falling,Crisis,Resolution\n");
  EXPECT_EQ(shell(q + quote("SELECT group_concat(name, ',') FROM (SELECT name FROM statuses ORDER BY position)")),
            "Idea,Drafted,Revised,Final\n");
  EXPECT_EQ(shell(q + quote("SELECT d.name FROM documents d JOIN documents f ON d.parent_id = f.id"
                            " WHERE f.name = 'Kit notes' ORDER BY d.position")),
            "Start here\nRomance beat map\nRomance conventions\nNewsletter sign-up\nLaunch checklist\n"
            "Codex sheets: what goes where\n");
  // The file is compared byte for byte: the order of the keys, the two-space indent, the version
  // text and the missing newline at the end all count, so a change to what the build writes there
  // has to be made here too.
  EXPECT_EQ(shell("unzip -p " + quote((out / "Romance - Bring Your Manuscript.tavlentemplate").string()) +
                  " template.json"),
            "{\n  \"template_name\": \"Romance: Bring Your Manuscript\",\n  \"description\": \"The Romance kit for a "
            "book you've already started: the same setup, notes, Codex sheets, front and back matter and design, "
            "with no placeholder chapters. Import your manuscript into it.\",\n  \"creator_name\": \"Tavlen\",\n"
            "  \"created_with_version\": \"1.8.5\",\n  \"schema_version\": 1\n}");
}

// The two kinds of failure are reported differently: a variant's error starts with the variant's
// name, an unreadable file's with its path.
TEST(GenreKitTemplates, AFailingVariantStopsTheRunAndKeepsWhatWasBuilt) {
  Sandbox box;
  const fs::path kits_copy = box.copy_of(kKits);
  // Romance's first beat names a label its setup does not define.
  const fs::path outline = kits_copy / "romance" / "outline.md";
  std::string text = tavlen::read_file(outline).value_or("");
  // 14 is the length of "- Label: Setup". Only the first match is replaced, so the other beats
  // keep their labels. If the text isn't found, replace throws std::out_of_range and the test ends
  // there instead of running on an unchanged outline.
  text.replace(text.find("- Label: Setup"), 14, "- Label: Prologue");
  ASSERT_TRUE(tavlen::write_file_atomic(outline, text));
  const fs::path out = box.root / "out";
  fs::create_directories(out);
  ASSERT_TRUE(tavlen::write_file_atomic(out / "Romance Outline.tavlentemplate", "older"));
  // The extra fourth argument doesn't stop the run, which gets as far as the label error.
  const Outcome run = box.run({"--build-genre-kits", kits_copy.string(), out.string(), "ignored"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Romance Outline: beat \"Ordinary Life\" has label \"Prologue\", which setup.md doesn't define\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(tavlen::read_file(out / "Romance Outline.tavlentemplate").value_or(""), "older");

  // A kits folder without its checklist: the output folder is made, nothing else is written.
  const Outcome empty = box.run({"--build-genre-kits", (box.root / "none").string()});
  EXPECT_EQ(empty.status, 1);
  // Without an output argument the templates go to "build" inside the kits folder. That folder
  // doesn't exist yet either, so both are made.
  EXPECT_TRUE(fs::is_directory(box.root / "none" / "build"));
  EXPECT_TRUE(fs::is_empty(box.root / "none" / "build"));
  EXPECT_NE(empty.err.find("launch-checklist.md: "), std::string::npos) << empty.err;

  // A kit file that cannot be read is named once, with the system's reason.
  const fs::path checklist = box.root / "none" / "_shared" / "launch-checklist.md";
  EXPECT_EQ(empty.err, checklist.string() + ": No such file or directory\n");
  // A folder in the checklist's place makes the read fail for another reason than a missing file,
  // so the second message shows that the system's own text is passed on.
  fs::create_directories(checklist);
  const Outcome folder = box.run({"--build-genre-kits", (box.root / "none").string()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, checklist.string() + ": Is a directory\n");
}

TEST(GenreKitGuide, TheGuideBookIsBuiltAndExported) {
  Sandbox box;
  const fs::path out = box.root / "guide";
  // The second round runs into the output of the first and must give the same text and the same
  // Draft.
  for (int round = 0; round < 2; ++round) {
    const Outcome run = box.run({"--build-kit-ebook", kGuide.string(), out.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const fs::path book = out / kits::kGuideTitle / (std::string(kits::kGuideTitle) + ".tavlen");
    // Target names are set to the right in ten columns, so "generic" has three spaces before it
    // and "pdf" seven. The EPUB's file name carries its target, the PDF's doesn't.
    EXPECT_EQ(run.out, "Built " + book.string() + "\n[   generic]  export ... ok\n            " +
                           (out / "From Tavlen to the Stores - generic.epub").string() +
                           "\n[       pdf]  export ... ok\n            " +
                           (out / "From Tavlen to the Stores.pdf").string() + "\n");
    // The same book each time: the first run's project is replaced, not added to.
    EXPECT_EQ(draft_of(book),
              "0 title_page Title Page\n1 copyright Copyright\n2 toc Contents\n3 preface Introduction\n"
              "4 chapter Choosing a Kit\n5 chapter Planning with the Outline\n6 chapter Writing and Revising\n"
              "7 chapter Designing and Publishing\n");
  }
  // This comes after both rounds, so the files checked are those of the second one.
  const auto checked = tavlen::testing::run_epubcheck(out / "From Tavlen to the Stores - generic.epub");
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_NE(shell("pdfinfo " + quote((out / "From Tavlen to the Stores.pdf").string())).find("Title:           From Tavlen to the Stores"),
            std::string::npos);
  // A quoted heading is a paragraph of its own; the quote's text does not run on after it.
  const std::string pages = shell("unzip -p " + quote((out / "From Tavlen to the Stores - generic.epub").string()) + " '*.xhtml'");
  for (const char* heading : {"How to read this guide", "A tip"}) {
    EXPECT_NE(pages.find("<strong>" + std::string(heading) + "</strong></p>"), std::string::npos) << heading;
  }

  // A front file without its introduction.
  const fs::path source = box.copy_of(kGuide);
  // The other files of the copy stay as they are, so the front file is the only difference in the
  // source from the runs that succeeded.
  ASSERT_TRUE(tavlen::write_file_atomic(source / "00-front.md", "# Guide\n## Copyright\nCopyright \u00a9 2026\n"));
  const Outcome broken = box.run({"--build-kit-ebook", source.string(), (box.root / "broken").string()});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err, "00-front.md has no \"## Introduction\"\n");
}

TEST(GenreKitGuide, EbookMarkdownAndChapterOrder) {
  // In the first case a rule of exactly three dashes goes, inside a quote too, while four dashes
  // stay; the screenshot line goes, and the quoted heading "### Tip" becomes bold text. The result
  // ends with a newline although the input doesn't. In the second case nothing is left, and the
  // result is empty.
  struct Case {
    std::string text, markdown;
  } cases[] = {
      {"a\n>---\n----\n[SCREENSHOT: x]\n> ### Tip\n> body", "a\n----\n> **Tip**\n> body\n"},
      {"---\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kits::ebook_markdown(c.text), c.markdown) << c.text;

  Sandbox box;
  const fs::path source = box.root / "source";
  fs::create_directories(source);
  ASSERT_TRUE(tavlen::write_file_atomic(source / "00-front.md",
                                        "# G\n## Copyright notice\nCopyright \u00a9 1\nKeep\n## Introduction to it\nHi\n"));
  // Chapters follow the file names as text, so "10-a.md" comes before "2-b.md". "notes.md" has no
  // number in front and "02-draft.MD" has its extension in capitals; neither becomes a chapter. "#
  // 2. Bee" loses its number, "# Chapter 10. A" stays whole, and a file without a heading gives a
  // chapter with an empty name.
  for (auto [name, text] : {std::pair{"2-b.md", "# 2. Bee\nb"}, std::pair{"10-a.md", "# Chapter 10. A\na"},
                            std::pair{"notes.md", "# Notes\nn"}, std::pair{"02-draft.MD", "# Draft\nd"},
                            std::pair{"0-a.md", "no heading"}}) {
    ASSERT_TRUE(tavlen::write_file_atomic(source / name, text));
  }
  auto book = kits::build_ebook(source, kKits, box.root / "out", style_services());
  ASSERT_TRUE(book) << book.error();
  EXPECT_EQ(draft_of(*book),
            "0 title_page Title Page\n1 copyright Copyright\n2 toc Contents\n3 preface Introduction\n4 chapter \n"
            "5 chapter Chapter 10. A\n6 chapter Bee\n");
}

}  // namespace kit_templates_test
