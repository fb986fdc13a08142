// HTTP client against a small server on 127.0.0.1 run by the test itself: bodies, limits, failures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "common/http_client.h"

using namespace tavlen;
using namespace std::chrono_literals;

namespace {

void send_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string reply(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// The routes of the test server: each answers one request and the connection is closed.
void answer(int fd, const std::string& path) {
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
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
  }
}

class LocalServer {
 public:
  LocalServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalServer() {
    ::shutdown(listen_fd_, SHUT_RDWR);  // wakes the blocked accept
    thread_.join();
    ::close(listen_fd_);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string last_request() {
    std::lock_guard lock(mutex_);
    return last_request_;
  }

 private:
  void serve() {
    while (true) {
      int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      std::string request = read_request(fd);
      {
        std::lock_guard lock(mutex_);
        last_request_ = request;
      }
      size_t start = request.find(' ') + 1;
      answer(fd, request.substr(start, request.find(' ', start) - start));
      ::close(fd);
    }
  }
  // The head and, when it announces one, the body.
  static std::string read_request(int fd) {
    std::string request;
    char buf[4096];
    size_t want = std::string::npos;
    while (request.size() < want) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
      size_t head_end = request.find("\r\n\r\n");
      if (head_end != std::string::npos && want == std::string::npos) {
        size_t length = 0;
        size_t at = request.find("Content-Length: ");
        if (at != std::string::npos && at < head_end) length = std::stoul(request.substr(at + 16));
        want = head_end + 4 + length;
      }
    }
    return request;
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string last_request_;
};

HttpOptions quick() {
  HttpOptions options;
  options.connect_timeout = 2s;
  options.total_timeout = 5s;
  return options;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
      ::unsetenv(name);
  }
  LocalServer server;
};

}  // namespace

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
  EXPECT_EQ(request.rfind("GET /page HTTP/1.1\r\n", 0), 0u) << request;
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
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), R"({"type":"bug"})");
}

TEST_F(HttpClientTest, RoutesAnswerAsExpected) {
  struct Case {
    const char* path;
    std::function<void(HttpOptions&)> adjust;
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
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(probe);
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
    EXPECT_EQ(response.error(), c.error);
  }
}
