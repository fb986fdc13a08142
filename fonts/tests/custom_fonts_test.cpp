// The custom-font folder over real font files: names and paths, the manifest, uploads of static
// and variable fonts, font sets and the cache's families added after start-up.
#include <ft2build.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "common/applog.h"
#include "common/atomic_file.h"
#include "fonts/custom_fonts.h"
#include "fonts/font_bundle.h"
#include "fonts/font_cache.h"
#include "fonts/font_face_info.h"
#include "fonts/font_instance.h"
#include "fonts/font_preparation.h"
#include "fonts/font_upload.h"
#include "fonts/tests/temp_dir.h"

namespace fs = std::filesystem;
using namespace tavlen::fonts;
using tavlen::style::CustomFontSpec;

namespace custom_fonts_test {

// The tests use real fonts installed on the system, so they fail on a machine without the DejaVu
// and Inter variable fonts in these folders.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";
const fs::path kSerif = kDejaVu / "DejaVuSerif.ttf";
const fs::path kSerifBold = kDejaVu / "DejaVuSerif-Bold.ttf";
const fs::path kInterVf = "/usr/share/fonts/truetype/inter-vf";
const fs::path kInterRoman = kInterVf / "InterDisplay-roman.var.ttf";
const fs::path kInterItalic = kInterVf / "InterDisplay-italic.var.ttf";

// Fixes the folder prefix so that a test can simply declare `TempDir dir;` and work below
// `dir.path`.
struct TempDir : tavlen::fonts::testing::TempDir {
  TempDir() : tavlen::fonts::testing::TempDir("tavlen-custom-fonts-") {}
};

// The parent folders are made first because an output stream creates the file but no folder. The
// stream is a temporary, so the bytes are flushed and the file closed when the statement ends, and
// the code under test can read it at once.
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// The result is dereferenced without a check, so the file must exist and be readable.
std::string read(const fs::path& file) { return *tavlen::read_file(file); }

// What FreeType reads of an installed file.
struct Face {
  std::string family, style;
  int weight = 0;
  bool has_fvar = true, italic = false, bold = false;
  // The style bits of the `head` table: 1 is bold and 2 is italic, so a bold italic has 3.
  unsigned mac_style = 0;
};

// Opens the file with a FreeType library of its own and copies everything into plain values before
// closing, because the names and tables belong to the face and vanish with it.
Face face_of(const fs::path& file) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  Face out;
  EXPECT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0) << file;
  out.family = face->family_name;
  out.style = face->style_name;
  // FreeType sets this flag for fonts with variation axes, so a finished static instance must give
  // false.
  out.has_fvar = FT_HAS_MULTIPLE_MASTERS(face);
  out.italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
  out.bold = face->style_flags & FT_STYLE_FLAG_BOLD;
  // FreeType answers null for a table that the font lacks; the weight then stays 0, which matches
  // no expected weight.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  out.weight = os2 ? os2->usWeightClass : 0;
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  out.mac_style = head ? head->Mac_Style : 0;
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return out;
}

// An unreadable manifest marks the test as failed but gives an empty list, so the test runs on. A
// caller that indexes the result relies on the manifest having entries.
std::vector<CustomFontEntry> manifest_of(const fs::path& dir) {
  auto entries = load_manifest(dir / kManifestName);
  EXPECT_TRUE(entries.ok()) << entries.error();
  return entries ? *entries : std::vector<CustomFontEntry>{};
}

