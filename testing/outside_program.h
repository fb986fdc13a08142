// How the tests run the outside programs a store or a reader would use on a finished file
// (LibreOffice, EPUBCheck, pdftotext, qpdf...). Such a program can die at its start on a busy
// machine, before it has read the file at all (LibreOffice's first start of a fresh profile, a Java
// machine that cannot get going): a run that made nothing is run once more, and when that one dies
// too, what both said goes into the answer, so that the failure message shows it.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace tavlen::testing {

struct ProgramRun {
  int status = -1;     // the exit status; 128 + the signal for one ended by a signal; -1: not started
  std::string output;  // standard output and standard error together
  bool ok() const { return status == 0; }
};

// Runs a shell command line once, with its standard error in its output.
inline ProgramRun run_program_once(const std::string& command) {
  ProgramRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    run.output = "cannot start: " + command;
    return run;
  }
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int raw = ::pclose(pipe);
  if (raw == -1) run.status = -1;
  else if (WIFSIGNALED(raw)) run.status = 128 + WTERMSIG(raw);
  else run.status = WEXITSTATUS(raw);
  return run;
}

// Whether a run died rather than answered: not started, ended by a signal (directly or as the
// shell reports it), or failed without a word.
inline bool died(const ProgramRun& run) {
  return run.status < 0 || run.status > 128 || (run.status != 0 && run.output.empty());
}

// Runs a shell command line; `made` says whether a run made what the program is for (the file it
// converts to, its report). A run that made nothing is run once more, after `before_again` (which
// clears what the dead run may have left half made, such as a user profile); when the second makes
// nothing either, its output is preceded by the first's.
inline ProgramRun run_outside_program(const std::string& command, const std::function<bool(const ProgramRun&)>& made,
                                      const std::function<void()>& before_again = {}) {
  ProgramRun first = run_program_once(command);
  if (made(first)) return first;
  if (before_again) before_again();
  ProgramRun second = run_program_once(command);
  if (made(second)) return second;
  second.output = "[" + command + "] made nothing twice.\n[first run, status " + std::to_string(first.status) + "]\n" +
                  first.output + "\n[second run, status " + std::to_string(second.status) + "]\n" + second.output;
  return second;
}

// A program that converts a file (LibreOffice, pandoc): run once more when it left no `product`,
// after `profile` (a private user profile it sets up on its first start) is removed when given.
inline ProgramRun run_converter(const std::string& command, const std::filesystem::path& product,
                                const std::filesystem::path& profile = {}) {
  return run_outside_program(
      command,
      [&](const ProgramRun&) {
        std::error_code ec;
        return std::filesystem::exists(product, ec);
      },
      [&] {
        std::error_code ec;
        if (!profile.empty()) std::filesystem::remove_all(profile, ec);
      });
}

// A program that reads a file and prints what it finds (pdftotext, pdfinfo, qpdf --check...): run
// once more when it died.
inline ProgramRun run_reader(const std::string& command) {
  return run_outside_program(command, [](const ProgramRun& run) { return !died(run); });
}

}  // namespace tavlen::testing
