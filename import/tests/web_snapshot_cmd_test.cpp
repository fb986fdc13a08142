// "fetch_web_snapshot" and "reload_web_snapshot" as a black box, against a server on 127.0.0.1
// that the test runs itself (allowed through TAVLEN_ALLOW_LOCAL_FETCH).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "common/json.h"
#include "common/zip_archive.h"
#include "common/tests/local_http_server.h"
#include "import/tests/docx_fixtures.h"
#include "testing/cmd_session.h"

using tavlen::Json;
using tavlen::testing::reply;
using tavlen::testing::send_all;
namespace fs = std::filesystem;

namespace web_snapshot_cmd_test {

// Drives the snapshot commands through a tavlen-cmd session and checks their JSON replies and the
// files they leave in the project. A LocalServer plays the website, answering by path. Session
// runs with the default rules, under which that server is refused, while LocalSession allows local
// fetches through the environment. Each test creates a project first and fetches into its research
// folder, whose id comes from get_system_folder_ids.
struct Session : tavlen::testing::SandboxSession {
  Session() : SandboxSession("web-snapshot-cmd") {}
};

// The sandbox with local fetches allowed, set before the session starts tavlen-cmd.
struct LocalSandbox : tavlen::testing::CmdSandbox {
  LocalSandbox() : CmdSandbox("web-snapshot-cmd") { extra_environment.push_back("TAVLEN_ALLOW_LOCAL_FETCH=1"); }
};
// The order of the bases matters: LocalSandbox is built first, so its environment entry is in
// place when CmdSession starts the program.
struct LocalSession : LocalSandbox, tavlen::testing::CmdSession {
  LocalSession() : CmdSession(static_cast<const LocalSandbox&>(*this)) {}
  // Ends the program while the sandbox still exists, as bases are destroyed after this body, and
  // fails the test if it exits with anything but 0.
  ~LocalSession() { EXPECT_EQ(finish(), 0); }
};

const std::string kRefused =
    "This website won't let Tavlen show it. Open it in your browser, right-click the page, choose Print, and save it "
    "as a PDF. Then click Import PDF below.";

TEST(WebSnapshotCommand, FetchesStoresAndReloads) {
  // Atomic because the server's handler reads it while the test body changes it.
  std::atomic<int> version{1};
  const std::string words(300, 'w');
  tavlen::testing::LocalServer server([&](int fd, const std::string& path) {
    // Built anew for each request, so raising the version changes what the next fetch of /page
    // sees.
    std::string page = "<html><head><title>Version " + std::to_string(version.load()) + "</title></head><body>" + words + "</body></html>";
    if (path == "/page") send_all(fd, reply("200 OK", "Content-Type: text/html\r\n", page));
    else if (path == "/untitled") send_all(fd, reply("200 OK", "", words));
    else if (path == "/latin") send_all(fd, reply("200 OK", "Content-Type: text/html; charset=windows-1252\r\n", words + " caf\xE9"));
    else if (path == "/moved") send_all(fd, reply("302 Found", "Location: /page\r\n", ""));
    else if (path == "/199") send_all(fd, reply("200 OK", "", std::string(199, 'x')));
    else if (path == "/200") send_all(fd, reply("200 OK", "", std::string(200, 'x')));
    else if (path == "/huge") send_all(fd, reply("200 OK", "", std::string((20u << 20) + 1, 'x')));
    else if (path == "/gone") send_all(fd, reply("410 Gone", "", ""));
    else if (path == "/forbidden") send_all(fd, reply("403 Forbidden", "", words));
    else if (path == "/broken") send_all(fd, reply("500 Internal Server Error", "", words));
    else if (path == "/gzipped")  // compressed though nobody asked for it
      send_all(fd, reply("200 OK", "Content-Type: text/html\r\nContent-Encoding: gzip\r\n", std::string("\x1F\x8B\x08\x00", 4) + std::string(3000, '\xEE')));
    else send_all(fd, reply("404 Not Found", "", ""));
  });

  LocalSession cmd;
  // Must come before create_project, as it checks the reply given while no project is open.
  EXPECT_EQ(cmd.error("fetch_web_snapshot", {{"url", server.url("/page")}, {"parentId", "x"}}), "No project open");
  Json book = cmd.ok("create_project", {{"name", "Web"}, {"parentDir", cmd.books.string()}});
  // File paths in the replies are relative to the folder that holds the database.
  const fs::path folder = fs::path(book["dbPath"].get<std::string>()).parent_path();
  const std::string research = cmd.ok("get_system_folder_ids")["researchId"];
  // Uses call rather than ok, so that a reply of either kind comes back whole and the refusals
  // below can read its "error".
  auto fetch = [&](const std::string& url) { return cmd.call("fetch_web_snapshot", {{"url", url}, {"parentId", research}}); };

  Json page = fetch(server.url("/page"))["ok"];
  EXPECT_EQ(page["name"], "Version 1");
  EXPECT_EQ(page["file_type"], "webpage");
  EXPECT_EQ(page["source_url"], server.url("/page"));
  EXPECT_TRUE(page["file_path"].get<std::string>().starts_with("research/pages/"));
  // A page without a title is named by its address.
  EXPECT_EQ(fetch(server.url("/untitled"))["ok"]["name"], server.url("/untitled"));
  Json latin = fetch(server.url("/latin"))["ok"];
  // The page arrives as windows-1252 and is stored as UTF-8: byte E9 becomes C3 A9.
  EXPECT_NE(docx_fixture::read_file(folder / latin["file_path"].get<std::string>()).find("caf\xC3\xA9"), std::string::npos);
  EXPECT_EQ(fetch(server.url("/moved"))["ok"]["name"], "Version 1");
  // 200 characters of text is the least that is accepted; /199 below falls one short and is
  // refused.
  EXPECT_TRUE(fetch(server.url("/200")).contains("ok"));
  std::string upper = server.url("/page");
  // Swaps the four letters of "http" for capitals, since a scheme is not case-sensitive.
  upper.replace(0, 4, "HTTP");
  EXPECT_TRUE(fetch(upper).contains("ok")) << upper;

  // Taken before the refusals and compared after them, to show that a refused fetch leaves no
  // document behind.
  Json before = cmd.ok("get_all_documents");
  // Several failures share one sentence: 403, 500, too little text and a body one byte over 20 MiB
  // all give kRefused, while 404 and 410 say the page doesn't exist. A malformed link has its own
  // sentence, and a leading space is enough to make it malformed.
  const std::pair<std::string, std::string> refusals[] = {
      {server.url("/gone"), "That page doesn't exist. Check the link and try again."},
      {server.url("/missing"), "That page doesn't exist. Check the link and try again."},
      {server.url("/forbidden"), kRefused},
      {server.url("/broken"), kRefused},
      {server.url("/199"), kRefused},
      {server.url("/huge"), kRefused},
      {server.url("/gzipped"), "That address gives a file, not a web page. Open it in your browser to see what it is."},
      {"http://127.0.0.1:1/closed", "Tavlen couldn't reach that page. Check your internet connection and the link, then try again."},
      {"ftp://x", "That link doesn't look right. Copy it from your browser's address bar and try again."},
      {" https://x", "That link doesn't look right. Copy it from your browser's address bar and try again."},
      {"https:/", "That link doesn't look right. Copy it from your browser's address bar and try again."},
  };
  for (const auto& [url, sentence] : refusals) EXPECT_EQ(fetch(url)["error"], sentence) << url;
  EXPECT_EQ(cmd.ok("get_all_documents"), before);

  version = 2;
  Json reloaded = cmd.ok("reload_web_snapshot", {{"id", page["id"]}});
  // The document comes back unchanged, so it is still named "Version 1" although the new page's
  // title says 2. Only the file is replaced, as the next check shows.
  EXPECT_EQ(reloaded, page);
  EXPECT_NE(docx_fixture::read_file(folder / page["file_path"].get<std::string>()).find("Version 2"), std::string::npos);
  EXPECT_EQ(cmd.error("reload_web_snapshot", {{"id", "no-such-id"}}), "Document not found");
  // A document made by hand has no address to load again, which must give its own error and not a
  // failed fetch.
  Json plain = cmd.ok("create_document", {{"parentId", research}, {"name", "Plain"}, {"docType", "chapter"}, {"position", 0}});
  EXPECT_EQ(cmd.error("reload_web_snapshot", {{"id", plain["id"]}}), "Document has no source URL");
}

TEST(WebSnapshotCommand, LocalAddressesAreRefusedByDefault) {
  // The server is running and would send enough text, so nothing but the address rule can cause
  // the refusal.
  tavlen::testing::LocalServer server([&](int fd, const std::string&) {
    send_all(fd, reply("200 OK", "", std::string(300, 'x')));
  });
  Session cmd;
  cmd.ok("create_project", {{"name", "Guarded"}, {"parentDir", cmd.books.string()}});
  const std::string research = cmd.ok("get_system_folder_ids")["researchId"];
  EXPECT_EQ(cmd.error("fetch_web_snapshot", {{"url", server.url("/page")}, {"parentId", research}}),
            "Tavlen doesn't fetch addresses on this computer or your local network. Save the page in your browser, "
            "then import it with Import PDF below.");
}

// One title reader names saved pages, EPUB chapters and snapshots; each road reads a title's
// character references, named and numeric, as the page's reader would see them.
TEST(WebSnapshotCommand, TitlesReadTheirCharacterReferences) {
  // Pairs of the title as written in the markup and the name expected from it: &#233; and &#xE9;
  // are the same letter in decimal and hex.
  const std::pair<std::string, std::string> titles[] = {
      {"The Article &amp; its Title", "The Article & its Title"},
      {"Caf&#233; and caf&#xE9;", "Caf\u00e9 and caf\u00e9"},
      {"R&eacute;sum&eacute; &lt;draft&gt;", "R\u00e9sum\u00e9 <draft>"},
  };
  const std::string words(300, 'w');
  // Written as XHTML so that one page can serve as a web page, a saved file and an EPUB chapter.
  auto page = [&](const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + title +
           "</title></head><body><p>" + words + "</p></body></html>";
  };
  tavlen::testing::LocalServer server([&](int fd, const std::string& path) {
    // The last digit of the path picks the title, so "/t1" gives titles[1]. This holds for at most
    // ten titles, and a requested path must end in a valid index.
    const std::size_t i = static_cast<std::size_t>(path.back() - '0');
    send_all(fd, reply("200 OK", "Content-Type: text/html\r\n", page(titles[i].first)));
  });
  LocalSession cmd;
  cmd.ok("create_project", {{"name", "Titles"}, {"parentDir", cmd.books.string()}});
  const std::string research = cmd.ok("get_system_folder_ids")["researchId"];

  tavlen::ZipWriter zip;
  // EPUB wants the mimetype entry first in the archive and uncompressed.
  ASSERT_TRUE(zip.add_file("mimetype", "application/epub+zip", {tavlen::ZipMethod::stored}));
  ASSERT_TRUE(zip.add_file("META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"b.opf\"/></rootfiles></container>"));
  std::string manifest, spine;
  // Each title becomes a chapter c0, c1 and so on, listed in the manifest and again in the spine,
  // which sets the reading order.
  for (std::size_t i = 0; i < std::size(titles); ++i) {
    const std::string id = "c" + std::to_string(i);
    manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
    ASSERT_TRUE(zip.add_file(id + ".xhtml", page(titles[i].first)));
  }
  // Added after the loop because the manifest and spine are complete only then; container.xml
  // already points to this name.
  ASSERT_TRUE(zip.add_file("b.opf", "<package><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>"));
  const fs::path epub = cmd.books / "titles.epub";
  ASSERT_TRUE(zip.write_to(epub));
  // A successful import returns the id of the new folder, and the chapters are found below as the
  // documents whose parent it is.
  Json folder = cmd.call("import_manuscript", {{"path", epub.string()}});
  ASSERT_TRUE(folder.contains("ok")) << folder.dump();
  std::vector<std::string> chapters;
  for (const auto& d : cmd.ok("get_all_documents"))
    if (d["parent_id"] == folder["ok"]) chapters.push_back(d["name"]);

  for (std::size_t i = 0; i < std::size(titles); ++i) {
    const auto& [raw, decoded] = titles[i];
    SCOPED_TRACE(raw);
    // A separate file for each title, outside the project, as a reader's own saved page would be.
    const fs::path saved = cmd.root / ("saved" + std::to_string(i) + ".html");
    docx_fixture::write_file(saved, page(raw));
    EXPECT_EQ(cmd.ok("import_saved_webpage", {{"sourcePath", saved.string()}, {"parentId", research}})["name"], decoded);
    EXPECT_EQ(cmd.ok("fetch_web_snapshot", {{"url", server.url("/t" + std::to_string(i))}, {"parentId", research}})["name"],
              decoded);
    // Looks for the name anywhere among the chapters, so the order in which documents are listed
    // doesn't matter.
    EXPECT_NE(std::find(chapters.begin(), chapters.end(), decoded), chapters.end());
  }
}

}  // namespace web_snapshot_cmd_test