// Stem and variant both become part of a file name, so the cases cover separators, blanks, empty
// text, non-ASCII bytes and unknown variants. The length limit is tested on both sides: 64
// characters pass and 65 do not.
TEST(CustomFontNames, UnsafeStemsAndVariantsBuildNoPath) {
  const fs::path dir = "/data/custom_fonts";
  struct Case {
    std::string stem, variant;
    bool named;
  } cases[] = {
      {"dejavuserif", "regular", true},
      {"a_b-2", "bold-italic", true},
      {std::string(64, 'x'), "italic", true},
      {std::string(65, 'x'), "italic", false},
      {"../x", "regular", false},
      {"a/b", "regular", false},
      {"", "regular", false},
      {"x y", "regular", false},
      {"x", "bold2", false},
      {"x", "", false},
      {"x", "../regular", false},
      {"x\\y", "bold", false},
      {"caf\xC3\xA9", "bold", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem + " / " + c.variant);
    auto path = custom_font_file(dir, c.stem, c.variant);
    // An assertion rather than an expectation, with the trace above it naming the case that
    // stopped the loop.
    ASSERT_EQ(path.has_value(), c.named);
    if (path) {
      EXPECT_EQ(*path, dir / (c.stem + "-" + c.variant + ".ttf"));
    }
  }
}

// A new stem drops whatever is not an ASCII letter or digit and lowers the rest: of "../Ünï Font!"
// the letters n and Font remain, giving "nfont". A name with nothing left, such as "日本", falls
// back to "font". A stem taken by an installed or a built-in family gets "-2".
TEST(CustomFontNames, NewStemsAreLowerCaseLettersAndDigitsAndAvoidTakenOnes) {
  std::vector<CustomFontEntry> installed = {{"dejavuserif", "DejaVu Serif", {"regular"}, {}}};
  EXPECT_EQ(new_stem("Inter Display", installed), "interdisplay");
  EXPECT_EQ(new_stem("DejaVu Serif", installed), "dejavuserif-2");
  EXPECT_EQ(new_stem("Lora", installed), "lora-2");  // a built-in stem
  EXPECT_EQ(new_stem("Arimo", installed), "arimo-2");
  EXPECT_EQ(new_stem("../Ünï Font!", installed), "nfont");
  EXPECT_EQ(new_stem("日本", installed), "font");
  // A long family name must be cut to the 64 characters that custom_font_file accepts, or its
  // files could not be named.
  EXPECT_LE(new_stem(std::string(200, 'a'), installed).size(), 64u);
}

// A list that cannot be parsed must not be taken for an empty one, since the next upload would
// then replace it and lose the families it still names.
TEST(CustomFontManifest, DamagedListIsRefusedNotOverwritten) {
  TempDir dir;
  // The last write of an older version, torn half-way.
  write(dir.path / "manifest.json", R"([{"stem":"a","display":"A","variants":["regular"]},{"st)");
  auto loaded = load_manifest(dir.path / "manifest.json");
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().find("damaged"), std::string::npos);
  // The font itself is good, so only the damaged list can cause the refusal. The checks below show
  // that neither the list nor a font file was written.
  auto upload = upload_custom_fonts(dir.path, {kSerif});
  ASSERT_FALSE(upload.ok());
  EXPECT_EQ(read(dir.path / "manifest.json"),
            R"([{"stem":"a","display":"A","variants":["regular"]},{"st)");
  EXPECT_FALSE(fs::exists(dir.path / "dejavuserif-regular.ttf"));
}

TEST(CustomFontManifest, FolderIsCreatedOrRefusedWithASentence) {
  TempDir dir;
  auto made = custom_fonts_dir_in(dir.path / "data");
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(fs::is_directory(dir.path / "data" / "custom_fonts"));
  // A regular file stands where a folder is needed, so creating the subfolder fails whatever
  // rights the test runs with.
  write(dir.path / "blocked", "a file where the data folder should be");
  auto blocked = custom_fonts_dir_in(dir.path / "blocked");
  ASSERT_FALSE(blocked.ok());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the system's own wording open.
  EXPECT_EQ(blocked.error().rfind("Cannot create custom_fonts dir: ", 0), 0u) << blocked.error();
}

