// The book in its three forms, on one small book with parts, chapters with scenes, notes, a list
// starting at 5, pictures, Arabic text, links, an index and references; each file checked as a
// package and printed by LibreOffice.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vips/vips.h>

#include <regex>

#include "bookparts/special_page.h"
#include "common/atomic_file.h"
#include "common/json.h"
#include "docx/book.h"
#include "docx/tests/office_check.h"

namespace tavlen::docx {
namespace {

using compile::CompileRequest;
using compile::DocxVariant;
using compile::ExportFormat;
using compile::ExportWarning;
using compile::InDesignStyleMap;
using compile::Section;
using compile::SectionRole;
using compile::WriterInput;

namespace fs = std::filesystem;
using testing::package_problems;
using testing::print_with_office;
using testing::unpack;

// Builds a small book as editor JSON, turns it into DOCX files and checks them twice: the unzipped
// XML by searching for exact pieces of markup, and the text and pictures that come out of
// printing. The node helpers feed fixture_book, and the DocxBook fixture gives each test its own
// sections, style and picture folder. A test that changes sections or style does so before it
// calls input(), which wraps them for build_book_docx. Tests near the end check word rounding,
// style name mapping and saving to disk without that path.
Json text(const std::string& t, Json marks = nullptr) {
  Json node{{"type", "text"}, {"text", t}};
  if (!marks.is_null()) node["marks"] = marks;
  return node;
}
// With null attrs the key is left out altogether, so the node looks like a paragraph that has no
// attributes, not like one whose attributes are null.
Json para(std::vector<Json> inlines, Json attrs = nullptr) {
  Json node{{"type", "paragraph"}, {"content", inlines}};
  if (!attrs.is_null()) node["attrs"] = attrs;
  return node;
}
// Returns serialized text, not a Json value, because both a section's content and a footnote's
// noteContent hold a document as a string. A note body is therefore JSON inside a JSON string,
// escaped by the outer dump.
std::string doc(std::vector<Json> blocks) { return Json{{"type", "doc"}, {"content", blocks}}.dump(); }

// The three flags are derived from the role, so a fixture section cannot contradict itself. The
// fixed count of 40 words matters to the manuscript test, which checks the rounded sum. Chapter
// numbers are not set here; fixture_book assigns them.
Section section(std::string id, std::string title, std::string kind, SectionRole role, std::string content = "") {
  Section s;
  s.id = std::move(id);
  s.title = std::move(title);
  s.kind = std::move(kind);
  s.role = role;
  s.content = std::move(content);
  s.is_front_matter = role == SectionRole::front_matter;
  s.is_back_matter = role == SectionRole::back_matter;
  s.opens_chapter = role == SectionRole::body_chapter;
  s.word_count = 40;
  return s;
}

// A project folder with one WebP picture and one file that is no picture.
struct PictureFolder {
  // The process id keeps test programs that run at the same time out of each other's folder. Tests
  // within one process share the path, one after the other, because the destructor removes it.
  fs::path root = fs::temp_directory_path() / ("tavlen-docx-book-" + std::to_string(getpid()));
  PictureFolder() {
    fs::create_directories(root / ".tavlen-assets");
    // The checks are EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow. The call repeats for every test of the fixture, which libvips
    // permits.
    EXPECT_EQ(VIPS_INIT("docx_book_tests"), 0);
    VipsImage* image = nullptr;
    // A black image of 64 by 48 pixels in three bands is enough: the tests look at whether a
    // picture arrives, not at what it shows. libvips takes its options as a list that must end in
    // nullptr.
    vips_black(&image, 64, 48, "bands", 3, nullptr);
    EXPECT_EQ(vips_webpsave(image, (root / ".tavlen-assets" / "harbour.webp").c_str(), nullptr), 0);
    g_object_unref(image);
    // The name has a picture's extension but the bytes do not decode, so the failure shows only
    // when the content is read.
    EXPECT_TRUE(write_file_atomic(root / ".tavlen-assets" / "broken.png", "not a picture").ok());
  }
  ~PictureFolder() { fs::remove_all(root); }
};

// Several tests depend on details here: the contents page must stay at index 1, the note must be
// the only one, and there must be six sections. Chapter one carries nearly all the special nodes,
// so a change to it reaches many of the expectations below.
std::vector<Section> fixture_book() {
  const Json footnote = {{"type", "footnoteRef"}, {"attrs", {{"noteContent", doc({para({text("A note at the foot.")})})}}}};
  // Starting at 5 tells a list that keeps its start value from one that counts from 1; "5." is
  // looked for in the printed text as well as in the numbering part.
  const Json list = {{"type", "orderedList"},
                     {"attrs", {{"start", 5}}},
                     {"content", Json::array({Json{{"type", "listItem"}, {"content", {para({text("Fifth thing")})}}},
                                              Json{{"type", "listItem"}, {"content", {para({text("Sixth thing")})}}}})}};
  const Json picture = {{"type", "image"}, {"attrs", {{"src", "harbour.webp"}, {"sizeVariant", "m"}, {"caption", "The harbour"}}}};
  const Json broken = {{"type", "image"}, {"attrs", {{"src", "broken.png"}}}};
  const Json link = text("the society", Json::array({Json{{"type", "link"}, {"attrs", {{"href", "https://example.org/"}}}}}));
  // Points forward to a chapter that comes later in the book, so the writer must name the target
  // before it has reached that heading.
  const Json back_link = text("the departure", Json::array({Json{{"type", "link"},
                                                                 {"attrs", {{"linkType", "internal"}, {"docId", "ch2"}}}}}));
  const Json mark = {{"type", "indexMark"}, {"attrs", {{"id", "m1"}, {"term", "Harbour"}, {"sub", "north side"}}}};
  // With seeOnly this mark stands for a cross-reference alone, and the index is expected to print
  // it as "Port. See Harbour".
  const Json see = {{"type", "indexMark"}, {"attrs", {{"id", "m2"}, {"term", "Port"}, {"see", "Harbour"}, {"seeOnly", true}}}};

  std::vector<Section> book;
  book.push_back(section("tp", "Title Page", "title_page", SectionRole::front_matter));
  book.push_back(section("toc", "Contents", "toc", SectionRole::front_matter));
  book.push_back(section("p1", "Part One", "part", SectionRole::part));
  Section ch1 = section("ch1", "The Arrival", "chapter", SectionRole::body_chapter,
                        doc({para({text("She came by sea"), footnote, text(", as "), link, text(" had asked.")}),
                             para({text("Later she read of "), back_link, text("."), mark, see}),
                             Json{{"type", "sceneBreak"}},
                             para({text("The list:")}), list, picture, broken,
                             para({text("مرحبا بالعالم")}, {{"dir", "rtl"}})}));
  ch1.chapter_number = 1;
  book.push_back(ch1);
  Section ch2 = section("ch2", "The Departure", "chapter", SectionRole::body_chapter,
                        doc({para({text("And then she left.")})}));
  ch2.chapter_number = 2;
  book.push_back(ch2);
  book.push_back(section("ix", "Index", "index", SectionRole::back_matter));
  return book;
}

// A manuscript is not a variant of its own but an option on top of the word variant. The name
// labels failures and the printed files.
struct Flavoured {
  const char* name;
  DocxVariant variant;
  bool manuscript;
};

// The test framework makes a new object for each test, so a test may append sections or change the
// style without affecting the next one.
class DocxBook : public ::testing::Test {
 protected:
  PictureFolder pictures;
  std::vector<Section> sections = fixture_book();
  style::ProjectStyleConfig style = style::default_project_style();

