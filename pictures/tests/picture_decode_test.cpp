// The whole-decode check and the conversions on pictures of each kind, whole and cut short, asked
// again and again from several threads at once: a cut picture must be refused every time.
#include "pictures/picture_decode.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pictures/picture_convert.h"
#include "pictures/picture_pixels.h"
#include "pictures/tests/picture_fixtures.h"

using namespace tavlen;

// Checks that the decoders give the same right answer under load: whole pictures are taken, cut
// ones refused. The two threaded tests build a table of cases, let several threads ask about each
// case repeatedly, and count wrong answers per thread; after the join the counts are summed and
// reported by case. The last test runs on one thread and checks that conversions leave libvips'
// operation cache empty.
TEST(PictureDecode, CutPicturesAreRefusedEveryTime) {
  struct Case {
    std::string name;
    std::string bytes;
    bool whole;
  };
  std::vector<Case> cases;
  for (const char* suffix : {"png", "png[interlace]", "jpg", "webp", "gif", "tif"}) {
    std::string bytes = picture_fixtures::noisy_picture(suffix, 64, 64);
    ASSERT_FALSE(bytes.empty()) << suffix;
    cases.push_back({std::string(suffix) + " whole", bytes, true});
    cases.push_back({std::string(suffix) + " half", bytes.substr(0, bytes.size() / 2), false});
    // The cuts are proportional: a file of 1000 bytes is tried at 500 and at 900. The random
    // pixels hardly compress, so each cut loses real picture data.
    cases.push_back({std::string(suffix) + " nine tenths", bytes.substr(0, bytes.size() * 9 / 10), false});
  }
  // The eight signature bytes contain no zero, so the string built from the literal holds all of
  // them.
  cases.push_back({"signature only", "\x89PNG\r\n\x1a\n", false});
  cases.push_back({"empty", "", false});

  // Several threads at once, each asking many times: the answer may not depend on timing.
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  // One row per thread, sized before the threads start: each thread writes only its own row, so
  // the counters need no lock or atomics.
  std::vector<std::vector<int>> wrong(kThreads, std::vector<int>(cases.size(), 0));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it. The rest is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
          if (pictures::decodes_whole(cases[i].bytes) != cases[i].whole) ++wrong[t][i];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t i = 0; i < cases.size(); ++i) {
    int total = 0;
    for (int t = 0; t < kThreads; ++t) total += wrong[t][i];
    // The total is out of 4 x 40 = 160 answers per case, and a single wrong one fails it.
    EXPECT_EQ(total, 0) << cases[i].name << ": wrong answers out of " << kThreads * kRounds;
  }
}