// One bad entry must not cost the user the whole list. An unsafe stem drops its entry, while in a
// good entry only the unknown and repeated variants go: five listed variants become regular and
// bold, in their old order.
TEST(CustomFontManifest, EntriesThatNameNoFontAreDropped) {
  TempDir dir;
  write(
      dir.path / "manifest.json",
      R"([{"stem":"../up","display":"Up","variants":["regular"]},)"
      R"({"stem":"ok","display":"Ok","variants":["regular","bold2","../x","bold","bold"],"parent":null}])");
  EXPECT_EQ(manifest_of(dir.path),
            (std::vector<CustomFontEntry>{{"ok", "Ok", {"regular", "bold"}, std::nullopt}}));
}

// Follows one static family through upload, listing, a second upload and deletion, each step
// relying on the folder the previous one left.
TEST(CustomFontUpload, StaticFamilyIsListedAndDeleted) {
  TempDir dir;
  auto stems = upload_custom_fonts(dir.path, {kSerif, kSerifBold});
  ASSERT_TRUE(stems.ok()) << stems.error();
  EXPECT_EQ(*stems, std::vector<std::string>{"dejavuserif"});
  // Compared as exact text, so a change of key order, indentation or the written null for a
  // missing parent shows up here.
  EXPECT_EQ(read(dir.path / "manifest.json"),
            "[\n  {\n    \"stem\": \"dejavuserif\",\n    \"display\": \"DejaVu Serif\",\n"
            "    \"variants\": [\n      \"regular\",\n      \"bold\"\n    ],\n    \"parent\": "
            "null\n  }\n]");
  // A static font is stored byte for byte, unlike a variable one, whose instances are newly made.
  EXPECT_EQ(read(dir.path / "dejavuserif-bold.ttf"), read(kSerifBold));
  EXPECT_EQ(*read_font_name_from_binary(dir.path / "dejavuserif-regular.ttf"), "DejaVu Serif");

  auto listed = list_custom_fonts(dir.path);
  ASSERT_EQ(listed.size(), 1u);
  // The URL carries the absolute path percent-encoded, so its leading slash appears as %2F.
  EXPECT_EQ(listed[0].asset_url.rfind("tavlen-asset://localhost/%2F", 0), 0u)
      << listed[0].asset_url;
  EXPECT_NE(listed[0].asset_url.find("dejavuserif-regular.ttf"), std::string::npos);

  // Uploading the family again adds to its entry instead of making a second one.
  ASSERT_TRUE(upload_custom_fonts(dir.path, {kDejaVu / "DejaVuSerif-Italic.ttf"}).ok());
  // The italic came last but is listed second: variants are kept in the order regular, italic,
  // bold, bold-italic and not in order of upload.
  EXPECT_EQ(manifest_of(dir.path)[0].variants,
            (std::vector<std::string>{"regular", "italic", "bold"}));

  ASSERT_TRUE(delete_custom_font(dir.path, "dejavuserif").ok());
  EXPECT_TRUE(manifest_of(dir.path).empty());
  EXPECT_FALSE(fs::exists(dir.path / "dejavuserif-regular.ttf"));
  EXPECT_FALSE(fs::exists(dir.path / "dejavuserif-italic.ttf"));
  // A second deletion finds no entry and is an error, not a silent success. The next line tries a
  // stem that would lead out of the folder.
  EXPECT_FALSE(delete_custom_font(dir.path, "dejavuserif").ok());
  EXPECT_FALSE(delete_custom_font(dir.path, "../manifest").ok());
}

