// The DOCX reader: styles, numbering and paragraph kinds; packages from pandoc, LibreOffice and
// Word's own XML forms; and any bytes, which end in a sentence or a partial read.
#include "import/docx_package.h"

#include <gtest/gtest.h>

#include "import/docx_runs.h"
#include "import/tests/docx_fixtures.h"

namespace docx_package_test {

using namespace tavlen::import;
using namespace docx_fixture;

std::string styles_xml(const std::string& styles) {
  return std::string("<w:styles xmlns:w=\"") + kW + "\">" + styles + "</w:styles>";
}
// An empty `type` leaves the w:type attribute out altogether, which is a different case from a
// type that is not "paragraph".
std::string style(const std::string& id, const std::string& inner, const std::string& type = "paragraph") {
  std::string typed = type.empty() ? "" : " w:type=\"" + type + "\"";
  return "<w:style" + typed + " w:styleId=\"" + id + "\">" + inner + "</w:style>";
}

// `outline` is a level set on the paragraph itself, which the tests weigh against the one its
// style gives.
DocxParagraph paragraph(const std::string& style_id, std::optional<uint64_t> outline = std::nullopt) {
  DocxParagraph p;
  p.style = style_id;
  p.outline_level = outline;
  return p;
}

TEST(DocxOutline, ParagraphKindsFromStylesChainsAndOutlineLevels) {
  // With neither part present, the style id alone has to decide.
  DocxOutline none = read_docx_outline("", "");
  EXPECT_EQ(none.paragraph_kind(paragraph("Heading1")), "h1");

  // CustomHead has no telling name and is a heading through its outline level 0; Derived gets that
  // by basedOn. LoopA and LoopB are based on each other, so following the chain must come to an
  // end. Strong bears a heading's name but is a character style.
  DocxOutline outline = read_docx_outline(
      styles_xml(style("CustomHead", "<w:name w:val=\"My Chapter\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr>") +
                 style("Derived", "<w:name w:val=\"Derived\"/><w:basedOn w:val=\"CustomHead\"/>") +
                 style("Heading1", "<w:name w:val=\"heading 1\"/>") +
                 style("LoopA", "<w:basedOn w:val=\"LoopB\"/>") + style("LoopB", "<w:basedOn w:val=\"LoopA\"/>") +
                 style("Strong", "<w:name w:val=\"Heading 1\"/>", "character") +
                 style("Poem", "<w:name w:val=\"Poem\"/>") + style("Untyped", "<w:name w:val=\"x\"/>", "") +
                 style("TOC1", "<w:name w:val=\"toc 1\"/>") + style("Contents", "<w:name w:val=\"TOC Heading\"/>") +
                 style("TOC10", "<w:name w:val=\"toc 10\"/>")),
      "");
  // A level on the paragraph wins over the style: 0 makes even a Poem an h1, and 2 is a subheading
  // without any style. Level 9 means body text, so it takes the heading from Heading1 and leaves
  // "paragraph", but it does not touch Poem's verseBlock.
  const std::tuple<DocxParagraph, const char*> cases[] = {
      {paragraph("CustomHead"), "h1"},
      {paragraph("Derived"), "h1"},
      {paragraph("Heading1", 9), "paragraph"},
      {paragraph("", 2), "subheading"},
      {paragraph("LoopA"), "paragraph"},
      {paragraph("Strong"), "paragraph"},
      {paragraph("Poem", 9), "verseBlock"},
      {paragraph("Poem", 0), "h1"},
  };
  for (const auto& [p, kind] : cases) EXPECT_EQ(outline.paragraph_kind(p), kind) << p.style;
  // A style without a type counts as a paragraph style. The character style is not kept, which is
  // why the paragraph styled "Strong" came out plain above.
  EXPECT_TRUE(outline.styles.count("Untyped"));
  EXPECT_FALSE(outline.styles.count("Strong"));
  // "Contents" is found by its style name, "TOC Heading". "TOC 9" and "TOCHeading" have no entry
  // among the styles and are judged by the id.
  for (const char* id : {"TOC1", "Contents", "TOC 9", "TOCHeading"}) EXPECT_TRUE(outline.is_toc_style(id)) << id;
  // The number after "toc" is a single digit, so 10 must not pass as a 1 followed by something
  // else.
  for (const char* id : {"TOC10", "toc 10", "Normal"}) EXPECT_FALSE(outline.is_toc_style(id)) << id;
}

std::string numbering_xml(const std::string& abstracts, const std::string& nums) {
  return std::string("<w:numbering xmlns:w=\"") + kW + "\">" + abstracts + nums + "</w:numbering>";
}
// In `text`, %1 stands for the number of level 0 and %2 for that of level 1. `start` is a string
// so that a value too large for an int can be written.
std::string level(int ilvl, const std::string& format, const std::string& text, const std::string& start = "1") {
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"" + start + "\"/><w:numFmt w:val=\"" +
         format + "\"/><w:lvlText w:val=\"" + text + "\"/></w:lvl>";
}

TEST(DocxOutline, HeadingNumbersAcrossLevels) {
  // Heading1 takes list 1 from its style. That reference gives no level, so level 0 applies and
  // its format "Chapter %1" is used with Roman numerals.
  DocxOutline outline = read_docx_outline(
      styles_xml(style("Heading1", "<w:name w:val=\"heading 1\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr>")),
      numbering_xml("<w:abstractNum w:abstractNumId=\"5\">" + level(0, "upperRoman", "Chapter %1") + "</w:abstractNum>" +
                        "<w:abstractNum w:abstractNumId=\"6\">" + level(0, "decimal", "%1") +
                        level(1, "decimal", "%1.%2") + "</w:abstractNum>" + "<w:abstractNum w:abstractNumId=\"7\">" +
                        level(0, "decimal", "%1", "18446744073709551615") + "</w:abstractNum>",
                    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"5\"/></w:num>"
                    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"6\"/></w:num>"
                    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"7\"/></w:num>"));
  // Holds the counters between calls, so the order of the calls below matters. Each list counts
  // for itself: list 2 begins at "1" although list 1 has already reached II.
  HeadingNumbers numbers;
  DocxParagraph heading = paragraph("Heading1");
  EXPECT_EQ(numbers.next(outline, outline.numbering(heading)), "Chapter I");
  EXPECT_EQ(numbers.next(outline, outline.numbering(heading)), "Chapter II");
  DocxParagraph unnumbered = heading;
  // List id 0 on the paragraph turns off the numbering its style would give.
  unnumbered.numbering = DocxNumRef{0, 0};
  EXPECT_FALSE(outline.numbering(unnumbered));

  auto at = [](uint64_t level) { return std::optional<DocxNumRef>(DocxNumRef{2, level}); };
  std::vector<std::string> seen;
  // Level 0 gives "1", then level 1 twice gives "1.1" and "1.2". The next level 0 gives "2" and
  // restarts the level below, so the last call gives "2.1" and not "2.3".
  for (uint64_t level : {0, 1, 1, 0, 1}) seen.push_back(numbers.next(outline, at(level)));
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "1.1", "1.2", "2", "2.1"}));
  // The start value is 2^64 - 1, the largest a uint64_t holds. The first number must be the start
  // itself, with nothing added to it on the way.
  EXPECT_EQ(numbers.next(outline, DocxNumRef{3, 0}), "18446744073709551615");
  EXPECT_EQ(outline.list_format({2, 0}), DocxListFormat::ordered);
  // A list id that numbering.xml does not define counts as bulleted.
  EXPECT_EQ(outline.list_format({99, 0}), DocxListFormat::bulleted);
}

