// The address guard on every road a web address takes into a book: the paste's fetch of a picture,
// a web page snapshot, the repair of web pictures before an export and the export itself, through
// tavlen-cmd with local fetches not allowed. It runs in network namespaces of its own (as root):
// this process's, where loopback carries public-looking addresses of "this computer" and a private
// hosts file names every address, and a second one joined to it by a virtual cable, where the
// public-looking server answers. Nothing leaves the namespaces.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/tests/local_http_server.h"
#include "pictures/tests/picture_fixtures.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;
using picture_fixtures::answer;
using picture_fixtures::body_with_image;
using picture_fixtures::make_picture;

namespace {

constexpr const char* kOwnV4 = "93.184.216.1";
constexpr const char* kOwnV6 = "2001:db8:1::1";
constexpr const char* kCableHere = "203.0.113.1";
constexpr const char* kPublic = "203.0.113.2";
constexpr int kPublicPort = 8080;

const std::string kPage = "<html><head><title>Harbour</title></head><body>" + std::string(300, 'w') + "</body></html>";

// Pictures for addresses ending in ".png", a page otherwise, and a redirect to what follows "to=".
void routes(int fd, const std::string& path) {
  if (const auto to = path.find("/redirect?to="); to == 0) {
    tavlen::testing::send_all(fd, tavlen::testing::reply("302 Found", "Location: " + path.substr(13) + "\r\n", ""));
  } else if (path.ends_with(".png")) {
    answer(fd, "200 OK", "image/png", make_picture("png"));
  } else {
    answer(fd, "200 OK", "text/html", kPage);
  }
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The namespaces, or why they could not be made.
struct Namespaces {
  std::string unavailable;
  pid_t peer = -1;
  int hold = -1;  // the peer runs until this end closes
  fs::path hosts;

  Namespaces() {
    if (::geteuid() != 0) {
      unavailable = "network namespaces of the test's own need root";
      return;
    }
    // The peer first, before this process has any thread: it makes its own namespace and, once
    // this one has put the cable's far end there, its server.
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) {
      unavailable = "no pipe";
      return;
    }
    peer = ::fork();
    if (peer == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      char byte = ::unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
      if (::write(ready[1], &byte, 1) != 1 || byte != 'y') ::_exit(1);
      if (::read(go[0], &byte, 1) != 1) ::_exit(1);
      if (!run("ip link set lo up") || !run(std::string("ip addr add ") + kPublic + "/24 dev guard1") ||
          !run("ip link set guard1 up"))
        ::_exit(1);
      {
        tavlen::testing::LocalServer server(routes, kPublic, kPublicPort);
        byte = 'y';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        while (::read(go[0], &byte, 1) > 0) {
        }
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    hold = go[1];
    char byte = 'n';
    if (peer < 0 || ::read(ready[0], &byte, 1) != 1 || byte != 'y') {
      unavailable = "the peer could not make a network namespace";
      return;
    }
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      unavailable = "this process could not make namespaces of its own";
      return;
    }
    hosts = fs::temp_directory_path() / ("tavlen-guard-hosts-" + std::to_string(::getpid()));
    std::ofstream(hosts) << "127.0.0.1 localhost\n::1 localhost\n"
                         << kOwnV4 << " own4.guard.test\n"
                         << kOwnV6 << " own6.guard.test\n"
                         << "fec0::1 sitelocal.guard.test\n::7f00:1 compatible.guard.test\n"
                         << "2002:7f00:1:: sixtofour.guard.test\n64:ff9b:1:7f00:0:100:: nat64.guard.test\n"
                         << kPublic << " public.guard.test\n";
    const bool made = ::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0 && run("ip link set lo up") &&
                      run(std::string("ip addr add ") + kOwnV4 + "/32 dev lo") &&
                      run(std::string("ip -6 addr add ") + kOwnV6 + "/128 dev lo nodad") &&
                      run("ip link add guard0 type veth peer name guard1 netns " + std::to_string(peer)) &&
                      run(std::string("ip addr add ") + kCableHere + "/24 dev guard0") && run("ip link set guard0 up");
    byte = 'g';
    if (!made || ::write(hold, &byte, 1) != 1 || ::read(ready[0], &byte, 1) != 1) {
      unavailable = "the namespaces could not be joined";
      return;
    }
    ::close(ready[0]);
  }
  ~Namespaces() {
    if (hold >= 0) ::close(hold);
    if (peer > 0) ::waitpid(peer, nullptr, 0);
    if (!hosts.empty()) fs::remove(hosts);
  }
};

const std::string kRefusedPage =
    "Tavlen doesn't fetch addresses on this computer or your local network. Save the page in your browser, "
    "then import it with Import PDF below.";

std::string refusal(const std::string& host) {
  return "The address " + host + " leads to this computer or a local network, which cannot be fetched here.";
}

}  // namespace

TEST(WebGuardCmd, EveryRoadRefusesThisComputersAddressesAndLocalFormsOfIPv6AndFetchesPublicOnes) {
  Namespaces network;
  if (!network.unavailable.empty()) GTEST_SKIP() << network.unavailable;
  tavlen::testing::LocalServer own4(routes, kOwnV4), own6(routes, kOwnV6), loopback(routes);
  const std::string public_base = "http://" + std::string(kPublic) + ":" + std::to_string(kPublicPort);
  const std::string port4 = std::to_string(own4.port()), port6 = std::to_string(own6.port());

  // Each address refused, with the host the sentence names: as a literal, by a name of the hosts
  // file, and as the goal of a redirect from the public-looking server.
  struct Refused {
    std::string url;
    std::string named;
  };
  std::vector<Refused> refused = {
      {loopback.url("/pic.png"), "127.0.0.1"},
      {own4.url("/pic.png"), kOwnV4},
      {own6.url("/pic.png"), "[" + std::string(kOwnV6) + "]"},
      {"http://own4.guard.test:" + port4 + "/pic.png", "own4.guard.test"},
      {"http://own6.guard.test:" + port6 + "/pic.png", "own6.guard.test"},
  };
  const std::pair<std::string, std::string> forms[] = {
      {"[fec0::1]", "sitelocal"}, {"[::7f00:1]", "compatible"}, {"[2002:7f00:1::]", "sixtofour"},
      {"[64:ff9b:1:7f00:0:100::]", "nat64"}, {"[::ffff:0:7f00:1]", ""},
  };
  for (const auto& [literal, name] : forms) {
    refused.push_back({"http://" + literal + ":" + port4 + "/pic.png", literal});
    if (!name.empty()) refused.push_back({"http://" + name + ".guard.test:" + port4 + "/pic.png", name + ".guard.test"});
  }
  for (std::size_t i = 0, direct = refused.size(); i < direct; ++i)
    refused.push_back({public_base + "/redirect?to=" + refused[i].url, refused[i].named});

  tavlen::testing::SandboxSession cmd("web-guard");
  cmd.ok("create_project", {{"name", "Guarded"}, {"parentDir", cmd.books}});
  const Json folders = cmd.ok("get_system_folder_ids");
  const std::string research = folders["researchId"], draft = folders["draftId"];
  for (const Refused& each : refused) {
    SCOPED_TRACE(each.url);
    EXPECT_EQ(cmd.error("fetch_and_upload_image", {{"url", each.url}}), refusal(each.named));
    EXPECT_EQ(cmd.error("fetch_web_snapshot", {{"url", each.url}, {"parentId", research}}), kRefusedPage);
  }

  // The public-looking server is reached, as a literal and by name, on every road.
  const std::string allowed[] = {public_base, "http://public.guard.test:" + std::to_string(kPublicPort)};
  for (const std::string& base : allowed) {
    SCOPED_TRACE(base);
    EXPECT_TRUE(cmd.call("fetch_and_upload_image", {{"url", base + "/pic.png"}}).contains("ok"));
    EXPECT_EQ(cmd.call("fetch_web_snapshot", {{"url", base + "/page"}, {"parentId", research}})["ok"]["name"], "Harbour");
  }

  // The repair and the export warn of each refused picture of the chapters, and fetch the public one.
  for (std::size_t i = 0; i < refused.size(); ++i) {
    const std::string doc = cmd.ok("create_document", {{"parentId", draft}, {"name", "Part " + std::to_string(i)},
                                                        {"docType", "chapter"}, {"position", 0}})["id"];
    cmd.ok("update_document_content", {{"id", doc}, {"content", body_with_image(refused[i].url)}});
  }
  const std::string kept = cmd.ok("create_document", {{"parentId", draft}, {"name", "Kept"}, {"docType", "chapter"}, {"position", 0}})["id"];
  cmd.ok("update_document_content", {{"id", kept}, {"content", body_with_image(allowed[1] + "/kept.png")}});
  const Json warnings = cmd.ok("repair_external_images_cmd");
  EXPECT_EQ(warnings.size(), refused.size()) << warnings;
  EXPECT_EQ(cmd.ok("get_document_content", {{"id", kept}}).get<std::string>().find("guard.test"), std::string::npos)
      << "the public picture was stored";
  const fs::path output = fs::path(cmd.books) / "Guarded.docx";
  const std::string exported =
      cmd.ok("compile_document", {{"request", {{"format", "docx"}, {"target", "generic"}, {"output_path", output.string()}}}}).dump();
  for (const Refused& each : refused) {
    EXPECT_NE(warnings.dump().find(refusal(each.named)), std::string::npos) << each.url;
    EXPECT_NE(exported.find(refusal(each.named)), std::string::npos) << each.url;
  }
  EXPECT_EQ(own4.requests() + own6.requests() + loopback.requests(), 0) << "no request reached this computer's servers";
}
