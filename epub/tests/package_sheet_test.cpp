// The package's fonts and style sheet: font-face pruning, which files are embedded under which
// ids, the store targets' blocks, the missing-bold comments, ornament widths from the picture
// files, and an Arabic book with its fonts through EPUBCheck.
#include <gtest/gtest.h>

#include <unistd.h>
#include <vips/vips.h>

#include <fstream>

#include "bookparts/rtl.h"
#include "epub/epub_package.h"
#include "epub/first_paragraph.h"
#include "epub/font_face_pruning.h"
#include "epub/package_fonts.h"
#include "epub/package_sheet.h"
#include "epub/rtl_marks.h"
#include "epub/tests/epub_fixture.h"
#include "epub/epub_css.h"

namespace tavlen::epub {
namespace package_sheet_test {

// The run record the renderers under test read and fill.
EpubRun run;

namespace fs = std::filesystem;
using compile::ExportTarget;
using style::BodyFont;
using style::ProjectStyleConfig;

// --- Pruning

// A bold face with its fallback, as an eight-space-indented sheet writes it.
constexpr std::string_view kIndentedRule =
    "x {}\n        @font-face {\n"
    "        font-family: 'F';\n"
    "        font-weight: 700;\n"
    "        src: url('../fonts/f-bold.ttf') format('truetype'),\n"
    "             url('../fonts/f-regular.ttf') format('truetype');\n"
    "        }\ny {}";

// The table pairs a sheet and the file names really embedded with the exact text expected back, so
// a change to untouched whitespace fails too. The cases cover the sources of a rule going partly,
// wholly or not at all, and the rule having to stay parsable CSS whichever line is dropped.
TEST(FontFacePruning, KeepsTheSourcesItHasAndTheRuleValid) {
  struct Case {
    std::string css;
    // Bare file names without the "../fonts/" the sheet writes. The transparent std::less<> lets
    // the set be searched with a string_view without building a string.
    std::set<std::string, std::less<>> embedded;
    std::string expected;
  };
  // The face rules as the package generates them for family "F" and file stem "f". They are used
  // after the table, because their layout differs from the hand-indented rule above.
  const std::string baked = font_face_group("F", "f");
  const std::string plain = "body { color: red; }\n";
  const Case cases[] = {
      {plain, {}, plain},
      {std::string(kIndentedRule), {"f-bold.ttf", "f-regular.ttf"}, std::string(kIndentedRule)},
      // Only the regular file: the fallback line takes the "src:" of the dropped line.
      {std::string(kIndentedRule), {"f-regular.ttf"},
       "x {}\n        @font-face {\n        font-family: 'F';\n        font-weight: 700;\n"
       "             src: url('../fonts/f-regular.ttf') format('truetype');\n        }\ny {}"},
      // Only the bold file: the list ends with a semicolon.
      {std::string(kIndentedRule), {"f-bold.ttf"},
       "x {}\n        @font-face {\n        font-family: 'F';\n        font-weight: 700;\n"
       "        src: url('../fonts/f-bold.ttf') format('truetype');\n        }\ny {}"},
      // Neither: the rule goes with its indentation; the line feed before it stays.
      {std::string(kIndentedRule), {}, "x {}\n\ny {}"},
      // No font file at all, and a comment between two rules.
      {"@font-face { src: url(data:font/ttf;base64,AAAA); }\n/* kept */\n@font-face {\n  src: url('../fonts/g-regular.ttf');\n}\n",
       {"g-regular.ttf"}, "\n/* kept */\n@font-face {\n  src: url('../fonts/g-regular.ttf');\n}\n"},
      // Unterminated: copied as it is.
      {"a {}\n@font-face { src: url('../fonts/x-regular.ttf');", {}, "a {}\n@font-face { src: url('../fonts/x-regular.ttf');"},
      // Plain containment: a kept name inside a longer name keeps that line too.
      {"@font-face {\n  src: url('../fonts/f-regular.ttf'),\n       url('../fonts/af-regular.ttf');\n}", {"f-regular.ttf"},
       "@font-face {\n  src: url('../fonts/f-regular.ttf'),\n       url('../fonts/af-regular.ttf');\n}"},
  };
  for (const Case& c : cases) EXPECT_EQ(prune_unembedded_font_faces(c.css, c.embedded), c.expected) << c.css;

  // The baked sheet's own layout: a bold rule whose regular fallback is missing ends its list.
  const std::string pruned = prune_unembedded_font_faces(baked, {"f-bold.ttf", "f-italic.ttf"});
  // With no regular file, the bold rule loses its fallback line, and the comma that led to it must
  // become a semicolon directly before the closing brace.
  EXPECT_NE(pruned.find("src: url('../fonts/f-bold.ttf') format('truetype');\n}"), std::string::npos) << pruned;
  EXPECT_EQ(pruned.find("f-regular"), std::string::npos) << pruned;
  // A comma left before the brace would make the whole src declaration invalid, and a reader would
  // then drop the bold face even though its file is embedded.
  EXPECT_EQ(pruned.find(",\n}"), std::string::npos) << pruned;
}

// --- Fonts

// A built-in font folder of stand-in files: each starts like a TrueType font, and its bytes name it.
struct FontFolder {
  // The process id keeps test programs running side by side apart. Within one process the path is
  // the same for each object, so two FontFolders must not be alive together: the first to go would
  // delete the files of the other.
  fs::path dir = fs::temp_directory_path() / ("tavlen-epub-fonts-" + std::to_string(::getpid()));
  std::shared_ptr<const fonts::FontCache> cache;

