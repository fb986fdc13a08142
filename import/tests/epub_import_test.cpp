// The EPUB import: the package document, typing and splitting of spine files, and whole books
// built in the test imported into a fresh project, hostile ones included.
#include "import/epub_import.h"
#include "import/ingest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "binder/document_record.h"
#include "common/digest.h"
#include "common/text.h"
#include "binder/root_folders.h"
#include "import/epub_html.h"
#include "import/tests/docx_fixtures.h"

namespace epub_import_test {

using namespace tavlen;
using namespace tavlen::import;
using docx_fixture::Folder;
using document::TiptapDoc;
namespace fs = std::filesystem;

// The manifest, spine and guide are read in one parse of a small package that mixes good entries
// with ones to pass over: a blank title, an itemref outside the spine, items with an empty id or
// href, and a guide reference that is a bare fragment.
TEST(EpubPackage, ReadsWhatTheImportNeeds) {
  auto package = epub_parse_opf(R"(<?xml version="1.0"?>
    <package xmlns="http://www.idpf.org/2007/opf"><metadata><dc:title>  </dc:title><dc:title>Tom &amp; Jerry</dc:title></metadata>
    <manifest><item id="c1" href="Text/Chapter%20One.xhtml" media-type="application/xhtml+xml"/>
      <item id="n" href="toc.NCX" media-type="application/xml"/><item id="" href="x.xhtml"/><item id="e" href=""/>
      <item id="nav" href="nav.xhtml" properties="nav scripted"/><item id="amp" href="a&amp;b.xhtml"/></manifest>
    <itemref idref="outside"/><spine toc="n"><itemref idref="c1"/><itemref idref="c1" linear="no"/></spine>
    <guide><reference type="copyright-page" href="Text/c%C3%A9.xhtml#top"/><reference type="toc" href="#only"/></guide>
    </package>)");
  // The first dc:title holds just spaces, so the next one is taken, with its entity decoded.
  EXPECT_EQ(package.title, "Tom & Jerry");
  // The itemref before the spine element does not count. A repeated idref stays twice, and
  // linear="no" does not take an item out.
  EXPECT_EQ(package.spine, (std::vector<std::string>{"c1", "c1"}));
  // Percent escapes in an href are decoded here, so that the path can match a member's name in the
  // archive.
  EXPECT_EQ(package.manifest.at("c1"), "Text/Chapter One.xhtml");
  EXPECT_EQ(package.manifest.at("amp"), "a&amp;b.xhtml");
  // Six items are listed. The one with an empty id and the one with an empty href are dropped,
  // which leaves c1, n, nav and amp.
  EXPECT_EQ(package.manifest.size(), 4u);
  EXPECT_EQ(package.ncx_id, "n");  // only through the spine's "toc": ".NCX" is no NCX
  EXPECT_EQ(package.nav_id, "nav");
  // The key is the href without its fragment, percent-decoded: %C3%A9 becomes the two UTF-8 bytes
  // of é. The reference to "#only" has no path left once the fragment is cut, so it makes no
  // entry.
  EXPECT_EQ(package.guide, (std::unordered_map<std::string, std::string>{{"Text/c\xC3\xA9.xhtml", "copyright-page"}}));

  // A toc attribute that names no manifest item leaves ncx_id unset rather than holding a dangling
  // id.
  EXPECT_FALSE(epub_parse_opf(R"(<package><manifest/><spine toc="missing"/></package>)").ncx_id);
  // The mismatched end tag ends the parse at that point. What was read before it is kept, so the
  // item stays, while the spine behind it is never reached.
  auto cut = epub_parse_opf(R"(<package><manifest><item id="a" href="a.xhtml"/></manifest></wrong><spine><itemref idref="a"/></spine>)");
  EXPECT_EQ(cut.manifest.size(), 1u);
  EXPECT_TRUE(cut.spine.empty());
}

// The attributes are spliced straight after "<body", so a caller's body_attrs must begin with a
// space. The title "Page" matters to whole-book tests, where it names a document that has no
// heading.
std::string page(const std::string& body, const std::string& body_attrs = "") {
  return "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
         "<head><title>Page</title></head><body" + body_attrs + ">" + body + "</body></html>";
}

// Title and type of each document one spine file gives.
std::string chapters_of(const std::string& html, const std::string& title = "File",
                        std::optional<std::string> guide = std::nullopt) {
  // Demanded by the converter, which records pictures in it; these tests do not look at it.
  EpubPictureMap pictures;
  EpubSpineFile file{"OEBPS/f.xhtml", title, html};
  std::vector<EpubChap> out;
  // The raw markup travels in the file while its converted form is passed beside it, so both must
  // come from the same html.
  epub_chapters_of(file, epub_html_to_tiptap(html, file.path, pictures), guide, out);
  std::string described;
  // Each document reads title:type:blocks, with a space between documents, so "One:chapter:3" is a
  // chapter of three top-level blocks. A file that gives no document yields an empty string.
  for (const auto& c : out) described += (described.empty() ? "" : " ") + c.title + ":" + c.doc_type + ":" + std::to_string(c.content.size());
  return described;
}

TEST(EpubChapters, TypesAndSplits) {
  struct Case {
    // A heading that becomes a document's title is not counted among its blocks. With a lead, h1
    // One, a, h2 Inner, b, h1 Two, c, the lead is a document of 1, One has a, Inner and b, which
    // is 3, and Two has 1.
    std::string html;
    // The type the package's guide gives this file. The first case shows that it is trimmed and
    // matched without regard to case.
    std::optional<std::string> guide;
    // In a run of headings before text, the last stays in the content and those before it form the
    // title, at most four to a title. So headings 1 to 6 and a paragraph give "1: 2: 3: 4" with 0
    // blocks, then "5" with 2: heading 6 and the paragraph. A run with no text after it is all
    // title, as in "Two: Three". Parts are joined with ": ", or with a space after a full stop.
    const char* out;
  };
  // A type on the body or on a section that wraps the whole file types the document; a typed
  // section with other content before it does not, so the div followed by a dedication stays a
  // chapter of 2 blocks. Broad words such as frontmatter give way to the specific one beside them.
  // An empty page gives no document unless it carries a type, as the toc case does.
  const Case cases[] = {
      {page("<p>Rights</p>"), " Copyright-Page ", "File:copyright:1"},
      {page("<p>x</p>", " epub:type=\"frontmatter titlepage\""), std::nullopt, "File:title_page:1"},
      {page("<p>x</p>", " epub:type=\"bodymatter chapter\""), std::nullopt, "File:chapter:1"},
      {page("<section epub:type=\"dedication\"><p>For you</p></section>"), std::nullopt, "File:dedication:1"},
      {page("<div><p>x</p></div><section epub:type=\"dedication\"><p>y</p></section>"), std::nullopt, "File:chapter:2"},
      {page("<p>x</p>", " epub:type=\"Z3998:EPIGRAPH\""), std::nullopt, "File:epigraph:1"},
      {page("<section epub:type=\"part\"><h1>Part One</h1></section>"), std::nullopt, "Part One:part:0"},
      {page("<h1>Acknowledgments</h1><p>Thanks</p>"), std::nullopt, "Acknowledgments:acknowledgments:1"},
      {page("<p>Thanks</p>"), std::nullopt, "File:chapter:1"},
      // Splits: two level-1 headings; one level-1 with level-2 headings stays whole.
      {page("<p>lead</p><h1>One</h1><p>a</p><h2>Inner</h2><p>b</p><h1>Two</h1><p>c</p>"), std::nullopt,
       "File:chapter:1 One:chapter:3 Two:chapter:1"},
      {page("<h1>Only</h1><h2>A</h2><p>a</p><h2>B</h2><p>b</p><h2>C</h2>"), std::nullopt, "Only:chapter:5"},
      // Headings with nothing between them are one title; the chapter they open keeps its own
      // heading at its top.
      {page("<p>lead</p><h2>A</h2><p>a</p><h2>B</h2><h2>C</h2><p>c</p>"), std::nullopt,
       "File:chapter:1 A:chapter:1 B:chapter:2"},
      {page("<section><header><h2>Chapter Two</h2><h1>What is cancer?</h1></header><article><h1>Where</h1>"
            "<p>a</p></article><article><h1>How</h1><p>b</p></article></section>"),
       std::nullopt, "Chapter Two: What is cancer?:chapter:2 How:chapter:1"},
      {page("<h2 xml:lang=\"en\">About</h2><h2 xml:lang=\"ja\">について</h2><p>a</p>"
            "<h2>History.</h2><h2>Revised</h2><h2>更新</h2><p>b</p>"),
       std::nullopt, "About:chapter:2 History. Revised:chapter:2"},
      {page("<h1>One</h1><p>a</p><h1>Two</h1><h1>Three</h1>"), std::nullopt, "One:chapter:1 Two: Three:chapter:0"},
      {page("<h1>1</h1><h1>2</h1><h1>3</h1><h1>4</h1><h1>5</h1><h1>6</h1><p>x</p>"), std::nullopt,
       "1: 2: 3: 4:chapter:0 5:chapter:2"},
      {page("<h1> </h1><p>a</p>"), std::nullopt, "File:chapter:1"},
      {page(""), std::nullopt, ""},
      {page("", " epub:type=\"toc\""), std::nullopt, "File:toc:0"},
  };
  for (const auto& c : cases) EXPECT_EQ(chapters_of(c.html, "File", c.guide), c.out) << c.html;
  // The spine title types too, and a first block repeating a front page's title goes.
  EXPECT_EQ(chapters_of(page("<p>Dedication</p><p>For Ann</p>"), "Dedication"), "Dedication:dedication:1");
}

// --- Whole books.

std::string container(const std::string& package_path) {
  // The first rootfile has no full-path, so each book built with this helper also checks that the
  // reader goes on to the next one.
  return "<?xml version=\"1.0\"?><container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
         "<rootfile media-type=\"application/oebps-package+xml\"/><rootfile full-path=\"" + package_path +
         "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// A package listing `spine` (manifest id = href) under `title`.
std::string opf(const std::vector<std::string>& spine, const std::string& title = "") {
  // Hrefs and title go into the XML as given, so the caller must escape them, as "My &amp; Book"
  // is. Ids are i0, i1 and so on by position, which keeps them unique even if an href is repeated.
  std::string manifest, refs;
  for (std::size_t i = 0; i < spine.size(); ++i) {
    manifest += "<item id=\"i" + std::to_string(i) + "\" href=\"" + spine[i] + "\" media-type=\"application/xhtml+xml\"/>";
    refs += "<itemref idref=\"i" + std::to_string(i) + "\"/>";
  }
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\"><metadata>" +
         (title.empty() ? "" : "<dc:title>" + title + "</dc:title>") + "</metadata><manifest>" + manifest +
         "</manifest><spine>" + refs + "</spine></package>";
}

std::string book(const std::map<std::string, std::string>& members) {
  ZipWriter zip;
  // The EPUB container format wants the mimetype member first in the archive and uncompressed, so
  // it is added before the map's members, which follow in name order.
  EXPECT_TRUE(zip.add_file("mimetype", "application/epub+zip", {ZipMethod::stored}));
  for (const auto& [name, bytes] : members) EXPECT_TRUE(zip.add_file(name, bytes));
  return *zip.to_bytes();
}

// What an import left behind, copied out because the database is a local of import_book. After a
// refusal, folder_name and docs stay empty, while the two counts are still filled in.
struct Imported {
  std::string error;
  std::string file;  // the book's path, as refusals name it
  std::string folder_name;
  std::vector<binder::Document> docs;
  std::size_t draft_children = 0;
  // Entries in the picture folder after the import, those put there beforehand included.
  std::size_t pictures = 0;
};

// Imports one book into a new project. extra_sql runs after the system folders are seeded and
// before the import, so a trigger given there meets the import's inserts and not the seeding.
// stored_before maps file names to bytes that the picture folder holds already.
Imported import_book(const std::string& epub, const std::string& extra_sql = "",
                     const std::map<std::string, std::string>& stored_before = {}) {
  Folder folder;
  auto db = project::Database::open(folder / "book.tavlen", {});
  EXPECT_TRUE(db);
  auto roots = binder::seed_system_folders(*db);
  if (!extra_sql.empty()) {
    EXPECT_TRUE(db->exec(extra_sql.c_str()));
  }
  // The folder is made here even when nothing goes into it, since the directory_iterator below
  // throws on a missing folder.
  fs::create_directories(folder / ".tavlen-assets");
  for (const auto& [name, bytes] : stored_before) docx_fixture::write_file(folder / ".tavlen-assets" / name, bytes);
  docx_fixture::write_file(folder / "in.epub", epub);
  Imported out;
  out.file = tavlen::path_text(folder / "in.epub");
  auto id = ingest_epub(folder / "in.epub", *db, {}, roots->draft_id, folder / ".tavlen-assets");
  // Draft's children and the pictures are counted before the result is looked at, so that a
  // refused import can be checked for leftovers too.
  auto draft = binder::get_documents_by_parent(*db, roots->draft_id);
  out.draft_children = draft->size();
  for ([[maybe_unused]] const auto& file : fs::directory_iterator(folder / ".tavlen-assets")) ++out.pictures;
  if (!id) {
    out.error = id.error();
    return out;
  }
  // The new folder is expected as the last child of Draft; the id check on the next line confirms
  // that it is the one the import answered.
  out.folder_name = draft->back().name;
  EXPECT_EQ(draft->back().id, *id);
  out.docs = *binder::get_documents_by_parent(*db, *id);
  return out;
}

std::string names(const Imported& imported) {
  std::string out;
  for (const auto& d : imported.docs) out += (out.empty() ? "" : ", ") + d.name + ":" + d.doc_type;
  return out;
}

TEST(EpubImport, ABookComesInAsOneFolder) {
  // The three documents get their names in three ways: the opener from its page title, the second
  // from its heading, and the third, which has neither, from its file name, so "two-words" becomes
  // "Two words". The third's href also has to be resolved through ".." and "." to find its member.
  // The spine's missing file is passed over and does not stop the import.
  std::map<std::string, std::string> members = {
      {"META-INF/container.xml", container("OEBPS/content.opf")},
      {"OEBPS/content.opf", opf({"Text/opener.xhtml", "Text/one.xhtml", "../OEBPS/Text/./two-words.xhtml", "Text/missing.xhtml"},
                                "My &amp; Book")},
      {"OEBPS/Text/opener.xhtml", page("<p>Opening line.</p>")},
      {"OEBPS/Text/one.xhtml", page("<h1>One</h1><p>a</p><p>b</p><p>c</p><p><img src=\"../Images/p.png\"/></p>")},
      {"OEBPS/Text/two-words.xhtml", "<html><body><p>Untitled&nbsp;page</p><p>x</p><p>y</p></body></html>"},
      {"OEBPS/Images/p.png", docx_fixture::png(4, 3)},
  };
  auto imported = import_book(book(members));
  ASSERT_EQ(imported.error, "");
  EXPECT_EQ(imported.folder_name, "My & Book");
  // The opener has a line of its own, so it stays a page of its own.
  EXPECT_EQ(names(imported), "Page:chapter, One:chapter, Two words:chapter");
  ASSERT_EQ(imported.docs.size(), 3u);
  // Positions count from 0 in spine order.
  EXPECT_EQ(imported.docs[2].position, 2);
  auto one = TiptapDoc::parse(imported.docs[1].content);
  // The h1 became the document's name, so it is not among the blocks, and the picture is lifted
  // out of its paragraph to stand as a block.
  ASSERT_EQ(one.content.size(), 4u);  // three paragraphs, the picture
  EXPECT_EQ(one.content[3].type.name(), "image");
  EXPECT_EQ(imported.pictures, 1u);
}

TEST(EpubImport, MissingPiecesAnswerTheirSentences) {
  // The cases follow the import's path: container, package, then spine. In the one that points
  // outside, the first ".." from OEBPS reaches the archive's root and the second leaves it; the
  // x.xhtml at the root must not be taken in its place.
  const std::pair<std::map<std::string, std::string>, const char*> cases[] = {
      {{{"other.txt", "x"}}, "No META-INF/container.xml in EPUB"},
      {{{"META-INF/container.xml", "<container><rootfile/></container>"}}, "No rootfile/@full-path found in container.xml"},
      {{{"META-INF/container.xml", "\xFF\xFE"}}, "stream did not contain valid UTF-8"},
      {{{"META-INF/container.xml", container("book.opf")}}, "Cannot open OPF at book.opf: specified file not found in archive"},
      {{{"META-INF/container.xml", container("book.opf")}, {"book.opf", opf({"gone.xhtml"})}},
       "No chapter of this EPUB could be read: \u201Cgone.xhtml\u201D (it is not in the archive); nothing was imported."},
      {{{"META-INF/container.xml", container("OEBPS/book.opf")}, {"OEBPS/book.opf", opf({"../../x.xhtml"})}, {"x.xhtml", page("<p>x</p>")}},
       "No chapter of this EPUB could be read: \u201C../../x.xhtml\u201D (it points outside the book); nothing was "
       "imported."},
      {{{"META-INF/container.xml", container("b.opf")}, {"b.opf", opf({})}}, "EPUB contained no readable spine items"},
  };
  for (const auto& [members, sentence] : cases) {
    auto imported = import_book(book(members));
    // The sentence follows the book's own path, so the author can tell which file was refused.
    EXPECT_EQ(imported.error, imported.file + ": " + sentence);
    EXPECT_EQ(imported.draft_children, 0u);
  }
  EXPECT_NE(import_book("not a zip at all").error, "");
  // A book that would bring in no word and no picture is refused, not answered with an empty folder.
  auto empty = import_book(book({{"META-INF/container.xml", container("b.opf")}, {"b.opf", opf({"a.xhtml"})}, {"a.xhtml", page("")}}));
  EXPECT_EQ(empty.error, empty.file + ": This EPUB holds no text and no pictures to import; nothing was imported.");
  EXPECT_EQ(empty.draft_children, 0u);
}

// Sets the size that the central directory records for `name`.
void claim_size(std::string& zip, const std::string& name, std::uint32_t size) {
  // Walks the central directory headers by their signature. In each, the uncompressed size lies at
  // offset 24, the name's length at 28 and the name at 46. The members' data and local headers
  // stay as written, so just the claim changes.
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
    // The casts keep a byte of 0x80 or more from being sign-extended where char is signed.
    std::size_t length = static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
    if (zip.compare(at + 46, length, name) != 0) continue;
    // Sizes are stored low byte first: 120 MB is 0x07800000 and is written as 00 00 80 07.
    for (int i = 0; i < 4; ++i) zip[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  }
}

TEST(EpubImport, HostileBooksLeaveTheProjectAsItWas) {
  // Spine files whose directory claims 120 MB each: the budget ends the import.
  std::vector<std::string> spine;
  std::map<std::string, std::string> members = {{"META-INF/container.xml", container("b.opf")}};
  // Five claims of 120 MB make 600 MB. Four make 480 MB, still under the limit of 512, so it takes
  // the sum over the whole book to refuse it and no single file.
  for (int i = 0; i < 5; ++i) {
    spine.push_back("c" + std::to_string(i) + ".xhtml");
    members[spine.back()] = page("<p>x</p>");
  }
  members["b.opf"] = opf(spine);
  std::string claimed = book(members);
  for (const auto& name : spine) claim_size(claimed, name, 120u << 20);
  auto big = import_book(claimed);
  EXPECT_EQ(big.error, big.file + ": This EPUB is too large to import: it unpacks to more than 512 MB.");
  EXPECT_EQ(big.draft_children, 0u);

  // Deep nesting, and pictures named to escape: stored by content, nothing written outside.
  std::string deep;
  // At 200,000 levels, code that recursed once per element could run out of stack.
  for (int i = 0; i < 200'000; ++i) deep += "<div>";
  deep += "word<img src=\"../../escape.png\"/><img src=\"/abs/olute.png\"/>";
  for (int i = 0; i < 200'000; ++i) deep += "</div>";
  auto nested = import_book(book({{"META-INF/container.xml", container("b.opf")},
                                  {"b.opf", opf({"deep.xhtml"})},
                                  {"deep.xhtml", page(deep)},
                                  {"../../escape.png", docx_fixture::png(2, 2)},
                                  {"/abs/olute.png", docx_fixture::png(3, 3)}}));
  EXPECT_EQ(nested.error, "");
  ASSERT_EQ(nested.docs.size(), 1u);
  // The two pictures differ in size and so in bytes. Being stored by content they cannot fall
  // together, and a count of 2 shows that both came in.
  EXPECT_EQ(nested.pictures, 2u);
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "escape.png"));
  EXPECT_FALSE(fs::exists("/abs/olute.png"));

  // A failing insert: no folder, no document, no new picture; a picture the store held stays.
  std::string old_picture = docx_fixture::png(7, 7);
  // The book holds one picture the project has already and one it lacks, so undoing the import
  // must tell them apart.
  std::string epub = book({{"META-INF/container.xml", container("b.opf")},
                           {"b.opf", opf({"1.xhtml", "2.xhtml", "3.xhtml"})},
                           {"1.xhtml", page("<h1>First</h1><p>a</p><p>b</p><p>c</p><img src=\"old.png\"/><img src=\"new.png\"/>")},
                           {"2.xhtml", page("<h1>Second</h1><p>a</p><p>b</p><p>c</p>")},
                           {"3.xhtml", page("<h1>Third</h1><p>a</p><p>b</p><p>c</p>")},
                           {"old.png", old_picture},
                           {"new.png", docx_fixture::png(8, 8)}});
  // The trigger refuses just the document named Third, so the chapters before it are acceptable
  // and have to be undone with it. The old picture is put in the store under its SHA-256 digest,
  // the name the import gives it too.
  auto refused = import_book(epub,
                             "CREATE TRIGGER refuse_third BEFORE INSERT ON documents WHEN NEW.name = 'Third' "
                             "BEGIN SELECT RAISE(ABORT, 'the third chapter is refused'); END;",
                             {{tavlen::sha256_hex(old_picture) + ".png", old_picture}});
  EXPECT_EQ(refused.error, "the third chapter is refused");
  EXPECT_EQ(refused.draft_children, 0u);
  // The one left is the old picture; the new one is gone.
  EXPECT_EQ(refused.pictures, 1u);
  // Without the trigger the same book stores both pictures, which shows that the count of 1 above
  // comes from the undoing.
  EXPECT_EQ(import_book(epub).pictures, 2u);
}

}  // namespace epub_import_test
