// The pictures of a whole package: renamed pictures named by their new names in every document,
// pictures the package cannot carry left out without a dangling reference and with one warning,
// the cover's cap and the faded copies of the Kindle target, all checked by EPUBCheck.
#include <gtest/gtest.h>

#include <vips/vips.h>

#include <fstream>
#include <set>

#include "common/digest.h"
#include "common/json.h"
#include "compile/run_compile.h"
#include "epub/build_state.h"
#include "epub/epub_package.h"
#include "epub/package_pictures.h"
#include "epub/tests/epub_fixture.h"
#include "pictures/picture_convert.h"

namespace tavlen::epub {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Round brackets are needed: in braces, 64 and 'a' would be read as two characters instead of a
// count and a letter.
const std::string kHash(64, 'a');
const std::string kOther(64, 'b');

// Makes a black picture of the given size, with the suffix choosing the file format. Tests tell
// pictures apart by their width, so the sizes passed in matter more than the content.
std::string encoded(int w, int h, const char* suffix) {
  pictures::start_vips();
  VipsImage* black = nullptr;
  vips_black(&black, w, h, "bands", 3, nullptr);
  VipsImage* cast = nullptr;
  vips_cast_uchar(black, &cast, nullptr);
  // Tells the encoder that the three bands are colour channels.
  cast->Type = VIPS_INTERPRETATION_sRGB;
  void* buffer = nullptr;
  size_t length = 0;
  // EXPECT rather than ASSERT, because the latter returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(vips_image_write_to_buffer(cast, suffix, &buffer, &length, nullptr), 0);
  // The length is passed because picture data holds zero bytes, which would end a C string early.
  // The bytes are copied before the library's buffer is freed.
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  g_object_unref(cast);
  g_object_unref(black);
  return bytes;
}

// Bytes that cannot be decoded give 0, and so does the empty string that entry returns for an
// absent file. A missing picture therefore shows up as a wrong width instead of a crash. The image
// reads from the caller's bytes without copying them, so it is released before returning.
int width_of(const std::string& bytes) {
  VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  if (!image) return 0;
  const int width = image->Xsize;
  g_object_unref(image);
  return width;
}

void put(const Book& book, const std::string& name, const std::string& bytes) {
  std::ofstream(book.folder / ".tavlen-assets" / name, std::ios::binary) << bytes;
}

Json image(const std::string& src) { return {{"type", "image"}, {"attrs", {{"src", src}, {"alt", "A picture"}}}}; }

// A chapter that shows the picture in its text and in a footnote.
std::string body_with(const std::string& src) {
  const Json note = {{"type", "doc"}, {"content", {image(src)}}};
  // The footnote is a document of its own, stored as JSON text inside an attribute. A picture in
  // it is found only by parsing that text again, so a walk over the outer nodes alone would miss
  // it.
  const Json paragraph = {{"type", "paragraph"},
                          {"content", {{{"type", "text"}, {"text", "See the plate."}},
                                       {{"type", "footnoteRef"}, {"attrs", {{"noteContent", note.dump()}}}}}}};
  return Json{{"type", "doc"}, {"content", {paragraph, image(src)}}}.dump();
}

// An absent entry and an empty one both give an empty string, and the tests below read that as not
// in the package.
std::string entry(const std::string& package, const std::string& name) {
  for (const auto& [n, bytes] : entries_of(package)) {
    if (n == name) return bytes;
  }
  return "";
}

// Every text document of the package joined, to look for references.
std::string all_documents(const std::string& package) {
  // Only pages and the package file are joined. A picture named in a stylesheet would not be seen
  // here.
  std::string text;
  for (const auto& [name, bytes] : entries_of(package)) {
    if (name.ends_with(".xhtml") || name.ends_with(".opf")) text += bytes;
  }
  return text;
}

struct Built {
  std::string package;
  std::vector<compile::ExportWarning> warnings;
};

Built build(const Book& book, const style::ProjectStyleConfig& style) {
  const std::shared_ptr<const fonts::FontCache> fonts;
  const std::string draft = "draft-1";
  auto warnings = write_epub(compile::WriterInput{book.request, book.sections, style, fonts, draft});
  EXPECT_TRUE(warnings) << warnings.error();
  std::ifstream in(book.request.output_path, std::ios::binary);
  // On failure the expectation above has already been recorded, and an empty list is returned
  // because the result holds no warnings to read.
  return {std::string(std::istreambuf_iterator<char>(in), {}), warnings ? *warnings : std::vector<compile::ExportWarning>{}};
}

TEST(PackagePictures, ARenamedPictureIsNamedByItsNewNameInEveryDocument) {
  Book book;
  put(book, kHash + ".webp", encoded(40, 30, ".webp"));
  book.sections.push_back(section("plates", "Plates", "chapter", body_with(kHash + ".webp")));
  style::ProjectStyleConfig style;
  // Endnotes put the note's picture into a file of its own, so the new name has to reach a
  // document other than the chapter.
  style.notes.style = style::NoteStyle::endnote;
  const Built built = build(book, style);
  EXPECT_EQ(entry(built.package, "OEBPS/Images/" + kHash + ".webp"), "");
  EXPECT_NE(entry(built.package, "OEBPS/Images/" + kHash + ".jpg"), "");
  const std::string endnotes = entry(built.package, "OEBPS/Text/endnotes.xhtml");
  EXPECT_NE(endnotes.find("src=\"../Images/" + kHash + ".jpg\""), std::string::npos) << endnotes;
  const std::string documents = all_documents(built.package);
  // The package file is part of this text, so the old ending must be gone from the manifest as
  // well as from the pages.
  EXPECT_EQ(documents.find(".webp"), std::string::npos);
  EXPECT_NE(documents.find("href=\"Images/" + kHash + ".jpg\" media-type=\"image/jpeg\""), std::string::npos);
  EXPECT_EQ(link_faults(built.package), std::vector<std::string>{});
  EXPECT_EQ(epubcheck_problems(built.package), "");
  EXPECT_TRUE(built.warnings.empty());
}

TEST(PackagePictures, APictureThePackageCannotCarryLeavesNoReferenceAndOneWarning) {
  struct Case {
    std::string name;
    std::optional<std::string> bytes;  // none: the file is missing
    std::string reason;
  };
  // The second file has a picture's name but plain text inside. Its warning names text/plain, so
  // the type is judged by the bytes and not by the ending.
  const Case cases[] = {
      {kHash + ".png", std::nullopt, "could not be found"},
      {kHash + ".png", std::string("just some text\n"), "is not a picture an e-book can carry (text/plain)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Book book;
    if (c.bytes) put(book, c.name, *c.bytes);
    put(book, kOther + ".png", encoded(10, 10, ".png"));
    book.sections.push_back(section("plates", "Plates", "chapter", body_with(c.name)));
    auto page = section("plate", "A Plate", "full_page_image");
    page.title_image_path = c.name;
    // The bad picture is now used three times, in the text, in a footnote and as a full page, yet
    // a single warning is expected.
    book.sections.push_back(page);
    book.sections.push_back(section("kept", "Kept", "chapter", Json{{"type", "doc"}, {"content", {image(kOther + ".png")}}}.dump()));
    for (auto notes : {style::NoteStyle::footnote, style::NoteStyle::endnote}) {
      style::ProjectStyleConfig style;
      style.notes.style = notes;
      const Built built = build(book, style);
      EXPECT_EQ(all_documents(built.package).find(c.name), std::string::npos);
      // The good picture must survive, which shows that only references to the bad one are
      // removed.
      EXPECT_NE(all_documents(built.package).find(kOther + ".png"), std::string::npos);
      ASSERT_EQ(built.warnings.size(), 1U);
      EXPECT_EQ(built.warnings[0].kind, "image");
      EXPECT_NE(built.warnings[0].message.find("\"" + c.name + "\" " + c.reason), std::string::npos)
          << built.warnings[0].message;
      EXPECT_EQ(link_faults(built.package), std::vector<std::string>{});
      if (notes == style::NoteStyle::endnote) {
        EXPECT_EQ(epubcheck_problems(built.package), "");
      }
    }
  }
}

TEST(PackagePictures, TheCoverHasItsOwnCapAndKindleBackgroundsAFadedCopy) {
  Book book;
  put(book, "cover.png", encoded(3000, 2000, ".jpg"));  // a JPEG under a PNG's name
  put(book, kHash + ".jpeg", encoded(3000, 2000, ".jpg"));
  const std::string gif = *base64_decode("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
  put(book, kOther + ".gif", gif);
  put(book, "drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg>");
  book.sections[3].title_image_path = kHash + ".jpeg";
  book.sections.push_back(section("more", "More", "chapter",
                                  Json{{"type", "doc"}, {"content", {image(kOther + ".gif"), image("drawing.svg")}}}.dump()));
  book.request.target = compile::ExportTarget::kindle;
  style::ProjectStyleConfig style;
  style.book_metadata.cover_image_path = "cover.png";
  style.chapter_header.chapter_image_position = "Background Cover";
  style.chapter_header.bg_cover_image_opacity = 60;
  const Built built = build(book, style);
  // The cover is shrunk from 3000 to 2560 wide while the chapter picture of the same size goes
  // down to 1236, and its faded copy matches it. The cover's ending changes to .jpg because its
  // content is JPEG, whereas .jpeg already fits and stays.
  EXPECT_EQ(width_of(entry(built.package, "OEBPS/Images/cover.jpg")), 2560);
  EXPECT_EQ(width_of(entry(built.package, "OEBPS/Images/" + kHash + ".jpeg")), 1236);
  EXPECT_EQ(width_of(entry(built.package, "OEBPS/Images/" + kHash + "-fade60.jpg")), 1236);
  // Compared byte for byte: a GIF must pass through without being encoded again.
  EXPECT_EQ(entry(built.package, "OEBPS/Images/" + kOther + ".gif"), gif);
  EXPECT_NE(entry(built.package, "OEBPS/Images/drawing.svg"), "");
  const std::string opf = entry(built.package, "OEBPS/content.opf");
  EXPECT_NE(opf.find("href=\"Images/cover.jpg\" media-type=\"image/jpeg\" properties=\"cover-image\""), std::string::npos)
      << opf;
  // The cover page scales its picture in an SVG image element.
  EXPECT_NE(all_documents(built.package).find("xlink:href=\"../Images/cover.jpg\""), std::string::npos);
  EXPECT_EQ(link_faults(built.package), std::vector<std::string>{});
  EXPECT_EQ(epubcheck_problems(built.package), "");
}

// A WebP delivered as JPEG must not take the name of another picture of the book.
TEST(PackagePictures, ARenamedPictureNeverTakesAnotherPicturesName) {
  Book book;
  put(book, "plate.webp", encoded(12, 10, ".webp"));
  put(book, "plate.jpg", encoded(30, 10, ".jpg"));
  book.sections.push_back(section("plates", "Plates", "chapter",
                                  Json{{"type", "doc"}, {"content", {image("plate.webp"), image("plate.jpg")}}}.dump()));
  const Built built = build(book, style::ProjectStyleConfig{});
  // Converting plate.webp would give plate.jpg, which is taken, so it becomes plate-2.jpg. The
  // widths prove which is which: 30 for the original JPEG and 12 for the converted picture.
  EXPECT_EQ(width_of(entry(built.package, "OEBPS/Images/plate.jpg")), 30);
  EXPECT_EQ(width_of(entry(built.package, "OEBPS/Images/plate-2.jpg")), 12);
  const std::string documents = all_documents(built.package);
  EXPECT_NE(documents.find("src=\"../Images/plate-2.jpg\""), std::string::npos);
  EXPECT_NE(documents.find("src=\"../Images/plate.jpg\""), std::string::npos);
  EXPECT_EQ(link_faults(built.package), std::vector<std::string>{});
}

// A picture the author named, found in the project's "Images" folder.
void put_named(const Book& book, const std::string& name, const std::string& bytes) {
  fs::create_directories(book.folder / "Images");
  std::ofstream(book.folder / "Images" / name, std::ios::binary) << bytes;
}

// The mean of the picture's first band.
double mean_of(const std::string& bytes) {
  // A failure gives -1, which no mean of these unsigned pixel values can be, so it cannot pass for
  // a black picture's 0.
  VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  if (!image) return -1;
  VipsImage* band = nullptr;
  double mean = -1;
  if (vips_extract_band(image, &band, 0, nullptr) == 0) {
    vips_avg(band, &mean, nullptr);
    g_object_unref(band);
  }
  g_object_unref(image);
  return mean;
}

// Every value of the attribute in the text, in order.
std::vector<std::string> attribute_values(const std::string& text, const std::string& attribute) {
  std::vector<std::string> out;
  // The leading space and the equals sign keep the match to the whole attribute name: looking for
  // id does not stop at idref or xml:id.
  const std::string open = " " + attribute + "=\"";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t start = at + open.size();
    out.push_back(text.substr(start, text.find('"', start) - start));
  }
  return out;
}

// File names with characters an href must escape or encode get plain names, on every page that
// shows a picture, and names that differ only in such characters keep distinct manifest ids.
TEST(PackagePictures, PictureNamesWithCharactersAnHrefCannotHoldAreRenamedEverywhere) {
  struct Case {
    std::string listed;
    std::string packaged;
  };
  // Each character that is not allowed becomes a hyphen, and é becomes one hyphen although it
  // takes two bytes in UTF-8. Dots stay. A name that is then taken gets a number, so a&b.png
  // becomes a-b-2.png beside the real a-b.png.
  const Case cases[] = {
      {"a&b.png", "a-b-2.png"},  // "a-b.png" is another picture of the book
      {"50%.png", "50-.png"},
      {"x#1.png", "x-1.png"},
      {"my photo.png", "my-photo.png"},
      {"caf\u00e9.png", "caf-.png"},
      {"a.b.png", "a.b.png"},
      {"a-b.png", "a-b.png"},
      {"b&w.webp", "b-w.jpg"},  // renamed for its type as well
  };
  for (const auto target : {compile::ExportTarget::generic, compile::ExportTarget::kindle,
                            compile::ExportTarget::apple, compile::ExportTarget::kobo}) {
    SCOPED_TRACE(static_cast<int>(target));
    Book book;
    for (const Case& c : cases) {
      put_named(book, c.listed, c.listed.ends_with(".webp") ? encoded(12, 10, ".webp") : encoded(12, 10, ".png"));
    }
    book.request.target = target;
    // From here on the awkward names are spread over the places that can show a picture: author
    // photo, part, chapter opener, text, full page, cover, ornament and scene break. A place that
    // kept the old name would leave a broken link.
    book.request.metadata.author_photo_path = "my photo.png";
    book.sections[2].title_image_path = "a&b.png";  // the part
    book.sections[3].title_image_path = "x#1.png";  // a chapter opener
    Json text = Json::array();
    for (const Case& c : cases) text.push_back(image(c.listed));
    book.sections.push_back(section("plates", "Plates", "chapter", Json{{"type", "doc"}, {"content", text}}.dump()));
    auto plate = section("plate", "A Plate", "full_page_image");
    plate.title_image_path = "50%.png";
    book.sections.push_back(plate);
    book.sections.push_back(section("about", "About the Author", "about_author", tiptap({"p:Born somewhere."})));
    style::ProjectStyleConfig style;
    style.book_metadata.cover_image_path = "b&w.webp";
    style.special_pages.about_author.layout = style::AboutAuthorLayout::with_photo;
    style.chapter_header.chapter_image_position = "Background Cover";
    style.chapter_header.bg_cover_image_opacity = 60;
    style.chapter_header.ornament_image = "x#1.png";
    style.scene_break.style = style::SceneBreakStyle::custom;
    style.scene_break.custom_path = "a&b.png";
    const Built built = build(book, style);
    for (const Case& c : cases) EXPECT_NE(entry(built.package, "OEBPS/Images/" + c.packaged), "") << c.packaged;
    const std::string documents = all_documents(built.package);
    // The ampersands are searched for in their escaped form, as they would stand in XHTML. The
    // percent sign is searched for together with .png, so that widths in styles do not match.
    for (const char* kept : {"&amp;b", "50%.png", "x#1", "my photo", "caf\u00e9", "b&amp;w"}) {
      EXPECT_EQ(documents.find(kept), std::string::npos) << kept;
    }
    const std::vector<std::string> ids = attribute_values(entry(built.package, "OEBPS/content.opf"), "id");
    // A set drops duplicates, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_TRUE(built.warnings.empty());
    EXPECT_EQ(link_faults(built.package), std::vector<std::string>{});
    EXPECT_EQ(epubcheck_problems(built.package), "");
  }
}

// The cover keeps its cap and its manifest mark when its new name makes way for another picture.
TEST(PackagePictures, TheCoverIsMarkedAndCappedByItsOwnFileWhenRenamed) {
  Book book;
  put(book, "front.png", encoded(3000, 2000, ".jpg"));  // a JPEG under a PNG's name
  put(book, "front.jpg", encoded(3000, 2000, ".jpg"));
  book.sections.push_back(section("plates", "Plates", "chapter", Json{{"type", "doc"}, {"content", {image("front.jpg")}}}.dump()));
  style::ProjectStyleConfig style;
  style.book_metadata.cover_image_path = "front.png";
  const Built built = build(book, style);
  // The cover's content is JPEG, so front.png would become front.jpg, but that name belongs to
  // another picture. The larger cap must follow the cover to front-2.jpg, while the ordinary
  // front.jpg is held to 1600.
  EXPECT_EQ(width_of(entry(built.package, "OEBPS/Images/front-2.jpg")), 2560);
  EXPECT_EQ(width_of(entry(built.package, "OEBPS/Images/front.jpg")), 1600);
  const std::string opf = entry(built.package, "OEBPS/content.opf");
  EXPECT_NE(opf.find("href=\"Images/front-2.jpg\" media-type=\"image/jpeg\" properties=\"cover-image\""),
            std::string::npos)
      << opf;
  // The first and last occurrence are the same, so exactly one manifest item is marked as the
  // cover.
  EXPECT_EQ(opf.find("cover-image"), opf.rfind("cover-image")) << opf;
  EXPECT_EQ(link_faults(built.package), std::vector<std::string>{});
  EXPECT_EQ(epubcheck_problems(built.package), "");
}

// A picture of the book named like a faded copy keeps its bytes; the copy takes a free name.
TEST(PackagePictures, AFadedCopyNeverTakesTheNameOfAPictureOfTheBook) {
  Book book;
  put(book, "x.png", encoded(40, 30, ".png"));
  put(book, "x-fade60.png", encoded(20, 10, ".png"));
  book.sections[3].title_image_path = "x.png";
  book.sections.push_back(section("plates", "Plates", "chapter", Json{{"type", "doc"}, {"content", {image("x-fade60.png")}}}.dump()));
  book.request.target = compile::ExportTarget::kindle;
  style::ProjectStyleConfig style;
  style.chapter_header.chapter_image_position = "Background Cover";
  style.chapter_header.bg_cover_image_opacity = 60;
  const Built built = build(book, style);
  const std::string own = entry(built.package, "OEBPS/Images/x-fade60.png");
  EXPECT_EQ(width_of(own), 20);
  EXPECT_DOUBLE_EQ(mean_of(own), 0);
  const std::string faded = entry(built.package, "OEBPS/Images/x-fade60-2.png");
  EXPECT_EQ(width_of(faded), 40);
  // Black shown at 60 percent over white leaves 40 percent of 255, which is 102. Exact equality
  // works because PNG is lossless. The book's own picture above stays at 0, so it was neither
  // faded nor overwritten.
  EXPECT_DOUBLE_EQ(mean_of(faded), 102);
  // Section files are numbered from one, so sections[3] is the fourth file.
  const std::string opener = entry(built.package, "OEBPS/Text/section-0004.xhtml");
  EXPECT_NE(opener.find("url(../Images/x-fade60-2.png)"), std::string::npos) << opener;
  EXPECT_NE(all_documents(built.package).find("src=\"../Images/x-fade60.png\""), std::string::npos);
  EXPECT_EQ(link_faults(built.package), std::vector<std::string>{});
  EXPECT_EQ(epubcheck_problems(built.package), "");
}

TEST(PackagePictures, ReferencesAreRewrittenOnlyWhereTheWholeNameMatches) {
  // The name x.web is also the beginning of x.webp. A plain text replacement would turn the second
  // reference into x.jpgp.
  const std::vector<std::pair<std::string, std::string>> renames{{"x.web", "x.jpg"}};
  EXPECT_EQ(renamed_picture_refs(R"(<img src="../Images/x.web"/><img src="../Images/x.webp"/>)", renames),
            R"(<img src="../Images/x.jpg"/><img src="../Images/x.webp"/>)");
  // Removing a picture takes out its whole element, in HTML and in SVG alike, but leaves the
  // surrounding svg and text in place. An ordinary link to the same file is not a shown picture
  // and stays.
  EXPECT_EQ(without_picture_refs(R"(<p>a<img src="../Images/x.png" alt=""/>b</p><svg><image xlink:href="../Images/x.png"/></svg>)"
                                 R"(<a href="../Images/x.png">x</a>)",
                                 {"x.png"}),
            R"(<p>ab</p><svg></svg><a href="../Images/x.png">x</a>)");
}

}  // namespace
}  // namespace tavlen::epub
