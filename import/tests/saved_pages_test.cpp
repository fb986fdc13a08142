// Saved web pages: the saved-from address, web archives in their three forms and hostile ones,
// and the research files that bytes and pages become.
#include "import/saved_pages.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "binder/document_record.h"
#include "binder/root_folders.h"
#include "import/research_files.h"
#include "import/tests/docx_fixtures.h"
#include "import/tests/web_archive_fixtures.h"
#include "import/web_archive.h"

namespace {

using namespace tavlen;
using namespace tavlen::import;
using namespace web_archive_fixture;
namespace fs = std::filesystem;

// Checks the import code below the command layer: finding the address written into a saved page,
// reading web archives, and turning bytes or pages into research documents. Archives come from
// fixtures or are put together byte by byte, and read_web_archive gives back a page with its data
// and address, or nothing. The storing tests work on a Project, a database in a folder of its own
// with the system folders seeded, and pass its Research id as the parent. They check the record
// together with the file it points to, and that a failed insert adds no page file.
TEST(SavedPages, SavedFromAddress) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"<!-- saved from url=(0021)https://example.com/a -->", "https://example.com/a"},
      {"<!-- saved from url=(0019)http://example.com/-->", "http://example.com/-->"},
      {"<!-- saved from url=(0014)file:///x.html -->", std::nullopt},
      {"<!-- saved from url=(0000) -->", std::nullopt},
      {"<!-- Saved From url=(0021)https://example.com/a -->", std::nullopt},
      {"<!-- saved from url=(0021https://x", std::nullopt},
      {"<html>no marker</html>", std::nullopt},
  };
  // The second row shows that the number in brackets doesn't cut the address: it says 19, yet the
  // "-->" touching the address is kept, which makes 22 characters. In the first row the address
  // ends at the blank. The marker's words must match in case, and its bracket must be closed.
  for (const auto& [html, address] : cases) EXPECT_EQ(saved_page_address(html), address) << html;
}

TEST(WebArchive, ReadsTheThreeFormsWhole) {
  const std::string html = "<html><head><title>Saved</title></head><body>Text</body></html>";
  for (const std::string& bytes : {binary(archive(html, "https://example.com/")), xml(archive(html, "https://example.com/")),
                                   std::string("{ WebMainResource = { WebResourceData = <3c703e4869>; "
                                               "WebResourceURL = \"https://example.com/\"; WebResourceMIMEType = text/html; }; "
                                               "/* a comment */ WebSubresources = ( ); }")}) {
    auto page = read_web_archive(bytes);
    ASSERT_TRUE(page) << bytes.substr(0, 40);
    EXPECT_EQ(page->url, "https://example.com/");
    EXPECT_TRUE(page->data == html || page->data == "<p>Hi") << page->data;
  }
  EXPECT_FALSE(read_web_archive(binary(archive(html, "u", "WebResourceMIMEType"))));
  EXPECT_FALSE(read_web_archive(xml(archive(html, "u", "WebResourceData"))));
  EXPECT_FALSE(read_web_archive("{ WebMainResource = { WebResourceData = <3c>; }; }"));
}

// A binary property list of one array that holds itself.
std::string looping_list() {
  std::string bytes = "bplist00";
  bytes += '\xA1';  // object 0: an array of one reference, to object 0
  bytes += '\0';
  // 8 bytes of header plus the 2 of object 0 put the offset table at byte 10.
  const std::size_t table = bytes.size();
  bytes += '\x08';  // object 0 starts at byte 8
  // The trailer's numbers are big-endian, so setting the last byte of an 8-byte field is enough
  // for small values. The field for the top object stays 0, which makes the looping array the
  // root.
  std::string trailer(32, '\0');
  trailer[6] = 1;   // offset size
  trailer[7] = 1;   // reference size
  trailer[15] = 1;  // one object
  trailer[31] = static_cast<char>(table);
  return bytes + trailer;
}

// Arrays each holding the next one twice: 2^60 objects when read out.
std::string doubling_list(int levels) {
  std::string bytes = "bplist00";
  std::string offsets;
  for (int i = 0; i < levels; ++i) {
    // Offsets are one byte each, and an array takes three bytes, so object i starts at 8 + 3i.
    // With 60 levels the last starts at 185 and the table at 186; more than 83 levels would no
    // longer fit.
    offsets += static_cast<char>(bytes.size());
    if (i + 1 < levels) {
      bytes += '\xA2';
      bytes += static_cast<char>(i + 1);
      bytes += static_cast<char>(i + 1);
    } else {
      bytes += '\x50';  // an empty ASCII string
    }
  }
  const std::size_t table = bytes.size();
  std::string trailer(32, '\0');
  trailer[6] = 1;
  trailer[7] = 1;
  trailer[15] = static_cast<char>(levels);
  trailer[31] = static_cast<char>(table);
  return bytes + offsets + trailer;
}