TEST(DocxRelationships, TargetsResolveAndExternalOnesAreNotRead) {
  // Targets are relative to the folder "word", a leading slash means the root of the package, and
  // ".." climbs one folder.
  EXPECT_EQ(resolve_rels_target("media/image1.png"), "word/media/image1.png");
  EXPECT_EQ(resolve_rels_target("/word/media/x.png"), "word/media/x.png");
  EXPECT_EQ(resolve_rels_target("../media/a.png"), "media/a.png");
  // The first ".." leaves "word" for the root and the second has nowhere further to go, so the
  // path goes on from the root as "x/y.png".
  EXPECT_EQ(resolve_rels_target("./../../x/./y.png"), "x/y.png");

  std::string picture = png(3, 2);
  std::string drawing = "<w:p><w:r><w:drawing><a:blip xmlns:a=\"urn:a\" r:embed=\"rIdA\"/></w:drawing></w:r>"
                        "<w:r><w:drawing><a:blip xmlns:a=\"urn:a\" r:embed=\"rIdB\"/></w:drawing></w:r>"
                        "<w:r><w:drawing><a:blip xmlns:a=\"urn:a\" r:embed=\"rIdC\"/></w:drawing></w:r></w:p>";
  auto read = read_docx(package(drawing,
                                relationship("rIdA", "image", "/word/media/x.png") +
                                    relationship("rIdB", "image", "../media/a.png") +
                                    relationship("rIdC", "image", "https://example.org/p.png", true),
                                {{"word/media/x.png", picture}, {"media/a.png", picture}}));
  ASSERT_TRUE(read) << read.error();
  // Three relationships but two pictures: the external one keeps its entry, flagged as such, and
  // brings in no bytes.
  EXPECT_EQ(read->package.media.size(), 2u);
  EXPECT_EQ(read->package.media.at("word/media/x.png"), picture);
  EXPECT_TRUE(read->package.relationships.at("rIdC").external);
}

