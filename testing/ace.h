// How the tests run the accessibility checker that publishers and stores run on an e-book (Ace,
// the npm package in testing/ace/, which the set-up installs): its rules run in Debian's Chromium.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/json.h"
#include "testing/outside_program.h"

namespace tavlen::testing {

struct AceVerdict {
  std::string failed;                 // empty when the checker ran and wrote its report, else what it said
  std::vector<std::string> findings;  // "{file}: {rule} ({impact})", of the impacts asked for
};

// Ace run with Node.js `node` on `epub`, its report written into `report_dir`: the rules the book
// breaks whose impact is one of `impacts` ("serious", "critical" ...). A run that wrote no report
// (the browser did not start) is run once more.
inline AceVerdict run_ace(const std::string& node, const std::filesystem::path& epub,
                          const std::filesystem::path& report_dir, const std::vector<std::string>& impacts) {
  const auto quote = [](const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  };
  const std::filesystem::path ace =
      std::filesystem::path(TAVLEN_SOURCE_DIR) / "testing/ace/node_modules/@daisy/ace-cli/bin/ace.js";
  const std::filesystem::path report = report_dir / "report.json";
  AceVerdict verdict;
  if (!std::filesystem::exists(ace)) {
    verdict.failed = "Ace is not installed in testing/ace/: run scripts/install-deps.sh.";
    return verdict;
  }
  const std::string command = "PUPPETEER_EXECUTABLE_PATH=/usr/bin/chromium " + quote(node) + " " + quote(ace.string()) +
                              " --force --silent --outdir " + quote(report_dir.string()) + " " + quote(epub.string());
  const ProgramRun run = run_outside_program(command, [&](const ProgramRun&) {
    std::error_code ec;
    return std::filesystem::exists(report, ec);
  });
  const auto text = read_file(report);
  if (!text) {
    verdict.failed = "Ace wrote no report (status " + std::to_string(run.status) + "):\n" + run.output;
    return verdict;
  }
  const Json parsed = Json::parse(*text, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("assertions")) {
    verdict.failed = "Ace's report does not read:\n" + *text;
    return verdict;
  }
  for (const Json& document : parsed["assertions"]) {
    const std::string file = document.value("earl:testSubject", Json::object()).value("url", "");
    for (const Json& assertion : document.value("assertions", Json::array())) {
      const Json test = assertion.value("earl:test", Json::object());
      const std::string impact = test.value("earl:impact", "");
      const std::string outcome = assertion.value("earl:result", Json::object()).value("earl:outcome", "");
      if (outcome != "fail") continue;
      for (const std::string& wanted : impacts) {
        if (impact == wanted) verdict.findings.push_back(file + ": " + test.value("dct:title", "") + " (" + impact + ")");
      }
    }
  }
  return verdict;
}

}  // namespace tavlen::testing
