// The timeline exports: the page geometry as a table, the outline's Word body against its golden
// file, and the PDF page checked by qpdf and poppler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/atomic_file.h"
#include "common/ids.h"
#include "common/json.h"
#include "docx/tests/office_check.h"
#include "export/timeline_export.h"
#include "pictures/tests/picture_fixtures.h"

namespace fs = std::filesystem;
using tavlen::Json;
using namespace tavlen::exports;
namespace office = tavlen::docx::testing;

namespace {

// Calls the timeline export functions directly and checks the files they make with outside tools.
// Scratch gives a test its own folder and deletes it at the end, run() executes a tool and returns
// what it printed, and info_field() picks one value out of that text. The geometry test needs no
// files: it compares computed layouts in millimetres. The PDF and PNG tests write into the scratch
// folder, while the outline test builds the document in memory and compares its body with a stored
// one.
struct Scratch {
  fs::path root = fs::temp_directory_path() / ("tavlen-timeline-export-" + tavlen::new_uuid());
  Scratch() { fs::create_directories(root); }
  ~Scratch() { fs::remove_all(root); }
};

// A failed command is reported with its output but does not stop the test, so the caller still
// gets the text and may report more.
std::string run(const std::string& command) {
  const auto read = tavlen::testing::run_reader(command);
  EXPECT_EQ(read.status, 0) << command << ": " << read.output;
  return read.output;
}

// The value of one line of pdfinfo's answer ("Title:    Timeline" gives "Timeline").
std::string info_field(const std::string& info, const std::string& name) {
  // The first place where the name is followed by a colon counts. A field that is not there gives
  // an empty string, which then fails the caller's comparison.
  const auto at = info.find(name + ":");
  if (at == std::string::npos) return "";
  const auto start = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(start, info.find('\n', start) - start);
}

// A fully transparent RGBA PNG.
std::string transparent_png(int w, int h) {
  // Four bands of zeros are black with an alpha of zero. An export that merely dropped the alpha
  // would show a black picture, which the pixel check further down would notice.
  VipsImage* black = nullptr;
  vips_black(&black, w, h, "bands", 4, nullptr);
  void* buffer = nullptr;
  size_t length = 0;
  EXPECT_EQ(vips_pngsave_buffer(black, &buffer, &length, nullptr), 0);
  g_object_unref(black);
  std::string bytes(static_cast<const char*>(buffer), length);
  // The string above holds its own copy of the bytes, so the buffer that libvips allocated can be
  // released here.
  g_free(buffer);
  return bytes;
}

TimelinePageSpec spec_of(TimelinePaper paper, bool landscape, float margin) {
  TimelinePageSpec s;
  s.paper = paper;
  s.landscape = landscape;
  s.margin_mm = margin;
  return s;
}

}  // namespace