// The text of a paragraph's runs that are not deleted, and the paragraphs of a read.
std::string text_of(const DocxParagraph& p) {
  std::string text;
  for (const auto& child : p.children) {
    // Comment marks are children of a paragraph too, but hold no text. Deleted runs are passed
    // over here because the reader keeps them, marked as deleted.
    if (child.kind != DocxChild::Kind::run || child.wrap == DocxWrap::deleted) continue;
    for (const auto& item : child.run.items)
      if (item.kind == DocxRunItem::Kind::text) text += item.text;
  }
  return text;
}
// Walks the body in order and puts a table's cell paragraphs where the table stands. The pointers
// lead into `read`, which must outlive them.
std::vector<const DocxParagraph*> body_paragraphs(const DocxRead& read) {
  std::vector<const DocxParagraph*> out;
  for (const auto& ref : read.package.body) {
    if (ref.kind == DocxBlockRef::Kind::paragraph) {
      out.push_back(&read.package.blocks.paragraphs[ref.index]);
    } else {
      std::vector<size_t> cells;
      // Fills `cells` with indices into the shared list of paragraphs, including those of tables
      // nested inside cells.
      docx_body_paragraphs::table(read.package.blocks, read.package.blocks.tables[ref.index], cells);
      for (size_t i : cells) out.push_back(&read.package.blocks.paragraphs[i]);
    }
  }
  return out;
}
// Leaves out paragraphs without text, such as one that holds just a picture, so an index here need
// not match one in `body_paragraphs`.
std::vector<std::string> texts(const DocxRead& read) {
  std::vector<std::string> out;
  for (const auto* p : body_paragraphs(read))
    if (!text_of(*p).empty()) out.push_back(text_of(*p));
  return out;
}

