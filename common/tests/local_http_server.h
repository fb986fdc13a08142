// A small HTTP server on 127.0.0.1 for tests: it answers one request at a time on its own thread
// through a route function given by the test, then closes the connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tavlen::testing {

inline void send_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A whole answer: status line ("200 OK"), header lines each ending in "\r\n", body.
inline std::string reply(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// A route function: answers the request for `path` on the socket `fd`.
using Routes = std::function<void(int fd, const std::string& path)>;

class LocalServer {
 public:
  explicit LocalServer(Routes routes) : routes_(std::move(routes)) {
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
      routes_(fd, request.substr(start, request.find(' ', start) - start));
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

  Routes routes_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string last_request_;
};

}  // namespace tavlen::testing
