// "import_saved_webpage" as a black box: HTML pages with and without their saved-from address,
// PDFs, web archives and files of other types, and hostile archives that leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/json.h"
#include "import/tests/docx_fixtures.h"
#include "import/tests/web_archive_fixtures.h"
#include "testing/cmd_session.h"

using tavlen::Json;
namespace fs = std::filesystem;

namespace saved_page_cmd_test {

// Sends saved pages, PDFs and web archives to one command and checks the record it answers with,
// the stored copy and the sentence given on refusal. The import helper writes the bytes to a
// source file, calls the command and hands back the whole reply, from which the test takes "ok" or
// "error". Successful imports come first; the documents and files are then recorded, and the
// refused archives and oversized page must leave both as they were.
struct Session : tavlen::testing::SandboxSession {
  Session() : SandboxSession("saved-page-cmd") {}
};

std::size_t files_under(const fs::path& folder) {
  std::size_t n = 0;
  if (fs::exists(folder))
    for (const auto& entry : fs::recursive_directory_iterator(folder)) n += entry.is_regular_file();
  return n;
}

TEST(SavedPageCommand, PagesPdfsAndArchives) {
  Session cmd;
  const fs::path sources = cmd.root / "sources";
  fs::create_directories(sources);
  const std::string parent = "no-project";
  docx_fixture::write_file(sources / "page.html", "<title>x</title>");
  EXPECT_EQ(cmd.error("import_saved_webpage", {{"sourcePath", (sources / "page.html").string()}, {"parentId", parent}}),
            "No project open");

  Json book = cmd.ok("create_project", {{"name", "Pages"}, {"parentDir", cmd.books.string()}});
  const fs::path folder = fs::path(book["dbPath"].get<std::string>()).parent_path();
  const std::string research = cmd.ok("get_system_folder_ids")["researchId"];
  auto import = [&](const std::string& name, const std::string& bytes) {
    docx_fixture::write_file(sources / name, bytes);
    return cmd.call("import_saved_webpage", {{"sourcePath", (sources / name).string()}, {"parentId", research}});
  };

  // The title wins over the file's name here and loses the blanks around it. The byte E9 alone
  // isn't valid UTF-8, so the stored copy holds the replacement character U+FFFD in its place, the
  // bytes EF BF BD.
  Json html = import("Article.HTM", "<!-- saved from url=(0021)https://example.com/a -->\n<html><head><title> The Article </title>"
                                    "</head><body>caf\xE9</body></html>")["ok"];
  EXPECT_EQ(html["name"], "The Article");
  EXPECT_EQ(html["file_type"], "webpage");
  EXPECT_EQ(html["source_url"], "https://example.com/a");
  EXPECT_TRUE(html["file_path"].get<std::string>().starts_with("research/pages/"));
  EXPECT_NE(docx_fixture::read_file(folder / html["file_path"].get<std::string>()).find("caf\xEF\xBF\xBD"), std::string::npos);

  // The count 14 fits the address, so it is the file scheme that leaves the page without a source.
  // With no title text, the name is the file's without its extension.
  Json local = import("local.html", "<!-- saved from url=(0014)file:///x.html --><title></title>")["ok"];
  EXPECT_EQ(local["name"], "local");
  EXPECT_TRUE(!local.contains("source_url") || local["source_url"].is_null());

  Json pdf = import("Paper.pdf", "%PDF-1.4 not much")["ok"];
  EXPECT_EQ(pdf["name"], "Paper");
  EXPECT_TRUE(pdf["file_path"].get<std::string>().starts_with("research/files/"));

  Json archive = import("saved.webarchive", web_archive_fixture::binary(web_archive_fixture::archive("<title>Archived</title>", "https://example.com/w")))["ok"];
  // The archive takes the file's name even though its page has a title.
  EXPECT_EQ(archive["name"], "saved");
  EXPECT_EQ(archive["source_url"], "https://example.com/w");

  EXPECT_EQ(import("notes.txt", "text")["error"],
            "Tavlen can't open that kind of file. In your browser, right-click the page, choose Print, and save it as a "
            "PDF. Then import the PDF.");

  // Hostile archives and a page too large to read leave no document and no file.
  Json before = cmd.ok("get_all_documents");
  const std::size_t files = files_under(folder / "research");
  std::string deep = "<?xml version=\"1.0\"?><plist>";
  // The tags are never closed, and their depth could exhaust the stack of a reader that recursed
  // without a limit.
  for (int i = 0; i < 100'000; ++i) deep += "<dict>";
  const std::string sentence = "Couldn't read that Web Archive file. It may be corrupted or empty.";
  EXPECT_EQ(import("deep.webarchive", deep)["error"], sentence);
  EXPECT_EQ(import("noise.webarchive", "bplist00\x01\x02\x03 not a list")["error"], sentence);
  {
    std::ofstream big(sources / "big.html", std::ios::binary);
    // Writing one byte at offset 300 MiB - 1 gives a file over the 256 MB limit without producing
    // its contents.
    big.seekp((300ll << 20) - 1);
    big.put('x');
  }
  // Called directly, since the import helper would overwrite the large file with its own bytes.
  EXPECT_EQ(cmd.error("import_saved_webpage", {{"sourcePath", (sources / "big.html").string()}, {"parentId", research}}),
            "That file is too large to import (over 256 MB).");
  fs::remove(sources / "big.html");
  EXPECT_EQ(cmd.ok("get_all_documents"), before);
  EXPECT_EQ(files_under(folder / "research"), files);
}

}  // namespace saved_page_cmd_test