  // The braces fill BookInput by position, so a change to its field order must be followed here
  // and in the tests that build their own. The surname, the title and the second line of the
  // contact address come back in the manuscript test's expected text.
  BookInput input(const Flavoured& f) {
    BookInput in{sections, style, {}, {}, f.variant, std::nullopt, pictures.root, nullptr};
    in.meta.title = "The Test Book";
    in.meta.author = "Ada Writer";
    in.meta.contact_info = "Ada Writer\n1 Quay Street";
    in.options.manuscript_format = f.manuscript;
    return in;
  }
};

// Tests pick entries by index, 0 for word, 1 for indesign and 2 for manuscript, so new entries
// belong at the end.
const Flavoured kFlavours[] = {
    {"word", DocxVariant::word, false},
    {"indesign", DocxVariant::indesign, false},
    {"manuscript", DocxVariant::word, true},
};

// Runs the same book through all three flavours. The trace names the flavour in each failure, and
// the ASSERT lines stop the test where later checks would read a result that does not exist.
TEST_F(DocxBook, EachFlavourIsASoundPackageThatLibreOfficePrints) {
  for (const Flavoured& f : kFlavours) {
    SCOPED_TRACE(f.name);
    auto built = build_book_docx(input(f));
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_EQ(package_problems(built->bytes), std::vector<std::string>{});
    // The undecodable picture is left out with a warning; the WebP one is carried as PNG.
    ASSERT_EQ(built->warnings.size(), 1u);
    // Reading the first warning is valid only because the size was asserted just before.
    EXPECT_EQ(built->warnings[0].kind, "image");
    EXPECT_NE(built->warnings[0].message.find("broken.png"), std::string::npos);
    const auto parts = unpack(built->bytes);
    EXPECT_TRUE(parts.count("word/media/image1.png"));
    // The list's start value must reach the numbering definition, since the paragraphs themselves
    // do not hold the number as text.
    EXPECT_NE(parts.at("word/numbering.xml").find("<w:start w:val=\"5\"/>"), std::string::npos);

    auto printed = print_with_office(built->bytes, f.name);
    ASSERT_TRUE(printed.converted);
    for (const char* expected : {"The Arrival", "The Departure", "A note at the foot.", "5.", "Fifth thing",
                                 "مرحبا", "the society", "She came by sea"}) {
      EXPECT_NE(printed.text.find(expected), std::string::npos) << expected << "\n" << printed.text;
    }
    // The book has two image nodes, of which one cannot be decoded, so exactly one picture may
    // reach the printed file.
    EXPECT_EQ(testing::image_count(printed.images), 1) << printed.images;
  }
}

// Searches the raw XML of the main document. Patterns such as ">Harbour<" include the brackets on
// both sides, so they match a whole text element and not a word inside a sentence, such as the
// caption "The harbour".
TEST_F(DocxBook, WordFlavourContentsIndexLinksAndDirection) {
  auto built = build_book_docx(input(kFlavours[0]));
  ASSERT_TRUE(built.ok());
  const std::string xml = unpack(built->bytes).at("word/document.xml");
  // The contents page is a TOC field whose result lists the part and the chapters, in order.
  const size_t toc = xml.find("TOC \\o");
  ASSERT_NE(toc, std::string::npos);
  // The searches start at the field, so they meet its result before the headings further down. A
  // title that is not found gives npos, the largest value, and fails the comparison below.
  const size_t part = xml.find(">Part One<", toc), arrival = xml.find(">The Arrival<", toc);
  const size_t end = xml.find("w:fldCharType=\"end\"", toc);
  EXPECT_TRUE(part < arrival && arrival < end) << xml.substr(toc, 1500);
  // The link to the other chapter is a bookmark link to its heading.
  EXPECT_NE(xml.find("w:anchor=\"s_ch2\""), std::string::npos);
  EXPECT_NE(xml.find("w:name=\"s_ch2\""), std::string::npos);
  // The Arabic paragraph reads right to left.
  const size_t arabic = xml.find("مرحبا");
  // "<w:p>" with its closing bracket does not match "<w:pPr>", so the backward search lands on the
  // start of the paragraph. The stretch from there to the text holds the properties of both the
  // paragraph and the run: bidi turns the first, rtl the second.
  const size_t para_start = xml.rfind("<w:p>", arabic);
  EXPECT_NE(xml.substr(para_start, arabic - para_start).find("<w:bidi/>"), std::string::npos);
  EXPECT_NE(xml.substr(para_start, arabic - para_start).find("<w:rtl/>"), std::string::npos);
  // The index lists its entries and cross-references, without page numbers.
  EXPECT_NE(xml.find(">Harbour<"), std::string::npos);
  EXPECT_NE(xml.find(">north side<"), std::string::npos);
  EXPECT_NE(xml.find(">Port. See Harbour<"), std::string::npos);
  // Page numbers centred in the footer.
  EXPECT_NE(unpack(built->bytes).at("word/footer1.xml").find("PAGE"), std::string::npos);
}

// Gives every role a name that starts with "ID ", then follows each style used in the document
// back to its name in styles.xml. A style that bypasses the map shows up at once because its name
// lacks the prefix.
TEST_F(DocxBook, InDesignDocumentUsesOnlyTheMappedStyleNames) {
  InDesignStyleMap map;
  for (const StyleRole& role : style_roles()) map.styles[std::string(role.key)] = "ID " + std::string(role.key);
  map.styles["verse"] = "  ";  // blank keeps the default
  BookInput in = input(kFlavours[1]);
  in.style_map = map;
  auto built = build_book_docx(in);
  ASSERT_TRUE(built.ok());
  const auto parts = unpack(built->bytes);
  pugi::xml_document styles;
  ASSERT_TRUE(styles.load_string(parts.at("word/styles.xml").c_str()));
  // The document refers to styles by id, while the map changes only the visible names, so the test
  // needs this table from id to name.
  std::map<std::string, std::string> name_of;
  for (auto s : styles.document_element().children("w:style")) {
    name_of[s.attribute("w:styleId").value()] = s.child("w:name").attribute("w:val").value();
  }
  // The blank name was ignored, so this role keeps its default. The loop below would reject it if
  // the document used it, but the fixture book has no verse.
  EXPECT_EQ(name_of["Verse"], "Verse");
  const std::string xml = parts.at("word/document.xml");
  // Matches pStyle and rStyle alike, so paragraph and character styles go through the same check.
  const std::regex ref("<w:[pr]Style w:val=\"([^\"]+)\"");
  int seen = 0;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), ref); it != std::sregex_iterator(); ++it, ++seen) {
    const std::string id = (*it)[1];
    ASSERT_TRUE(name_of.count(id)) << id;
    // A search backward from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(name_of[id].rfind("ID ", 0), 0u) << id << " is named " << name_of[id];
  }
  // Without a lower bound the test would also pass if the pattern matched nothing.
  EXPECT_GT(seen, 10);
  // No paragraph falls back to the unnamed default style.
  const std::regex unstyled("<w:p/>|<w:p>(?!<w:pPr><w:pStyle)");
  // Finds an empty paragraph, or one whose properties do not begin with a style. It relies on the
  // style being the first element of the properties.
  EXPECT_FALSE(std::regex_search(xml, unstyled));
  // Bold and italic are the only direct formatting; no header or footer.
  EXPECT_EQ(xml.find("<w:u "), std::string::npos);
  EXPECT_EQ(xml.find("<w:sz "), std::string::npos);
  EXPECT_EQ(xml.find("<w:rFonts"), std::string::npos);
  EXPECT_FALSE(parts.count("word/footer1.xml") || parts.count("word/header1.xml"));
}