TEST(TimelineExport, PageGeometry) {
  struct Case {
    int w, h;
    TimelinePageSpec spec;
    TimelinePageLayout want;
  };
  // The sizes follow from 96 pixels per inch: 1920 pixels are 508 mm and 1080 are 285.75 mm. The
  // fit page adds 10 mm on both sides, giving 528 by 305.75, whatever the landscape flag says. On
  // upright A4 the width left is 190 mm, so the height shrinks to 285.75 * 190 / 508 = 106.875 mm,
  // and centring puts it at (297 - 106.875) / 2 = 95.0625 mm.
  const Case cases[] = {
      {1920, 1080, spec_of(TimelinePaper::fit, false, 10), {528, 305.75f, 10, 10, 508, 285.75f}},
      {1920, 1080, spec_of(TimelinePaper::fit, true, 10), {528, 305.75f, 10, 10, 508, 285.75f}},
      {1920, 1080, spec_of(TimelinePaper::a4, false, 10), {210, 297, 10, 95.0625f, 190, 106.875f}},
      {1920, 1080, spec_of(TimelinePaper::a4, true, 10), {297, 210, 10, 27.09375f, 277, 155.8125f}},
      // a small picture keeps its size and is centred
      {96, 96, spec_of(TimelinePaper::letter, false, 10), {215.9f, 279.4f, 95.25f, 127, 25.4f, 25.4f}},
      // a margin of half the page leaves 1 mm
      {960, 960, spec_of(TimelinePaper::a4, false, 105), {210, 297, 104.5f, 148, 1, 1}},
  };
  for (const Case& c : cases) {
    const TimelinePageLayout got = layout_timeline_page(c.w, c.h, c.spec);
    const float tolerance = 0.001f;
    EXPECT_NEAR(got.page_w, c.want.page_w, tolerance);
    EXPECT_NEAR(got.page_h, c.want.page_h, tolerance);
    EXPECT_NEAR(got.x, c.want.x, tolerance) << c.w << "x" << c.h;
    EXPECT_NEAR(got.y, c.want.y, tolerance) << c.w << "x" << c.h;
    EXPECT_NEAR(got.w, c.want.w, tolerance);
    EXPECT_NEAR(got.h, c.want.h, tolerance);
  }
}

TEST(TimelineExport, ThePdfPageHoldsThePictureOnWhite) {
  Scratch scratch;
  const fs::path fit = scratch.root / "fit.pdf";
  ASSERT_TRUE(export_timeline_pdf(fit, picture_fixtures::make_picture("png", 1920, 1080), spec_of(TimelinePaper::fit, true, 10)));
  run("qpdf --check '" + fit.string() + "'");
  const std::string info = run("pdfinfo '" + fit.string() + "'");
  // The fit page of 528 by 305.75 mm in points: 528 * 72 / 25.4 = 1496.69 and 305.75 * 72 / 25.4 =
  // 866.693.
  EXPECT_EQ(info_field(info, "Page size"), "1496.69 x 866.693 pts") << info;
  EXPECT_EQ(info_field(info, "Title"), "Timeline");
  EXPECT_EQ(info_field(info, "PDF version"), "1.3");
  const std::string images = run("pdfimages -list '" + fit.string() + "'");
  // The picture sits in the PDF with its full pixel size and three colour channels, not scaled
  // down to the page.
  EXPECT_NE(images.find("1920  1080  rgb     3   8  image"), std::string::npos) << images;

  const fs::path a4 = scratch.root / "a4.pdf";
  ASSERT_TRUE(export_timeline_pdf(a4, transparent_png(200, 100), spec_of(TimelinePaper::a4, false, 10)));
  EXPECT_EQ(info_field(run("pdfinfo '" + a4.string() + "'"), "Page size"), "595.276 x 841.89 pts (A4)");
  // The transparent picture prints white, not black: the page's centre pixel (inside the picture)
  // is as light as paper.
  const std::string ppm = run("pdftoppm -r 20 -gray -x 80 -y 110 -W 1 -H 1 '" + a4.string() + "'");
  // back() on an empty string is undefined, so the test must stop here if nothing was printed.
  ASSERT_FALSE(ppm.empty());
  // At 20 dots per inch the A4 page is about 165 by 234 pixels, so the pixel at 80, 110 lies near
  // its middle. The output ends with the pixel data, which for one grey pixel is a single byte.
  EXPECT_GE(static_cast<unsigned char>(ppm.back()), 250u);
}

