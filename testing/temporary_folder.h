// A test's own temporary folder: TMPDIR points at it while the record lives, so what the code under
// test leaves in the system's temporary folder can be counted there, apart from the tests beside it.
// And paths a test program makes once for all its tests, removed when the program ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tavlen::testing {

class PrivateTemporaryFolder {
 public:
  explicit PrivateTemporaryFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~PrivateTemporaryFolder() {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
  PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Paths removed (files, or folders with all they hold) when the record ends. Kept in a function's
// static, it ends with the test program: an atexit handler that reads such a static instead runs
// after the static has been destroyed, and removed nothing.
struct RemovedAtExit {
  std::vector<std::filesystem::path> paths;
  ~RemovedAtExit() {
    for (const auto& path : paths) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
};

}  // namespace tavlen::testing
