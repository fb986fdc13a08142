// Page boxes of the print file, read back with pdfinfo and checked with qpdf.
#include "typeset/page_boxes.h"

#include <gtest/gtest.h>

#include "engine/engine_host.h"
#include "typeset/tests/pdf_tools.h"

using namespace tavlen;
using namespace tavlen::typeset::testing;

namespace {

// Two pages of 6.125 x 9.25 in: a 6 x 9 in trim with 0.125 in of bleed (441 x 666 points).
std::string two_page_pdf(const std::string& standard = "") {
  // The markup sets the sheet with its bleed already in the page size. Nothing in it names the
  // trim, so a trim box that pdfinfo reports later has to come from set_page_boxes.
  engine::CompileOptions options;
  options.world.source = "#set page(width: 441pt, height: 666pt)\n#set text(font: \"DejaVu Sans\")\nOne\n#pagebreak()\nTwo\n";
  options.world.font_paths = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  options.pdf_standard = standard;
  auto out = engine::shared_host().compile(options);
  // A helper that returns a value cannot use ASSERT, so a failed compile is recorded here and
  // empty bytes go back to the test.
  EXPECT_TRUE(out) << out.error();
  return out ? out->bytes : "";
}

}  // namespace

// The bleed is 0.125 x 72 = 9 points, taken off the top, the bottom and the outer side but not off
// the spine. Page 1 of a left-to-right book has its outer edge on the right, so its trim runs from
// 0 to 441 - 9 = 432 across and from 9 to 666 - 9 = 657 up. Page 2 mirrors it, from 9 to 441, and
// a right-to-left book swaps the two.
TEST(PageBoxes, TrimAtTheOuterEdgeOfEachPage) {
  TempFolder temp("page-boxes");
  const std::string exported = two_page_pdf();
  struct Case {
    float bleed;
    bool rtl;
    const char* trim1;
    const char* trim2;
  } cases[] = {
      {0.125f, false, "0.00 9.00 432.00 657.00", "9.00 9.00 441.00 657.00"},
      {0.125f, true, "9.00 9.00 441.00 657.00", "0.00 9.00 432.00 657.00"},
      {0.0f, false, "0.00 0.00 441.00 666.00", "0.00 0.00 441.00 666.00"},
  };
  for (const auto& c : cases) {
    // set_page_boxes changes the string in place, so each case starts from a fresh copy of one
    // export, which also stays at hand for the prefix comparison.
    std::string pdf = exported;
    ASSERT_TRUE(typeset::set_page_boxes(pdf, c.bleed, c.rtl));
    // The engine's file stays in front, with the boxes appended as an update.
    EXPECT_EQ(pdf.compare(0, exported.size(), exported), 0);
    EXPECT_GT(pdf.size(), exported.size());
    std::string info = run_on_pdf("pdfinfo", "-box -f 1 -l 2", pdf, temp.path);
    // The media and bleed boxes cover the whole sheet on both pages, whatever the bleed and
    // direction; the trim alone differs between cases.
    for (int page : {1, 2}) {
      EXPECT_EQ(pdfinfo_box(info, page, "MediaBox"), "0.00 0.00 441.00 666.00") << info;
      EXPECT_EQ(pdfinfo_box(info, page, "BleedBox"), "0.00 0.00 441.00 666.00") << info;
    }
    EXPECT_EQ(pdfinfo_box(info, 1, "TrimBox"), c.trim1) << info;
    EXPECT_EQ(pdfinfo_box(info, 2, "TrimBox"), c.trim2) << info;
    std::string check = run_on_pdf("qpdf", "--check", pdf, temp.path);
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  }
}

// A page whose latest text already names its boxes (here, boxed once before) is written from its
// parsed form, with the new boxes in place of the old and no key twice.
TEST(PageBoxes, APageThatNamesItsBoxesGetsThemReplaced) {
  TempFolder temp("page-boxes-again");
  std::string pdf = two_page_pdf();
  // The first pass uses no bleed, so its trim is the full sheet. It differs from the trim of the
  // second pass, and a stale box that survived would show in the values below.
  ASSERT_TRUE(typeset::set_page_boxes(pdf, 0.0f, false));
  ASSERT_TRUE(typeset::set_page_boxes(pdf, 0.125f, false));
  std::string info = run_on_pdf("pdfinfo", "-box -f 1 -l 2", pdf, temp.path);
  EXPECT_EQ(pdfinfo_box(info, 1, "TrimBox"), "0.00 9.00 432.00 657.00") << info;
  EXPECT_EQ(pdfinfo_box(info, 2, "TrimBox"), "9.00 9.00 441.00 657.00") << info;
  // Each revision of a PDF ends with its own startxref. The inner search finds the last one and
  // the outer search the one before it, so the text from there on holds the tail of the previous
  // revision and the whole of the last update, without the boxes written by the first pass.
  const std::string last_update = pdf.substr(pdf.rfind("startxref", pdf.rfind("startxref") - 1));
  std::size_t trims = 0;
  for (std::size_t at = 0; (at = last_update.find("/TrimBox", at)) != std::string::npos; ++at) ++trims;
  // Two pages with one key each make two. A page that kept its old key beside the new one would
  // raise the count, which pdfinfo's single answer per box would not reveal.
  EXPECT_EQ(trims, 2u) << last_update;
  std::string check = run_on_pdf("qpdf", "--check", pdf, temp.path);
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
}

