// Imported pictures: types by their leading bytes, sizes from headers, converted formats, and
// the clean-up that spares pictures other documents show.
#include "import/imported_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "common/digest.h"
#include "common/ids.h"
#include "import/import_commit.h"
#include "import/imported_docs.h"
#include "import/tests/docx_fixtures.h"
#include "pictures/picture_convert.h"

namespace imported_pictures_test {

using namespace tavlen::import;
namespace fs = std::filesystem;

struct Folder : docx_fixture::Folder {
  size_t files() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }
};

using docx_fixture::png;

void put16be(std::string& s, unsigned v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v & 0xFF);
}
void put_le(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A JPEG's leading segments: APP0, DQT, DHT, a fill byte, then a baseline frame.
std::string jpeg_header(unsigned width, unsigned height) {
  std::string j = "\xFF\xD8";
  j += "\xFF\xE0";
  put16be(j, 16);
  j += std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
  j += "\xFF\xDB";
  put16be(j, 67);
  j += std::string(65, '\x01');
  j += "\xFF\xC4";
  put16be(j, 5);
  j += std::string(3, '\0');
  j += "\xFF\xFF\xC0";
  put16be(j, 17);
  j += '\x08';
  put16be(j, height);
  put16be(j, width);
  j += std::string(12, '\0');
  return j;
}

std::string webp_vp8x(uint32_t width_minus_one, uint32_t height_minus_one) {
  std::string w = "RIFF";
  put_le(w, 22, 4);
  w += "WEBPVP8X";
  put_le(w, 10, 4);
  put_le(w, 0, 4);
  put_le(w, width_minus_one, 3);
  put_le(w, height_minus_one, 3);
  return w;
}

// A 3 x 2 BMP of 24-bit pixels.
std::string bmp() {
  std::string b = "BM";
  const uint32_t row = 12, data = row * 2;
  put_le(b, 54 + data, 4);
  put_le(b, 0, 4);
  put_le(b, 54, 4);
  put_le(b, 40, 4);
  put_le(b, 3, 4);
  put_le(b, 2, 4);
  put_le(b, 1, 2);
  put_le(b, 24, 2);
  put_le(b, 0, 4);
  put_le(b, data, 4);
  put_le(b, 2835, 4);
  put_le(b, 2835, 4);
  put_le(b, 0, 4);
  put_le(b, 0, 4);
  b += std::string(data, '\x40');
  return b;
}

// A 4 x 3 grey TIFF, uncompressed, little-endian.
std::string tiff() {
  std::string t = "II*";
  t += '\0';
  put_le(t, 8, 4);
  const uint32_t entries = 8, pixels_at = 8 + 2 + entries * 12 + 4;
  put_le(t, entries, 2);
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t value) {
    put_le(t, tag, 2);
    put_le(t, type, 2);
    put_le(t, 1, 4);
    put_le(t, value, 4);
  };
  entry(256, 3, 4);
  entry(257, 3, 3);
  entry(258, 3, 8);
  entry(259, 3, 1);
  entry(262, 3, 1);
  entry(273, 4, pixels_at);
  entry(278, 3, 3);
  entry(279, 4, 12);
  put_le(t, 0, 4);
  t += std::string(12, '\x80');
  return t;
}

TEST(HeaderSize, ReadsTheFourStoredTypes) {
  using Size = std::optional<std::pair<uint32_t, uint32_t>>;
  const std::pair<std::string, Size> cases[] = {
      {png(300, 200), std::pair{300u, 200u}},
      {png(300, 200).substr(0, 20), std::nullopt},
      {jpeg_header(640, 480), std::pair{640u, 480u}},
      {jpeg_header(0, 480), std::nullopt},
      {webp_vp8x(1023, 767), std::pair{1024u, 768u}},
      {std::string("RIFF\0\0\0\0WEBPVP8L", 16) + std::string(20, '\0'), std::nullopt},
      {std::string("GIF89a\x03\0\x02\0", 10), std::pair{3u, 2u}},
      {"", std::nullopt},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(header_size(cases[i].first), cases[i].second) << i;
}

TEST(SaveImageBytes, StoresByContentAndRecordsOnlyNewFiles) {
  Folder folder;
  std::vector<fs::path> created;
  std::string bytes = png(300, 200);
  auto saved = save_image_bytes(bytes, folder.path, created);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, tavlen::sha256_hex(bytes) + ".png");
  EXPECT_EQ(saved->size, (std::pair{300u, 200u}));
  auto again = save_image_bytes(bytes, folder.path, created);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name, saved->name);
  EXPECT_EQ(created.size(), 1u);
  EXPECT_EQ(folder.files(), 1u);

  // A PNG cut after its signature is stored unchanged without a size.
  auto short_png = save_image_bytes(bytes.substr(0, 20), folder.path, created);
  ASSERT_TRUE(short_png);
  EXPECT_FALSE(short_png->size);
  auto jpeg = save_image_bytes(jpeg_header(640, 480), folder.path, created);
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(jpeg->name.ends_with(".jpg"));
  EXPECT_EQ(jpeg->size, (std::pair{640u, 480u}));
}