  // Writes the whole folder before the cache is built from it. Families a test uses without
  // finding them here, such as Spectral, stand for fonts whose files are absent.
  FontFolder() {
    fs::create_directories(dir / "custom");
    for (const char* stem : {"ebgaramond", "lora", "cardo", "amiri"}) {
      for (const char* variant : {"regular", "italic", "bold", "bold-italic"}) write(dir, stem, variant);
    }
    // Cinzel's bold copies its regular file: no bold face of its own.
    write(dir, "cinzel", "regular");
    // A copy is needed because write() puts the variant name into the bytes: a bold file written
    // that way would differ from the regular one and count as a real bold face. Cinzel also gets
    // no italic files, which the pruning checks on the sheet rely on.
    fs::copy_file(dir / "cinzel-regular.ttf", dir / "cinzel-bold.ttf");
    cache = fonts::FontCache::build_with_dir(dir);
  }
  ~FontFolder() { fs::remove_all(dir); }

  // Creates the folder first, so a test can write into a nested one such as custom/sub. The stream
  // is a temporary that closes at the end of its statement, so the file is complete when this
  // returns.
  static void write(const fs::path& folder, const std::string& stem, const std::string& variant) {
    fs::create_directories(folder);
    // The length 4 is given because the signature starts with a zero byte, where a plain C string
    // would end at once.
    std::ofstream(folder / (stem + "-" + variant + ".ttf"), std::ios::binary)
        << std::string("\0\1\0\0", 4) << stem << "-" << variant;
  }
};

// Flattens each font to "id file" in embedding order, so one vector comparison checks the ids, the
// files, their order and that nothing is listed twice.
std::vector<std::string> ids_of(const PackageFonts& fonts) {
  std::vector<std::string> out;
  for (const EmbeddedFont& font : fonts.fonts) out.push_back(font.id + " " + font.file);
  return out;
}

// Builds one style up step by step and compares the full list each time. The expected order is
// body, heading, element families, then the right-to-left font.
TEST(PackageFonts, EachSourceEmbedsItsFilesOnceUnderItsIds) {
  FontFolder folder;
  const fonts::FontCache* cache = folder.cache.get();
  ProjectStyleConfig style;
  style.body_font = BodyFont::lora;
  const std::vector<std::string> lora = {"font-body-regular lora-regular.ttf", "font-body-italic lora-italic.ttf",
                                         "font-body-bold lora-bold.ttf", "font-body-bold_italic lora-bold-italic.ttf"};
  // The last argument says whether the book runs right to left; std::nullopt means there is no
  // folder of custom fonts.
  EXPECT_EQ(ids_of(embed_package_fonts(style, cache, std::nullopt, false)), lora);
  // The heading family equal to the body family adds nothing.
  style.header_font = style::header_font(BodyFont::lora);
  EXPECT_EQ(ids_of(embed_package_fonts(style, cache, std::nullopt, false)), lora);

  // A heading family, element families (one twice, one equal to the body, heading3 not read), and
  // a right-to-left book.
  style.header_font = style::header_font(BodyFont::cinzel);
  style.advanced_elements.blockquote.font_family = "cardo";
  style.advanced_elements.verse.font_family = "cardo";
  style.advanced_elements.subheading.font_family = "lora";
  style.advanced_elements.heading3.font_family = "ebgaramond";
  // A custom family with no folder to read it from adds no entry and causes no failure.
  style.advanced_elements.inset_block.font_family = "custom:nothere";
  const PackageFonts fonts = embed_package_fonts(style, cache, std::nullopt, true);
  std::vector<std::string> expected = lora;
  // Cinzel gives two entries because the folder holds no italic files for it. Amiri has all four
  // variants there, yet the right-to-left font takes just regular and bold. Cardo, named by two
  // elements, appears once, and its ids carry the stem so that several element families can sit
  // side by side.
  for (const char* more : {"font-hdr-regular cinzel-regular.ttf", "font-hdr-bold cinzel-bold.ttf",
                           "font-elem-cardo-regular cardo-regular.ttf", "font-elem-cardo-italic cardo-italic.ttf",
                           "font-elem-cardo-bold cardo-bold.ttf", "font-elem-cardo-bold_italic cardo-bold-italic.ttf",
                           "font-rtl-regular amiri-regular.ttf", "font-rtl-bold amiri-bold.ttf"}) {
    expected.push_back(more);
  }
  EXPECT_EQ(ids_of(fonts), expected);
  // Cinzel has a bold file but is not listed, since its bytes equal the regular ones. Amiri is not
  // listed either, although its bold differs, so the set does not cover the font added for
  // right-to-left text.
  EXPECT_EQ(fonts.bold_stems, (std::set<std::string, std::less<>>{"lora", "cardo"}));
  // 16 bytes: the 4 of the signature and the 12 of "lora-regular". This shows that the entry
  // carries the content of the file it names.
  EXPECT_EQ(fonts.fonts.front().bytes, std::string("\0\1\0\0lora-regular", 16));

  // An Arabic book set in Amiri lists its files once, as the body's.
  style = ProjectStyleConfig{};
  style.body_font = BodyFont::amiri;
  // Body and right-to-left font name the same files here. Adding regular and bold a second time
  // would give 6 entries and two manifest items for one file.
  EXPECT_EQ(embed_package_fonts(style, cache, std::nullopt, true).fonts.size(), 4u);
}

// Custom fonts are read from a folder by a stem the style supplies, so a stem holding a path must
// not lead to a file. The files such stems would reach do exist here, which makes their absence
// from the result a refusal and not a failed lookup.
TEST(PackageFonts, CustomFontsComeFromTheirFolderOnlyByPlainNames) {
  FontFolder folder;
  const fs::path custom = folder.dir / "custom";
  FontFolder::write(custom, "myhead", "regular");
  FontFolder::write(custom, "myhead", "bold");
  FontFolder::write(custom, "my_block", "italic");
  // Files that a stem with "/" or ".." would reach.
  FontFolder::write(folder.dir, "secret", "regular");
  FontFolder::write(custom / "sub", "deep", "regular");

  ProjectStyleConfig style;
  style.custom_header_font = style::CustomFontSpec{"myhead", "My Head"};
  // Joined to the custom folder, this stem would resolve to secret-regular.ttf one level up.
  style.custom_body_font = style::CustomFontSpec{"../secret", "Secret"};
  auto& e = style.advanced_elements;
  e.verse.font_family = "custom:my_block";
  e.verse.custom_font = style::CustomFontSpec{"my_block", "My Block"};
  e.blockquote.font_family = "custom:sub/deep";
  e.blockquote.custom_font = style::CustomFontSpec{"sub/deep", "Deep"};
  // The same stem as the heading font. Its files are already embedded under the heading's ids, so
  // no block entry is expected for it.
  e.written_note.font_family = "custom:myhead";
  e.written_note.custom_font = style::CustomFontSpec{"myhead", "My Head"};
  // Without a cache no built-in font can be found, so the list holds custom fonts alone.
  const PackageFonts fonts = embed_package_fonts(style, nullptr, custom, false);
  EXPECT_EQ(ids_of(fonts), (std::vector<std::string>{"font-custom-hdr-regular myhead-regular.ttf",
                                                      "font-custom-hdr-bold myhead-bold.ttf",
                                                      "font-custom-block-my_block-italic my_block-italic.ttf"}));
  // my_block has an italic file and nothing else, so it has no bold face to record.
  EXPECT_EQ(fonts.bold_stems, (std::set<std::string, std::less<>>{"myhead"}));
  // Without the folder no custom font is read.
  EXPECT_TRUE(embed_package_fonts(style, nullptr, std::nullopt, false).fonts.empty());
}

TEST(PackageFonts, DistinctBold) {
  // Builds a font file in memory from a variant name and its bytes, the two things these checks
  // vary.
  auto file = [](const char* variant, const char* bytes) {
    return fonts::FontFile{"f", variant, std::make_shared<const std::string>(bytes)};
  };
  EXPECT_TRUE(has_distinct_bold({file("regular", "a"), file("bold", "b")}));
  // One content is the beginning of the other, so the comparison has to cover the whole length.
  EXPECT_TRUE(has_distinct_bold({file("regular", "a"), file("bold", "ab")}));
  EXPECT_FALSE(has_distinct_bold({file("regular", "a"), file("bold", "a")}));
  EXPECT_FALSE(has_distinct_bold({file("regular", "a"), file("italic", "b")}));
  // A bold file with no regular one beside it has nothing to differ from, and the answer is no.
  EXPECT_FALSE(has_distinct_bold({file("bold", "b")}));
  // The first of each variant counts.
  EXPECT_FALSE(has_distinct_bold({file("regular", "a"), file("bold", "a"), file("bold", "b")}));
}

// --- The sheet

constexpr std::string_view kHeadingComment =
    "\n/* heading font has no bold face \u2014 do not let the reader fake one */\nh1, h2, h3 { font-weight: 400; }\n";
// Expected byte for byte, with the selectors for both the dropped and the raised capital. It uses
// "normal" where the heading rule uses 400; CSS treats them alike, but the text comparisons do
// not.
constexpr std::string_view kDropCapComment =
    "\n/* drop-cap font has no bold face \u2014 do not let the reader fake one */\n"
    "p.se-first-paragraph.se-drop-cap span.se-dc-letter,\n"
    "p.se-first-paragraph.se-raised-cap span.se-dc-letter { font-weight: normal; }\n";

// Renders whole sheets against a fresh font folder for each test. The text direction lives in the
// file-wide run record, so it is put back to English before and after each test; otherwise a
// right-to-left case could colour the next one.
class PackageSheet : public ::testing::Test {
 protected:
  void SetUp() override { bookparts::rtl::set_book(run.direction, "en", false); }
  void TearDown() override { bookparts::rtl::set_book(run.direction, "en", false); }
  FontFolder folder;

