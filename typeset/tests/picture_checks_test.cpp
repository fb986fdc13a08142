// The picture checks on small files that show each rule: signatures, whole decodes and their
// cache (GIF and SVG included), and the SVG sniff of the first 1,024 bytes.
#include "typeset/picture_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>

#include "common/atomic_file.h"
#include "pictures/picture_convert.h"
#include "typeset/tests/pdf_tools.h"

using namespace tavlen;
namespace fs = std::filesystem;

TEST(PictureChecks, TableOfFiles) {
  typeset::testing::TempFolder temp("picture-checks");
  // Pixels that do not compress away, so half the file is half the picture.
  std::string pixels(64 * 64 * 4, '\0');
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>((i * 2654435761u) >> 13);
  auto png = pictures::rgba_to_png(64, 64, pixels);
  ASSERT_TRUE(png);
  std::string svg_tail = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"whole.png", *png, true},
      {"cut.png", png->substr(0, png->size() / 2), false},
      {"cut.jpg", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20), false},
      {"fake.webp", std::string("RIFF\x04\x00\x00\x00WEBP", 12), false},
      // A GIF signature alone no longer passes: the engine gets only pictures that decode whole.
      {"sig.gif", "GIF89a not really pixels", false},
      {"bom.svg", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n" + svg_tail, true},
      {"late.svg", "<?xml version=\"1.0\"?>" + std::string(1024, ' ') + svg_tail, false},
      {"text.svg", "just text <svg", false},
      {"two.bin", "<s", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    fs::path file = temp.path / c.name;
    ASSERT_TRUE(tavlen::write_file_atomic(file, c.bytes));
    EXPECT_EQ(typeset::looks_like_decodable_image(file), c.accepted) << c.name;
  }
  EXPECT_FALSE(typeset::looks_like_decodable_image(temp.path / "missing.png"));
  // The sniff skips any number of byte-order marks and white space before the first tag.
  ASSERT_TRUE(tavlen::write_file_atomic(temp.path / "boms.svg", "\xEF\xBB\xBF\xEF\xBB\xBF \n<SVG xmlns=\"x\"/>"));
  EXPECT_TRUE(typeset::looks_like_svg(temp.path / "boms.svg"));
}

TEST(PictureChecks, WholeDecodesAreKeptPerLengthAndTime) {
  typeset::testing::TempFolder temp("picture-cache");
  auto png = pictures::rgba_to_png(2, 2, std::string(16, '\x20'));
  ASSERT_TRUE(png);
  fs::path file = temp.path / "kept.png";
  ASSERT_TRUE(tavlen::write_file_atomic(file, *png));
  ASSERT_TRUE(typeset::looks_like_decodable_image(file));
  // Unchanged length and time: the cached answer, although the pixels could no longer be read.
  auto time = fs::last_write_time(file);
  // Same length: the signature, then nothing a decoder could read.
  std::string broken = png->substr(0, 8) + std::string(png->size() - 8, '\0');
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << broken; }
  fs::last_write_time(file, time);
  EXPECT_TRUE(typeset::looks_like_decodable_image(file));
  // A new time is a new key.
  fs::last_write_time(file, time + std::chrono::seconds(5));
  EXPECT_FALSE(typeset::looks_like_decodable_image(file));
}
