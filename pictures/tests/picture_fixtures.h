// Small pictures made in the test with libvips (PNG, JPEG, HEIC, BMP), a scratch project with
// documents, and the loopback server's picture answers.
#pragma once

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <filesystem>
#include <random>
#include <string>

#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "common/ids.h"
#include "common/tests/local_http_server.h"
#include "project/database.h"

namespace picture_fixtures {

namespace fs = std::filesystem;

// The picture written by the libvips saver of that file suffix, which takes the image over.
inline std::string encoded_as(VipsImage* image, const char* format) {
  void* buffer = nullptr;
  size_t length = 0;
  std::string suffix = std::string(".") + format;
  int failed = vips_image_write_to_buffer(image, suffix.c_str(), &buffer, &length, nullptr);
  g_object_unref(image);
  if (failed) {
    ADD_FAILURE() << "could not make a " << format << " picture: " << vips_error_buffer();
    vips_error_clear();
    return {};
  }
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

// A width x height picture of one colour, written by the libvips saver of that file suffix
// ("png", "jpg", "heic", "tif").
inline std::string make_picture(const char* format, int width = 8, int height = 6, double shade = 120) {
  static bool started = [] { return VIPS_INIT("tavlen-tests") == 0; }();
  EXPECT_TRUE(started);
  VipsImage* black = nullptr;
  VipsImage* image = nullptr;
  vips_black(&black, width, height, "bands", 3, nullptr);
  vips_linear1(black, &image, 1.0, shade, "uchar", TRUE, nullptr);
  g_object_unref(black);
  return encoded_as(image, format);
}

// A width x height picture of random pixels (the same ones each time), which do not compress away,
// so that a file cut at a half is cut at about half its pixels; written by the libvips saver of
// that file suffix ("png", "jpg", "webp", "gif", "heic", "png[interlace]").
inline std::string noisy_picture(const char* format, int width = 200, int height = 100) {
  static bool started = [] { return VIPS_INIT("tavlen-tests") == 0; }();
  EXPECT_TRUE(started);
  std::string pixels(static_cast<std::size_t>(width) * height * 3, '\0');
  std::mt19937 random(20261224);
  for (char& sample : pixels) sample = static_cast<char>(random() & 0xFF);
  VipsImage* image = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR);
  return encoded_as(image, format);
}

inline void answer(int fd, const std::string& status, const std::string& content_type, const std::string& body) {
  std::string headers = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (!content_type.empty()) headers = "Content-Type: " + content_type + "\r\n" + headers;
  tavlen::testing::send_all(fd, tavlen::testing::reply(status, headers, body));
}

// A scratch folder holding "book.tavlen", removed at the end.
struct Project {
  fs::path folder = fs::temp_directory_path() / ("tavlen-pictures-" + tavlen::new_uuid());
  fs::path file = folder / "book.tavlen";
  std::optional<tavlen::project::Database> db;
  tavlen::binder::SystemFolderIds roots;

  Project() {
    fs::create_directories(folder);
    auto opened = tavlen::project::Database::open(file, tavlen::project::Services{});
    EXPECT_TRUE(opened) << opened.error();
    db.emplace(std::move(*opened));
    auto ids = tavlen::binder::seed_system_folders(*db);
    EXPECT_TRUE(ids) << ids.error();
    roots = *ids;
  }
  ~Project() {
    db.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // A chapter with the given body under `parent`; answers its id.
  std::string add(const std::string& parent, const std::string& body, const std::string& name = "Chapter") {
    auto count = tavlen::binder::count_children(*db, parent);
    EXPECT_TRUE(count);
    auto doc = tavlen::binder::create_document_at(*db, {parent, name, "chapter", count.value_or(0)}, body);
    EXPECT_TRUE(doc) << doc.error();
    return doc ? doc->id : "";
  }

  std::string content(const std::string& id) {
    auto stmt = db->prepare("SELECT content FROM documents WHERE id=?1");
    stmt->bind_text(1, id);
    auto row = stmt->step();
    return row && *row ? stmt->text_at(0) : "";
  }
};

// A body holding one image node with `src`.
inline std::string body_with_image(const std::string& src) {
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"See"}]},)"
         R"({"type":"image","attrs":{"src":")" + src + R"(","alt":""}}]})";
}

}  // namespace picture_fixtures
