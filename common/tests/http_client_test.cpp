// HTTP client against a small server on 127.0.0.1 run by the test itself: bodies, limits, failures.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>

#include "common/http_client.h"
#include "common/tests/local_http_server.h"

using namespace tavlen;
using namespace std::chrono_literals;

namespace http_client_test {

using tavlen::testing::reply;
using tavlen::testing::send_all;

// The routes of the test server: each answers one request and the connection is closed.
void answer(int fd, const std::string& path) {
  // A path that no branch knows gets no answer at all.
  if (path == "/page") {
    std::string body = "<p>Hello</p>";
    send_all(fd, reply("200 OK", "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n", body));
  } else if (path == "/feedback") {
    send_all(fd, reply("201 Created", "Content-Type: application/json\r\nContent-Length: 2\r\n", "{}"));
  } else if (path == "/missing") {
    send_all(fd, reply("404 Not Found", "Content-Length: 0\r\n", ""));
  } else if (path == "/moved") {
    send_all(fd, reply("302 Found", "Location: /page\r\nContent-Length: 0\r\n", ""));
  } else if (path == "/loop") {
    send_all(fd, reply("302 Found", "Location: /loop\r\nContent-Length: 0\r\n", ""));
  } else if (path == "/big") {
    send_all(fd, reply("200 OK", "Content-Length: 10000\r\n", std::string(10000, 'x')));
  } else if (path == "/big-unannounced") {  // no length: the body runs until the connection closes
    send_all(fd, reply("200 OK", "", std::string(10000, 'x')));
  } else if (path == "/silent") {  // reads on until the client gives up
    char buf[256];
    // recv gives 0 once the client closes its side and a negative number on an error; both end the
    // loop. Until then the connection stays open without an answer, which is what lets the
    // client's total time-out run out.
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
  }
}

// Limits short enough that a hanging request fails the test within seconds. Both must be above
// zero, because the client refuses to start without them.
HttpOptions quick() {
  HttpOptions options;
  options.connect_timeout = 2s;
  options.total_timeout = 5s;
  return options;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // curl takes proxies from the environment, so a proxy set on the developer's machine would
    // receive the requests meant for 127.0.0.1. The upper-case HTTP_PROXY is not in the list
    // because curl reads that name in lower case only.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY"})
      ::unsetenv(name);
  }
  // A member of the fixture, so each test gets its own server, and last_request cannot return a
  // request from another test.
  tavlen::testing::LocalServer server{answer};
};

TEST_F(HttpClientTest, GetAnswersStatusContentTypeAndBodyAndSendsTheHeaders) {
  HttpOptions options = quick();
  options.user_agent = "TavlenTest/1.0";
  options.headers = {{"X-Purpose", "testing"}};
  auto response = http_get(server.url("/page"), options);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->content_type, "text/html; charset=utf-8");
  EXPECT_EQ(response->body, "<p>Hello</p>");
  std::string request = server.last_request();
  // rfind with position 0 looks only at the start of the text, so this asks whether the request
  // begins with that line.
  EXPECT_EQ(request.rfind("GET /page HTTP/1.1\r\n", 0), 0u) << request;
  // The line breaks on both sides make sure that a whole header line matches, not part of a longer
  // name or value.
  EXPECT_NE(request.find("\r\nUser-Agent: TavlenTest/1.0\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nX-Purpose: testing\r\n"), std::string::npos) << request;
}

TEST_F(HttpClientTest, PostSendsTheJsonBody) {
  auto response = http_post_json(server.url("/feedback"), R"({"type":"bug"})", quick());
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, "{}");
  std::string request = server.last_request();
  EXPECT_EQ(request.rfind("POST /feedback HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << request;
  // The body starts after the blank line, four characters past the place where the end of the
  // headers is found. It must be the JSON exactly as it was passed in.
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), R"({"type":"bug"})");
}

