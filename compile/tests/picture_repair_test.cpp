// The repair of web pictures before an export, against a small server on 127.0.0.1: a picture is
// stored under its hash and named in the stored document and the walked section; a missing page
// and an HTML page each give a warning for the section and store nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

#include "binder/document_body.h"
#include "common/digest.h"
#include "common/tests/local_http_server.h"
#include "compile/compile_commands.h"
#include "compile/manuscript_walk.h"
#include "compile/picture_checks.h"
#include "compile/picture_repair.h"
#include "compile/tests/walk_fixture.h"

namespace tavlen::compile {
namespace picture_repair_test {

namespace fs = std::filesystem;
using tavlen::testing::LocalServer;
using tavlen::testing::reply;
using tavlen::testing::send_all;

const std::string kPng = *tavlen::base64_decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

void routes(int fd, const std::string& path) {
  if (path == "/pic.png") {
    send_all(fd, reply("200 OK", "Content-Type: IMAGE/PNG\r\nContent-Length: " + std::to_string(kPng.size()) + "\r\n", kPng));
  } else if (path == "/error-page.png") {  // a page that claims to be a picture
    const std::string page = "<!doctype html><html><body>Not here</body></html>";
    send_all(fd, reply("200 OK", "Content-Type: image/png\r\nContent-Length: " + std::to_string(page.size()) + "\r\n", page));
  } else {
    send_all(fd, reply("404 Not Found", "Content-Length: 0\r\n", ""));
  }
}

Json image(const std::string& src) { return Json{{"type", "image"}, {"attrs", {{"src", src}}}}; }

TEST(PictureRepair, StoresUnderTheHashAndWarnsForWhatFailed) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::unsetenv(name);
  ::setenv("TAVLEN_ALLOW_LOCAL_FETCH", "1", 1);  // the pictures are served on 127.0.0.1
  LocalServer server(routes);
  const std::string good = server.url("/pic.png"), missing = server.url("/gone.png"),
                    html = server.url("/error-page.png");

  testing::Book b = testing::Book::make();
  b.add("", "Harbour", "chapter", testing::body({image(good).dump()}));
  b.add("Harbour", "Docks", "scene", testing::body({testing::para("Ships."), image(missing).dump(), image(html).dump()}));
  b.add("", "Elsewhere", "chapter", testing::body({image(good).dump()}));
  auto sections = walk_draft_with_config(b.db);
  ASSERT_TRUE(sections.ok());

  const fs::path images = fs::temp_directory_path() / ("tavlen-repair-" + std::to_string(::getpid()));
  fs::remove_all(images);
  fs::create_directories(images);
  auto warnings = repair_external_images(*sections, images, b.db);

  const std::string stored = tavlen::sha256_hex(kPng) + ".png";
  EXPECT_TRUE(fs::exists(images / stored));
  EXPECT_EQ(std::distance(fs::directory_iterator(images), fs::directory_iterator()), 1);
  // The stored documents and the walked sections both name the stored copy now.
  auto harbour = binder::get_document_content(b.db, b.ids["Harbour"]);
  ASSERT_TRUE(harbour.ok());
  EXPECT_EQ(picture_sources(*harbour), (std::vector<std::string>{stored}));
  // The pictures not fetched are left out of the sections, so that the writer does not warn again.
  EXPECT_EQ(picture_sources((*sections)[0].content), (std::vector<std::string>{stored}));
  EXPECT_EQ(picture_sources((*sections)[1].content), (std::vector<std::string>{stored}));

  ASSERT_EQ(warnings.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(warnings[i].kind, "image");
    EXPECT_EQ(warnings[i].doc_id, b.ids["Harbour"]);
    EXPECT_EQ(warnings[i].message.rfind("In \"Harbour\": image could not be downloaded (" + (i == 0 ? missing : html) + ": ", 0), 0u)
        << warnings[i].message;
    EXPECT_NE(warnings[i].message.find("). Check the picture's address in a browser, or delete it and insert the picture from a file."),
              std::string::npos)
        << warnings[i].message;
  }
  fs::remove_all(images);
}

// The window's export downloads its web pictures with the book unlocked: while the server keeps
// the picture back, another command reads and writes the book; the written book has the picture.
TEST(PictureRepair, AnExportDownloadsWithTheBookUnlocked) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::unsetenv(name);
  ::setenv("TAVLEN_ALLOW_LOCAL_FETCH", "1", 1);  // the pictures are served on 127.0.0.1
  std::mutex mutex;
  std::condition_variable changed;
  bool reached = false, open = false;
  LocalServer server([&](int fd, const std::string&) {
    std::unique_lock lock(mutex);
    reached = true;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
    lock.unlock();
    routes(fd, "/pic.png");
  });
  const fs::path folder = fs::temp_directory_path() / ("tavlen-export-unlocked-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  testing::Book b = testing::Book::make();
  b.add("", "Harbour", "chapter", testing::body({image(server.url("/held.png")).dump()}));
  auto made = project::AppState::create({});
  ASSERT_TRUE(made) << made.error();
  project::AppState& state = **made;
  state.db = std::move(b.db);
  state.project_path = folder / "Book.tavlen";

  std::vector<std::string> written;
  ExportWriters writers;
  writers.docx = [&](const WriterInput& input) -> Result<std::vector<ExportWarning>> {
    for (const Section& section : input.sections) written.push_back(section.content);
    return std::vector<ExportWarning>{};
  };
  CompileRequest request;
  request.format = ExportFormat::docx;
  request.output_path = (folder / "Book.docx").string();
  auto exported = std::async(std::launch::async, [&] { return compile_document(state, request, writers); });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return reached; }));
  }
  {
    // What a command of the window does meanwhile: it gets the book at once.
    std::unique_lock book(state.db_mutex, std::try_to_lock);
    EXPECT_TRUE(book.owns_lock()) << "the export holds the book while it downloads";
  }
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  changed.notify_all();
  auto warnings = exported.get();
  ASSERT_TRUE(warnings) << warnings.error();
  EXPECT_TRUE(warnings->empty());
  const std::string stored = tavlen::sha256_hex(kPng) + ".png";
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(picture_sources(written[0]), (std::vector<std::string>{stored}));
  EXPECT_TRUE(fs::exists(folder / ".tavlen-assets" / stored));
  fs::remove_all(folder);
}

}  // namespace picture_repair_test
}  // namespace tavlen::compile
