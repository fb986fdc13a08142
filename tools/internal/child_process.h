// Running a program found on the search path and waiting for it, with its output captured.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace tavlen::tools {

struct ChildOutput {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;  // its standard output
  std::string err;  // its standard error
};

// Starts argv[0] (looked up on PATH) with `argv` and waits for it; the system's error text when
// it cannot be started.
Result<ChildOutput> run_capturing(const std::vector<std::string>& argv);

}  // namespace tavlen::tools