// Every conversion that turns picture bytes into pixels refuses the same cut pictures every time,
// from several threads at once, and converts the whole ones.
TEST(PictureDecode, EveryConversionRefusesCutPicturesEveryTime) {
  struct Case {
    std::string name;
    std::string bytes;
    bool whole;
    bool heif;
  };
  std::vector<Case> cases;
  for (const char* suffix : {"png", "png[interlace]", "jpg", "webp", "gif", "tif", "heic"}) {
    std::string bytes = picture_fixtures::noisy_picture(suffix, 64, 64);
    ASSERT_FALSE(bytes.empty()) << suffix;
    const bool heif = std::string(suffix) == "heic";
    cases.push_back({std::string(suffix) + " whole", bytes, true, heif});
    cases.push_back({std::string(suffix) + " half", bytes.substr(0, bytes.size() / 2), false, heif});
    cases.push_back({std::string(suffix) + " three quarters", bytes.substr(0, bytes.size() * 3 / 4), false, heif});
    // The subtraction is unsigned: a file under 20 bytes would wrap around and yield the whole
    // picture marked as cut. The noisy pictures are far larger than that.
    cases.push_back({std::string(suffix) + " 20 bytes short", bytes.substr(0, bytes.size() - 20), false, heif});
  }
  struct Conversion {
    const char* name;
    std::function<bool(const Case&)> applies;  // which whole pictures it converts
    std::function<bool(const std::string&)> converts;
  };
  // The functions capture nothing, so all threads can call the same objects at once.
  const std::vector<Conversion> conversions = {
      {"decode_picture", [](const Case&) { return true; },
       [](const std::string& b) {
         auto image = pictures::decode_picture(b);
         // The width is compared too, so an image of the wrong size doesn't count as decoded.
         return image && vips_image_get_width(image->get()) == 64;
       }},
      {"picture_to_png", [](const Case& c) { return !c.heif; },
       [](const std::string& b) { return pictures::picture_to_png(b, 0, pictures::PictureOrigin::outside).ok(); }},
      {"cover_jpeg", [](const Case&) { return true; }, [](const std::string& b) { return pictures::cover_jpeg(b, 32, 32, 80).ok(); }},
      {"scaled_to_fit", [](const Case& c) { return !c.name.starts_with("tif") && !c.heif; },
       [](const std::string& b) {
         auto scaled = pictures::scaled_to_fit(b, 32);
         // Two checks, since the call can succeed and still hold no scaled picture; that counts as
         // not converted.
         return scaled && *scaled;
       }},
      {"heif_to_jpeg", [](const Case& c) { return c.heif; }, [](const std::string& b) { return pictures::heif_to_jpeg(b).ok(); }},
  };
  constexpr int kThreads = 4;
  constexpr int kRounds = 5;
  // One flat row per thread, indexed by case * conversions + conversion: with five conversions,
  // case 2 and conversion 3 share cell 13. The summing loop below must use the same formula.
  std::vector<std::vector<int>> wrong(kThreads, std::vector<int>(cases.size() * conversions.size(), 0));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < cases.size(); ++i)
          for (size_t k = 0; k < conversions.size(); ++k) {
            // A whole picture of a kind the conversion doesn't take is expected to fail as well:
            // heif_to_jpeg must refuse a whole PNG just as it refuses a cut HEIC.
            const bool expected = cases[i].whole && conversions[k].applies(cases[i]);
            if (conversions[k].converts(cases[i].bytes) != expected) ++wrong[t][i * conversions.size() + k];
          }
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t k = 0; k < conversions.size(); ++k) {
      int total = 0;
      for (int t = 0; t < kThreads; ++t) total += wrong[t][i * conversions.size() + k];
      EXPECT_EQ(total, 0) << conversions[k].name << " on " << cases[i].name << ": wrong answers out of "
                          << kThreads * kRounds;
    }
}

// libvips keeps no operation once a conversion is done: each held its picture's decoded or drawn
// tiles, so an import of many drawings grew by about twice each drawing's pixels.
TEST(PictureDecode, ConversionsLeaveNothingInLibvipsCache) {
  const std::string drawing =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\"><rect width=\"300\" height=\"200\" "
      "fill=\"#5a8c6e\"/><text x=\"20\" y=\"40\" font-family=\"sans-serif\">Figure</text></svg>";
  const std::string tiff = picture_fixtures::noisy_picture("tif", 64, 64);
  // Larger than the 100-pixel targets below, so the cover and the scaled copy have real shrinking
  // to do.
  const std::string jpeg = picture_fixtures::noisy_picture("jpg", 300, 200);
  const std::vector<std::pair<const char*, std::function<bool()>>> conversions = {
      {"a drawing to PNG", [&] { return pictures::picture_to_png(drawing, pictures::kMaxPicturePixels).ok(); }},
      {"a TIFF to PNG", [&] { return pictures::picture_to_png(tiff).ok(); }},
      {"a whole decode", [&] { return pictures::decodes_whole(jpeg); }},
      {"a cover", [&] { return pictures::cover_jpeg(jpeg, 100, 100, 80).ok(); }},
      {"a scaled copy", [&] {
         auto scaled = pictures::scaled_to_fit(jpeg, 100);
         return scaled && *scaled;
       }},
  };
  for (const auto& [name, convert] : conversions) {
    // The conversion has to succeed first, because an empty cache after a failed one would prove
    // little.
    EXPECT_TRUE(convert()) << name;
    // The cache is shared by the whole process and is checked after each conversion, so the name
    // in the message points to the one that left something behind.
    EXPECT_EQ(vips_cache_get_size(), 0) << name;
  }
}