TEST(WebArchive, HostileListsAreRefusedInBoundedTime) {
  EXPECT_FALSE(read_web_archive(looping_list()));
  EXPECT_FALSE(read_web_archive(doubling_list(60)));
  std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < 100'000; ++i) deep += "<array>";
  for (int i = 0; i < 100'000; ++i) deep += "</array>";
  EXPECT_FALSE(read_web_archive(deep + "</plist>"));
  std::string text_deep(100'000, '(');
  EXPECT_FALSE(read_web_archive(text_deep));
  std::string noise;
  // A fixed seed gives the same noise in each run. The multiplication wraps at 32 bits, and the
  // top byte is taken because the low bits of such a generator repeat quickly.
  std::uint32_t seed = 5;
  for (int i = 0; i < 10'000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise += static_cast<char>(seed >> 24);
  }
  EXPECT_FALSE(read_web_archive(noise));
  // A NUL character inside the address: read without libplist's copy, which asserts on it.
  std::string nul = xml(archive("<p>x</p>", "https://example.com/"));
  // The length is passed because the NUL would otherwise end the literal after three characters.
  // Seven bytes replace seven, so the address stays 20 long.
  nul.replace(nul.find("example"), 7, std::string("exa\0ple", 7));
  auto page = read_web_archive(nul);
  // Refusing the list is allowed, but a page that is read must have its whole address, not one cut
  // to 11 characters at the NUL.
  if (page) {
    EXPECT_EQ(page->url.size(), std::string("https://example.com/").size());
  }
  EXPECT_FALSE(read_web_archive("bplist00" + noise));
}

struct Project {
  docx_fixture::Folder folder;
  project::Database db = std::move(project::Database::open(folder / "book.tavlen", {})).value();
  std::string research = binder::seed_system_folders(db)->research_id;
};

TEST(ResearchFiles, BytesAndPagesAreStoredAsTheLastChild) {
  Project p;
  struct Case {
    const char* name;
    const char* extension;
    const char* file_path_start;
    const char* kind;
  };
  const Case cases[] = {
      {"Photo.JPG", "JPG", "research/images/", "image"},
      {"archive.tar.gz", "gz", "research/files/", "other"},
      {"escape", "x/../../y", "research/files/", "other"},
  };
  std::int32_t position = 0;
  for (const auto& c : cases) {
    auto doc = import_bytes_as_document(p.db, p.folder.path, c.name, c.extension, "bytes", p.research);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->name, c.name);
    EXPECT_EQ(doc->position, position++);
    EXPECT_EQ(doc->file_type, c.kind);
    EXPECT_TRUE(doc->file_path.starts_with(c.file_path_start)) << doc->file_path;
    EXPECT_EQ(docx_fixture::read_file(p.folder / doc->file_path), "bytes");
  }
  // This fourth import takes position 3, so the page below gets 4. The extension is put in lower
  // case for the file's name.
  EXPECT_TRUE(fs::path(import_bytes_as_document(p.db, p.folder.path, "j", "JPG", "x", p.research)->file_path)
                  .string()
                  .ends_with(".jpg"));
  EXPECT_FALSE(fs::exists(p.folder.path.parent_path() / "y"));

  // Storing a page has to create its folders again; positions come from the database and go on
  // counting.
  fs::remove_all(p.folder / "research");
  auto page = create_webpage_document(p.db, p.folder.path, "Page", "<p>caf\xC3\xA9</p>", "https://example.com/", p.research);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->position, 4);
  EXPECT_EQ(page->file_type, "webpage");
  EXPECT_EQ(page->mime_type, "text/html");
  EXPECT_EQ(page->source_url, "https://example.com/");
  EXPECT_EQ(page->file_path, "research/pages/" + page->id + ".html");
  EXPECT_EQ(docx_fixture::read_file(p.folder / page->file_path), "<p>caf\xC3\xA9</p>");

  // A failing insert leaves no file behind.
  ASSERT_TRUE(p.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON documents BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  auto count = [&](const char* folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(p.folder / "research" / folder)) ++n;
    return n;
  };
  // The trigger's own message comes through as the error. The trigger stays in place, so the
  // archive import below fails on its insert too.
  EXPECT_EQ(import_bytes_as_document(p.db, p.folder.path, "n.pdf", "pdf", "x", p.research).error(), "refused");
  EXPECT_EQ(create_webpage_document(p.db, p.folder.path, "n", "x", std::nullopt, p.research).error(), "refused");
  EXPECT_EQ(count("pages"), 1u);
  EXPECT_FALSE(try_import_webarchive(p.db, p.folder.path, "", binary(archive("<p>x</p>", "https://e/")), p.research));
  EXPECT_EQ(count("pages"), 1u);
}

TEST(SavedPages, WebArchivesKeepOnlyWebAddresses) {
  Project p;
  // A name of blanks counts as none, so the trimmed title is used. The file address is dropped
  // from the record, but the archive is still imported.
  auto named = try_import_webarchive(p.db, p.folder.path, "  ", binary(archive("<title> Kept </title>", "file:///home/x.html")),
                                     p.research);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->name, "Kept");
  EXPECT_FALSE(named->source_url);
  auto web = try_import_webarchive(p.db, p.folder.path, "Stem", binary(archive("<p>x</p>", "https://example.com/a")), p.research);
  ASSERT_TRUE(web);
  EXPECT_EQ(web->name, "Stem");
  EXPECT_EQ(web->source_url, "https://example.com/a");
  // This page has no title to fall back on, so the address becomes the name.
  auto by_address = try_import_webarchive(p.db, p.folder.path, "", binary(archive("<p>x</p>", "https://example.com/b")), p.research);
  ASSERT_TRUE(by_address);
  EXPECT_EQ(by_address->name, "https://example.com/b");
}

}  // namespace