TEST(DocxReader, ReadsWhatPandocWrites) {
  Folder folder;
  // Must exist before pandoc runs, since the Markdown below names it and pandoc embeds it.
  write_file(folder / "pic.png", png(4, 3));
  std::string docx = pandoc_docx(folder, R"(# Part One

## Opening

Some *emphasis* and **strong** text and a note.[^1]

- outer
    - inner

[A remark]{.comment-start id="0" author="Ann" date="2024-01-01T00:00:00Z"}commented words[]{.comment-end id="0"} stay.

| a | b |
|---|---|
| 1 | 2 |

![](pic.png)

[^1]: The footnote text.
)");
  auto read = read_docx(docx);
  ASSERT_TRUE(read) << read.error();
  // The footnote and the remark are missing here on purpose: they are kept apart from the body and
  // checked further down.
  EXPECT_EQ(texts(*read), (std::vector<std::string>{"Part One", "Opening", "Some emphasis and strong text and a note.",
                                                     "outer", "inner", "commented words stay.", "a", "b", "1", "2"}));
  auto paragraphs = body_paragraphs(*read);
  EXPECT_EQ(read->outline.paragraph_kind(*paragraphs[0]), "h1");
  EXPECT_EQ(read->outline.paragraph_kind(*paragraphs[1]), "h2");
  // The emphasis is an italic run, the strong text a bold one.
  int italic = 0, bold = 0, notes = 0, comment_marks = 0;
  // Wraps a copy of a single child in a paragraph so that `text_of` can be used on it.
  auto run_text = [](const DocxChild& child) {
    DocxParagraph alone;
    alone.children = {child};
    return text_of(alone);
  };
  for (const auto& child : paragraphs[2]->children) {
    // Each comparison adds 0 or 1. The sum of 3 below stands for one italic run, one bold run and
    // one footnote reference.
    italic += child.run.props.italic && run_text(child) == "emphasis";
    bold += child.run.props.bold && run_text(child) == "strong";
    for (const auto& item : child.run.items) notes += item.kind == DocxRunItem::Kind::footnote_ref;
  }
  EXPECT_EQ(italic + bold + notes, 3);
  auto outer = read->outline.numbering(*paragraphs[3]), inner = read->outline.numbering(*paragraphs[4]);
  ASSERT_TRUE(outer && inner);
  EXPECT_EQ(outer->level + 1, inner->level);
  EXPECT_EQ(read->outline.list_format(*outer), DocxListFormat::bulleted);
  // Children that are not runs are the comment's start and end marks, hence 2.
  for (const auto& child : paragraphs[5]->children) comment_marks += child.kind != DocxChild::Kind::run;
  EXPECT_EQ(comment_marks, 2);
  ASSERT_EQ(read->package.comments.size(), 1u);
  EXPECT_EQ(read->package.comments[0].author, "Ann");
  EXPECT_EQ(flatten_comment_paragraphs(read->package.blocks, read->package.comments[0].items), "A remark");
  ASSERT_EQ(read->package.footnotes.size(), 1u);
  // Searches for the sentence instead of comparing the whole, which leaves room for other
  // characters around the footnote's text.
  EXPECT_NE(flatten_comment_paragraphs(read->package.blocks, read->package.footnotes[0].items).find("The footnote text."),
            std::string::npos);
  ASSERT_EQ(read->package.media.size(), 1u);
  // The picture must arrive byte for byte as it was written.
  EXPECT_EQ(read->package.media.begin()->second, read_file(folder / "pic.png"));
}

TEST(DocxReader, ReadsWhatLibreOfficeWrites) {
  Folder folder;
  // Covers the same ground as the pandoc test with another producer, whose styles, lists and
  // tables are written differently. The cell's text has to come between the list and the next
  // heading.
  std::string docx = libreoffice_docx(folder, R"(<html><body><h1>Part One</h1><h2>Opening</h2>
<p>First <b>bold</b> and <i>italic</i> words.</p><ul><li>one</li><li>two</li></ul>
<table><tr><td>cell</td></tr></table><h1>Acknowledgments</h1><p>Thanks.</p></body></html>)");
  auto read = read_docx(docx);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(texts(*read), (std::vector<std::string>{"Part One", "Opening", "First bold and italic words.", "one", "two",
                                                     "cell", "Acknowledgments", "Thanks."}));
  auto paragraphs = body_paragraphs(*read);
  EXPECT_EQ(read->outline.paragraph_kind(*paragraphs[0]), "h1");
  EXPECT_EQ(read->outline.paragraph_kind(*paragraphs[1]), "h2");
}

