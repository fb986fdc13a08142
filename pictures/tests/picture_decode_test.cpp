// The whole-decode check on pictures of each kind, whole and cut short, asked again and again from
// several threads at once: a cut picture must be refused every time.
#include "pictures/picture_decode.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pictures/picture_convert.h"

using namespace tavlen;

namespace {

// A 64 x 64 picture of pixels that do not compress away, so half the file is half the picture,
// written by the libvips saver named by `suffix` (".png", ".jpg[Q=90]", ...).
std::string noisy_picture(const char* suffix) {
  pictures::start_vips();
  std::string pixels(64 * 64 * 3, '\0');
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>((i * 2654435761u) >> 13);
  VipsImage* image = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), 64, 64, 3, VIPS_FORMAT_UCHAR);
  void* buffer = nullptr;
  size_t length = 0;
  int failed = vips_image_write_to_buffer(image, suffix, &buffer, &length, nullptr);
  g_object_unref(image);
  if (failed) {
    ADD_FAILURE() << "could not write " << suffix << ": " << vips_error_buffer();
    vips_error_clear();
    return {};
  }
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

}  // namespace

TEST(PictureDecode, CutPicturesAreRefusedEveryTime) {
  struct Case {
    std::string name;
    std::string bytes;
    bool whole;
  };
  std::vector<Case> cases;
  for (const char* suffix : {".png", ".png[interlace]", ".jpg", ".webp", ".gif", ".tif"}) {
    std::string bytes = noisy_picture(suffix);
    ASSERT_FALSE(bytes.empty()) << suffix;
    cases.push_back({std::string(suffix) + " whole", bytes, true});
    cases.push_back({std::string(suffix) + " half", bytes.substr(0, bytes.size() / 2), false});
    cases.push_back({std::string(suffix) + " nine tenths", bytes.substr(0, bytes.size() * 9 / 10), false});
  }
  cases.push_back({"signature only", "\x89PNG\r\n\x1a\n", false});
  cases.push_back({"empty", "", false});

  // Several threads at once, each asking many times: the answer may not depend on timing.
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  std::vector<std::vector<int>> wrong(kThreads, std::vector<int>(cases.size(), 0));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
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
    EXPECT_EQ(total, 0) << cases[i].name << ": wrong answers out of " << kThreads * kRounds;
  }
}