TEST(TimelineExport, FailuresAndThePngAsItCame) {
  Scratch scratch;
  // This is a readable picture, so the refusal below is about the format and not about damaged
  // data.
  const std::string jpeg = picture_fixtures::make_picture("jpg", 20, 10);
  auto pdf = export_timeline_pdf(scratch.root / "t.pdf", jpeg, spec_of(TimelinePaper::fit, false, 10));
  ASSERT_FALSE(pdf.ok());
  EXPECT_EQ(pdf.error().rfind("Could not read the exported image: ", 0), 0u) << pdf.error();
  EXPECT_FALSE(fs::exists(scratch.root / "t.pdf"));
  // The picture export refuses the same bytes in the same words, and writes a PNG as it came.
  auto not_png = export_timeline_png(scratch.root / "t.png", jpeg);
  ASSERT_FALSE(not_png.ok());
  EXPECT_EQ(not_png.error().rfind("Could not read the exported image: ", 0), 0u) << not_png.error();
  EXPECT_FALSE(fs::exists(scratch.root / "t.png"));
  const std::string png = picture_fixtures::make_picture("png", 20, 10);
  ASSERT_TRUE(export_timeline_png(scratch.root / "t.png", png));
  EXPECT_EQ(tavlen::read_file(scratch.root / "t.png").value_or(""), png);
  // The folder does not exist, so good PNG bytes fail at the writing step, and the message begins
  // differently from that of a reading failure.
  auto missing = export_timeline_png(scratch.root / "nowhere" / "t.png", png);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("Could not save the image: ", 0), 0u);

  EXPECT_FALSE(read_page_spec(Json::parse(R"({"paper": "a3", "landscape": true, "margin_mm": 1})")).ok());
  EXPECT_EQ(read_page_spec(Json::parse(R"({"paper": "a4", "landscape": true})")).error(), "missing field `margin_mm`");
  EXPECT_NEAR(read_page_spec(Json::parse(R"({"paper": "fit", "landscape": false, "margin_mm": 2.5})"))->margin_mm, 2.5f, 0);
  // The event lies two levels down and has a title only. The message is searched rather than
  // compared whole, so words around the field's name do not matter.
  EXPECT_NE(read_outline(Json::parse(R"({"title": "", "subtitle": "", "plotlines": [{"name": "A", "events": [{"title": "x"}]}]})"))
                .error()
                .find("missing field `date`"),
            std::string::npos);
}

TEST(TimelineExport, TheOutlineMatchesItsGoldenBodyAndOpensInLibreOffice) {
  // The input mixes the cases: an unknown key that must be passed over, an event with every field
  // filled, one with only a title, and a plotline without events.
  auto outline = read_outline(Json::parse(R"({
    "title": "Storm Timeline", "subtitle": "Plotline: Main · With Ann", "ignored": 1,
    "plotlines": [
      {"name": "Main", "events": [
        {"title": "Landfall", "date": "Day 3", "gap": "2 days", "document": "Chapter 1",
         "characters": "Ann (31), Bea", "notes": "Rain all night."},
        {"title": "Quiet", "date": "", "gap": "", "document": "", "characters": "", "notes": ""}]},
      {"name": "Side", "events": []}
    ]})"));
  ASSERT_TRUE(outline.ok()) << outline.error();
  auto bytes = build_outline_docx(*outline);
  ASSERT_TRUE(bytes.ok());
  EXPECT_TRUE(office::package_problems(*bytes).empty());
  const std::string body = office::unpack(*bytes)["word/document.xml"];
  const fs::path golden = fs::path(TAVLEN_TEST_DATA) / "timeline_outline_document.xml";
  // With this variable set, the stored body is replaced first and the comparison below then reads
  // back what was just written. Without it, an unreadable golden file counts as "?" and the test
  // fails.
  if (std::getenv("TAVLEN_WRITE_GOLDEN")) {
    ASSERT_TRUE(tavlen::write_file_atomic(golden, body));
  }
  EXPECT_EQ(body, tavlen::read_file(golden).value_or("?"));
  office::Printed printed = office::print_with_office(*bytes, "outline");
  ASSERT_TRUE(printed.converted);
  // The gap of the first event is printed with a label, and the empty plotline gets a line of its
  // own instead of vanishing.
  EXPECT_NE(printed.text.find("Since previous: 2 days"), std::string::npos) << printed.text;
  EXPECT_NE(printed.text.find("(no events)"), std::string::npos);
}
