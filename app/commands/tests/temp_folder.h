// Test support for app/commands/: a fresh folder under /tmp for one test.
#pragma once

#include <stdlib.h>

#include <filesystem>

// Made empty at the start, removed with everything in it at the end.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    char pattern[] = "/tmp/tavlen-commands-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