TEST_F(HttpClientTest, RoutesAnswerAsExpected) {
  // One row per request. The client treats each complete HTTP answer as a success whatever its
  // status, so a 404 belongs to the rows without an error. With max_redirects at 0 the redirect
  // itself is the answer, status 302, while running past a limit of 3 is an error. The size limit
  // includes its own value: 10000 bytes pass a limit of 10000. It also holds for a body whose
  // length was not announced.
  struct Case {
    const char* path;
    std::function<void(HttpOptions&)> adjust;
    // Rows that expect an error carry 0 here, and it is not compared.
    long status;        // expected status when `error` is empty
    std::string error;  // expected error sentence
  };
  auto none = [](HttpOptions&) {};
  const Case cases[] = {
      {"/missing", none, 404, ""},
      {"/moved", none, 200, ""},
      {"/moved", [](HttpOptions& o) { o.max_redirects = 0; }, 302, ""},
      {"/loop", [](HttpOptions& o) { o.max_redirects = 3; }, 0, "The address redirected more than 3 times."},
      {"/big", [](HttpOptions& o) { o.max_response_size = 10000; }, 200, ""},
      {"/big", [](HttpOptions& o) { o.max_response_size = 1000; }, 0,
       "The response is larger than the limit of 1000 bytes."},
      {"/big-unannounced", [](HttpOptions& o) { o.max_response_size = 1000; }, 0,
       "The response is larger than the limit of 1000 bytes."},
      {"/silent", [](HttpOptions& o) { o.total_timeout = 300ms; }, 0, "The request timed out."},
      {"/page", [](HttpOptions& o) { o.total_timeout = 0ms; }, 0,
       "The HTTP request needs a connect time-out and a total time-out."},
      {"/page", [](HttpOptions& o) { o.headers = {{"X-Bad", "a\r\nInjected: yes"}}; }, 0,
       "The HTTP header \"X-Bad\" is not valid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Built anew for each row, so that what one row adjusts, such as a time-out of 0, does not
    // reach the next.
    HttpOptions options = quick();
    c.adjust(options);
    auto response = http_get(server.url(c.path), options);
    if (c.error.empty()) {
      ASSERT_TRUE(response) << response.error();
      EXPECT_EQ(response->status, c.status);
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error(), c.error);
    }
  }
}

TEST_F(HttpClientTest, RefusedConnectionsAndOtherSchemesAreErrors) {
  // A port that was just free and has nobody listening.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 from the initialisation, which makes bind choose a free one.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // getsockname writes back the address with the port that bind chose. The socket never listens
  // and is closed before the request, so a connection to that port is refused.
  socklen_t len = sizeof addr;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(probe);
  // The port is held in network byte order and has to be converted before it is printed.
  std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {closed, "Could not connect to 127.0.0.1."},
      {"file:///etc/passwd", "Only http:// and https:// addresses can be fetched."},
      {"ftp://127.0.0.1/x", "Only http:// and https:// addresses can be fetched."},
      {"not a url", "The address not a url is not a valid web address."},
  };
  for (const Case& c : cases) {
    auto response = http_get(c.url, quick());
    ASSERT_FALSE(response) << c.url;
    // The whole sentence is compared, so an address refused for its scheme cannot pass as one that
    // merely failed to connect.
    EXPECT_EQ(response.error(), c.error);
  }
}