// The word count is 6 times 40, or 240, which rounds to "about 200 words"; any total from 150 to
// 249 would read the same. The expected header joins the last word of the author's name, the title
// in capitals and the page number.
TEST_F(DocxBook, ManuscriptShowsItsHeaderFromPageTwoAndTheWordCount) {
  auto built = build_book_docx(input(kFlavours[2]));
  ASSERT_TRUE(built.ok());
  const std::string styles = unpack(built->bytes).at("word/styles.xml");
  EXPECT_NE(styles.find("Times New Roman"), std::string::npos);
  // Line spacing is given in 240ths of a line, so 480 is double spacing.
  EXPECT_NE(styles.find("w:line=\"480\""), std::string::npos);
  auto printed = print_with_office(built->bytes, "manuscript-header");
  ASSERT_TRUE(printed.converted);
  // Six sections of 40 words each.
  for (const char* expected : {"Writer / THE TEST BOOK / 2", "about 200 words", "THE TEST BOOK", "by Ada Writer",
                               "1 Quay Street", "#", "END"}) {
    EXPECT_NE(printed.text.find(expected), std::string::npos) << expected << "\n" << printed.text;
  }
  // The first page carries no header; the book's own title and contents pages are left out,
  // so the part stands on page 2.
  EXPECT_EQ(printed.text.find("Writer / THE TEST BOOK / 1"), std::string::npos);
  EXPECT_EQ(printed.text.find("Contents"), std::string::npos);
  // A form feed ends each printed page. The first one marks where page two begins, and the part's
  // title must come before the next one; a missing title gives npos and fails the comparison.
  const size_t page_two = printed.text.find('\f');
  EXPECT_LT(printed.text.find("Part One", page_two), printed.text.find('\f', page_two + 1));
}

