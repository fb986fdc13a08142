// The page's requests to the service against a small server of the test's own: what a request
// carries, how hostile replies end (compressed, endless, announced too long, silent), which calls
// are refused, and the command through tavlen-cmd on the build's address.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "app/commands/service_request.h"
#include "common/tests/local_http_server.h"
#include "testing/cmd_session.h"

namespace commands = tavlen::app::commands;
using tavlen::Json;
using tavlen::testing::reply;
using tavlen::testing::send_all;
using namespace std::chrono_literals;

namespace {

// Sends `head`, then `chunk` again and again until the client hangs up or 256 MB have gone;
// answers how many bytes of the chunks went.
std::size_t endless(int fd, const std::string& head, const std::string& chunk) {
  send_all(fd, head);
  std::size_t sent = 0;
  while (sent < (256u << 20)) {
    ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  return sent;
}

enum class Mode { events, gzip, endless, announced, silent };

class ServiceRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::unsetenv(name);
  }

  // The service's reply to every request, chosen by the test.
  std::atomic<Mode> mode{Mode::events};
  std::atomic<std::size_t> sent{0};
  tavlen::testing::LocalServer server{[this](int fd, const std::string&) {
    const std::string json = "Content-Type: application/json\r\n";
    if (mode == Mode::events) {
      send_all(fd, reply("200 OK", json + "Content-Length: 11\r\n", R"({"ok":true})"));
    } else if (mode == Mode::gzip) {
      // A compressed body of zeros never ends; a few bytes of it inflate to megabytes.
      std::string member("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
      sent = endless(fd, reply("200 OK", json + "Content-Encoding: gzip\r\n", member), std::string(64 * 1024, '\0'));
    } else if (mode == Mode::endless) {
      sent = endless(fd, reply("503 Service Unavailable", "", "The service is busy. "), std::string(64 * 1024, 'x'));
    } else if (mode == Mode::announced) {
      sent = endless(fd, reply("500 Internal Server Error", "Content-Length: 68719476736\r\n", "Overloaded. "),
                     std::string(64 * 1024, 'x'));
    } else if (mode == Mode::silent) {
      char buf[256];
      while (::recv(fd, buf, sizeof buf, 0) > 0) {
      }
    }
  }};

  Json ask(commands::ServiceCall call) {
    auto checked = commands::check_service_call(std::move(call));
    EXPECT_TRUE(checked) << checked.error();
    return commands::request_service(*checked, server.url(""), commands::service_options(*checked));
  }
};

commands::ServiceCall get(std::uint64_t cap, bool cut = false, std::chrono::milliseconds deadline = 10s) {
  return {"GET", "/world/events", std::nullopt, deadline, cap, cut};
}

TEST_F(ServiceRequest, AsksForNoEncodingSendsThePostsBodyAndAnswersStatusAndText) {
  mode = Mode::events;
  EXPECT_EQ(ask(get(1024)), (Json{{"status", 200}, {"body", R"({"ok":true})"}}));
  const std::string request = server.last_request();
  EXPECT_TRUE(request.starts_with("GET /world/events HTTP/1.1\r\n")) << request;
  for (const char* header : {"Accept-Encoding", "Cookie", "Referer"}) EXPECT_EQ(request.find(header), std::string::npos) << request;

  ask({"POST", "/feedback", R"({"type":"bug"})", 10s, 1024, true});
  EXPECT_TRUE(server.last_request().starts_with("POST /feedback HTTP/1.1\r\n"));
  EXPECT_NE(server.last_request().find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_TRUE(server.last_request().ends_with("\r\n\r\n{\"type\":\"bug\"}"));
}

// Each reply below would run for minutes: the client hangs up at the headers or at the cap, long
// before the deadline, and what the server managed to send is what the sockets' buffers took.
TEST_F(ServiceRequest, HostileRepliesEndAtTheHeadersOrTheCap) {
  struct Case {
    const char* name;
    Mode mode;
    commands::ServiceCall call;
    Json answer;
  };
  const std::string first = "The service is busy. " + std::string(64 * 1024 - 21, 'x');
  const Case cases[] = {
      {"compressed, refused past the cap", Mode::gzip, get(256 * 1024, false, 60s), {{"failure", "encoded"}}},
      {"compressed, cut at the cap", Mode::gzip, get(1024, true, 60s), {{"failure", "encoded"}}},
      {"endless, refused", Mode::endless, get(256 * 1024, false, 60s), {{"failure", "too_large"}}},
      {"endless, cut", Mode::endless, get(64 * 1024, true, 60s), {{"status", 503}, {"body", first}}},
      {"announced too long, refused", Mode::announced, get(256 * 1024, false, 60s), {{"failure", "too_large"}}},
      {"announced too long, cut", Mode::announced, get(12, true, 60s), {{"status", 500}, {"body", "Overloaded. "}}},
  };
  for (const Case& c : cases) {
    mode = c.mode;
    sent = 0;
    Json answer = ask(c.call);
    if (answer.contains("error")) answer.erase("error");
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_LT(sent.load(), 64u << 20) << c.name;
  }
}

TEST_F(ServiceRequest, ASilentServiceTimesOutAndAClosedPortIsNoConnection) {
  mode = Mode::silent;
  Json answer = ask(get(1024, false, 300ms));
  EXPECT_EQ(answer["failure"], "timed_out") << answer;
  EXPECT_EQ(answer["error"], "The request timed out.");

  auto call = commands::check_service_call(get(1024));
  ASSERT_TRUE(call);
  // Port 1 on this computer: nothing listens there.
  EXPECT_EQ(commands::request_service(*call, "http://127.0.0.1:1", commands::service_options(*call))["failure"],
            "no_connection");
}

TEST(ServiceCall, OnlyTheTwoPathsWithSoundLimitsAreServed) {
  struct Case {
    commands::ServiceCall call;
    const char* error;
  };
  const Case cases[] = {
      {{"GET", "/update", std::nullopt, 5s, 1024}, "The service is asked only for /world/events and /feedback, not for \"/update\"."},
      {{"GET", "/world/events/../update", std::nullopt, 5s, 1024}, "The service is asked only for /world/events and /feedback, not for \"/world/events/../update\"."},
      {{"GET", "@evil.example/world/events", std::nullopt, 5s, 1024}, "The service is asked only for /world/events and /feedback, not for \"@evil.example/world/events\"."},
      {{"PUT", "/feedback", "{}", 5s, 1024}, "The service is asked with GET or POST, not with \"PUT\"."},
      {{"GET", "/world/events", "{}", 5s, 1024}, "A GET request to the service carries no body."},
      {{"POST", "/feedback", std::nullopt, 5s, 1024}, "A POST request to the service needs a body."},
      {{"GET", "/world/events", std::nullopt, 0ms, 1024}, "The deadline of a request to the service is 1 to 60000 ms."},
      {{"GET", "/world/events", std::nullopt, 61s, 1024}, "The deadline of a request to the service is 1 to 60000 ms."},
      {{"GET", "/world/events", std::nullopt, 5s, 0}, "The cap of a reply of the service is 1 to 1048576 bytes."},
      {{"GET", "/world/events", std::nullopt, 5s, (1 << 20) + 1}, "The cap of a reply of the service is 1 to 1048576 bytes."},
  };
  for (const Case& c : cases) {
    auto checked = commands::check_service_call(c.call);
    ASSERT_FALSE(checked) << c.call.path;
    EXPECT_EQ(checked.error(), c.error);
  }
  EXPECT_TRUE(commands::check_service_call({"POST", "/feedback", "{}", 20s, 64 * 1024, true}));
}

TEST(ServiceCall, TheCommandAsksTheBuildsAddressOnly) {
  tavlen::testing::CmdSandbox box("service-request");
  tavlen::testing::CmdSession cmd(box);
  Json call = {{"method", "GET"}, {"path", "https://elsewhere.example/world/events"}, {"timeoutMs", 5000}, {"maxBytes", 1024}};
  EXPECT_EQ(cmd.error("service_request", call),
            "The service is asked only for /world/events and /feedback, not for \"https://elsewhere.example/world/events\".");
  call["path"] = "/world/events";
  if (commands::service_base().empty()) {
    EXPECT_EQ(cmd.error("service_request", call), "This build of Tavlen has no service address.");
  } else {
    // The build's address lies under ".test", which never resolves (or, without a name server,
    // does not within the deadline).
    const Json answer = cmd.ok("service_request", call);
    EXPECT_TRUE(answer["failure"] == "no_connection" || answer["failure"] == "timed_out") << answer;
  }
}

}  // namespace