TEST(SaveImageBytes, ConvertsOtherPicturesToPng) {
  Folder folder;
  std::vector<fs::path> created;
  const std::pair<std::string, std::pair<uint32_t, uint32_t>> cases[] = {
      {bmp(), {3, 2}},
      {tiff(), {4, 3}},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="5" height="4"/>)", {5, 4}},
      // A drawing larger than the store takes has no pixels of its own: it is drawn to fit.
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 46296 40689"><rect width="9" height="9"/></svg>)",
       {2400, 2109}},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="40000" height="20000"/>)", {2400, 1200}},
      // Longer than a side the store takes, though few pixels in all.
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0,0,100000,50"><rect width="9" height="9"/></svg>)",
       {2400, 1}}};
  for (const auto& [bytes, size] : cases) {
    auto saved = save_image_bytes(bytes, folder.path, created);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->name.ends_with(".png"));
    EXPECT_EQ(saved->size, size);
    std::ifstream in(folder.path / saved->name, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
  }
  EXPECT_EQ(created.size(), 6u);
}

TEST(SaveImageBytes, AnswersNoneAndWritesNothingForWhatCannotBeStored) {
  Folder folder;
  fs::path not_a_folder = folder.path / "file";
  std::ofstream(not_a_folder) << "x";
  // A BMP header claiming 100,000 x 100,000 pixels: refused before decoding.
  std::string huge = bmp();
  huge.replace(18, 8, std::string("\xA0\x86\x01\0\xA0\x86\x01\0", 8));
  const std::pair<std::string, fs::path> cases[] = {
      {std::string("\x13\x37 not a picture at all", 22), folder.path},
      {"", folder.path},
      {huge, folder.path},
      // More pixels than the store takes, in all and on a side.
      {jpeg_header(16000, 16000), folder.path},
      {jpeg_header(20000, 100), folder.path},
      // Drawings that cannot keep their proportions: the shorter side under a pixel, or a side
      // larger than the drawing library measures (which it answers as one pixel).
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100000 10"><rect width="9" height="9"/></svg>)", folder.path},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100000000 1000"><rect width="9" height="9"/></svg>)",
       folder.path},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="100000000px"/>)", folder.path},
      // A sound picture of a type no import keeps: no loader but those of the kept types reads it.
      {"P6\n3 2\n255\n" + std::string(18, '\x40'), folder.path},
      {png(2, 2), not_a_folder / "pictures"},
  };
  std::vector<fs::path> created;
  for (const auto& [bytes, target] : cases) EXPECT_FALSE(save_image_bytes(bytes, target, created));
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(folder.files(), 1u);
}

// The folder's note on pictures left out names how many and where, and tells the drawings too
// long and thin to draw apart from the pictures that could not be read.
TEST(PicturesLeftOutNotice, NamesThinDrawingsApart) {
  const std::vector<std::pair<std::string, std::size_t>> one = {{"One", 1}}, three = {{"One", 2}, {"Two", 1}};
  struct Case {
    const std::vector<std::pair<std::string, std::size_t>>* places;
    std::size_t too_thin;
    std::string notice;
  };
  const Case cases[] = {
      {&one, 0, "1 picture of the imported file could not be read and was left out, in \u201COne\u201D."},
      {&one, 1, "1 drawing of the imported file was too long and thin to draw in its proportions and was left out, in \u201COne\u201D."},
      {&three, 0, "3 pictures of the imported file could not be read and were left out: 2 in \u201COne\u201D, 1 in \u201CTwo\u201D."},
      {&three, 1, "3 pictures of the imported file were left out: 2 in \u201COne\u201D, 1 in \u201CTwo\u201D; 2 could not be read "
                  "and 1 was a drawing too long and thin to draw in its proportions."},
      {&three, 3, "3 pictures of the imported file were left out: 2 in \u201COne\u201D, 1 in \u201CTwo\u201D; 3 were drawings too "
                  "long and thin to draw in their proportions."},
  };
  for (const auto& c : cases) EXPECT_EQ(pictures_left_out_notice(*c.places, c.too_thin), c.notice);
  EXPECT_EQ(pictures_left_out_notice({}, 0), "");
}

TEST(CleanupImages, KeepsPicturesThatADocumentShows) {
  Folder folder;
  auto db = tavlen::project::Database::open(folder.path / "book.tavlen", {});
  ASSERT_TRUE(db);
  auto roots = tavlen::binder::seed_system_folders(*db);
  fs::path images = folder.path / ".tavlen-assets";
  fs::create_directories(images);
  std::vector<fs::path> created;
  auto shown = save_image_bytes(png(2, 2), images, created);
  auto unused = save_image_bytes(png(3, 3), images, created);
  ASSERT_TRUE(shown && unused);
  TiptapNode picture = TiptapNode::image(shown->name);
  auto doc = make_doc(new_id(), roots->draft_id, "Other", tavlen::document::TiptapDoc{"doc", {picture}}.to_json(),
                      "chapter", 0, "", "");
  ASSERT_TRUE(tavlen::binder::create_document(*db, doc));
  created.push_back(images / "already-gone.png");

  cleanup_images(*db, {}, created);
  EXPECT_TRUE(fs::exists(images / shown->name));
  EXPECT_FALSE(fs::exists(images / unused->name));
}

}  // namespace imported_pictures_test