// The contents field may come from the book's own page or from the option. The four cases show
// that both together still give one field, either alone gives one, and neither gives none.
TEST_F(DocxBook, TheDialogsContentsPageStandsAfterTheFrontMatterOnce) {
  struct Case {
    bool own_contents;
    bool include_toc;
    int fields;
  } cases[] = {{true, true, 1}, {true, false, 1}, {false, true, 1}, {false, false, 0}};
  for (const Case& c : cases) {
    std::vector<Section> book = fixture_book();
    // Index 1 is the "toc" section of fixture_book.
    if (!c.own_contents) book.erase(book.begin() + 1);
    BookInput in = input(kFlavours[0]);
    // Takes the metadata, options and variant from input() but puts the changed section list in
    // place of the fixture's. No picture folder is given, as only the contents field is looked at.
    BookInput with{book, style, in.meta, in.options, in.variant, std::nullopt, std::nullopt, nullptr};
    with.options.include_toc = c.include_toc;
    auto built = build_book_docx(with);
    ASSERT_TRUE(built.ok());
    const std::string xml = unpack(built->bytes).at("word/document.xml");
    int fields = 0;
    // Each search starts one character after the last hit, so the loop counts every field and ends
    // at npos.
    for (size_t at = xml.find("TOC \\o"); at != std::string::npos; at = xml.find("TOC \\o", at + 1)) ++fields;
    EXPECT_EQ(fields, c.fields) << c.own_contents << c.include_toc;
    // Without this guard the comparison would hold for any book without a field, because npos is
    // larger than every position.
    if (fields) {
      EXPECT_LT(xml.find(">The Test Book<"), xml.find("TOC \\o"));
    }
  }
}

