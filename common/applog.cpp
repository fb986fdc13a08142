// The application log: append-only, one open-write-close per line so lines of threads stay whole.
#include "common/applog.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "common/clock.h"

namespace tavlen::applog {

namespace fs = std::filesystem;

namespace {

std::once_flag init_once;
fs::path log_path;
std::atomic<bool> log_set{false};

}  // namespace

void init(const fs::path& app_data_dir) {
  std::call_once(init_once, [&] {
    log_path = app_data_dir / "logs" / "app.log";
    log_set.store(true, std::memory_order_release);
  });
}

fs::path path() { return log_set.load(std::memory_order_acquire) ? log_path : fs::path(); }

void log(std::string_view tag, std::string_view message) {
  if (!log_set.load(std::memory_order_acquire)) return;
  std::error_code ec;
  fs::create_directories(log_path.parent_path(), ec);
  if (ec) return;
  std::string line = tavlen::local_log_stamp(std::chrono::system_clock::now());
  line += " [";
  line += tag;
  line += "] ";
  line += message;
  line += '\n';
  int fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // One write request per line: O_APPEND keeps concurrent lines from interleaving.
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written <= 0) break;
    data += written;
    left -= static_cast<size_t>(written);
  }
  ::close(fd);
}

}  // namespace tavlen::applog
