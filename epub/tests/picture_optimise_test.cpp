// One picture made ready for a package: its cap, its type told from its bytes, its delivered name
// and encoding, the faded copies of background pictures, and the pictures left out.
#include <gtest/gtest.h>

#include <vips/vips.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

#include "common/digest.h"
#include "epub/picture_optimise.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_sniff.h"

namespace tavlen::epub {
namespace {

namespace fs = std::filesystem;

// A picture of w x h pixels (3 bands, or 4 with alpha) in a grey ramp, saved with a suffix
// libvips knows (".jpg", ".png", ".webp").
std::string picture(int w, int h, const char* suffix, bool alpha = false, double level = -1) {
  // libvips has to be running before its first call. A negative level, the default, asks for the
  // ramp; any other value gives a flat picture of that grey.
  pictures::start_vips();
  VipsImage* ramp = nullptr;
  if (level < 0) {
    // vips_xyz stores each pixel's own coordinates in two bands. Band 0 is x, which gives a ramp
    // rising from left to right.
    EXPECT_EQ(vips_xyz(&ramp, w, h, nullptr), 0);
    VipsImage* x = nullptr;
    vips_extract_band(ramp, &x, 0, nullptr);
    g_object_unref(ramp);
    ramp = x;
  } else {
    EXPECT_EQ(vips_black(&ramp, w, h, nullptr), 0);
    VipsImage* lifted = nullptr;
    // Black times 1 plus the level, so level 0 stays black. The fading test depends on that exact
    // value.
    vips_linear1(ramp, &lifted, 1.0, level, nullptr);
    g_object_unref(ramp);
    ramp = lifted;
  }
  VipsImage* bands = nullptr;
  // The same image is listed four times without further references, so one unref of it at the end
  // is enough. With alpha the fourth band is the ramp too, so the left edge is fully transparent.
  VipsImage* in[] = {ramp, ramp, ramp, ramp};
  vips_bandjoin(in, &bands, alpha ? 4 : 3, nullptr);
  VipsImage* cast = nullptr;
  // The cast clips, so the ramp reaches 255 at column 255 and stays white to the right of it.
  vips_cast_uchar(bands, &cast, nullptr);
  // Marks the bands as sRGB colour, so the savers do not take them for unrelated measurements.
  cast->Type = VIPS_INTERPRETATION_sRGB;
  void* buffer = nullptr;
  size_t length = 0;
  EXPECT_EQ(vips_image_write_to_buffer(cast, suffix, &buffer, &length, nullptr), 0) << vips_error_buffer();
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  g_object_unref(cast);
  g_object_unref(bands);
  g_object_unref(ramp);
  return bytes;
}

// What a test wants to know of an encoded picture. A width of 0 means the bytes could not be
// decoded.
struct Decoded {
  int width = 0;
  int height = 0;
  bool alpha = false;
  // One value for each band at the top left corner, including alpha if there is one.
  std::vector<std::uint8_t> first_pixel;
};

Decoded decoded(const std::string& bytes) {
  // The image reads from the caller's bytes without copying them, so they must outlive it. It is
  // released before this function returns.
  VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  if (!image) return {};
  Decoded out{image->Xsize, image->Ysize, static_cast<bool>(vips_image_hasalpha(image)), {}};
  double* values = nullptr;
  int n = 0;
  if (vips_getpoint(image, &values, &n, 0, 0, nullptr) == 0) {
    for (int i = 0; i < n; ++i) out.first_pixel.push_back(static_cast<std::uint8_t>(values[i]));
    g_free(values);
  }
  g_object_unref(image);
  return out;
}

// The quality a JPEG was written with, read back from its luminance table: the table whose values
// add up to those of the standard table scaled as the IJG encoder scales it for that quality.
int jpeg_quality(const std::string& bytes) {
  // Written row by row, while a JPEG stores its table in zigzag order. Comparing sums makes the
  // order irrelevant.
  static const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  const auto dqt = bytes.find("\xFF\xDB");
  // Five bytes come before the values: two of marker, two of length and one for precision and
  // table number. The check keeps the 64 reads below inside the string.
  if (dqt == std::string::npos || dqt + 5 + 64 > bytes.size()) return -1;
  int sum = 0;
  // The cast matters where char is signed: a value above 127 would otherwise be subtracted.
  for (int i = 0; i < 64; ++i) sum += static_cast<unsigned char>(bytes[dqt + 5 + i]);
  // Returns the lowest quality whose sum fits. For 82 the scale is 200 - 164 = 36, so the first
  // value becomes (16 * 36 + 50) / 100 = 6 in whole numbers.
  for (int q = 1; q <= 100; ++q) {
    const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    int expected = 0;
    for (int v : kLuminance) expected += std::clamp((v * scale + 50) / 100, 1, 255);
    if (expected == sum) return q;
  }
  return -1;
}

// A temporary folder for one test, removed with everything in it at the end. Its name depends on
// the process alone, so a test must not hold two at once.
class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("tavlen-optimise-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  // Writes the file and returns the entry the optimiser takes: the path inside the package, then
  // the path on disk. The entry is good for as long as this folder lives.
  PictureEntry put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return {"OEBPS/Images/" + name, path_ / name};
  }