// Word's own forms: w14 paragraph ids, alternate content, content controls, complex fields,
// smart tags, links to anchors, tracked changes and on/off values.
TEST(DocxReader, ReadsWordsOwnFormsEachRunOnce) {
  // Each letter from A to J comes from a different form, so a missing, doubled or misplaced letter
  // shows which one went wrong. A stands in both Choice and Fallback and must be read once. The
  // Choice that requires "unknown" gives way to its Fallback, so B is read and X is not. D is the
  // result of a field whose instruction is not text, and the deleted run leaves no trace in the
  // text.
  const std::string body =
      "<w:p xmlns:w14=\"urn:w14\" w14:paraId=\"1A2B3C4D\"><w:pPr><w:pStyle w:val=\"Heading1\"/>"
      "<w:pageBreakBefore w:val=\"off\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
      "<w:p><mc:AlternateContent xmlns:mc=\"urn:mc\"><mc:Choice Requires=\"wps\"><w:r><w:t>A</w:t></w:r></mc:Choice>"
      "<mc:Fallback><w:r><w:t>A</w:t></w:r></mc:Fallback></mc:AlternateContent>"
      "<mc:AlternateContent xmlns:mc=\"urn:mc\"><mc:Choice Requires=\"unknown\"><w:r><w:t>X</w:t></w:r></mc:Choice>"
      "<mc:Fallback><w:r><w:t>B</w:t></w:r></mc:Fallback></mc:AlternateContent>"
      "<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent><w:r><w:t>C</w:t></w:r></w:sdtContent></w:sdt>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> REF x </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>D</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
      "<w:smartTag><w:r><w:t>E</w:t></w:r></w:smartTag><w:hyperlink w:anchor=\"part\"><w:r><w:t>F</w:t></w:r></w:hyperlink>"
      "<w:ins><w:r><w:t>G</w:t></w:r></w:ins><w:del><w:r><w:delText>gone</w:delText></w:r></w:del>"
      "<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>H</w:t></w:r></w:fldSimple>"
      "<w:r><w:rPr><w:b w:val=\"false\"/><w:i w:val=\"1\"/><w:strike/></w:rPr><w:t>I</w:t></w:r>"
      "<w:customXml><w:r><w:t>J</w:t></w:r></w:customXml></w:p>"
      "<w:sdt><w:sdtContent><w:p><w:r><w:t>block control</w:t></w:r></w:p></w:sdtContent></w:sdt>"
      "<w:sectPr/>";
  auto read = read_docx(package(body));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(texts(*read), (std::vector<std::string>{"Title", "ABCDEFGHIJ", "block control"}));
  auto paragraphs = body_paragraphs(*read);
  EXPECT_EQ(paragraphs[0]->para_id, "1A2B3C4D");
  // The element is present but its value is "off", so its presence alone must not switch the break
  // on.
  EXPECT_FALSE(paragraphs[0]->page_break_before);
  // The last child is the run J from the customXml element, so the one before it is I. Its three
  // properties cover "false", "1" and an element without a value, which means on.
  const DocxChild& last_run = paragraphs[1]->children[paragraphs[1]->children.size() - 2];
  EXPECT_FALSE(last_run.run.props.bold);
  EXPECT_TRUE(last_run.run.props.italic && last_run.run.props.strike);
  ASSERT_EQ(paragraphs[1]->links.size(), 1u);
  EXPECT_EQ(paragraphs[1]->links[0].anchor, "part");
}

TEST(DocxReader, RefusesWhatIsNoPackage) {
  // The last case is the first 40 bytes of a real package: it begins like a ZIP archive but has
  // lost the directory at its end.
  const std::string cases[] = {"", "plain text, no archive", std::string(5000, '\0'),
                               package("").substr(0, 40)};
  for (const auto& bytes : cases) {
    auto read = read_docx(bytes);
    ASSERT_FALSE(read);
    // `rfind` with position 0 looks at the start alone, so this checks that the error begins with
    // the prefix.
    EXPECT_EQ(read.error().rfind("docx parse error: ", 0), 0u) << read.error();
  }
  // A sound archive without a main document part must be refused in the same way as bytes that are
  // no archive.
  tavlen::ZipWriter zip;
  ASSERT_TRUE(zip.add_file("hello.txt", "hi"));
  auto no_document = read_docx(*zip.to_bytes());
  ASSERT_FALSE(no_document);
  EXPECT_EQ(no_document.error().rfind("docx parse error: ", 0), 0u);
}

