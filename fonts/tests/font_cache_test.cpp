// The font cache over small folders of stand-in font files: which families and files it keeps,
// its lazy reads and substitutions, and where the built-in folder is looked for.
#include "fonts/font_cache.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/digest.h"
#include "fonts/tests/temp_dir.h"

namespace fs = std::filesystem;
using namespace tavlen::fonts;

namespace {

// Fixes the folder name prefix for this file, so a test only has to declare a TempDir. The base is
// spelled with its full namespace because the short name means this struct here.
struct TempDir : tavlen::fonts::testing::TempDir {
  TempDir() : tavlen::fonts::testing::TempDir("tavlen-fonts-") {}
};

// Makes the parent folders first, since an ofstream does not create them. An existing file is
// overwritten, which the lazy read test uses to change a font. The stream is a temporary, so the
// bytes are flushed and the file closed before the next statement looks at the folder.
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Stand-ins that start as TrueType and CFF fonts do; the cache reads no further at start-up.
std::string truetype(const std::string& name) { return std::string("\0\1\0\0", 4) + name; }
// "OTTO" can be joined as a plain literal. The TrueType tag above starts with a zero byte, so it
// needs its length of 4 given or the string would come out empty.
std::string cff(const std::string& name) { return "OTTO" + name; }

// Flattens each file to stem, variant and contents, so that one vector comparison checks identity,
// order and bytes together: a regular Lora file holding X becomes "lora-regular:X". The bytes
// pointer is followed unchecked, so the files must come with their bytes loaded.
std::vector<std::string> names(const std::vector<FontFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.stem + "-" + f.variant + ":" + *f.bytes);
  return out;
}

}  // namespace

TEST(FontCache, KeepsFamiliesWithARegularFileAndTheFontFilesOfEach) {
  TempDir dir;
  write(dir.path / "lora-regular.ttf", truetype("lora r"));
  write(dir.path / "lora-bold-italic.ttf", truetype("lora bi"));
  write(dir.path / "lora-bold.ttf", "<html>not a font</html>");      // left out alone
  write(dir.path / "bebasneue-regular.ttf", truetype("bebas r"));
  write(dir.path / "opendyslexic-regular.ttf", cff("od r"));          // CFF outlines count
  write(dir.path / "ebgaramond-italic.ttf", truetype("eb i"));        // no regular: left out
  write(dir.path / "cardo-regular.ttf", "");                          // no font: left out
  write(dir.path / "arimo-regular.ttf", truetype("arimo r"));
  write(dir.path / "arimo-bold.ttf", truetype("arimo b"));
  write(dir.path / "lora-LICENSE.txt", "licence");
  write(dir.path / "notafamily-regular.ttf", truetype("x"));

  auto cache = FontCache::build_with_dir(dir.path);
  // Lora, Bebas Neue and OpenDyslexic. Arimo is kept as well and appears in the names below, but
  // it does not count as a body family.
  EXPECT_EQ(cache->body_family_count(), 3u);
  // In the interface's order, the "sans" face last.
  EXPECT_EQ(cache->family_names(),
            (std::vector<std::string>{"Bebas Neue", "Lora", "OpenDyslexic", "Arimo"}));
  // Paths follow the family order above and, within a family, the variant order, so Arimo's two
  // files come last although "arimo" sorts first by name.
  EXPECT_EQ(cache->font_paths(),
            (std::vector<fs::path>{dir.path / "bebasneue-regular.ttf", dir.path / "lora-regular.ttf",
                                   dir.path / "lora-bold-italic.ttf",
                                   dir.path / "opendyslexic-regular.ttf",
                                   dir.path / "arimo-regular.ttf", dir.path / "arimo-bold.ttf"}));
  // One slot for each file kept: 1 for Bebas Neue, 2 for Lora, 1 for OpenDyslexic and 2 for Arimo
  // make 6 of the eleven files written.
  EXPECT_EQ(cache->typst_slot_count(), 6u);
  EXPECT_EQ(cache->variants_of("lora"), (std::vector<Variant>{Variant::regular, Variant::bold_italic}));
  // A family that was dropped and a stem that names no family get the same answer, an empty list
  // and not an error.
  EXPECT_TRUE(cache->variants_of("ebgaramond").empty());
  EXPECT_TRUE(cache->variants_of("cardo").empty());
  EXPECT_TRUE(cache->files_for("ebgaramond").empty());
  EXPECT_TRUE(cache->files_for("nosuchfont").empty());
}