// The style asks for endnotes before input() is called. The note must then be in the endnotes
// part, with no footnotes part left in the package.
TEST_F(DocxBook, EndnotesWhenTheStyleAsks) {
  style.notes.style = style::NoteStyle::endnote;
  auto built = build_book_docx(input(kFlavours[0]));
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(package_problems(built->bytes), std::vector<std::string>{});
  const auto parts = unpack(built->bytes);
  EXPECT_FALSE(parts.count("word/footnotes.xml"));
  EXPECT_NE(parts.at("word/endnotes.xml").find("A note at the foot."), std::string::npos);
  // The fixture has a single note, so the first id given to a real note is the one to expect.
  EXPECT_NE(parts.at("word/document.xml").find("<w:endnoteReference w:id=\"1\"/>"), std::string::npos);
  // Places the notes at the end of the whole document, not of each section.
  EXPECT_NE(parts.at("word/settings.xml").find("<w:pos w:val=\"docEnd\"/>"), std::string::npos);
}

// The node's own label is "Doe", but the expected text is " (Doe 2020)", which shows that the
// words come from the plan. The plan's title likewise replaces the section title "References".
TEST_F(DocxBook, CitationsAndReferencesComeFromThePlan) {
  const Json cite = {{"type", "citationRef"}, {"attrs", {{"sourceId", "s1"}, {"label", "Doe"}}}};
  sections.push_back(section("c", "Cited", "chapter", SectionRole::body_chapter, doc({para({text("As shown"), cite, text(".")})})));
  sections.push_back(section("refs", "References", "references", SectionRole::back_matter));
  citations::CitationPlan plan;
  // The outer list has one entry per citation in the text, and each entry is a list of text runs.
  // Here that is one citation with one run.
  plan.citations = {{{.text = " (Doe 2020)"}}};
  // One bibliography entry in three runs. Only the middle one is italic, so the check below can
  // tell whether formatting stays with its own run.
  plan.bibliography = {{{.text = "Doe, J. "}, {.text = "A Book", .italic = true}, {.text = "."}}};
  plan.labels = {std::nullopt};
  plan.title = "Works Cited";
  plan.hanging_indent = true;
  BookInput in = input(kFlavours[0]);
  // The input keeps a pointer, so the plan must outlive it. This also lets the second build below
  // see the changed plan without a new input.
  in.citations = &plan;
  auto built = build_book_docx(in);
  ASSERT_TRUE(built.ok());
  std::string xml = unpack(built->bytes).at("word/document.xml");
  // The citation must follow its word directly as the next run. The preserve attribute keeps the
  // leading space, which a reader could otherwise drop.
  EXPECT_NE(xml.find(">As shown</w:t></w:r><w:r><w:t xml:space=\"preserve\"> (Doe 2020)<"), std::string::npos);
  EXPECT_NE(xml.find(">Works Cited<"), std::string::npos);
  EXPECT_NE(xml.find("<w:i/><w:iCs/></w:rPr><w:t xml:space=\"preserve\">A Book<"), std::string::npos);

  // A note style sets each citation as a footnote.
  plan.note_style = true;
  built = build_book_docx(in);
  ASSERT_TRUE(built.ok());
  const auto parts = unpack(built->bytes);
  EXPECT_NE(parts.at("word/footnotes.xml").find(" (Doe 2020)"), std::string::npos);
  // The citation has moved and was not copied: the main text no longer holds it.
  EXPECT_EQ(parts.at("word/document.xml").find(" (Doe 2020)"), std::string::npos);
}

