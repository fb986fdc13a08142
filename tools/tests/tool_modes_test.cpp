// The tool modes as a user runs them: the application's executable with "--export-project" or
// "--validate-epub", no display, on a book made through tavlen-cmd; outputs checked with qpdf
// and EPUBCheck.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/json.h"
#include "project/tests/scratch.h"
#include "testing/cmd_session.h"
#include "tools/epub_validate.h"
#include "tools/tests/tool_run.h"
#include "testing/epubcheck.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

const char* kJar = "/usr/share/java/epubcheck.jar";

using tool_run::check;
using tool_run::Outcome;
using tool_run::quote;

// A sandbox with the book "book" (a chapter with a scene break between two paragraphs).
struct Tool : tavlen::testing::CmdSandbox {
  fs::path book, work;
  Tool() : CmdSandbox("tools") {
    work = root / "work";
    fs::create_directories(work);
    tavlen::testing::CmdSession cmd(*this);
    Json made = cmd.ok("create_project", {{"name", "book"}, {"parentDir", books}});
    book = made["dbPath"].get<std::string>();
    Json chapter = cmd.ok("create_document", {{"parentId", made["draftId"]}, {"name", "Harbour"}, {"docType", "chapter"}, {"position", 9}});
    const std::string body = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"The boats came in."}]},)"
                             R"({"type":"horizontalRule"},{"type":"paragraph","content":[{"type":"text","text":"Morning."}]}]})";
    cmd.ok("update_document_content", {{"id", chapter["id"]}, {"content", body}});
    cmd.finish();
  }

  // Runs the application with `args` in the work folder, without a display.
  Outcome run(const std::vector<std::string>& args, const std::string& env = "") const {
    return tool_run::run(*this, work, args, env);
  }
};

std::vector<std::string> lines_of(const std::string& text, const std::string& containing = "") {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(containing) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(ExportProject, RefusesWhatItCannotExportAndTouchesNothing) {
  Tool tool;
  const std::string book = tool.book.string();
  const std::string missing = (tool.root / "gone" / "none.tavlen").string();
  // A book file emptied by a failed sync: exporting it must not write a new book into it.
  const fs::path emptied = tool.root / "emptied" / "Empty.tavlen";
  fs::create_directories(emptied.parent_path());
  std::ofstream{emptied};
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"--export-project"}, 2, "usage: --export-project <project.tavlen> <out_dir> [target ...]\n"},
      {{"--export-project", book, "out", "scenes-on-new-page"}, 2,
       "no known target in [\"scenes-on-new-page\"]; known: generic apple kindle kobo pdf docx\n"},
      {{"--export-project", book, "out", "EPUB", "mobi"}, 2,
       "no known target in [\"epub\", \"mobi\"]; known: generic apple kindle kobo pdf docx\n"},
      {{"--export-project", missing, "out", "pdf"}, 1, "Failed to open " + missing + ": no such project file\n"},
      {{"--export-project", emptied.string(), "out", "docx"}, 1,
       "Failed to open " + emptied.string() +
           ": the file is empty (0 bytes) and holds no book; nothing was written to it. Open it in Tavlen to repair "
           "it from a backup.\n"},
  };
  for (const auto& c : cases) {
    Outcome run = tool.run(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.size();
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(fs::is_empty(tool.work)) << c.err;
    EXPECT_FALSE(fs::exists(missing));
  }
  EXPECT_EQ(fs::file_size(emptied), 0u);
}