 private:
  fs::path path_;
};

// Each case gives a file name, its bytes and a target, and expects the delivered name, type and
// size. Where name and bytes disagree the bytes win: a JPEG called .png leaves as .jpg. WebP
// becomes PNG if it has alpha and JPEG if not.
TEST(PictureOptimise, CapsTypesAndNamesFollowTheBytes) {
  Folder folder;
  // Larger than the cap, yet expected back byte for byte, like the wide SVG below: these two types
  // are not resized.
  const std::string gif = *base64_decode("R0lGODlhoA+gD4AAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");  // 4000 x 4000
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5000\" height=\"10\"/>";
  struct Case {
    std::string name;
    std::string bytes;
    compile::ExportTarget target;
    std::string path;  // delivered under "OEBPS/Images/"
    std::string media_type;
    int width;         // 0: the bytes pass unchanged
    int height;
    bool alpha;
  };
  // The longer side is brought down to the cap and the other rounded. 3000x2000 gives 1600x1067
  // from 1066.67, and 1601x900 gives 1600x899 from 899.44. A side exactly at 1600 stays. For
  // Kindle the body cap is 1236, so 3000x2000 gives 1236x824.
  const Case cases[] = {
      {"photo.jpg", picture(3000, 2000, ".jpg"), compile::ExportTarget::generic, "photo.jpg", "image/jpeg", 1600, 1067, false},
      {"photo.jpeg", picture(2000, 3000, ".jpg"), compile::ExportTarget::generic, "photo.jpeg", "image/jpeg", 1067, 1600, false},
      {"at-cap.png", picture(1600, 900, ".png"), compile::ExportTarget::generic, "at-cap.png", "image/png", 1600, 900, false},
      {"over-cap.png", picture(1601, 900, ".png"), compile::ExportTarget::generic, "over-cap.png", "image/png", 1600, 899, false},
      {"kindle.jpg", picture(3000, 2000, ".jpg"), compile::ExportTarget::kindle, "kindle.jpg", "image/jpeg", 1236, 824, false},
      {"cover.jpg", picture(3000, 2000, ".jpg"), compile::ExportTarget::kindle, "cover.jpg", "image/jpeg", 2560, 1707, false},
      {"flat.webp", picture(300, 200, ".webp"), compile::ExportTarget::generic, "flat.jpg", "image/jpeg", 300, 200, false},
      {"clear.webp", picture(300, 200, ".webp", true), compile::ExportTarget::generic, "clear.png", "image/png", 300, 200, true},
      {"really-a-jpeg.png", picture(20, 10, ".jpg"), compile::ExportTarget::generic, "really-a-jpeg.jpg", "image/jpeg", 20, 10, false},
      {"no-extension", picture(20, 10, ".png", true), compile::ExportTarget::generic, "no-extension.png", "image/png", 20, 10, true},
      {"wide.gif", gif, compile::ExportTarget::generic, "wide.gif", "image/gif", 0, 0, false},
      {"drawing.svg", svg, compile::ExportTarget::apple, "drawing.svg", "image/svg+xml", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptimiseParams params;
    // Set for every case but matched by cover.jpg alone. The cover has a larger cap of its own: it
    // comes out 2560 wide for Kindle, where body pictures stop at 1236.
    params.cover_path = "OEBPS/Images/cover.jpg";
    params.body_cap = body_cap_for(c.target);
    auto result = optimise_picture(params, folder.put(c.name, c.bytes));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->package_path, "OEBPS/Images/" + c.path);
    EXPECT_EQ(result->media_type, c.media_type);
    // Checks the delivered bytes themselves, so a new name and media type on unconverted data
    // would fail.
    EXPECT_EQ(pictures::sniff_mime_type(result->bytes), c.media_type);
    if (c.width == 0) {
      EXPECT_EQ(result->bytes, c.bytes);
      continue;
    }
    const Decoded out = decoded(result->bytes);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(out.alpha, c.alpha);
    if (c.media_type == "image/jpeg") {
      // The 20x10 JPEG is measured here too, so a picture that needs no resizing is still written
      // again at this quality.
      EXPECT_EQ(jpeg_quality(result->bytes), 82);
    }
  }
}

// A picture that cannot be carried gives an error holding a full sentence with the file name, and
// the texts are compared whole. Unsuitable types are named in it; a file that cannot be read has
// its own wording.
TEST(PictureOptimise, PicturesNoEbookCarriesAreLeftOutWithTheReason) {
  Folder folder;
  // The opening of an AVIF file: recognised by its brand, never decoded here.
  const std::string avif("\0\0\0\x1c" "ftypavif\0\0\0\0avifmif1miaf", 28);
  struct Case {
    std::string name;
    std::optional<std::string> bytes;  // none: no file
    std::string reason;
  };
  const Case cases[] = {
      {"notes.png", std::string("hello, this is text\n"),
       "The picture \"notes.png\" is not a picture an e-book can carry (text/plain), so the e-book leaves it out."},
      {"photo.avif", avif,
       "The picture \"photo.avif\" is not a picture an e-book can carry (image/avif), so the e-book leaves it out."},
      {"gone.jpg", std::nullopt, "The picture \"gone.jpg\" could not be read, so the e-book leaves it out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case without bytes points to a path that does not exist, so the read itself fails.
    PictureEntry entry = c.bytes ? folder.put(c.name, *c.bytes) : PictureEntry{"OEBPS/Images/" + c.name, "/nonexistent/" + c.name};
    auto result = optimise_picture(OptimiseParams{}, entry);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.reason);
  }
}

TEST(PictureOptimise, FadedCopiesAreBlendedIntoWhite) {
  // The arguments are the channel, the percentage kept and the value blended into. Here 0 * 0.6 +
  // 255 * 0.4 = 102, the same grey the whole pictures below must show.
  EXPECT_EQ(faded_channel(0, 60, 255), 102);
  EXPECT_EQ(faded_channel(0, 150, 255), 0);     // above 100 counts as 100
  EXPECT_EQ(faded_channel(1, 50, 0), 1);        // 0.5 rounds away from zero
  EXPECT_EQ(faded_channel(255, 0, 255), 255);
  // The copy's name carries the percentage, so two strengths of one picture do not collide. A
  // .jpeg becomes .jpg and a WebP becomes PNG.
  EXPECT_EQ(kindle_faded_cover_name("ab12.jpeg", 60), "ab12-fade60.jpg");
  EXPECT_EQ(kindle_faded_cover_name("ab12.webp", 35), "ab12-fade35.png");
  EXPECT_TRUE(kindle_fadeable("a.WEBP"));
  EXPECT_FALSE(kindle_fadeable("a.gif"));
  EXPECT_FALSE(kindle_fadeable("a"));

  Folder folder;
  // The last four characters of the name serve as the suffix for the encoder, so both names need a
  // three-letter extension.
  for (const std::string name : {"black-fade60.png", "black-fade60.jpg"}) {
    SCOPED_TRACE(name);
    PictureEntry entry = folder.put(name, picture(8, 8, name.substr(name.size() - 4).c_str(), false, 0));
    OptimiseParams params;
    // The map is keyed by the path in the package, not by the one on disk.
    params.fade_map[entry.package_path] = 60;
    auto result = optimise_picture(params, entry);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->package_path, entry.package_path);
    const Decoded out = decoded(result->bytes);
    // Stops before the slice below, which would run past the end if decoding had failed.
    ASSERT_GE(out.first_pixel.size(), 3U);
    EXPECT_EQ(std::vector<std::uint8_t>(out.first_pixel.begin(), out.first_pixel.begin() + 3),
              (std::vector<std::uint8_t>{102, 102, 102}));
    if (name.ends_with(".jpg")) {
      // Faded copies are written at 90, not the 82 of ordinary pictures.
      EXPECT_EQ(jpeg_quality(result->bytes), 90);
    }
  }
}