  // Runs the two steps in the order the sheet needs: direction first, then the fonts, whose list
  // tells the sheet which faces to keep. The rtl flag goes to both, so they cannot disagree.
  // Without a project folder no ornament file can be measured.
  std::string sheet(const ProjectStyleConfig& style, ExportTarget target, bool rtl = false,
                    std::optional<fs::path> project = std::nullopt) {
    bookparts::rtl::set_book(run.direction, rtl ? "ar" : "en", false);
    return package_style_sheet(style, target, embed_package_fonts(style, folder.cache.get(), std::nullopt, rtl),
                               run.direction, project);
  }
};

// Checks which target-specific blocks each store's sheet carries and, as important, which ones it
// lacks.
TEST_F(PackageSheet, TargetBlocks) {
  ProjectStyleConfig style;
  // The line count reaches the Apple block twice: as "4" for the dropped capital and as "4 1" for
  // the raised one, which sinks a single line.
  style.drop_cap.lines = 4;
  const std::string overrides = bake_generic_epub_overrides(style);
  const std::string apple = sheet(style, ExportTarget::apple);
  const std::string apple_block =
      "\np.se-first-paragraph.se-drop-cap::first-letter {\n    -webkit-initial-letter: 4;\n    initial-letter: 4;\n}\n"
      "p.se-first-paragraph.se-raised-cap::first-letter {\n    -webkit-initial-letter: 4 1;\n    initial-letter: 4 1;\n}\n";
  EXPECT_NE(apple.find(apple_block), std::string::npos);
  // The capital needs no float there; only the quotation marks before it hang.
  std::string apple_capital = apple;
  const auto lead = apple_capital.find(kDropCapLeadCss);
  // Has to stop the test on failure, since erasing from npos would throw.
  ASSERT_NE(lead, std::string::npos);
  // The lead rule for quotation marks floats on purpose. With it cut from a copy, any float still
  // found must belong to the capital itself, where it would compete with initial-letter.
  apple_capital.erase(lead, kDropCapLeadCss.size());
  EXPECT_EQ(apple_capital.find("float: left"), std::string::npos);
  EXPECT_EQ(apple.find("Kobo"), std::string::npos);

  const std::string kobo = sheet(style, ExportTarget::kobo);
  const auto block = kobo.find("\n\n/* Kobo engine normalisation */\nbody {\n  margin: 0 !important;\n");
  ASSERT_NE(block, std::string::npos);
  const auto after = kobo.find(overrides);
  ASSERT_NE(after, std::string::npos);
  // Counted from the first of the two line feeds before the Kobo comment to the first byte of the
  // overrides. Any edit to the Kobo block changes this number. Both positions are asserted first
  // because subtracting npos would wrap around.
  EXPECT_EQ(after - block, 246u);  // the Kobo block, then the overrides at once
  // The initial-letter rules belong to the Apple sheet and must not reach Kobo.
  EXPECT_EQ(kobo.find("::first-letter {\n    -webkit"), std::string::npos);

  for (ExportTarget target : {ExportTarget::generic, ExportTarget::kindle}) {
    const std::string text = sheet(style, target);
    EXPECT_NE(text.find(overrides), std::string::npos);
    EXPECT_EQ(text.find("Kobo"), std::string::npos);
  }
}

TEST_F(PackageSheet, MissingBoldFacesAndPrunedFaces) {
  // Sizes are in bytes: the dash takes three in UTF-8, so these 105 bytes are 103 characters. A
  // source file read in another encoding would show up here rather than as a puzzling failed
  // search below.
  EXPECT_EQ(kHeadingComment.size(), 105u);
  EXPECT_EQ(kDropCapComment.size(), 203u);
  ProjectStyleConfig style;  // EB Garamond, headings in the body font, drop caps in the heading font
  // The default family has four differing files in the folder, so neither comment is due and the
  // bold face keeps its source.
  std::string text = sheet(style, ExportTarget::generic);
  EXPECT_EQ(text.find("no bold face"), std::string::npos);
  EXPECT_NE(text.find("url('../fonts/ebgaramond-bold.ttf')"), std::string::npos);

  // Cinzel's bold copies its regular file.
  style.header_font = style::header_font(BodyFont::cinzel);
  text = sheet(style, ExportTarget::generic);
  // Headings and drop caps both use Cinzel now, so both comments are due, joined with nothing
  // between them and the heading's first.
  EXPECT_NE(text.find(std::string(kHeadingComment) + std::string(kDropCapComment)), std::string::npos);
  // The capital now follows the body font, EB Garamond, which has a real bold. Its comment goes
  // while the heading's stays, so the two decisions are separate.
  style.drop_cap.use_heading_font = false;
  text = sheet(style, ExportTarget::generic);
  EXPECT_NE(text.find(kHeadingComment), std::string::npos);
  EXPECT_EQ(text.find(kDropCapComment), std::string::npos);
  // Its italic files are not there, so their faces are gone.
  EXPECT_EQ(text.find("cinzel-italic"), std::string::npos);

  // A body without files of its own: the drop-cap comment, and no face names a missing file.
  style = ProjectStyleConfig{};
  // No Spectral file exists in the folder, so the family has no bold stem and every source naming
  // one of its files must be pruned.
  style.body_font = BodyFont::spectral;
  style.drop_cap.use_heading_font = false;
  text = sheet(style, ExportTarget::generic);
  EXPECT_NE(text.find(kDropCapComment), std::string::npos);
  // The hyphen makes this match file names such as spectral-regular.ttf and not a mere mention of
  // the family.
  EXPECT_EQ(text.find("spectral-"), std::string::npos);
}

TEST_F(PackageSheet, RightToLeftBooksPutAmiriFirst) {
  const ProjectStyleConfig style;
  const std::string text = sheet(style, ExportTarget::generic, true);
  // rfind with position 0 can match nowhere but at the very start, so this is a prefix test: the
  // Arabic faces come before everything else in the sheet.
  EXPECT_EQ(text.rfind(arabic_font_faces(), 0), 0u) << text.substr(0, 300);
  EXPECT_NE(text.find(".se-rtl "), std::string::npos);
  // Without the Amiri files the faces that name them go.
  bookparts::rtl::set_book(run.direction, "ar", false);
  // Calls the sheet directly, because the helper would embed the Amiri files. The direction is
  // still Arabic, so it is the empty font list that removes the faces.
  const std::string bare = package_style_sheet(style, ExportTarget::generic, PackageFonts{}, run.direction, std::nullopt);
  EXPECT_EQ(bare.find("amiri-"), std::string::npos);
  // The Amiri files are in the folder this time, but a left-to-right book has no use for them.
  EXPECT_EQ(sheet(style, ExportTarget::generic).find("amiri-"), std::string::npos);
}

// Makes a real PNG of the given size in memory, since the ornament rule reads the dimensions from
// the file. The picture is plain black; its content plays no part.
std::string png_of(int width, int height) {
  // A static local, so libvips is started once, on the first call. VIPS_INIT returns 0 on success.
  static const bool ready = VIPS_INIT("epub-tests") == 0;
  EXPECT_TRUE(ready);
  VipsImage* image = nullptr;
  EXPECT_EQ(vips_black(&image, width, height, nullptr), 0);
  void* buffer = nullptr;
  size_t length = 0;
  EXPECT_EQ(vips_pngsave_buffer(image, &buffer, &length, nullptr), 0);
  // Copies the bytes out before the buffer, which libvips allocated with GLib, is given back with
  // g_free.
  std::string out(static_cast<const char*>(buffer), length);
  g_free(buffer);
  g_object_unref(image);
  return out;
}

// The expected widths all follow from the ornament's width in ems over a 30em line. 600x200 at 1em
// is 3em wide, so 10%. 6000x100 would be 200% and stops at 100%. 10x1000 would be about 0.03% and
// is raised to 1%.
TEST_F(PackageSheet, OrnamentWidthsComeFromThePictureFiles) {
  testing::Book book;
  struct Case {
    int width, height;
    // A size of 0 is treated as 0.1em: 600x20 is 30 times as wide as tall, so 3em, and again 10%.
    float size_em;
    const char* expected;
  };
  const Case cases[] = {
      {600, 200, 1.0f, "600x200 at 1em tall. */\n.scene-break img.scene-break-img { width: 10.0%;"},
      {6000, 100, 1.0f, "6000x100 at 1em tall. */\n.scene-break img.scene-break-img { width: 100.0%;"},
      {10, 1000, 1.0f, "10x1000 at 1em tall. */\n.scene-break img.scene-break-img { width: 1.0%;"},
      {600, 20, 0.0f, "600x20 at 0.1em tall. */\n.scene-break img.scene-break-img { width: 10.0%;"},
  };
  for (const Case& c : cases) {
    const std::string name = "orn-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    std::ofstream(book.folder / ".tavlen-assets" / name, std::ios::binary) << png_of(c.width, c.height);
    ProjectStyleConfig style;
    style.scene_break.style = style::SceneBreakStyle::custom;
    // The folder in the stored path does not exist in the book. The rule is still expected, so the
    // picture is found in .tavlen-assets by its file name.
    style.scene_break.custom_path = "../somewhere/" + name;
    style.scene_break.ornament_size_em = c.size_em;
    const std::string text = sheet(style, ExportTarget::generic, false, book.folder);
    EXPECT_NE(text.find("\n/* Ornament width derived from the file's own " + std::string(c.expected) +
                        " height: auto; max-height: none; }\n"),
              std::string::npos)
        << text.substr(text.size() - 300);
  }
  // The chapter ornament, after the scene break's; a file that is no picture gives no rule.
  std::ofstream(book.folder / ".tavlen-assets" / "broken.png") << "not a picture";
  ProjectStyleConfig style;
  style.scene_break.style = style::SceneBreakStyle::custom;
  style.scene_break.custom_path = "broken.png";
  // Reuses a picture the loop above wrote, so this part cannot run without that case.
  style.chapter_header.ornament_image = "orn-600x200.png";
  // 600x200 at 1.5em is 4.5em wide, which gives the 15% expected below.
  style.chapter_header.typography.ornament_size_em = 1.5f;
  const std::string text = sheet(style, ExportTarget::generic, false, book.folder);
  // The capital O matters: the chapter's own comment says "ornament width" in lower case, so it
  // does not match here.
  EXPECT_EQ(text.find("Ornament width"), std::string::npos);
  const std::string chapter =
      "\n/* Chapter ornament width derived from the file's own 600x200 at 1.5em tall. */\n"
      ".chapter-ornament img.chapter-ornament-img { width: 15.0%; height: auto; max-height: none; }\n";
  // Compares the tail of the sheet, so the chapter rule must be the last thing in it.
  EXPECT_EQ(text.substr(text.size() - chapter.size()), chapter);
  // The same style without a project folder: there is no file to measure, so no rule is written.
  EXPECT_EQ(sheet(style, ExportTarget::generic).find("Chapter ornament width"), std::string::npos);
}

TEST(EpubFonts, AnArabicBookWithItsFontsPassesEpubcheckForEveryTarget) {
  const auto cache = fonts::FontCache::build_with_dir(TAVLEN_FONTS_DIR);
  testing::Book book;
  // Nothing in this test sets the direction, so the language of the request alone has to turn the
  // book right to left.
  book.request.metadata.language = "ar";
  book.sections[3].content = testing::tiptap({"p:مرحبا بكم في الكتاب.", "---", "p:Latin words as well."});
  std::ofstream(book.folder / ".tavlen-assets" / "orn.png", std::ios::binary) << png_of(300, 100);
  ProjectStyleConfig style;
  style.body_font = BodyFont::lora;
  style.header_font = style::header_font(BodyFont::cinzel);
  style.advanced_elements.blockquote.font_family = "cardo";
  style.scene_break.style = style::SceneBreakStyle::custom;
  style.scene_break.custom_path = "orn.png";
  for (ExportTarget target : {ExportTarget::generic, ExportTarget::apple, ExportTarget::kindle, ExportTarget::kobo}) {
    SCOPED_TRACE(compile::target_name(target));
    book.request.target = target;
    auto package = assemble_epub(run, PackageInput{book.request, book.sections, style, cache.get(), "k"});
    // Stops here on failure, as everything below reads the package.
    ASSERT_TRUE(package) << package.error();
    EXPECT_EQ(testing::epubcheck_problems(*package), "");
    EXPECT_EQ(testing::link_faults(*package), std::vector<std::string>{});
    // Both stay empty if the package lacks the entry, and the searches below then fail.
    std::string opf, css;
    for (const auto& [name, bytes] : testing::entries_of(*package)) {
      if (name == "OEBPS/content.opf") opf = bytes;
      if (name == "OEBPS/Styles/main.css") css = bytes;
    }
    // Each item ties an id to its href, so a font stored under another name or id is caught.
    for (const char* item : {"<item id=\"font-rtl-regular\" href=\"fonts/amiri-regular.ttf\" media-type=\"font/ttf\"/>",
                             "<item id=\"font-rtl-bold\" href=\"fonts/amiri-bold.ttf\" media-type=\"font/ttf\"/>",
                             "<item id=\"font-body-regular\" href=\"fonts/lora-regular.ttf\""}) {
      EXPECT_NE(opf.find(item), std::string::npos) << item << "\n" << opf;
    }
    EXPECT_EQ(css.rfind(arabic_font_faces(), 0), 0u);
    EXPECT_NE(css.find("Ornament width derived from the file's own 300x100"), std::string::npos);
  }
}

}  // namespace package_sheet_test
}  // namespace tavlen::epub