// Through the system's proxy the guard judges the destination, and reads no_proxy as curl does:
// had it taken a host for proxied that curl asks directly, or the other way round, the proxy on
// 127.0.0.1 would have been refused as a local address. The name never resolves here.
TEST_F(HttpClientTest, TheGuardReadsNoProxyAsCurlDoes) {
  tavlen::testing::LocalServer proxy([](int fd, const std::string&) {
    tavlen::testing::send_all(fd, tavlen::testing::reply("200 OK", "Content-Type: text/plain\r\n", "through"));
  });
  HttpOptions options = quick();
  options.public_addresses_only = true;
  ::setenv("http_proxy", proxy.url("").c_str(), 1);
  // Each pair holds a no_proxy value and whether pub.example still goes through the proxy. An
  // entry matches the host itself or a parent domain at a dot: "example" and ".example" match,
  // "ub.example" does not, and "pub.example.org" is another host. Letter case and a final dot do
  // not matter, and entries may be separated by commas or by spaces alone. An address range says
  // nothing about a name.
  const std::pair<const char*, bool> cases[] = {
      {"", true},           {"*", false},           {"pub.example", false},  {".example", false},
      {"example", false},   {"ub.example", true},   {"other.org, pub.example", false},
      {"PUB.EXAMPLE.", false}, {"other.org pub.example", false}, {"10.0.0.0/8", true}, {"pub.example.org", true},
  };
  for (const auto& [no_proxy, proxied] : cases) {
    ::setenv("no_proxy", no_proxy, 1);
    auto response = http_get("http://pub.example/page", options);
    if (proxied) {
      ASSERT_TRUE(response) << no_proxy << ": " << response.error();
      // A client asking a proxy puts the full address in the request line, where a server asked
      // directly sees only the path. This proves that the request took the proxy's way.
      EXPECT_EQ(proxy.last_request().rfind("GET http://pub.example/page HTTP/1.1\r\n", 0), 0u) << no_proxy;
    } else {
      // Asked directly, the name has to be looked up, and that fails. The word "fetched" stands in
      // for the error when an answer came after all, so the failure message shows it.
      EXPECT_EQ(response ? "fetched" : response.error(), "Could not find the server pub.example.") << no_proxy;
    }
  }
  ::unsetenv("no_proxy");
  ::unsetenv("http_proxy");
}

// The address rule of public_addresses_only, on the check itself: nothing here connects anywhere.
TEST(PublicAddresses, OnlyAddressesThePublicInternetRoutesPass) {
  const std::pair<const char*, bool> cases[] = {
      {"10.0.0.1", false},        {"10.255.255.255", false},  {"172.16.0.1", false},
      {"172.31.255.254", false},  {"172.15.255.255", true},   {"172.32.0.1", true},
      {"192.168.1.1", false},     {"192.167.1.1", true},      {"169.254.169.254", false},
      {"169.253.0.1", true},      {"100.64.0.1", false},      {"100.127.255.255", false},
      {"100.63.255.255", true},   {"100.128.0.1", true},      {"127.0.0.1", false},
      {"0.0.0.0", false},         {"224.0.0.1", false},       {"8.8.8.8", true},
      {"::1", false},             {"[::1]", false},           {"::", false},
      {"fc00::1", false},         {"fd12:3456::1", false},    {"fe80::1", false},
      {"ff02::1", false},         {"2606:4700::1111", true},  {"::ffff:10.0.0.1", false},
      {"::ffff:169.254.169.254", false}, {"::ffff:8.8.8.8", true},
      {"64:ff9b::a9fe:a9fe", false},     {"64:ff9b::7f00:1", false}, {"64:ff9b::808:808", true},
      // The former site-local range, the IPv4-compatible and IPv4-translated forms, and 6to4
      // and local-use NAT64 around a local IPv4 address.
      {"fec0::1", false},         {"feff::1", false},         {"::7f00:1", false},
      {"::808:808", false},       {"::ffff:0:7f00:1", false}, {"::ffff:0:808:808", false},
      {"2002:7f00:1::", false},   {"2002:c0a8:101::1", false}, {"2002:808:808::1", true},
      {"64:ff9b:1:7f00:0:100::", false}, {"64:ff9b:1:a00:0:1::", false}, {"64:ff9b:1:808:8:800::", true},
      {"example.org", false},     {"", false},
  };
  // The IPv4-compatible and IPv4-translated forms are refused even around 8.8.8.8. Text that is
  // not an address, such as a host name or the empty string, gives false, so a caller has to
  // resolve a name before asking.
  for (const auto& [address, is_public] : cases) EXPECT_EQ(is_public_ip(address), is_public) << address;
}

}  // namespace http_client_test
