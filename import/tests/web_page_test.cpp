// Web pages: the readable-text measure, charsets, and fetches from a server of the test's own on
// 127.0.0.1, which the program refuses as a local address unless it is told to allow it.
#include "import/web_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/tests/local_http_server.h"

namespace {

using namespace tavlen::import;
using tavlen::testing::LocalServer;
using tavlen::testing::reply;
using tavlen::testing::send_all;

TEST(WebPage, ReadableText) {
  // Counts are characters, not bytes: "caf\xC3\xA9" is five bytes but counts 4. A run of
  // whitespace counts once, and references are not decoded, so "a &amp; b" gives 9. Tag names must
  // match whole, which is why the words in <scripts> count and those in <script> do not. An
  // unclosed script or tag swallows the rest.
  const std::pair<const char*, std::size_t> cases[] = {
      {"abc", 3},
      {"  a   \n b  ", 4},
      {"a<b>c</b>d", 3},
      {"a<script>var x;</script>b", 2},
      {"a<SCRIPT type=x>x</Script >b", 2},
      {"a<scripts>xy</scripts>b", 4},
      {"a<style>p{}</style><noscript>n</noscript><template>t</template><title>T</title>b", 2},
      {"a<script>never closed", 1},
      {"a<b", 1},
      {"a &amp; b", 9},
      {"caf\xC3\xA9", 4},
      {"<title", 0},
  };
  for (const auto& [html, count] : cases) EXPECT_EQ(readable_text_len(html), count) << html;
}

TEST(WebPage, Charsets) {
  EXPECT_EQ(decode_page("caf\xE9", "text/html; charset=windows-1252"), "caf\xC3\xA9");
  EXPECT_EQ(decode_page("caf\xE9", "text/html; charset=\"ISO-8859-1\""), "caf\xC3\xA9");
  // Latin-1 labels are read as windows-1252, where byte 0x80 is the euro sign.
  EXPECT_EQ(decode_page("\x80", "text/html;charset=latin1"), "\xE2\x82\xAC");
  // With no charset, or an unknown one as in the next case, the bytes are read as UTF-8 and a bad
  // byte becomes U+FFFD.
  EXPECT_EQ(decode_page("caf\xE9", "text/html"), "caf\xEF\xBF\xBD");
  EXPECT_EQ(decode_page("caf\xE9", "text/html; charset=nonsense"), "caf\xEF\xBF\xBD");
  // A byte order mark wins over the header's charset and is dropped from the text. The literal is
  // split because "\xBFa" would be read as one longer hex escape.
  EXPECT_EQ(decode_page("\xEF\xBB\xBF" "a", "text/html; charset=windows-1252"), "a");
  // The length is given because the text holds a NUL, at which a plain C string would end.
  EXPECT_EQ(decode_page(std::string("\xFF\xFE" "a\0", 4), ""), "a");
  EXPECT_EQ(decode_page(std::string("\xFE\xFF\0a", 4), ""), "a");
}

// Bodies that are no text are refused in a sentence, not stored as a page of replacement characters.
TEST(WebPage, BodiesThatAreNoTextAreRefused) {
  const std::string words = "<p>" + std::string(250, 'w') + "</p>";
  const std::string gzip = std::string("\x1F\x8B\x08\x00", 4) + std::string(400, '\x9C');
  struct Case {
    const char* path;
    std::string headers;
    std::string body;
    const char* error;  // nullptr: the page is kept
  };
  // Either the label or the bytes can refuse a page: /binary and /picture send good words under a
  // wrong type, and /gzip-unlabelled sends no headers at all. A NUL byte refuses /nul, yet /utf16
  // is full of them and is kept, since it opens with a byte order mark.
  const Case cases[] = {
      {"/gzip", "Content-Type: text/html\r\nContent-Encoding: gzip\r\n", gzip, kPageNotText},
      {"/gzip-unlabelled", "", gzip, kPageNotText},
      {"/binary", "Content-Type: application/octet-stream\r\n", words, kPageNotText},
      {"/picture", "Content-Type: image/png\r\n", words, kPageNotText},
      {"/nul", "Content-Type: text/html\r\n", words + std::string(1, '\0') + words, kPageNotText},
      {"/xhtml", "Content-Type: application/xhtml+xml\r\n", words, nullptr},
      {"/plain", "Content-Type: text/plain; charset=utf-8\r\n", words, nullptr},
      {"/utf16", "Content-Type: text/html\r\n", std::string("\xFF\xFE<\0p\0>\0", 8) + std::string(500, 'w') + std::string(1, '\0'), nullptr},
  };
  LocalServer server([&](int fd, const std::string& path) {
    for (const Case& c : cases)
      if (path == c.path) send_all(fd, reply("200 OK", c.headers, c.body));
  });
  tavlen::HttpOptions options = page_http_options();
  // Without this each case would end in kPageLocal before its body was looked at.
  options.public_addresses_only = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto page = fetch_page_html(server.url(c.path), options);
    if (c.error) EXPECT_EQ(page.error(), c.error);
    else EXPECT_TRUE(page) << page.error();
  }
}

