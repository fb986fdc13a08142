// The page-estimate check: its result line, and the tool run on a book named by a relative path.
#include "tools/page_estimate_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "common/atomic_file.h"
#include "pictures/picture_convert.h"
#include "project/database.h"
#include "style/stored_codec.h"
#include "typeset/tests/pdf_tools.h"
#include "typeset/tests/tiptap_json.h"

using namespace tavlen;
using namespace tavlen::typeset::testing;
namespace fs = std::filesystem;

// The check is tested at both ends: the result line as exact text, and a whole run on a small book
// whose PDF is then read with pdfimages and pdftotext. The second test changes the current folder
// of the whole process around each run, so that folder must be put back before anything can end
// the test.
TEST(PageEstimateCheck, RatioLineRoundsToThreeAndOneDecimalsWithTheSign) {
  using tavlen::tools::page_estimate_check::ratio_line;
  EXPECT_EQ(ratio_line(171, 160), "real / estimate ratio: 1.069  (+6.9%)");
  // Both figures are exact ties: 150 / 160 is 0.9375 and the difference is -6.25%. They go to the
  // even digit, 0.938 and -6.2.
  EXPECT_EQ(ratio_line(150, 160), "real / estimate ratio: 0.938  (-6.2%)");
  EXPECT_EQ(ratio_line(1, 1), "real / estimate ratio: 1.000  (+0.0%)");
}

// A book beside its "Images" folder, named from its own folder ("book.tavlen") and from the one
// above it ("<folder>/book.tavlen"): the picture is found either way and the PDF is written.
TEST(PageEstimateCheck, ARelativeProjectPathFindsTheBooksPictures) {
  TempFolder temp("estimate-check");
  fs::path project = temp.path / "book.tavlen";
  {
    // The inner block closes the database before the tool opens the same file.
    project::Services services;
    style::provide_style(services);
    auto db = project::Database::open(project, services);
    ASSERT_TRUE(db) << db.error();
    auto roots = binder::seed_system_folders(*db);
    ASSERT_TRUE(roots) << roots.error();
    binder::Document chapter;
    chapter.id = "one";
    chapter.parent_id = roots->draft_id;
    chapter.name = "One";
    chapter.doc_type = "chapter";
    chapter.content =
        doc({para("It began."), node("image", {}, {{"src", "Images/pic.png"}}), para("It ended.")}).dump();
    chapter.created_at = chapter.updated_at = "2026-01-01T00:00:00Z";
    auto created = binder::create_document(*db, chapter);
    ASSERT_TRUE(created) << created.error();
  }
  fs::create_directories(temp.path / "Images");
  // Two by two pixels of four bytes each make the 16 bytes.
  auto png = pictures::rgba_to_png(2, 2, std::string(16, '\x40'));
  ASSERT_TRUE(png);
  ASSERT_TRUE(write_file_atomic(temp.path / "Images" / "pic.png", *png));

  const fs::path was = fs::current_path();
  struct Case {
    fs::path from;
    std::string argument;
  } cases[] = {{temp.path, "book.tavlen"}, {temp.path.parent_path(), temp.path.filename().string() + "/book.tavlen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    fs::path out = temp.path / "out";
    // Without this, the PDF of the first case could pass for that of the second.
    fs::remove_all(out);
    fs::create_directories(out);
    fs::current_path(c.from);
    int status = tools::page_estimate_check::run({c.argument, out.string()});
    // The folder is restored before the status is checked, because a failed ASSERT returns at
    // once.
    fs::current_path(was);
    ASSERT_EQ(status, 0);
    fs::path pdf = out / "book_page_estimate_check.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    // The spaces around the word match the type column of the listing, which has such a row only
    // if a picture is in the PDF.
    EXPECT_NE(run_tool("pdfimages -list '" + pdf.string() + "'").find(" image "), std::string::npos);
    // This sentence follows the picture, so the text after it was set too.
    EXPECT_NE(run_tool("pdftotext '" + pdf.string() + "' -").find("It ended."), std::string::npos);
  }
}
