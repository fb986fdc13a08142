// The package as a store sees it: EPUBCheck on every target, the entry order and the fixed files,
// the links inside the package, the identifier, the rights line, picture names from the style,
// the spine, a failed write and the run record of a build.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "common/atomic_file.h"
#include "common/zip_archive.h"
#include "compile/tests/cited_book.h"
#include "epub/build_state.h"
#include "epub/epub_package.h"
#include "epub/tests/epub_fixture.h"

namespace tavlen::epub {
namespace {

// The run record the renderers under test read and fill.
EpubRun run;

namespace fs = std::filesystem;
using namespace testing;

// Assembles the package in memory without writing the output file. Unless a test passes its own
// record, the shared `run` is filled, and some tests read it afterwards. A failure is reported
// here and gives an empty string, so the later checks of the caller fail too.
std::string assemble(const Book& book, const style::ProjectStyleConfig& style, const std::string& key = "draft-1",
                     EpubRun& into = run) {
  auto bytes = assemble_epub(into, PackageInput{book.request, book.sections, style, nullptr, key, nullptr, nullptr,
                                                nullptr, &tavlen::engine::shared_host()});
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : "";
}

std::vector<std::string> names_of(const std::string& package) {
  std::vector<std::string> names;
  for (const auto& entry : entries_of(package)) names.push_back(entry.first);
  return names;
}

// A missing entry and an empty one both give "", so a comparison with "" tests that the entry
// exists and has content.
std::string entry(const std::string& package, const std::string& name) {
  for (const auto& [n, bytes] : entries_of(package)) {
    if (n == name) return bytes;
  }
  return "";
}

style::ProjectStyleConfig style_with_cover() {
  style::ProjectStyleConfig style;
  // The spaces around the name have to be trimmed for the picture to be found and packed as
  // OEBPS/Images/cover.png.
  style.book_metadata.cover_image_path = "  cover.png ";
  return style;
}

TEST(EpubPackage, EveryTargetPassesEpubcheckWithItsLayout) {
  Book book;
  book.request.options.scenes_on_new_page = true;
  for (auto target : {compile::ExportTarget::generic, compile::ExportTarget::apple, compile::ExportTarget::kindle,
                      compile::ExportTarget::kobo}) {
    SCOPED_TRACE(compile::target_name(target));
    book.request.target = target;
    style::ProjectStyleConfig style = style_with_cover();
    // The headings made by tiptap() are level 2, so the navigation has to reach that depth for
    // "Later" to be listed.
    style.special_pages.toc.heading_depth = style::TocHeadingDepth::level2;
    const std::string package = assemble(book, style);
    // The heading after the scene break is listed in the file its scene landed in.
    EXPECT_NE(entry(package, "OEBPS/Text/nav.xhtml").find("<a href=\"section-0006.xhtml#h-4\">Later</a>"),
              std::string::npos);
    EXPECT_EQ(epubcheck_problems(package), "");
    EXPECT_EQ(link_faults(package), std::vector<std::string>{});

    auto reader = ZipReader::open_memory(package);
    ASSERT_TRUE(reader);
    // The EPUB container format requires the mimetype entry to come first and uncompressed, so
    // that a reader can recognise the file from its opening bytes. The loop below therefore starts
    // at 1.
    EXPECT_EQ(reader->entries()[0].name, "mimetype");
    EXPECT_EQ(reader->entries()[0].method, static_cast<uint16_t>(ZipMethod::stored));
    for (std::size_t i = 1; i < reader->entries().size(); ++i) {
      EXPECT_EQ(reader->entries()[i].method, static_cast<uint16_t>(ZipMethod::deflate)) << reader->entries()[i].name;
    }
    // The exact size guards a fixed file: an added or lost byte shows up here even if EPUBCheck
    // accepts the result.
    EXPECT_EQ(entry(package, "META-INF/container.xml").size(), 251u);
    std::vector<std::string> expected = {"mimetype", "META-INF/container.xml"};
    if (target == compile::ExportTarget::apple) {
      expected.push_back("META-INF/com.apple.ibooks.display-options.xml");
      EXPECT_EQ(entry(package, expected.back()).size(), 169u);
    }
    // Cover, title, copyright, part, chapter one in two scenes, chapter two (its trailing break
    // makes no file), then the picture and the package documents.
    for (const char* name : {"OEBPS/Styles/main.css", "OEBPS/Text/section-0001.xhtml", "OEBPS/Text/section-0002.xhtml",
                             "OEBPS/Text/section-0003.xhtml", "OEBPS/Text/section-0004.xhtml",
                             "OEBPS/Text/section-0005.xhtml", "OEBPS/Text/section-0006.xhtml",
                             "OEBPS/Text/section-0007.xhtml", "OEBPS/Images/cover.png", "OEBPS/toc.ncx",
                             "OEBPS/Text/nav.xhtml", "OEBPS/Text/contents.xhtml", "OEBPS/content.opf"}) {
      expected.push_back(name);
    }
    // Comparing the whole list checks the order and also catches an entry that should not be
    // there.
    EXPECT_EQ(names_of(package), expected);
  }
}

// White space made single spaces, with none before a full stop or a closing parenthesis (tags
// taken out of XHTML leave spaces there).
std::string spaced(const std::string& text) {
  // The inner pass runs first, so a single space is all the outer pattern has to match. For
  // example, "2020 )  ." becomes "2020 ) ." and then "2020).".
  return std::regex_replace(std::regex_replace(text, std::regex("\\s+"), " "), std::regex(" ([.)])"), "$1");
}

// The reading text of the package's XHTML files, navigation left out.
std::string reading_text(const std::string& package) {
  std::string text;
  for (const auto& [name, bytes] : entries_of(package)) {
    if (name.rfind("OEBPS/Text/", 0) != 0 || name == "OEBPS/Text/nav.xhtml") continue;
    // Each tag becomes a space rather than nothing, or the words of neighbouring elements would
    // run together.
    text += std::regex_replace(bytes, std::regex("<[^>]*>"), " ");
  }
  return spaced(text);
}

TEST(EpubPackage, EachCitationShowsItsOwnSource) {
  // Citations without a source and one in a note body take no place in the plan, so they must not
  // move the writer along it either.
  Book book;
  // The fixture's own chapters are removed so that the citations of the cited chapters are the
  // only ones in the book.
  book.sections.clear();
  for (const auto& chapter : compile::testing::cited_chapters()) {
    auto s = section("c-" + chapter.title, chapter.title, "chapter", chapter.content);
    s.opens_chapter = true;
    book.sections.push_back(std::move(s));
  }
  book.request.citation_sources = compile::testing::cited_sources();
  style::ProjectStyleConfig style;
  style.citations.enabled = true;
  style.citations.style = style::CitationStyleId::apa;
  for (auto target : {compile::ExportTarget::generic, compile::ExportTarget::kindle}) {
    SCOPED_TRACE(compile::target_name(target));
    book.request.target = target;
    const std::string package = assemble(book, style);
    EXPECT_EQ(epubcheck_problems(package), "");
    const std::string text = reading_text(package);
    for (const std::string& line : compile::testing::cited_lines()) {
      // The expected line goes through spaced() as well, so both sides have the same spacing. A
      // citation given another one's source would leave its own line missing from the text.
      EXPECT_NE(text.find(spaced(line)), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find(compile::testing::kUnplannedAuthor), std::string::npos) << text;
  }
}

TEST(EpubPackage, SpinePutsTheContentsPageAfterTheOpeningPages) {
  Book book;
  const std::string opf = entry(assemble(book, style_with_cover()), "OEBPS/content.opf");
  const auto at = [&](const std::string& id) { return opf.find("<itemref idref=\"" + id + "\"/>"); };
  // find() gives npos, the largest value, for an id that is absent. Without this assertion the
  // first comparison below would hold even with no contents page.
  ASSERT_NE(at("contents"), std::string::npos) << opf;
  EXPECT_LT(at("section-0003"), at("contents"));  // cover, title page, copyright
  EXPECT_LT(at("contents"), at("section-0004"));  // the part
  // The cover is marked twice: by a manifest property, which is the EPUB 3 way, and by the older
  // meta element below, whose content is the manifest id of the picture.
  EXPECT_NE(opf.find("properties=\"cover-image\""), std::string::npos);
  EXPECT_NE(opf.find("<meta name=\"cover\" content=\"img-cover-png\"/>"), std::string::npos);
}

TEST(EpubPackage, IsbnGivesTheIdentifierElseTheProjectDoes) {
  // Hyphens and a leading "ISBN" are dropped and a final x is made a capital, so differently
  // written forms of a number give one identifier.
  const std::pair<const char*, const char*> table[] = {
      {"978-3-16-148410-0", "urn:isbn:9783161484100"},
      {"ISBN 0-8044-2957-x", "urn:isbn:080442957X"},
      {"0-306-40615-2", "urn:isbn:0306406152"},
  };
  for (const auto& [isbn, identifier] : table) EXPECT_EQ(isbn_identifier(isbn), identifier) << isbn;
  // The refused values are an empty one, one with 12 digits, an X inside a 13-character number and
  // an X at the start of ten. An X is accepted only as the last character of a ten-character
  // number.
  for (const char* bad : {"", "978-3-16-148410", "97831614841X0", "X123456789"}) {
    EXPECT_EQ(isbn_identifier(bad), std::nullopt) << bad;
  }

  Book book;
  const style::ProjectStyleConfig style;
  // The fixture sets no ISBN, so the identifier comes from the project key. The same key must give
  // the same value on every build, or reading systems would take a rebuilt book for a different
  // one.
  const std::string first = entry(assemble(book, style, "draft-A"), "OEBPS/content.opf");
  const std::string again = entry(assemble(book, style, "draft-A"), "OEBPS/content.opf");
  const std::string other = entry(assemble(book, style, "draft-B"), "OEBPS/content.opf");
  const auto identifier = [](const std::string& opf) {
    // 28 is the length of the opening tag searched for, so the text starts right after it; the two
    // must be changed together.
    const auto start = opf.find("<dc:identifier id=\"book-id\">") + 28;
    return opf.substr(start, opf.find('<', start) - start);
  };
  EXPECT_EQ(identifier(first), identifier(again));
  EXPECT_NE(identifier(first), identifier(other));
  // The pattern fixes the version digit at 5 and the variant digit at 8, 9, a or b. That is a UUID
  // computed from a name, which fits the repeatable result tested above.
  EXPECT_TRUE(std::regex_match(identifier(first),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << identifier(first);
}

TEST(EpubPackage, RightsFollowTheCopyrightPreset) {
  Book book;
  style::ProjectStyleConfig style;
  EXPECT_NE(entry(assemble(book, style), "OEBPS/content.opf").find("<dc:rights>All rights reserved.</dc:rights>"),
            std::string::npos);
  style.special_pages.copyright.preset = style::CopyrightPreset::creative_commons;
  const std::string opf = entry(assemble(book, style), "OEBPS/content.opf");
  // The default line has to be replaced, not joined by the licence line.
  EXPECT_EQ(opf.find("All rights reserved."), std::string::npos);
  EXPECT_NE(opf.find("<dc:rights>This work is licensed under a Creative Commons Attribution 4.0 International "
                     "License.</dc:rights>"),
            std::string::npos);
}

TEST(EpubPackage, StylePictureNamesCannotReachOutsideThePicturesFolder) {
  Book book;
  // A readable file outside the project, named whole and through "../".
  const fs::path outside = book.folder.parent_path() / ("secret-" + std::to_string(::getpid()) + ".png");
  // The file has to exist and be a real picture. Otherwise it would be missing from the package
  // for that reason alone, and the test would prove nothing about its path.
  std::ofstream(outside, std::ios::binary) << tiny_png();
  style::ProjectStyleConfig style;
  style.chapter_header.ornament_image = outside.string();
  style.scene_break.style = style::SceneBreakStyle::custom;
  // From the .tavlen-assets folder, two steps up lead to the temporary folder where the outside
  // file lies, so this path would reach it if it were followed.
  style.scene_break.custom_path = "../../" + outside.filename().string();
  // This style names no cover, so the cover.png found in the package at the end can only have come
  // from the author photo.
  book.request.metadata.author_photo_path = "../.tavlen-assets/cover.png";
  const std::string package = assemble(book, style);
  fs::remove(outside);
  for (const std::string& name : names_of(package)) {
    EXPECT_EQ(name.find(".."), std::string::npos) << name;
    EXPECT_EQ(name.find(outside.filename().string()), std::string::npos) << name;
  }
  // The photo's last component is a project picture: it is packed under its own name.
  EXPECT_NE(entry(package, "OEBPS/Images/cover.png"), "");
}

TEST(EpubPackage, InternalLinkTargetsExistInEveryFileKind) {
  Book book;
  auto toc = section("contents", "Contents", "toc");
  toc.is_front_matter = true;
  auto dedication = section("ded", "Dedication", "dedication", tiptap({"p:For you."}));
  dedication.is_front_matter = true;
  auto index = section("idx", "Index", "index");
  index.is_back_matter = true;
  book.sections.insert(book.sections.begin() + 2, {toc, dedication});
  book.sections.push_back(index);
  const std::string package = assemble(book, style::ProjectStyleConfig{});
  // Every section's link target ("section-NNNN.xhtml#section-{id}") names an element of that file.
  for (const auto& [id, target] : run.current_link_map) {
    const auto hash = target.find('#');
    const std::string file = entry(package, "OEBPS/Text/" + target.substr(0, hash));
    EXPECT_NE(file.find(" id=\"" + target.substr(hash + 1) + "\""), std::string::npos) << id << " -> " << target;
  }
  EXPECT_EQ(names_of(package).size(), 2u + 1u + 8u + 3u);  // fixed, sheet, sections, ncx, nav, opf: no contents page
  EXPECT_EQ(epubcheck_problems(package), "");
}

TEST(EpubPackage, ADroppedPicturePageLeavesAGapInTheNumbering) {
  Book book;
  auto picture = section("pic", "Plate", "full_page_image");
  // The picture page has no picture to show and is dropped, but its place still uses up number 3,
  // so the last chapter is 0004.
  book.sections = {section("a", "One", "chapter", tiptap({"p:a"})), section("b", "Two", "chapter", tiptap({"p:b"})),
                   picture, section("d", "Four", "chapter", tiptap({"p:d"}))};
  book.request.options.include_toc = false;
  std::vector<std::string> texts;
  for (const std::string& name : names_of(assemble(book, style::ProjectStyleConfig{}))) {
    // 11 is the length of "OEBPS/Text/", which leaves the bare file name.
    if (name.rfind("OEBPS/Text/section-", 0) == 0) texts.push_back(name.substr(11));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"section-0001.xhtml", "section-0002.xhtml", "section-0004.xhtml"}));
}

TEST(EpubPackage, AFailedWriteLeavesNoFileAndSaysSo) {
  Book book;
  // An ordinary file stands where the output folder should be, so the write has to fail whatever
  // rights the test runs with. Removing write permission would not stop a privileged user.
  const fs::path blocker = book.folder / "a-file";
  std::ofstream(blocker) << "x";
  book.request.output_path = (blocker / "book.epub").string();
  const style::ProjectStyleConfig style;
  const Status written = build_epub(run, PackageInput{book.request, book.sections, style, nullptr, "d"});
  ASSERT_FALSE(written);
  // Only the start of the message is compared, because the rest may depend on the system's own
  // error text.
  EXPECT_EQ(written.error().rfind("Failed to write EPUB: ", 0), 0u) << written.error();
  EXPECT_FALSE(fs::exists(blocker / "book.epub"));

  // The folder "out" does not exist yet, so a successful build also shows that the output folder
  // is created.
  book.request.output_path = (book.folder / "out" / "book.epub").string();
  ASSERT_TRUE(build_epub(run, PackageInput{book.request, book.sections, style, nullptr, "d"}));
  EXPECT_EQ(names_of(read_file(book.request.output_path).value_or("")).front(), "mimetype");
}

TEST(EpubPackage, ABuildOnAnotherThreadLeavesThisRunAlone) {
  // Earlier tests leave their results in this shared record, so it is cleared before the marker
  // values are set. The markers differ from what this build would write: "de" against the book's
  // "fr".
  run = EpubRun{};
  run.current_book_lang = "de";
  run.current_section_href = "proof.xhtml";
  run.file_number_of["mine"] = 7;
  Book book;
  book.request.metadata.language = "fr";
  std::string from_thread;
  std::thread worker([&] {
    EpubRun own;
    // The worker passes its own record, which replaces the default argument `run`. Leaving it out
    // would overwrite the markers checked below.
    from_thread = entry(assemble(book, style::ProjectStyleConfig{}, "draft-1", own), "OEBPS/Text/section-0001.xhtml");
  });
  // The worker writes from_thread and reads book by reference, so it has to finish before the
  // checks read the result.
  worker.join();
  EXPECT_NE(from_thread.find("xml:lang=\"fr\""), std::string::npos);
  EXPECT_EQ(run.current_book_lang, "de");
  EXPECT_EQ(run.current_section_href, "proof.xhtml");
  // The whole map is compared, so an entry added by the other build fails the test as surely as a
  // changed one.
  EXPECT_EQ(run.file_number_of, (std::map<std::string, std::uint32_t>{{"mine", 7}}));
}

}  // namespace
}  // namespace tavlen::epub
