// The package layer and the builder: a document using every kind of content is a sound package
// that LibreOffice prints; text is kept as given apart from what XML cannot hold.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include "docx/builder.h"
#include "docx/package.h"
#include "docx/tests/office_check.h"

namespace tavlen::docx {
namespace {

using testing::package_problems;
using testing::print_with_office;
using testing::unpack;

// Makes a 40 by 30 black PNG in memory, or gives "" when libvips cannot start. The saved buffer
// belongs to the caller, so its bytes are copied into the string before g_free releases it.
std::string small_png() {
  if (VIPS_INIT("docx_package_tests")) return "";
  VipsImage* image = nullptr;
  vips_black(&image, 40, 30, "bands", 3, nullptr);
  void* buffer = nullptr;
  size_t length = 0;
  vips_pngsave_buffer(image, &buffer, &length, nullptr);
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  g_object_unref(image);
  return bytes;
}

// One document holding a bit of everything the builder makes.
void fill_everything(Document& doc) {
  doc.properties().title = "Builder Book";
  doc.properties().creator = "A. Writer";
  doc.properties().language = "en";
  StyleDef heading;
  heading.id = "Heading1";
  heading.name = "heading 1";
  heading.based_on = "Normal";
  // Outline levels count from 0 in WordprocessingML, so this is the topmost; the size below, 36
  // half-points, is 18 pt.
  heading.paragraph.outline_level = 0;
  heading.run.size_half_points = 36;
  heading.run.bold = true;
  doc.add_style(heading);

  Container body = doc.body();
  // The bookmark's name is what link_to_bookmark("ch1") further down refers to, so the two must
  // stay the same.
  body.paragraph({.style = "Heading1"}).bookmark_start("ch1").text("Opening Title").bookmark_end("ch1");
  Paragraph para = body.paragraph({.align = Align::both, .first_line = 360});
  para.text("Plain  two  spaces ").text("bold", {.bold = true}).text(" and ").text("italic", {.italic = true});
  RunProps super{.vert = VertAlign::superscript};
  para.text("2", super);
  int note = 0;
  // add_note returns the container for the note's body and writes the note's id into `note`. The
  // reference below passes that id on, which ties the mark in the text to this body, so it has to
  // come after this call.
  Container note_body = doc.add_note(NoteKind::footnote, &note);
  note_body.paragraph().text("The footnote says hello.");
  para.note_reference(NoteKind::footnote, note, {.style = "FootnoteReference"});
  // The address is given with a bare "&"; the part test expects it as "&amp;" in the
  // relationships.
  para.link_to_url("https://example.org/a?b=1&c=2").text("a link", {.style = "Hyperlink"});
  para.text(" ");
  para.link_to_bookmark("ch1").text("back to the opening", {.style = "Hyperlink"});

  // Both items share one num_id and the list starts at 5, so they print as "5." and "6.", which
  // the LibreOffice test looks for.
  const int list = doc.add_list(ListKind::decimal, 5);
  body.paragraph({.num_id = list}).text("Fifth item");
  body.paragraph({.num_id = list}).text("Sixth item");

  body.paragraph({.bidi = true}).text("مرحبا بالعالم", {.rtl = true, .lang = "ar"});

  // The cell widths below repeat these column widths, 2600 and 6400.
  Table table = body.table({2600, 6400});
  Row row = table.row();
  row.cell(2600, true).paragraph().text("LABEL", {.bold = true});
  row.cell(6400).paragraph().text("Value text");
  table.row().cell(2600);  // an empty cell still gets its paragraph

  Media picture = doc.add_media(small_png(), "png");
  // The displayed size keeps the picture's shape: 914400 to 685800 is 4 to 3, as is 40 to 30.
  body.paragraph({.align = Align::center}).picture(picture, 914400, 685800, "a black box");

  doc.footer().paragraph({.align = Align::center}).field("PAGE", "1");
  doc.header().paragraph({.align = Align::right}).text("Running head");
}

TEST(DocxPackage, EveryPartParsesAndEveryTargetAndTypeExists) {
  Document doc;
  fill_everything(doc);
  auto packed = doc.pack();
  ASSERT_TRUE(packed.ok()) << packed.error();
  EXPECT_EQ(package_problems(*packed), std::vector<std::string>{});
  const auto parts = unpack(*packed);
  for (const char* name : {"docProps/core.xml", "docProps/app.xml", "word/styles.xml", "word/settings.xml",
                           "word/numbering.xml", "word/footnotes.xml", "word/header1.xml",
                           "word/footer1.xml", "word/media/image1.png", "word/_rels/document.xml.rels"}) {
    // A missing part is reported by name here without ending the test; the parts.at() calls below
    // would throw for it.
    EXPECT_TRUE(parts.count(name)) << name;
  }
  const std::string& core = parts.at("docProps/core.xml");
  EXPECT_NE(core.find("<dc:title>Builder Book</dc:title>"), std::string::npos) << core;
  EXPECT_NE(core.find("<dc:language>en</dc:language>"), std::string::npos);
  // The separator notes that settings.xml names are there.
  EXPECT_NE(parts.at("word/footnotes.xml").find("w:type=\"separator\" w:id=\"-1\""), std::string::npos);
  EXPECT_NE(parts.at("word/settings.xml").find("<w:footnote w:id=\"-1\""), std::string::npos);
  EXPECT_NE(parts.at("word/numbering.xml").find("<w:start w:val=\"5\""), std::string::npos);
  // Spaces are kept as written.
  EXPECT_NE(parts.at("word/document.xml").find(">Plain  two  spaces </w:t>"), std::string::npos);
  // The link's address is escaped once, in its relationship.
  EXPECT_NE(parts.at("word/_rels/document.xml.rels").find("https://example.org/a?b=1&amp;c=2"), std::string::npos);
}

// Packing must leave the document as it was, or the second pack would differ. The unpacked parts
// are compared by name and content, so differences in the ZIP container itself, such as the order
// of entries, do not count.
TEST(DocxPackage, PackingTwiceGivesTheSameParts) {
  Document doc;
  fill_everything(doc);
  // A fixed creation time keeps the comparison independent of the clock.
  doc.properties().created = "2026-01-02T03:04:05Z";
  auto first = doc.pack();
  auto second = doc.pack();
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(unpack(*first), unpack(*second));
}

TEST(DocxPackage, LibreOfficePrintsEveryKindOfContent) {
  Document doc;
  fill_everything(doc);
  auto packed = doc.pack();
  ASSERT_TRUE(packed.ok());
  auto printed = print_with_office(*packed, "builder");
  ASSERT_TRUE(printed.converted);
  // The words are sought as pdftotext gives them back: "Plain two spaces" has single spaces here
  // although the document holds double ones, and one Arabic word is enough to show that the
  // right-to-left run was printed.
  for (const char* expected : {"Opening Title", "Plain two spaces", "The footnote says hello.", "5.", "6.",
                               "Fifth item", "مرحبا", "LABEL", "Value text", "a link", "Running head"}) {
    EXPECT_NE(printed.text.find(expected), std::string::npos) << expected << "\n" << printed.text;
  }
  // The picture has three bands and no alpha, so it takes one line of the list; pdfimages would
  // list a soft mask on a line of its own.
  EXPECT_EQ(testing::image_count(printed.images), 1) << printed.images;
}

TEST(DocxPackage, TextLosesOnlyWhatXmlCannotHold) {
  struct Case {
    std::string in, out;
  };
  // XML 1.0 allows tab, line feed and carriage return but no other character below 0x20. The
  // explicit length 9 carries the string past its NUL, where a plain literal would end. In
  // "bad\xff\xc3(byte" the 0xc3 opens a two-byte sequence that "(" cannot finish, so the lead byte
  // goes and "(" stays. The last two cases are well-formed in pattern yet barred: U+FFFE and
  // U+FFFF, and the surrogate U+D800.
  const Case cases[] = {
      {"plain", "plain"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
      {std::string("nul\0bell\a", 9), "nulbell"},
      {"\x0b\x0c\x1f", ""},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80"},
      {"bad\xff\xc3(byte", "bad(byte"},
      {"non\xef\xbf\xbe\xef\xbf\xbf-chars", "non-chars"},
      {"surrogate\xed\xa0\x80!", "surrogate!"},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_safe(c.in), c.out) << c.in;

  Document doc;
  // The same rule through the builder: the NUL vanishes, leaving "ab" in one run of text, while
  // the tab and the newline, which xml_safe keeps, become w:tab and w:br elements between separate
  // w:t elements.
  doc.body().paragraph().text(std::string("a\0b\tc\nd", 7));
  auto packed = doc.pack();
  ASSERT_TRUE(packed.ok());
  EXPECT_EQ(package_problems(*packed), std::vector<std::string>{});
  const std::string xml = unpack(*packed).at("word/document.xml");
  EXPECT_NE(xml.find(">ab</w:t><w:tab/><w:t xml:space=\"preserve\">c</w:t><w:br/>"), std::string::npos) << xml;
}

// A file with a content type of its own gets an Override for its part name; the pictures come with
// an empty type and are covered by a Default for their extension. Two PNG files must share one
// Default, since an extension may be declared only once.
TEST(DocxPackage, ContentTypesNameEachPictureKindOnce) {
  const std::vector<PackageFile> files = {
      {"word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", ""},
      {"word/media/image1.png", "", ""},
      {"word/media/image2.png", "", ""},
      {"word/media/image3.jpeg", "", ""},
  };
  const std::string types = content_types_xml(files);
  EXPECT_NE(types.find("<Default Extension=\"png\" ContentType=\"image/png\"/>"), std::string::npos) << types;
  EXPECT_NE(types.find("<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"), std::string::npos);
  // The second search starts one past the first hit, so it finds only a repeated entry. That a
  // first entry exists at all is checked above.
  const size_t png = types.find("Extension=\"png\"");
  EXPECT_EQ(types.find("Extension=\"png\"", png + 1), std::string::npos) << types;
  EXPECT_NE(types.find("<Override PartName=\"/word/document.xml\""), std::string::npos);
}

}  // namespace
}  // namespace tavlen::docx