// Each upload pairs a good font with one that must be refused, to show that the good one is not
// installed either.
TEST(CustomFontUpload, RefusesNonFontsAndBuiltInNamesWritingNothing) {
  TempDir dir;
  write(dir.path / "in" / "notes.ttf", "<html>not a font</html>");
  // The bytes of a built-in font under a file name of its own: the refusal must come from the
  // family name inside the file.
  write(dir.path / "in" / "lora.ttf", read(fs::path(TAVLEN_FONTS_DIR) / "lora-regular.ttf"));
  struct Case {
    fs::path file;
    std::string says;
  } cases[] = {{dir.path / "in" / "notes.ttf", "notes.ttf is not a font file"},
               {dir.path / "in" / "lora.ttf", "holds the family Lora, which is a built-in font"},
               {dir.path / "in" / "missing.ttf", "missing.ttf"},
               {fs::path(TAVLEN_SOURCE_DIR) /
                    "fonts/node_modules/@fontsource/ibarra-real-nova/files/"
                    "ibarra-real-nova-latin-400-normal.woff",
                "is a web font"},
               // Its typographic family is DejaVu Serif, at the same weight and slant.
               {kDejaVu / "DejaVuSerifCondensed.ttf", "are both the regular of DejaVu Serif"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto upload = upload_custom_fonts(dir.path / "store", {kSerif, c.file});
    // Success would make the error text below unusable, so the test stops here instead of going
    // on.
    ASSERT_FALSE(upload.ok());
    EXPECT_NE(upload.error().find(c.says), std::string::npos) << upload.error();
    // Not even the target folder may appear, which shows that the checks come before the first
    // write.
    EXPECT_FALSE(fs::exists(dir.path / "store"));
  }
  auto read_name = read_font_name_from_binary(dir.path / "in" / "notes.ttf");
  EXPECT_FALSE(read_name.ok());
}

// Here the caller chooses the stem, so the file goes under "serif", where upload_custom_fonts
// would have derived "dejavuserif". The family inside the file must still equal the display name
// given.
TEST(CustomFontUpload, OneVariantMustHoldTheNamedFamily) {
  TempDir dir;
  ASSERT_TRUE(
      upload_custom_font_variant(dir.path, "serif", "DejaVu Serif", "bold", kSerifBold).ok());
  EXPECT_EQ(manifest_of(dir.path),
            (std::vector<CustomFontEntry>{{"serif", "DejaVu Serif", {"bold"}, std::nullopt}}));
  auto wrong = upload_custom_font_variant(dir.path, "serif", "DejaVu Sans", "regular", kSerif);
  ASSERT_FALSE(wrong.ok());
  EXPECT_NE(wrong.error().find("holds the family DejaVu Serif, not DejaVu Sans"),
            std::string::npos);
  // The first pair is spelled out because the list's element type is deduced from it; the second
  // can then be plain braces. One case has an unsafe stem, the other an unknown variant.
  for (auto [stem, variant] : {std::pair{"../serif", "regular"}, {"serif", "bold2"}}) {
    auto unsafe = upload_custom_font_variant(dir.path, stem, "DejaVu Serif", variant, kSerif);
    EXPECT_FALSE(unsafe.ok());
  }
  // With the stem "../serif" the file would have landed beside the temporary folder, so that is
  // where the test looks.
  EXPECT_FALSE(fs::exists(dir.path.parent_path() / "serif-regular.ttf"));
  EXPECT_EQ(manifest_of(dir.path).size(), 1u);
}

TEST(CustomFontUpload, VariableFontBecomesStaticInstances) {
  TempDir dir;
  auto info = read_font_face_info(kInterRoman);
  ASSERT_TRUE(info.ok());
  // Guards the test itself: with a static font installed under this name, the checks below would
  // prove nothing about instancing.
  ASSERT_TRUE(info->variable());
  auto stems = upload_custom_fonts(dir.path, {kInterRoman, kInterItalic});
  ASSERT_TRUE(stems.ok()) << stems.error();
  // Two variable files give four static variants in one entry, and the parent records the variable
  // family they came from.
  EXPECT_EQ(manifest_of(dir.path),
            (std::vector<CustomFontEntry>{{"interdisplay",
                                           "Inter Display",
                                           {"regular", "italic", "bold", "bold-italic"},
                                           "Inter Display"}}));
  struct Expect {
    const char* variant;
    const char* style;
    int weight;
    bool italic, bold;
    unsigned mac_style;
  } expects[] = {{"regular", "Regular", 400, false, false, 0},
                 {"bold", "Bold", 700, false, true, 1},
                 {"italic", "Italic", 400, true, false, 2},
                 {"bold-italic", "Bold Italic", 700, true, true, 3}};
  // Weight, style flags, style name and `head` bits are stored apart in a font, and programs
  // differ in which they read. All must therefore agree with the variant, not only the outlines.
  for (const auto& e : expects) {
    SCOPED_TRACE(e.variant);
    const fs::path file = dir.path / (std::string("interdisplay-") + e.variant + ".ttf");
    Face face = face_of(file);
    EXPECT_FALSE(face.has_fvar);
    EXPECT_EQ(face.family, "Inter Display");
    EXPECT_EQ(face.style, e.style);
    EXPECT_EQ(face.weight, e.weight);
    EXPECT_EQ(face.italic, e.italic);
    EXPECT_EQ(face.bold, e.bold);
    EXPECT_EQ(face.mac_style, e.mac_style);
    // Every glyph kept: as many as the variable font has.
    EXPECT_GT(fs::file_size(file), 100000u);
  }
  // fontTools, as font tools downstream would, reads every table with its checksum checked.
  const std::string check =
      "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont\n"
      "for f in sys.argv[1:]:\n t = TTFont(f, checkChecksums=2); t.ensureDecompiled()\n"
      " assert 'fvar' not in t and t['maxp'].numGlyphs == 2545, f\" " +
      (dir.path / "interdisplay-*.ttf").string() + " 2>&1";
  // The pattern stands outside the quoted script so that the shell expands it to the four files. A
  // wrong checksum, a remaining fvar table or another glyph count raises an error in Python and
  // makes the exit status non-zero. The glyph count belongs to the installed Inter Display and
  // changes with that font.
  EXPECT_EQ(std::system(check.c_str()), 0);
  // The bold instance really is heavier: its outlines differ from the regular one's.
  EXPECT_NE(read(dir.path / "interdisplay-bold.ttf"), read(dir.path / "interdisplay-regular.ttf"));
}

// Each axis is given as tag, minimum, default and maximum. The axes are made up so that the wanted
// values fall both inside and outside the ranges.
TEST(CustomFontUpload, AxisLocationsAreClampedAndPinned) {
  const std::vector<FontAxis> axes = {{axis_tag("wght"), 300, 300, 600},
                                      {axis_tag("slnt"), -12, 0, 0},
                                      {axis_tag("opsz"), 8, 14, 32}};
  using Loc = std::vector<std::pair<std::uint32_t, double>>;
  // Regular asks for weight 400 even though this axis defaults to 300. The optical size has no
  // part in the variant and stays at its default of 14.
  EXPECT_EQ(instance_location(axes, Variant::regular),
            (Loc{{axis_tag("wght"), 400}, {axis_tag("slnt"), 0}, {axis_tag("opsz"), 14}}));
  // Bold wants 700, but the axis ends at 600 and is clamped there. Italic takes the slant axis to
  // its far end, -12.
  EXPECT_EQ(instance_location(axes, Variant::bold_italic),
            (Loc{{axis_tag("wght"), 600}, {axis_tag("slnt"), -12}, {axis_tag("opsz"), 14}}));
  // A font may have an italic axis instead of a slant axis; italic then means its value 1.
  EXPECT_EQ(instance_location({{axis_tag("ital"), 0, 0, 1}}, Variant::italic),
            (Loc{{axis_tag("ital"), 1}}));
}

TEST(FontBundle, ReferencedFontsAreEachStemOnceInOrder) {
  const CustomFontSpec a{"a", "A"}, b{"b", "B"}, c{"c", "C"};
  // The two single fonts come first, then the list in its order. From c, a, b, c only c is new, so
  // the result is b, a, c.
  EXPECT_EQ(font_bundle::fonts_referenced_by(b, a, {c, a, b, c}),
            (std::vector<CustomFontSpec>{b, a, c}));
  EXPECT_EQ(font_bundle::fonts_referenced_by(std::nullopt, std::nullopt, {}),
            std::vector<CustomFontSpec>{});
}

// The fonts are assigned in another order than the one expected, so the result must follow the
// fixed order of the elements and not that of the assignments.
TEST(FontBundle, AStyleNamesItsBodyHeadingElementAndRunningHeaderFonts) {
  tavlen::style::ProjectStyleConfig style;
  EXPECT_TRUE(font_bundle::fonts_referenced_by(style).empty());
  style.custom_body_font = CustomFontSpec{"body", "Body"};
  style.custom_header_font = CustomFontSpec{"head", "Head"};
  auto& e = style.advanced_elements;
  e.verse.custom_font = CustomFontSpec{"shared", "Second"};
  // Verse and subheading share a stem under different display names. Stems decide what counts as a
  // duplicate, so a single entry remains, with the name from the element visited first.
  e.subheading.custom_font = CustomFontSpec{"shared", "First"};  // the first element wins
  e.blockquote.custom_font = CustomFontSpec{"body", "Body"};
  e.heading3.custom_font = CustomFontSpec{"head", "Head"};
  e.inset_block.custom_font = CustomFontSpec{"inset", "Inset"};
  style.print_specs.running_header_custom_font = CustomFontSpec{"running", "Running"};
  // The blockquote and heading3 fonts are missing from this list because the style already names
  // them as its body and heading fonts.
  EXPECT_EQ(font_bundle::element_custom_fonts(style),
            (std::vector<CustomFontSpec>{{"shared", "First"}, {"inset", "Inset"},
                                         {"running", "Running"}}));
  // The full list puts body and heading in front of the element fonts, again with each stem once.
  EXPECT_EQ(font_bundle::fonts_referenced_by(style),
            (std::vector<CustomFontSpec>{{"body", "Body"}, {"head", "Head"}, {"shared", "First"},
                                         {"inset", "Inset"}, {"running", "Running"}}));
}

// Carries a font set from one store through a bundle folder into another. The source also holds
// DejaVu Sans, which is not asked for, and the request names "gone", which is not installed.
TEST(FontBundle, RoundTripsThroughStageAndImport) {
  TempDir dir;
  const fs::path from = dir.path / "from", to = dir.path / "to", box = dir.path / "preset";
  ASSERT_TRUE(upload_custom_fonts(from, {kSerif, kSerifBold}).ok());
  ASSERT_TRUE(upload_custom_fonts(from, {kDejaVu / "DejaVuSans.ttf"}).ok());
  const std::vector<CustomFontSpec> fonts = {{"dejavuserif", "DejaVu Serif"}, {"gone", "Gone"}};
  // A font that is named but not installed is skipped without an error, so a style that mentions
  // it can still be bundled.
  ASSERT_TRUE(font_bundle::stage_fonts_for_bundle(from, fonts, box).ok());
  EXPECT_TRUE(fs::exists(box / "fonts" / "dejavuserif-bold.ttf"));
  EXPECT_FALSE(fs::exists(box / "fonts" / "dejavusans-regular.ttf"));  // not named by the style

  ASSERT_TRUE(font_bundle::import_bundled_fonts(to, box).ok());
  EXPECT_EQ(manifest_of(to),
            (std::vector<CustomFontEntry>{
                {"dejavuserif", "DejaVu Serif", {"regular", "bold"}, std::nullopt}}));
  EXPECT_EQ(read(to / "dejavuserif-regular.ttf"), read(kSerif));
  // A successful import uses up the set: both the list and the font folder are removed from the
  // bundle.
  EXPECT_FALSE(fs::exists(box / "fonts_manifest.json"));
  EXPECT_FALSE(fs::exists(box / "fonts"));

  // Nothing staged: no folder and no list.
  const fs::path empty = dir.path / "empty";
  ASSERT_TRUE(font_bundle::stage_fonts_for_bundle(from, {{"gone", "Gone"}}, empty).ok());
  EXPECT_FALSE(fs::exists(empty / "fonts_manifest.json"));
  EXPECT_FALSE(fs::exists(empty / "fonts"));
}

// A bundle comes from outside, so its list is not taken at its word. The three entries are a file
// that is no font, a family with one of its two files absent, and an unsafe stem.
TEST(FontBundle, ImportChecksFilesAndRefusesAnUnreadableList) {
  TempDir dir;
  const fs::path to = dir.path / "to", box = dir.path / "template";
  write(box / "fonts_manifest.json",
        R"([{"stem":"fake","display":"Fake","variants":["regular"],"parent":null},)"
        R"({"stem":"serif","display":"DejaVu Serif","variants":["regular","bold"],"parent":null},)"
        R"({"stem":"..","display":"Up","variants":["regular"],"parent":null}])");
  write(box / "fonts" / "fake-regular.ttf", "not a font");
  write(box / "fonts" / "serif-regular.ttf", read(kSerif));
  // This file really exists and is a good font, so the entry can be dropped only because of its
  // stem.
  write(box / "fonts" / "..-regular.ttf", read(kSerif));
  ASSERT_TRUE(font_bundle::import_bundled_fonts(to, box).ok());
  // The entry without a copied file stays out; only the file copied is listed.
  EXPECT_EQ(manifest_of(to),
            (std::vector<CustomFontEntry>{{"serif", "DejaVu Serif", {"regular"}, std::nullopt}}));
  EXPECT_FALSE(fs::exists(to / "fake-regular.ttf"));

  // A damaged list is an error, unlike a bad entry, and the list is left in place instead of being
  // cleared away.
  write(box / "fonts_manifest.json", R"([{"stem":"x",)");
  auto damaged = font_bundle::import_bundled_fonts(to, box);
  ASSERT_FALSE(damaged.ok());
  EXPECT_NE(damaged.error().find("cannot be installed"), std::string::npos) << damaged.error();
  EXPECT_TRUE(fs::exists(box / "fonts_manifest.json"));

  // A set without a list installs nothing and is cleared away.
  fs::remove(box / "fonts_manifest.json");
  ASSERT_TRUE(font_bundle::import_bundled_fonts(to, box).ok());
  EXPECT_FALSE(fs::exists(box / "fonts"));
}

// Goes from a cache that read the manifest at start-up to a family installed later, which must be
// prepared in the background before the cache knows it.
TEST(CustomFontCache, StartUpReadsTheManifestAndLaterFontsArePreparedOnce) {
  TempDir dir;
  const fs::path custom = dir.path / "custom_fonts";
  ASSERT_TRUE(upload_custom_fonts(custom, {kSerif, kSerifBold}).ok());
  auto cache = FontCache::build_with_dir(TAVLEN_FONTS_DIR, custom);
  EXPECT_EQ(cache->startup_custom_stems(), std::set<std::string>{"dejavuserif"});
  EXPECT_EQ(cache->family_names().back(), "DejaVu Serif");
  // The custom files follow the built-in ones in variant order, so the last path is the bold.
  EXPECT_EQ(cache->font_paths().back(), custom / "dejavuserif-bold.ttf");
  EXPECT_EQ(cache->body_family_count(), 29u);

  // Installed after start-up.
  ASSERT_TRUE(upload_custom_fonts(custom, {kInterRoman}).ok());
  const CustomFontSpec serif{"dejavuserif", "DejaVu Serif"}, inter{"interdisplay", "Inter Display"};
  // The only font asked for was there at start-up, so there is nothing to prepare and the answer
  // is false. The newly installed Inter stays unknown until a request names it.
  EXPECT_FALSE(prepare_custom_fonts(*cache, {serif, std::nullopt, {}, custom}));
  EXPECT_FALSE(cache->knows_custom("interdisplay"));
  EXPECT_TRUE(prepare_custom_fonts(*cache, {serif, std::nullopt, {inter}, custom}));
  // The preparation runs apart from the caller, so the checks must wait for it; without this line
  // they would depend on timing.
  cache->preparer().wait_idle();
  EXPECT_EQ(cache->preparer().runs(), 1u);
  EXPECT_TRUE(cache->knows_custom("interdisplay"));
  // The same request again starts nothing, because the family is now known.
  EXPECT_FALSE(prepare_custom_fonts(*cache, {serif, std::nullopt, {inter}, custom}));

  auto subs = cache->get_or_build_custom_css_subs(inter, std::nullopt, custom);
  // One replacement for each installed file: only the roman file was uploaded, giving a regular
  // and a bold.
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0].find, "url('../fonts/interdisplay-regular.ttf')");
  // A TrueType file begins with the bytes 00 01 00 00, which Base64 turns into this prefix. It
  // shows that the font itself was embedded.
  EXPECT_EQ(subs[0].replace.rfind("url('data:font/truetype;base64,AAEAAA", 0), 0u);
  auto world = cache->get_or_build_custom_world(serif, inter, {}, custom);
  // Equal pointers mean that the second call got the stored world and did not build another.
  EXPECT_EQ(world, cache->get_or_build_custom_world(serif, inter, {}, custom));
  // The serif files were already among the start-up paths, so only Inter's two files are added.
  EXPECT_EQ(world->font_paths.size(), cache->font_paths().size() + 2);
  EXPECT_EQ(world->family_names.back(), "Inter Display");

  // Unsafe and missing families give nothing, and say so in the log.
  tavlen::applog::init(dir.path / "data");
  EXPECT_TRUE(cache
                  ->get_or_build_custom_css_subs(CustomFontSpec{"../x", "X"},
                                                 CustomFontSpec{"nope", "Nope"}, custom)
                  .empty());
  const std::string log = read(tavlen::applog::path());
  EXPECT_NE(log.find("[custom_fonts] No font files for X for CSS embed\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("[custom_fonts] No font files for Nope for CSS embed\n"), std::string::npos);
  // After new files the family is built again.
  cache->forget_custom("interdisplay");
  EXPECT_FALSE(cache->knows_custom("interdisplay"));
}

TEST(CustomFontCache, NewerRequestReplacesTheWaitingOne) {
  TempDir dir;
  const fs::path custom = dir.path / "custom_fonts";
  ASSERT_TRUE(upload_custom_fonts(custom, {kSerif}).ok());
  ASSERT_TRUE(upload_custom_fonts(custom, {kInterRoman}).ok());
  // Built without a custom folder, so that neither family is known at the start and requests for
  // both have work to do.
  auto cache = FontCache::build_with_dir(TAVLEN_FONTS_DIR, std::nullopt);
  const CustomFontSpec serif{"dejavuserif", "DejaVu Serif"}, inter{"interdisplay", "Inter Display"};
  // Many saves in a row: the running preparation and the newest waiting one are carried out; a
  // request replaced while it waited is not.
  std::size_t accepted = 0;
  for (int i = 0; i < 20; ++i) {
    // The requests alternate between the families, beginning with Inter at 0 and ending with the
    // serif at 19. The boolean answers are added up as 0 or 1.
    accepted += prepare_custom_fonts(*cache, {i % 2 ? serif : inter, std::nullopt, {}, custom});
  }
  cache->preparer().wait_idle();
  // How many waiting requests are replaced depends on timing, so only the upper limit can be
  // tested: no more runs than accepted requests.
  EXPECT_LE(cache->preparer().runs(), accepted);
  EXPECT_TRUE(cache->knows_custom("dejavuserif"));  // the last request's
  // The next save of a prepared font starts nothing.
  EXPECT_FALSE(prepare_custom_fonts(*cache, {serif, std::nullopt, {}, custom}));
}

}  // namespace custom_fonts_test