TEST(FontCache, AFolderWithoutFontsGivesAnEmptyCache) {
  // The second folder is an empty path; it must behave like a folder that does not exist.
  for (fs::path folder : {fs::path("/nonexistent/tavlen/fonts"), fs::path()}) {
    auto cache = FontCache::build_with_dir(folder);
    EXPECT_EQ(cache->body_family_count(), 0u);
    EXPECT_EQ(cache->typst_slot_count(), 0u);
    EXPECT_TRUE(cache->family_names().empty());
    auto fonts = available_fonts(*cache);
    // The interface's list always has its 29 body families. Missing files only empty a family's
    // variants; they do not remove its entry.
    ASSERT_EQ(fonts.size(), 29u);
    EXPECT_TRUE(fonts[0].variants.empty());
  }
}

// The order of steps matters here: build, change the folder, ask for the first time, then delete
// the folder and ask again. Asking before the change would load the old bytes and prove nothing
// about lazy reading.
TEST(FontCache, ReadsAFamilysBytesOnFirstUseAndKeepsThem) {
  TempDir dir;
  write(dir.path / "lora-regular.ttf", truetype("lora r"));
  write(dir.path / "lora-italic.ttf", truetype("lora i"));
  write(dir.path / "inter-regular.ttf", truetype("inter r"));
  write(dir.path / "inter-bold.ttf", truetype("inter b"));
  auto cache = FontCache::build_with_dir(dir.path);

  // Changed after the build but before first use: the family is read as it is now.
  write(dir.path / "lora-italic.ttf", truetype("lora i2"));
  // Gone before first use: left out of that family's files.
  fs::remove(dir.path / "inter-bold.ttf");

  auto lora = cache->files_for("lora");
  EXPECT_EQ(names(lora), (std::vector<std::string>{std::string("lora-regular:") + truetype("lora r"),
                                                   std::string("lora-italic:") + truetype("lora i2")}));
  // The bold file was there when the cache was built, so this shows that a file failing at read
  // time is skipped and the rest of the family is still returned.
  EXPECT_EQ(names(cache->files_for("inter")),
            (std::vector<std::string>{std::string("inter-regular:") + truetype("inter r")}));

  // Once read, the bytes are kept: the same buffers come back whatever the folder does.
  fs::remove_all(dir.path);
  auto again = cache->files_for("lora");
  ASSERT_EQ(again.size(), 2u);
  // Compares addresses, not contents: equal text could also come from a second read, while the
  // same address means the same buffer.
  EXPECT_EQ(again[0].bytes.get(), lora[0].bytes.get());

  using tavlen::style::BodyFont;
  // These lookups by enum value run after the folder is gone, so they too must be answered from
  // the bytes already kept.
  EXPECT_EQ(names(cache->files_for(BodyFont::lora)), names(lora));
  EXPECT_TRUE(cache->header_files_for(tavlen::style::HeaderFont::none).empty());
  EXPECT_EQ(names(cache->header_files_for(tavlen::style::header_font(BodyFont::lora))), names(lora));
}

TEST(FontCache, ThreadsAskingAtOnceShareOneRead) {
  TempDir dir;
  // A file of 1 MiB (1 << 20 bytes after the tag) lengthens the read, which makes it likelier that
  // the threads overlap in it.
  write(dir.path / "spectral-regular.ttf", truetype(std::string(1 << 20, 's')));
  auto cache = FontCache::build_with_dir(dir.path);
  // Sized before the threads start, so the vector never moves, and each thread writes only its own
  // element; no lock is needed.
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      auto subs = cache->css_substitutions("spectral");
      seen[i] = cache->files_for("spectral").at(0).bytes.get();
      EXPECT_EQ(subs.size(), 1u);
    });
  }
  // Joining comes before the comparison, as it makes the threads' writes to the vector visible
  // here.
  for (auto& t : threads) t.join();
  for (const std::string* bytes : seen) EXPECT_EQ(bytes, seen[0]);
}

