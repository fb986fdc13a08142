// A test's own temporary folder: TMPDIR points at it while the record lives, so what the code under
// test leaves in the system's temporary folder can be counted there, apart from the tests beside it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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

}  // namespace tavlen::testing