TEST(DocxReader, CutAndDamagedPackagesEndInASentenceOrAPartialRead) {
  Folder folder;
  std::string docx = pandoc_docx(folder, "# Title\n\nSome *text* here.[^1]\n\n[^1]: Note.\n");
  // Tries every length from 0 to one byte short of the whole. What a partial read holds is not
  // checked, just that the reader returns and that an error has the usual form.
  for (size_t cut = 0; cut < docx.size(); ++cut) {
    auto read = read_docx(docx.substr(0, cut));
    if (!read) {
      EXPECT_EQ(read.error().rfind("docx parse error: ", 0), 0u);
    }
  }
  // Damages one byte at a time, at every third position, each time on a fresh copy. XOR with a
  // value other than zero changes the byte whatever it was.
  for (size_t at = 0; at < docx.size(); at += 3) {
    std::string flipped = docx;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    auto read = read_docx(flipped);
    if (!read) {
      EXPECT_EQ(read.error().rfind("docx parse error: ", 0), 0u);
    }
  }
}

// Sets the uncompressed size the central directory records for `name`.
std::string with_claimed_size(std::string zip, const std::string& name, uint32_t size) {
  size_t at = 0;
  // "PK\x01\x02" opens each entry of the ZIP central directory. The local headers in front of the
  // data have another signature and keep their true sizes.
  while ((at = zip.find("PK\x01\x02", at)) != std::string::npos) {
    // The fixed part of a directory entry is 46 bytes long, and the file name follows it.
    if (zip.compare(at + 46, name.size(), name) == 0) {
      // The uncompressed size is 4 bytes at offset 24, lowest byte first: 0xFFFFFFF0 is written as
      // F0 FF FF FF.
      for (int i = 0; i < 4; ++i) zip[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
      return zip;
    }
    // Steps past this signature, or the next search would find the same entry again.
    at += 4;
  }
  ADD_FAILURE() << name << " not found";
  return zip;
}

TEST(DocxReader, HugeClaimsAreRefusedBeforeUnpacking) {
  std::string docx = package(para("Text"));
  // The largest size a plain entry can claim, and the ZIP64 marker that stands for more.
  for (uint32_t claim : {0xFFFFFFF0u, 0xFFFFFFFFu}) {
    // The packed data stays as small as it was; the claim alone, close to 4 GiB, has to bring the
    // refusal.
    auto read = read_docx(with_claimed_size(docx, "word/document.xml", claim));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().rfind("docx parse error: ", 0), 0u) << read.error();
  }
}

// Reading must not take one nested call per table, as 100,000 of them could exhaust the stack. The
// same holds for the walk through the cells, which `texts` sets off by way of `body_paragraphs`.
TEST(DocxReader, HundredThousandNestedTablesReadWithoutExhaustingTheStack) {
  const int depth = 100'000;
  std::string body;
  body.reserve(depth * 40);
  for (int i = 0; i < depth; ++i) body += "<w:tbl><w:tr><w:tc>";
  body += para("deep");
  for (int i = 0; i < depth; ++i) body += "</w:tc></w:tr></w:tbl>";
  auto read = read_docx(package(body));
  ASSERT_TRUE(read) << read.error();
  // Tables are kept in one flat list and referred to by index, so each level of nesting adds one
  // entry.
  EXPECT_EQ(read->package.blocks.tables.size(), size_t(depth));
  // The single paragraph lies in the innermost cell, so finding it shows that the walk went down
  // through every level.
  EXPECT_EQ(texts(*read), std::vector<std::string>{"deep"});
}

}  // namespace docx_package_test
