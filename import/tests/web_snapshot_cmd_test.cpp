// "fetch_web_snapshot" and "reload_web_snapshot" as a black box, against a server on 127.0.0.1
// that the test runs itself (allowed through TAVLEN_ALLOW_LOCAL_FETCH).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "common/json.h"
#include "common/tests/local_http_server.h"
#include "import/tests/docx_fixtures.h"
#include "testing/cmd_session.h"

using tavlen::Json;
using tavlen::testing::reply;
using tavlen::testing::send_all;
namespace fs = std::filesystem;

namespace web_snapshot_cmd_test {

struct Session : tavlen::testing::SandboxSession {
  Session() : SandboxSession("web-snapshot-cmd") {}
};

// The sandbox with local fetches allowed, set before the session starts tavlen-cmd.
struct LocalSandbox : tavlen::testing::CmdSandbox {
  LocalSandbox() : CmdSandbox("web-snapshot-cmd") { extra_environment.push_back("TAVLEN_ALLOW_LOCAL_FETCH=1"); }
};
struct LocalSession : LocalSandbox, tavlen::testing::CmdSession {
  LocalSession() : CmdSession(static_cast<const LocalSandbox&>(*this)) {}
  ~LocalSession() { EXPECT_EQ(finish(), 0); }
};

const std::string kRefused =
    "This website won't let Tavlen show it. Open it in your browser, right-click the page, choose Print, and save it "
    "as a PDF. Then click Import PDF below.";

TEST(WebSnapshotCommand, FetchesStoresAndReloads) {
  std::atomic<int> version{1};
  const std::string words(300, 'w');
  tavlen::testing::LocalServer server([&](int fd, const std::string& path) {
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
    else send_all(fd, reply("404 Not Found", "", ""));
  });

  LocalSession cmd;
  EXPECT_EQ(cmd.error("fetch_web_snapshot", {{"url", server.url("/page")}, {"parentId", "x"}}), "No project open");
  Json book = cmd.ok("create_project", {{"name", "Web"}, {"parentDir", cmd.books.string()}});
  const fs::path folder = fs::path(book["dbPath"].get<std::string>()).parent_path();
  const std::string research = cmd.ok("get_system_folder_ids")["researchId"];
  auto fetch = [&](const std::string& url) { return cmd.call("fetch_web_snapshot", {{"url", url}, {"parentId", research}}); };

  Json page = fetch(server.url("/page"))["ok"];
  EXPECT_EQ(page["name"], "Version 1");
  EXPECT_EQ(page["file_type"], "webpage");
  EXPECT_EQ(page["source_url"], server.url("/page"));
  EXPECT_TRUE(page["file_path"].get<std::string>().starts_with("research/pages/"));
  EXPECT_EQ(fetch(server.url("/untitled"))["ok"]["name"], server.url("/untitled"));
  Json latin = fetch(server.url("/latin"))["ok"];
  EXPECT_NE(docx_fixture::read_file(folder / latin["file_path"].get<std::string>()).find("caf\xC3\xA9"), std::string::npos);
  EXPECT_EQ(fetch(server.url("/moved"))["ok"]["name"], "Version 1");
  EXPECT_TRUE(fetch(server.url("/200")).contains("ok"));
  std::string upper = server.url("/page");
  upper.replace(0, 4, "HTTP");
  EXPECT_TRUE(fetch(upper).contains("ok")) << upper;

  Json before = cmd.ok("get_all_documents");
  const std::pair<std::string, std::string> refusals[] = {
      {server.url("/gone"), "That page doesn't exist. Check the link and try again."},
      {server.url("/missing"), "That page doesn't exist. Check the link and try again."},
      {server.url("/forbidden"), kRefused},
      {server.url("/broken"), kRefused},
      {server.url("/199"), kRefused},
      {server.url("/huge"), kRefused},
      {"http://127.0.0.1:1/closed", "Tavlen couldn't reach that page. Check your internet connection and the link, then try again."},
      {"ftp://x", "That link doesn't look right. Copy it from your browser's address bar and try again."},
      {" https://x", "That link doesn't look right. Copy it from your browser's address bar and try again."},
      {"https:/", "That link doesn't look right. Copy it from your browser's address bar and try again."},
  };
  for (const auto& [url, sentence] : refusals) EXPECT_EQ(fetch(url)["error"], sentence) << url;
  EXPECT_EQ(cmd.ok("get_all_documents"), before);

  version = 2;
  Json reloaded = cmd.ok("reload_web_snapshot", {{"id", page["id"]}});
  EXPECT_EQ(reloaded, page);
  EXPECT_NE(docx_fixture::read_file(folder / page["file_path"].get<std::string>()).find("Version 2"), std::string::npos);
  EXPECT_EQ(cmd.error("reload_web_snapshot", {{"id", "no-such-id"}}), "Document not found");
  Json plain = cmd.ok("create_document", {{"parentId", research}, {"name", "Plain"}, {"docType", "chapter"}, {"position", 0}});
  EXPECT_EQ(cmd.error("reload_web_snapshot", {{"id", plain["id"]}}), "Document has no source URL");
}

TEST(WebSnapshotCommand, LocalAddressesAreRefusedByDefault) {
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

}  // namespace web_snapshot_cmd_test