TEST(PageBoxes, PdfAKeepsItsMarksThroughTheRewrite) {
  TempFolder temp("page-boxes-a");
  std::string pdf = two_page_pdf("a-2b");
  ASSERT_TRUE(typeset::set_page_boxes(pdf, 0.125f, false));
  // The marks are searched for in the raw bytes, so this also needs the metadata to remain
  // uncompressed in the file.
  EXPECT_NE(pdf.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos);
  EXPECT_NE(pdf.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
  std::string check = run_on_pdf("qpdf", "--check", pdf, temp.path);
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
}

TEST(PageBoxes, AFileThatDoesNotOpenStaysAsItWas) {
  // The header is that of a PDF but no objects or cross-reference table follow, so the failure
  // comes from opening the file.
  std::string bytes = "%PDF-1.7\nnot really a PDF";
  auto done = typeset::set_page_boxes(bytes, 0.125f, false);
  ASSERT_FALSE(done);
  // rfind with position 0 tests for a prefix; the reason inside the parentheses is left open.
  EXPECT_EQ(done.error().rfind("could not re-open the PDF (", 0), 0u) << done.error();
  EXPECT_EQ(bytes, "%PDF-1.7\nnot really a PDF");
}

// The 80pt page less two margins of 2pt leaves a line of 76pt, too narrow for the sentence, so
// "typesetting" is divided after "typeset". The text is read after set_page_boxes has run, here
// with no bleed.
TEST(PageBoxes, HyphensAddedByLineBreakingReadAsHyphens) {
  TempFolder temp("page-boxes-hyphen");
  engine::CompileOptions options;
  options.world.source =
      "#set page(width: 80pt, height: auto, margin: 2pt)\n"
      "#set text(font: \"DejaVu Sans\", size: 10pt, lang: \"en\", hyphenate: true)\n"
      "#set par(justify: true, linebreaks: \"simple\")\nThe typesetting of a - b words";
  options.world.font_paths = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  auto out = engine::shared_host().compile(options);
  ASSERT_TRUE(out) << out.error();
  std::string pdf = out->bytes;
  ASSERT_TRUE(typeset::set_page_boxes(pdf, 0.0f, false));
  // Raw order keeps each line as drawn (the default mode joins words split at a hyphen).
  std::string plain = run_on_pdf("pdftotext", "-raw", pdf, temp.path, "-");
  EXPECT_NE(plain.find("typeset-\nting"), std::string::npos) << plain;
  // U+00AD is the soft hyphen, which would make searches and copied text differ from what the page
  // shows.
  EXPECT_EQ(plain.find("\u00ad"), std::string::npos) << plain;
  // The typed hyphen stays a hyphen.
  EXPECT_NE(plain.find(" - "), std::string::npos) << plain;
}

// A long book: every page keeps the outer edge of its own number, and each font's map is changed
// once however many pages reach it.
TEST(PageBoxes, ALongBookIsBoxedPageByPage) {
  TempFolder temp("page-boxes-long");
  const int pages = 300;
  engine::CompileOptions options;
  // The 40pt box forces a break inside "Typesetting" on every page, so all 300 pages use the
  // hyphen of the same font. The weak page break adds no empty page after the last item.
  options.world.source =
      "#set page(width: 441pt, height: 666pt)\n"
      "#set text(font: \"DejaVu Sans\", lang: \"en\", hyphenate: true)\n"
      "#set par(justify: true, linebreaks: \"simple\")\n"
      "#for i in range(" + std::to_string(pages) + ") [#box(width: 40pt)[Typesetting #i] #pagebreak(weak: true)]\n";
  options.world.font_paths = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  auto out = engine::shared_host().compile(options);
  ASSERT_TRUE(out) << out.error();
  const std::string exported = out->bytes;
  std::string pdf = exported;
  ASSERT_TRUE(typeset::set_page_boxes(pdf, 0.125f, false));
  // This must hold before the next step, which takes everything past the exported length as the
  // update.
  ASSERT_EQ(pdf.compare(0, exported.size(), exported), 0);
  const std::string update = pdf.substr(exported.size());
  std::size_t maps = 0;
  // This ending closes a stream object, while a rewritten page is a plain dictionary and does not
  // match. One font in the book therefore means one stream in the update, not one for each of the
  // 300 pages.
  for (std::size_t at = 0; (at = update.find("\nendstream\nendobj\n", at)) != std::string::npos; ++at) ++maps;
  EXPECT_EQ(maps, 1u);
  std::string info = run_on_pdf("pdfinfo", "-box -f 1 -l " + std::to_string(pages), pdf, temp.path);
  for (int page = 1; page <= pages; ++page) {
    // ASSERT stops at the first wrong page instead of reporting hundreds that share one cause.
    ASSERT_EQ(pdfinfo_box(info, page, "BleedBox"), "0.00 0.00 441.00 666.00") << page;
    ASSERT_EQ(pdfinfo_box(info, page, "TrimBox"), page % 2 == 1 ? "0.00 9.00 432.00 657.00" : "9.00 9.00 441.00 657.00")
        << page;
  }
  std::string check = run_on_pdf("qpdf", "--check", pdf, temp.path);
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  // The last two pages show that the single changed map serves pages far from the first.
  std::string plain = run_on_pdf("pdftotext", "-raw -f 299 -l 300", pdf, temp.path, "-");
  EXPECT_NE(plain.find("Type-\nsetting"), std::string::npos) << plain;
}