TEST(ExportProject, WritesTheChosenTargetsInTheirOrderAndCountsFailures) {
  Tool tool;
  Outcome run = tool.run({"--export-project", tool.book.string(), "out", "Pdf", "KOBO", "docx"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(lines_of(run.out, "export ..."),
            (std::vector<std::string>{"[      kobo]  export ... ok", "[      docx]  export ... ok", "[       pdf]  export ... ok"}));
  EXPECT_NE(run.out.find("\n            out/book - kobo.epub\n"), std::string::npos) << run.out;
  const fs::path out = tool.work / "out";
  EXPECT_TRUE(check("qpdf --check " + quote((out / "book.pdf").string())));
  EXPECT_EQ(tavlen::testing::run_epubcheck(out / "book - kobo.epub").status, 0);
  EXPECT_TRUE(fs::exists(out / "book.docx"));
  EXPECT_FALSE(fs::exists(out / "book - generic.epub"));

  // A folder where the Apple package goes makes that export fail; Kindle still runs after it.
  fs::create_directories(out / "book - apple.epub");
  // A stored style that cannot be read is named, and the default serves.
  scratch::run_raw_sql(tool.book, "INSERT OR REPLACE INTO project_metadata (key, value) VALUES ('project_style', '{broken')");
  run = tool.run({"--export-project", tool.book.string(), "out", "kindle", "apple"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines_of(run.out, "export ..."),
            (std::vector<std::string>{"[     apple]  export ... FAIL", "[    kindle]  export ... ok"}));
  EXPECT_NE(run.err.find("Project style could not be read ("), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 target(s) failed to export\n"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(out / "book - kindle.epub"));
}

// A book named by a path relative to the working folder exports its pictures too: the PDF holds
// the chapter's picture and qpdf accepts it.
TEST(ExportProject, ABookNamedByARelativePathKeepsItsPictures) {
  Tool tool;
  {
    tavlen::testing::CmdSession cmd(tool);
    cmd.ok("open_project", {{"path", tool.book.string()}});
    const std::vector<int> png = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 0, 4, 0, 0,
                                  0, 4, 8, 2, 0, 0, 0, 38, 147, 9, 41, 0, 0, 0, 16, 73, 68, 65, 84, 120, 156, 99,
                                  248, 207, 192, 0, 71, 12, 196, 113, 0, 174, 147, 15, 241, 208, 95, 35, 158, 0, 0,
                                  0, 0, 73, 69, 78, 68, 174, 66, 96, 130};
    const std::string name = cmd.ok("upload_image_bytes", {{"bytes", png}, {"extension", "png"}});
    Json chapter;
    for (const auto& d : cmd.ok("get_all_documents"))
      if (d["name"] == "Harbour") chapter = d;
    const std::string body = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"A red square."}]},)"
                             R"({"type":"image","attrs":{"src":")" + name + R"("}}]})";
    cmd.ok("update_document_content", {{"id", chapter["id"]}, {"content", body}});
    cmd.finish();
  }
  const fs::path folder = tool.book.parent_path().parent_path();
  const std::string relative = (tool.book.parent_path().filename() / tool.book.filename()).string();
  Outcome run = tool_run::run(tool, folder, {"--export-project", relative, "out", "pdf"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const fs::path pdf = folder / "out" / "book.pdf";
  EXPECT_TRUE(check("qpdf --check " + quote(pdf.string())));
  // pdfimages' two lines of headings, then one line for the picture.
  EXPECT_EQ(lines_of(tool_run::shell("pdfimages -list " + quote(pdf.string()))).size(), 3u);
}

// The export reaps the engine process it started before it ends. This test stands in for the
// system's reaper of the export's descendants: a process the export left unreaped, even one
// already ended, would be handed to it when the export exits.
TEST(ExportProject, ReapsTheEngineItStarted) {
  Tool tool;
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const Outcome run = tool.run({"--export-project", tool.book.string(), "out", "pdf"});
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<pid_t> left;
  int status = 0;
  for (pid_t child; (child = ::waitpid(-1, &status, 0)) > 0;) left.push_back(child);
  EXPECT_TRUE(left.empty()) << left.size() << " process(es) left behind";
}

// The window's libraries are a module the executable loads only to open a window, and libvips is
// loaded on the first call into it (where the build loads it so: x86-64 Linux): a tool mode that
// opens no window and reads no picture loads none of them. Without a display the window's module
// still loads, binds every symbol it takes from the executable, and refuses the missing display in
// its own sentence.
TEST(ToolModes, StartWithoutTheWindowOrPictureLibrariesWhichLoadWhenUsed) {
  Tool tool;
  Outcome run = tool.run({"--export-project"}, "LD_DEBUG=libs");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("calling init: /"), std::string::npos) << "the loader's trace is missing";
  std::vector<const char*> unloaded{"libgtk-3.so", "libgdk-3.so", "libwebkit2gtk-4.1.so"};
  if (TAVLEN_LAZY_VIPS) unloaded.push_back("libvips.so");
  for (const char* library : unloaded) {
    EXPECT_EQ(run.err.find(library), std::string::npos) << library << " was loaded";
  }
  run = tool.run({});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, "Tavlen could not open a window: no display is available.\n");
}