TEST(PictureOptimise, ExtensionsAndMediaTypes) {
  // Each row gives an extension, the one it is stored under and its media type. Case does not
  // matter. The two lookups have separate fallbacks, "jpg" and "image/png", so one result cannot
  // be worked out from the other.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"JPEG", "jpg", "image/jpeg"}, {"png", "png", "image/png"},     {"gif", "gif", "image/gif"},
      {"svg", "svg", "image/svg+xml"}, {"WebP", "webp", "image/webp"}, {"avif", "jpg", "image/avif"},
      {"bmp", "jpg", "image/png"},   {"", "jpg", "image/png"},
  };
  for (const auto& [ext, canonical, media] : cases) {
    EXPECT_EQ(ext_to_static(ext), canonical) << ext;
    EXPECT_EQ(mime_for_image_ext(ext), media) << ext;
  }
}

// Every picture has a width of its own, 10 to 21, so a result in the wrong slot shows in its
// pixels as well as in its path.
TEST(PictureOptimise, ManyPicturesComeBackInListOrder) {
  Folder folder;
  std::vector<PictureEntry> entries;
  for (int i = 0; i < 12; ++i) entries.push_back(folder.put("p" + std::to_string(i) + ".png", picture(10 + i, 5, ".png")));
  // One entry that must fail. Its error keeps its own slot at the end, and the twelve before it
  // still succeed.
  entries.push_back({"OEBPS/Images/missing.png", "/nonexistent/missing.png"});
  const auto results = optimise_pictures(OptimiseParams{}, entries);
  ASSERT_EQ(results.size(), entries.size());
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(results[i]);
    EXPECT_EQ(results[i]->package_path, entries[i].package_path);
    EXPECT_EQ(decoded(results[i]->bytes).width, 10 + i);
  }
  EXPECT_FALSE(results.back());
}

}  // namespace
}  // namespace tavlen::epub
