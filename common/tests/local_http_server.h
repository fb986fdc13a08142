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
  // Listens on 127.0.0.1, or on `address` (IPv4 or IPv6), which must be loopback or an address
  // of a network namespace the test made; on `port`, or on one the system picks.
  explicit LocalServer(Routes routes, std::string address = "127.0.0.1", int port = 0)
      : routes_(std::move(routes)), address_(std::move(address)) {
    sockaddr_in6 addr{};
    socklen_t len = 0;
    if (address_.find(':') == std::string::npos) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
      v4->sin_family = AF_INET;
      v4->sin_port = htons(static_cast<uint16_t>(port));
      ::inet_pton(AF_INET, address_.c_str(), &v4->sin_addr);
      len = sizeof(sockaddr_in);
    } else {
      addr.sin6_family = AF_INET6;
      addr.sin6_port = htons(static_cast<uint16_t>(port));
      ::inet_pton(AF_INET6, address_.c_str(), &addr.sin6_addr);
      len = sizeof addr;
    }
    listen_fd_ = ::socket(addr.sin6_family, SOCK_STREAM, 0);
    const int reuse = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(listen_fd_, 8);
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin6_port);  // at the same place in both forms
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalServer() {
    ::shutdown(listen_fd_, SHUT_RDWR);  // wakes the blocked accept
    thread_.join();
    ::close(listen_fd_);
  }
  std::string url(const std::string& path) const {
    const std::string host = address_.find(':') == std::string::npos ? address_ : "[" + address_ + "]";
    return "http://" + host + ":" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  // How many requests have come in.
  int requests() {
    std::lock_guard lock(mutex_);
    return requests_;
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
        ++requests_;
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
  std::string address_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string last_request_;
  int requests_ = 0;
};

}  // namespace tavlen::testing
