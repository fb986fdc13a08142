// How the tests start EPUBCheck: its jar under a JVM set for short runs.
#pragma once

#include <filesystem>
#include <string>

#include "testing/outside_program.h"

namespace tavlen::testing {

// One compiler tier and the serial collector: a check of a small book then takes about a third
// of the processor time of the JVM's default start, which adds up over the suite's many checks.
inline constexpr const char* kEpubcheckCommand =
    "java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar /usr/share/java/epubcheck.jar";

// EPUBCheck run on a book: status 0 when it found no error. Its report ends with "EPUBCheck
// completed"; a check that died before it (the JVM did not start) is run once more.
inline ProgramRun run_epubcheck(const std::filesystem::path& epub) {
  std::string quoted = "'";
  for (char c : epub.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  return run_outside_program(std::string(kEpubcheckCommand) + " " + quoted, [](const ProgramRun& run) {
    return run.output.find("EPUBCheck completed") != std::string::npos;
  });
}

// EPUBCheck's verdict on a book: empty when it finds nothing at all, else its report.
inline std::string epubcheck_verdict(const std::filesystem::path& epub) {
  const ProgramRun run = run_epubcheck(epub);
  if (run.ok() && run.output.find("No errors or warnings detected") != std::string::npos) return "";
  return run.output.empty() ? "EPUBCheck did not run" : run.output;
}

}  // namespace tavlen::testing