TEST_F(DocxBook, LinkAddressesAreValidUrisOrPlainText) {
  // Characters that a URI does not allow are percent-encoded. In the fourth case "%zz" is no valid
  // escape, so its percent sign becomes "%25", and only the first "#" may start a fragment, so the
  // second becomes "%23". Spaces around an address are cut off. A scheme with nothing after it is
  // no address, so its words are kept without a link.
  struct Case {
    const char* href;
    const char* target;  // nullptr: the words stay plain text
  } cases[] = {
      {"https://example.com/a b", "https://example.com/a%20b"},
      {"https://example.com/a|b{c}", "https://example.com/a%7Cb%7Bc%7D"},
      {"https://example.com/a\\b\"c", "https://example.com/a%5Cb%22c"},
      {"https://example.com/%zz#b#c", "https://example.com/%25zz#b%23c"},
      {" mailto:a@b.c ", "mailto:a@b.c"},
      {"http:", nullptr},
      {"mailto:", nullptr},
  };
  std::vector<Json> inlines;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each link gets its own words, "link0" to "link6", so the results can be matched to the cases
    // by index.
    inlines.push_back(text("link" + std::to_string(i), Json::array({Json{{"type", "link"}, {"attrs", {{"href", cases[i].href}}}}})));
    inlines.push_back(text(" "));
  }
  sections.push_back(section("l", "Links", "chapter", SectionRole::body_chapter, doc({para(inlines)})));
  sections.push_back(section("refs", "References", "references", SectionRole::back_matter));
  citations::CitationPlan plan;
  plan.bibliography = {{{.text = "Doe's page", .link = "https://example.com/doe page"}}};
  plan.labels = {std::nullopt};
  BookInput in = input(kFlavours[0]);
  in.citations = &plan;
  auto built = build_book_docx(in);
  ASSERT_TRUE(built.ok()) << built.error();
  EXPECT_EQ(package_problems(built->bytes), std::vector<std::string>{});
  const auto parts = unpack(built->bytes);
  pugi::xml_document rels;
  ASSERT_TRUE(rels.load_string(parts.at("word/_rels/document.xml.rels").c_str()));
  // A hyperlink holds only a relationship id; the address itself is in the relationships part. The
  // test therefore joins two tables, from id to address and from words to id.
  std::map<std::string, std::string> targets;  // relationship id to its external target
  for (auto rel : rels.document_element().children("Relationship")) {
    if (std::string(rel.attribute("TargetMode").value()) == "External") {
      targets[rel.attribute("Id").value()] = rel.attribute("Target").value();
    }
  }
  pugi::xml_document body;
  ASSERT_TRUE(body.load_string(parts.at("word/document.xml").c_str()));
  std::map<std::string, std::string> linked;  // words to the target of the link around them
  // Links with an id lead outside, while links within the book use an anchor and are not selected.
  // pugixml does not resolve namespaces, so the prefixes are matched as plain parts of the names.
  for (auto link : body.select_nodes("//w:hyperlink[@r:id]")) {
    linked[link.node().select_node(".//w:t").node().text().get()] = targets[link.node().attribute("r:id").value()];
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string words = "link" + std::to_string(i);
    if (cases[i].target) {
      // Looking up words without a link yields an empty string, so a lost link fails the
      // comparison.
      EXPECT_EQ(linked[words], cases[i].target) << cases[i].href;
    } else {
      EXPECT_FALSE(linked.count(words)) << cases[i].href;
    }
  }
  // Addresses in the bibliography get the same encoding as those in the text.
  EXPECT_EQ(linked["Doe's page"], "https://example.com/doe%20page");
  auto printed = print_with_office(built->bytes, "links");
  ASSERT_TRUE(printed.converted);
  // link5 and link6 are the two cases without a target; their words must still be printed.
  for (const char* words : {"link0", "link5", "link6", "Doe's page"}) {
    EXPECT_NE(printed.text.find(words), std::string::npos) << words;
  }
}

TEST_F(DocxBook, OnlyCitationsOfTheTextTakeTheirPlaceInThePlan) {
  // The plan holds a citation for each node with a source id in the text itself: a citation
  // without a source, or one in a note body, writes nothing and leaves the plan's next citation
  // to the node after it.
  const Json cite = {{"type", "citationRef"}, {"attrs", {{"sourceId", "s1"}}}};
  const Json blank = {{"type", "citationRef"}, {"attrs", {{"sourceId", ""}, {"label", "Doe"}}}};
  const Json noted = {{"type", "footnoteRef"}, {"attrs", {{"noteContent", doc({para({text("See"), cite})})}}}};
  // Traced in order: the blank citation takes nothing, the one inside the note takes nothing, the
  // one after " first" takes " [1]" and the one after " second" takes " [2]". Had the blank one
  // used up an entry, " first" would be followed by " [2]".
  sections.push_back(section("c", "Cited", "chapter", SectionRole::body_chapter,
                             doc({para({text("Noted"), blank, noted, text(" first"), cite, text(" second"), cite})})));
  citations::CitationPlan plan;
  plan.citations = {{{.text = " [1]"}}, {{.text = " [2]"}}};
  BookInput in = input(kFlavours[0]);
  in.citations = &plan;
  auto built = build_book_docx(in);
  ASSERT_TRUE(built.ok());
  const auto parts = unpack(built->bytes);
  // This is a reference into the map, which must stay alive as long as it is used.
  const std::string& xml = parts.at("word/document.xml");
  EXPECT_NE(xml.find("> first</w:t></w:r><w:r><w:t xml:space=\"preserve\"> [1]<"), std::string::npos) << xml;
  EXPECT_NE(xml.find("> second</w:t></w:r><w:r><w:t xml:space=\"preserve\"> [2]<"), std::string::npos) << xml;
  EXPECT_NE(parts.at("word/footnotes.xml").find(">See<"), std::string::npos);
  // The note keeps its word "See" but must not carry the number that belongs to the text.
  EXPECT_EQ(parts.at("word/footnotes.xml").find("[1]"), std::string::npos);
}