TEST(WebPage, FetchesOnlyWhatItMay) {
  const std::string text(250, 'x');
  LocalServer server([&](int fd, const std::string& path) {
    // Sleeps three seconds against a total timeout of one, and sends nothing, so /slow must end as
    // unreachable.
    if (path == "/slow") std::this_thread::sleep_for(std::chrono::seconds(3));
    else if (path == "/loop") send_all(fd, reply("302 Found", "Location: /loop\r\n", ""));
    else if (path == "/to-ftp") send_all(fd, reply("302 Found", "Location: ftp://127.0.0.1/page\r\n", ""));
    else send_all(fd, reply("200 OK", "Content-Type: text/html\r\n", "<p>" + text + "</p>"));
  });
  tavlen::HttpOptions options = page_http_options();
  options.total_timeout = std::chrono::seconds(1);
  // 127.0.0.1 is this computer: refused unless allowed.
  options.public_addresses_only = true;
  EXPECT_EQ(fetch_page_html(server.url("/page"), options).error(), kPageLocal);
  options.public_addresses_only = false;
  // The same address as above now succeeds, which shows that the option alone made the difference.
  EXPECT_EQ(*fetch_page_html(server.url("/page"), options), "<p>" + text + "</p>");
  // A redirect that goes on without end, or to an address not followed, is told as what it is.
  EXPECT_EQ(fetch_page_html(server.url("/loop"), options).error(), kPageRedirectLoop);
  EXPECT_EQ(fetch_page_html(server.url("/to-ftp"), options).error(), kPageRedirectRefused);
  EXPECT_EQ(fetch_page_html(server.url("/slow"), options).error(), kPageUnreachable);
  // Schemes other than the web's stay refused even though local addresses are allowed at this
  // point.
  EXPECT_EQ(fetch_page_html("file:///etc/passwd", options).error(), kPageUnreachable);
  EXPECT_EQ(fetch_page_html("ftp://example.org/", options).error(), kPageUnreachable);
  // Private, link-local, loopback and unspecified addresses, the last one being IPv4 loopback
  // written as IPv6.
  for (const char* host : {"http://10.1.2.3/", "http://192.168.0.1/", "http://169.254.169.254/", "http://[::1]/",
                           "http://0.0.0.0/", "http://[::ffff:127.0.0.1]/"}) {
    tavlen::HttpOptions guarded = page_http_options();
    guarded.public_addresses_only = true;
    // Keeps the test short should an address ever be tried instead of refused.
    guarded.connect_timeout = std::chrono::seconds(1);
    EXPECT_EQ(fetch_page_html(host, guarded).error(), kPageLocal) << host;
  }
}

}  // namespace

#include <filesystem>

#include "binder/root_folders.h"
#include "import/research_files.h"
#include "import/tests/docx_fixtures.h"
#include "import/web_snapshots.h"

namespace {

namespace fs = std::filesystem;

TEST(WebSnapshot, ReloadReadsNoFileAndWritesNothingOutside) {
  docx_fixture::Folder folder;
  auto state = tavlen::project::AppState::create({});
  ASSERT_TRUE(state);
  fs::create_directories(folder / "book");
  auto db = tavlen::project::Database::open(folder / "book" / "book.tavlen", {});
  ASSERT_TRUE(db);
  (*state)->db = std::move(*db);
  (*state)->project_path = folder / "book" / "book.tavlen";
  const std::string research = tavlen::binder::seed_system_folders((*state)->db)->research_id;

  const std::string text(250, 'y');
  LocalServer server([&](int fd, const std::string&) { send_all(fd, reply("200 OK", "", text)); });
  tavlen::HttpOptions options = page_http_options();
  options.public_addresses_only = false;

  // The stored source address is a local file; a reload must not read it into the project.
  auto local = create_webpage_document((*state)->db, folder / "book", "Local", "old", "file:///etc/hostname", research);
  ASSERT_TRUE(local);
  EXPECT_EQ(reload_web_snapshot(**state, local->id, options).error(), kPageUnreachable);

  auto climbing = create_webpage_document((*state)->db, folder / "book", "Out", "old", server.url("/p"), research);
  ASSERT_TRUE(climbing);
  docx_fixture::write_file(folder / "x.html", "outside");
  // Points the document at the file beside the book folder. That file exists and the server
  // answers, so the refusal can come only from where the path leads.
  ASSERT_TRUE((*state)->db.exec(("UPDATE documents SET file_path = '../x.html' WHERE id = '" + climbing->id + "'").c_str()));
  EXPECT_EQ(reload_web_snapshot(**state, climbing->id, options).error(), "That file lies outside the project.");
  EXPECT_EQ(docx_fixture::read_file(folder / "x.html"), "outside");

  auto kept = create_webpage_document((*state)->db, folder / "book", "Kept", "old", server.url("/p"), research);
  ASSERT_TRUE(kept);
  // A reload replaces the file's contents, "old" here, but keeps the document's name.
  EXPECT_EQ(reload_web_snapshot(**state, kept->id, options)->name, "Kept");
  EXPECT_EQ(docx_fixture::read_file(folder / "book" / kept->file_path), text);
}

}  // namespace