TEST(ValidateEpub, PassesABookWithASceneBreakThroughEpubcheck) {
  Tool tool;
  fs::create_directories(tool.root / "v");
  Outcome run = tool.run({"--validate-epub", tool.book.string(), (tool.root / "v").string()}, std::string("EPUBCHECK_JAR=") + kJar);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(lines_of(run.out, "epubcheck ... PASS").size(), 9u) << run.out;
  EXPECT_EQ(lines_of(run.out, "markup ... ok").size(), 5u) << run.out;
  EXPECT_EQ(lines_of(run.out, "present").size(), 3u) << run.out;
  EXPECT_NE(run.out.find("Scene breaks in draft: 1\n"), std::string::npos);
  std::string rule;
  for (int i = 0; i < 35; ++i) rule += "\u2500";
  EXPECT_NE(run.out.find("\u2500\u2500 Targets " + rule + "\n"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("All checks passed.\n"));
}

TEST(ValidateEpub, NarrowsToOneTargetAndReportsAFailingChecker) {
  Tool tool;
  const fs::path v = tool.root / "v";
  fs::create_directories(v);
  Outcome run = tool.run({"--validate-epub", tool.book.string(), v.string()}, "TAVLEN_VALIDATE_ONLY=Kobo");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(lines_of(run.out, "export ..."), (std::vector<std::string>{"[      kobo]  export ... ok"}));
  EXPECT_NE(run.out.find("Skipped \u2014 TAVLEN_VALIDATE_ONLY narrows the run to one target.\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(v / "generic.epub"));

  run = tool.run({"--validate-epub", tool.book.string(), v.string()}, "TAVLEN_VALIDATE_ONLY=epub");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "TAVLEN_VALIDATE_ONLY=epub matches no target (generic, apple, kindle, kobo)\n");
  EXPECT_EQ(run.out.find("Project"), std::string::npos);

  // A checker that fails: its error line is shown and the run fails.
  const fs::path bin = tool.root / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "java") << "#!/bin/sh\necho 'ERROR x' >&2\necho 'nothing here' >&2\nexit 1\n";
  fs::permissions(bin / "java", fs::perms::owner_all);
  run = tool.run({"--validate-epub", tool.book.string(), v.string()},
                 "TAVLEN_VALIDATE_ONLY=kobo EPUBCHECK_JAR=x.jar PATH=" + quote(bin.string()) + ":\"$PATH\"");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("[      kobo]  epubcheck ... FAIL\n            ERROR x\n\n"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("One or more checks failed.\n"));
}

TEST(ValidateEpub, AccessibilityPropertiesMatchWholeValues) {
  using tavlen::tools::epub_validate::states_property;
  const std::string sufficient = R"(<meta property="schema:accessModeSufficient">textual</meta>)";
  EXPECT_FALSE(states_property(sufficient, "schema:accessMode"));
  EXPECT_TRUE(states_property(sufficient + R"(<meta property="schema:accessMode">textual</meta>)", "schema:accessMode"));
  EXPECT_TRUE(states_property(R"(<meta property='schema:accessibilityHazard'>none</meta>)", "schema:accessibilityHazard"));
}