// The copyright page of a book without publisher or ISBN, in each flavour as LibreOffice prints it:
// the notice with year and author, and no line left with nothing after its label.
TEST_F(DocxBook, CopyrightPageHasItsNoticeAndNoEmptyFields) {
  const std::vector<Section> book = {
      section("cr", "Copyright", "copyright", SectionRole::front_matter,
              std::string(bookparts::special_page::special_page_meta("copyright").content)),
      section("ch1", "The Arrival", "chapter", SectionRole::body_chapter, doc({para({text("She came by sea.")})}))};
  for (const Flavoured& f : kFlavours) {
    SCOPED_TRACE(f.name);
    BookInput in = input(f);
    // input() sets neither a publisher nor an ISBN, so with the year added here only the notice
    // has all its values.
    in.meta.year = "2026";
    BookInput with{book, style, in.meta, in.options, in.variant, std::nullopt, std::nullopt, nullptr};
    auto built = build_book_docx(with);
    ASSERT_TRUE(built.ok()) << built.error();
    auto printed = print_with_office(built->bytes, std::string("copyright-") + f.name);
    ASSERT_TRUE(printed.converted);
    EXPECT_NE(printed.text.find("Copyright © 2026 Ada Writer"), std::string::npos) << printed.text;
    EXPECT_EQ(printed.text.find("Published by"), std::string::npos) << printed.text;
    EXPECT_EQ(printed.text.find("ISBN"), std::string::npos) << printed.text;
  }
}

// A chapter's first paragraph stands flush, as in print; the next one is indented.
TEST_F(DocxBook, FirstParagraphIsNotIndented) {
  // The scene break adds a third case: the paragraph after it starts flush again, like the opening
  // one.
  const std::vector<Section> book = {section(
      "ch1", "The Arrival", "chapter", SectionRole::body_chapter,
      doc({para({text("Opening words.")}), para({text("Following words.")}), Json{{"type", "sceneBreak"}},
           para({text("Afterwards words.")})}))};
  BookInput in = input(kFlavours[0]);
  BookInput with{book, style, in.meta, in.options, in.variant, std::nullopt, std::nullopt, nullptr};
  auto built = build_book_docx(with);
  ASSERT_TRUE(built.ok()) << built.error();
  auto printed = print_with_office(built->bytes, "first-paragraph");
  ASSERT_TRUE(printed.converted);
  // Compares the left edges of words as printed, since the indent can come from a style and need
  // not appear in the paragraph's own XML.
  const double opening = testing::word_left(printed.words, "Opening");
  const double following = testing::word_left(printed.words, "Following");
  const double after_break = testing::word_left(printed.words, "Afterwards");
  ASSERT_GT(opening, 0) << printed.words;
  // The margin of 5 keeps small differences in glyph position from passing as an indent; the 0.5
  // below allows for the same differences where the edges should agree.
  EXPECT_GT(following, opening + 5) << printed.words;
  EXPECT_NEAR(after_break, opening, 0.5) << printed.words;
}

// The font table names each family with its kind, so that a reader without EB Garamond can set the
// book in a serif, not in a sans. (LibreOffice on Linux takes its fallback from fontconfig by the
// name alone; the package must still open there.)
TEST_F(DocxBook, FontTableGivesTheKindOfEachFamily) {
  // A sans family for the headings puts two kinds into the table, "roman" for the serif text font
  // and "swiss" for this one.
  style.header_font = style::header_font(style::BodyFont::montserrat);
  auto built = build_book_docx(input(kFlavours[0]));
  ASSERT_TRUE(built.ok()) << built.error();
  EXPECT_EQ(package_problems(built->bytes), std::vector<std::string>{});
  const std::string table = unpack(built->bytes).at("word/fontTable.xml");
  EXPECT_NE(table.find("<w:font w:name=\"EB Garamond\"><w:family w:val=\"roman\"/>"), std::string::npos) << table;
  EXPECT_NE(table.find("<w:font w:name=\"Montserrat\"><w:family w:val=\"swiss\"/>"), std::string::npos) << table;
  const std::string rels = unpack(built->bytes).at("word/_rels/document.xml.rels");
  // Readers find the font table through this relationship; the part alone in the package would go
  // unnoticed.
  EXPECT_NE(rels.find("relationships/fontTable\" Target=\"fontTable.xml\""), std::string::npos) << rels;
  auto printed = print_with_office(built->bytes, "font-table");
  ASSERT_TRUE(printed.converted);
  EXPECT_NE(printed.text.find("She came by sea"), std::string::npos);
}