TEST(FontCache, SubstitutesEachFilesRelativeAddressWithItsDataAddress) {
  TempDir dir;
  write(dir.path / "unna-regular.ttf", truetype("unna r"));
  write(dir.path / "unna-bold-italic.ttf", truetype("unna bi"));
  auto cache = FontCache::build_with_dir(dir.path);
  auto subs = cache->css_substitutions("unna");
  ASSERT_EQ(subs.size(), 2u);
  // The search text covers the whole url('...') expression with its quotes, so the replacement
  // must bring its own wrapper too.
  EXPECT_EQ(subs[0].find, "url('../fonts/unna-regular.ttf')");
  EXPECT_EQ(subs[0].replace,
            "url('data:font/truetype;base64," + tavlen::base64_encode(truetype("unna r")) + "')");
  EXPECT_EQ(subs[1].find, "url('../fonts/unna-bold-italic.ttf')");
  EXPECT_EQ(subs[1].replace,
            "url('data:font/truetype;base64," + tavlen::base64_encode(truetype("unna bi")) + "')");
  EXPECT_TRUE(cache->css_substitutions("lora").empty());
}

TEST(FontCache, ListsTheBodyFamiliesForTheInterfaceInOrder) {
  TempDir dir;
  for (const char* v : {"regular", "italic", "bold", "bold-italic"}) {
    write(dir.path / (std::string("ebgaramond-") + v + ".ttf"), truetype(v));
  }
  write(dir.path / "marcellus-regular.ttf", truetype("m"));
  // The cache is a temporary that is gone after this statement, so the returned list must not
  // point into it.
  auto fonts = available_fonts(*FontCache::build_with_dir(dir.path));
  ASSERT_EQ(fonts.size(), 29u);
  EXPECT_EQ(fonts[0].id, "atkinsonhyperlegible");
  EXPECT_EQ(fonts[9].id, "amiri");  // tenth, out of its alphabetical place
  EXPECT_EQ(fonts[28].id, "zillaslab");
  tavlen::Json eb = fonts[10];
  // Comparing the dumped text fixes the order of the keys and of the variants as well as their
  // values.
  EXPECT_EQ(eb.dump(),
            R"({"id":"ebgaramond","display":"EB Garamond","asset_url":"/fonts/ebgaramond-regular.ttf",)"
            R"("css_stack":"'EB Garamond', serif","variants":["regular","italic","bold","bold-italic"]})");
  EXPECT_EQ(tavlen::Json(fonts[18]).dump(),
            R"({"id":"marcellus","display":"Marcellus","asset_url":"/fonts/marcellus-regular.ttf",)"
            R"("css_stack":"'Marcellus', serif","variants":["regular"]})");
  // Bebas Neue has no file in this folder, yet its stack is filled in, with fallbacks of its own
  // in place of the plain serif.
  EXPECT_EQ(fonts[1].css_stack, "'Bebas Neue', Impact, sans-serif");
  EXPECT_EQ(font_enum_id(tavlen::style::BodyFont::sourceserif4), "sourceserif4");
}

// Folders are added one by one and none is removed, so each later check shows the new folder
// winning over those already there.
TEST(FontsDir, PrefersTheFolderBesideTheExecutableThenTheInstalledOne) {
  TempDir dir;
  fs::path exe_dir = dir.path / "prefix" / "bin";
  fs::create_directories(exe_dir);
  // Neither exists: "fonts" beside the executable.
  EXPECT_EQ(fonts_dir_beside(exe_dir), exe_dir / "fonts");
  // The installed layout, made canonical.
  fs::create_directories(dir.path / "prefix" / "share" / "tavlen" / "fonts");
  // The expected path goes through canonical too, since a symbolic link in the temporary path
  // would otherwise make the two spellings differ.
  EXPECT_EQ(fonts_dir_beside(exe_dir),
            fs::canonical(dir.path / "prefix" / "share" / "tavlen" / "fonts"));
  // The build layout wins over both.
  fs::create_directories(exe_dir / "assets" / "fonts");
  EXPECT_EQ(fonts_dir_beside(exe_dir), exe_dir / "assets" / "fonts");
}