// A right-to-left book: complex scripts in Amiri and the book's language, and its titles (the
// writer's own paragraphs) read right to left like its text.
TEST_F(DocxBook, RightToLeftBookMarksItsTitlesAndComplexScripts) {
  // Both titles are in Arabic and come from different places, the metadata and the section, so
  // each way of writing a title is checked for its direction.
  const std::vector<Section> book = {
      section("tp", "Title Page", "title_page", SectionRole::front_matter),
      section("ch1", "الفصل الأول", "chapter", SectionRole::body_chapter, doc({para({text("مرحبا بالعالم")})}))};
  BookInput in = input(kFlavours[0]);
  in.meta.title = "كتاب الاختبار";
  in.meta.language = "ar";
  BookInput with{book, style, in.meta, in.options, in.variant, std::nullopt, std::nullopt, nullptr};
  auto built = build_book_docx(with);
  ASSERT_TRUE(built.ok()) << built.error();
  const auto parts = unpack(built->bytes);
  const std::string& styles = parts.at("word/styles.xml");
  // Cuts out the run defaults, so a match cannot come from a single style elsewhere in the part.
  // There, cs names the font for complex scripts and bidi their language.
  const size_t defaults = styles.find("<w:rPrDefault>");
  const std::string run_defaults = styles.substr(defaults, styles.find("</w:rPrDefault>") - defaults);
  EXPECT_NE(run_defaults.find("w:cs=\"Amiri\""), std::string::npos) << run_defaults;
  EXPECT_NE(run_defaults.find("w:bidi=\"ar\""), std::string::npos) << run_defaults;
  EXPECT_NE(parts.at("word/fontTable.xml").find("w:name=\"Amiri\""), std::string::npos);
  const std::string& xml = parts.at("word/document.xml");
  for (const std::string title : {"كتاب الاختبار", "الفصل الأول"}) {
    const size_t at = xml.find(title);
    ASSERT_NE(at, std::string::npos) << title;
    const size_t start = xml.rfind("<w:p>", at);
    EXPECT_NE(xml.substr(start, at - start).find("<w:bidi/>"), std::string::npos) << title;
  }
  auto printed = print_with_office(built->bytes, "rtl");
  ASSERT_TRUE(printed.converted);
  EXPECT_NE(printed.text.find("مرحبا"), std::string::npos) << printed.text;
}

// The cases stand on both sides of each limit. Below 10,000 the step is a hundred, with halves
// going up, so 149 gives 100 and 150 gives 200; above it the step is a thousand, so 10,499 gives
// 10,000 and 84,500 gives 85,000. A small count such as 12 is raised to 100, and only 0 stays 0.
TEST(DocxWords, AboutWordsRoundsByTheBookLength) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "about 0 words"},          {12, "about 100 words"},      {149, "about 100 words"},
      {150, "about 200 words"},      {9949, "about 9,900 words"},  {9950, "about 10,000 words"},
      {10499, "about 10,000 words"}, {84500, "about 85,000 words"}, {1234567, "about 1,235,000 words"},
  };
  for (auto [words, expected] : cases) EXPECT_EQ(about_words(words), expected) << words;
}

// A role can be named in the map by its key, "body", or by its default name, "Body Text". A blank
// name, or an entry for another role, leaves the default in place. The first entry of
// style_roles() must be the body role.
TEST(DocxStyleMap, MissingOrBlankNamesKeepTheDefault) {
  const StyleRole& body = style_roles()[0];
  EXPECT_EQ(mapped_style_name(body, std::nullopt), "Body Text");
  EXPECT_EQ(mapped_style_name(body, InDesignStyleMap{{{"body", "Body"}}}), "Body");
  EXPECT_EQ(mapped_style_name(body, InDesignStyleMap{{{"Body Text", "BT"}}}), "BT");
  EXPECT_EQ(mapped_style_name(body, InDesignStyleMap{{{"body", " "}}}), "Body Text");
  EXPECT_EQ(mapped_style_name(body, InDesignStyleMap{{{"chapter_title", "CT"}}}), "Body Text");
}

// Goes through write_docx, the way that ends in a file, while the other tests stay with the bytes
// in memory. The output lies in the picture folder, so the fixture removes it.
TEST_F(DocxBook, TheWriterSavesInOneStepAndNamesAFailure) {
  CompileRequest request;
  request.format = ExportFormat::docx;
  request.output_path = (pictures.root / "out.docx").string();
  request.project_images_dir = pictures.root.string();
  // The font cache pointer is null: this export has to work without one.
  std::shared_ptr<const fonts::FontCache> no_fonts;
  const std::string draft_id = "draft";
  auto written = write_docx(WriterInput{request, sections, style, no_fonts, draft_id});
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(written->size(), 1u);
  EXPECT_TRUE(fs::exists(request.output_path));

  // A folder where the file should go cannot be replaced by it.
  request.output_path = (pictures.root / ".tavlen-assets").string();
  written = write_docx(WriterInput{request, sections, style, no_fonts, draft_id});
  ASSERT_FALSE(written.ok());
  // The message must begin with these words; what follows depends on the system and is not
  // compared.
  EXPECT_EQ(written.error().rfind("Could not save the document: ", 0), 0u) << written.error();
}

}  // namespace
}  // namespace tavlen::docx
