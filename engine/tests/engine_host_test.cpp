// The engine host client against the real Node.js host: typesetting, errors, queries and restarts.
#include "engine/engine_host.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <qpdf/QPDF.hh>
#include <sstream>
#include <thread>

#include "common/atomic_file.h"

using namespace tavlen::engine;
namespace fs = std::filesystem;

namespace {

// Folder of installed fonts that world_of lists for its worlds. The tests expect the DejaVu fonts
// at this place, and the last test also takes a single font file from it.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// `files` maps the path a document uses to the file on disk that stands behind it. The third
// member is the list of font paths, here always the DejaVu folder; a test that needs other fonts
// builds its TypstWorld itself.
TypstWorld world_of(std::string source, std::map<std::string, fs::path> files = {}) {
  return TypstWorld{std::move(source), std::move(files), {kDejaVu}};
}

// The last two members stay empty; a test that wants queries answered sets them on the returned
// value. The world is taken by value, so one world can serve several jobs.
CompileOptions job(TypstWorld world, OutputFormat format = OutputFormat::pdf,
                   std::string standard = "") {
  return CompileOptions{std::move(world), format, std::move(standard), {}, {}};
}

// The explicit page break makes the count two whatever the font measures, so the page checks don't
// depend on line breaking.
const char* kTwoPages =
    "#set text(font: \"DejaVu Sans\")\n= One\nFirst page.\n#pagebreak()\n= Two\n";

// Long enough (tens of seconds) that the host is surely still busy when the test acts.
const char* kSlow = "#let s = 0\n#for i in range(10000) { for j in range(10000) { s += 1 } }\n#s";

// Parsing with QPDF also checks the output: it throws on bytes it cannot read as a PDF. QPDF reads
// from the buffer it is given, so `bytes` must outlive `pdf`, as it does here.
size_t pdf_pages(const std::string& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("output.pdf", bytes.data(), bytes.size());
  return pdf.getAllPages().size();
}

// One field of /proc/<pid>/stat after the command name: 11 and 12 are the CPU ticks.
std::string proc_stat_field(int pid, int field) {
  // For a process that is gone the file does not open, `line` stays empty and the result is "".
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or a ')', so the fields are
  // counted from the last ')'.
  auto close = line.rfind(')');
  if (close == std::string::npos) return "";
  // Skips the ')' and the space after it, so field 0 is the state letter that follows the name.
  std::istringstream rest(line.substr(close + 2));
  std::string value;
  // The work is done in the condition: each pass overwrites `value` with the next word, and field
  // + 1 words are read. Field 11 therefore takes twelve reads.
  for (int i = 0; i <= field && (rest >> value); ++i) {
  }
  return value;
}

// User plus system time in clock ticks, which Linux usually counts at 100 a second. It is -1 once
// the process has no stat entry any more, which a waiting loop can tell from a process that is
// merely idle.
long cpu_ticks(int pid) {
  std::string user = proc_stat_field(pid, 11), system = proc_stat_field(pid, 12);
  return user.empty() ? -1 : std::stol(user) + std::stol(system);
}

// Polls every 10 ms and has no deadline, so a caller must pass a condition that is sure to come
// true, or give it a second way out.
void wait_for(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The name holds the process id, so test programs running at the same time keep apart. Two of
// these alive in one process would share a folder and the first to end would remove it, so a test
// makes just one. The destructor also runs when an ASSERT leaves the test early.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("engine-test-" + std::to_string(getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

// One host serves the three cases in turn, so this also covers a change of format and standard
// between requests.
TEST(EngineHost, TwoPagesTypesetToEachFormat) {
  EngineHost host;
  struct Case {
    OutputFormat format;
    const char* standard;
  } cases[] = {{OutputFormat::pdf, ""}, {OutputFormat::pdf, "a-2b"}, {OutputFormat::svg, ""}};
  for (const auto& c : cases) {
    auto out = host.compile(job(world_of(kTwoPages), c.format, c.standard));
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->page_count, 2);
    if (c.format == OutputFormat::pdf) {
      EXPECT_EQ(pdf_pages(out->bytes), 2u) << c.standard;
      // "pdfaid" is the prefix under which PDF/A files identify themselves in their XMP metadata.
      // The comparison works both ways: it must be there for "a-2b" and must be missing when no
      // standard was asked for.
      EXPECT_EQ(out->bytes.find("pdfaid") != std::string::npos, *c.standard != '\0');
    } else {
      // With position 0 rfind looks at the start only, so this asks whether the output begins with
      // "<svg".
      EXPECT_EQ(out->bytes.rfind("<svg", 0), 0u);
    }
  }
}

// The cases share one host, so each also shows that the failure before it did no harm. The
// engine's messages are put in quotes and joined with "; ", and a refusal that concerns the
// requested standard gets a lead-in naming it.
TEST(EngineHost, EngineErrorsBecomeOneSentence) {
  EngineHost host;
  struct Case {
    const char* source;
    const char* standard;
    // Compared in full, so the rows are tied to the engine's own wording and must follow it when
    // it changes. Quotes and backslashes inside a message are escaped once more: the engine's
    // \"quoted\" within a panic text arrives as \\\"quoted\\\".
    const char* expected;
  } cases[] = {
      {"Hello\n#let x = (", "", "\"unclosed delimiter\""},
      // The warning about the unknown font is dropped.
      {"#text(font: \"No Such Font\")[a] #nothing", "", "\"unknown variable: nothing\""},
      {"#let x = (\nWorld #nothing", "",
       "\"unclosed delimiter\"; \"the character `#` is not valid in code\""},
      {"#panic(\"a \\\"quoted\\\" word\")", "",
       "\"panicked with: \\\"a \\\\\\\"quoted\\\\\\\" word\\\"\""},
      // Only the files handed over are readable, whatever the disk holds.
      {"#read(\"/etc/passwd\")", "", "\"file not found (searched at /etc/passwd)\""},
      {"#set text(font: \"Libertinus Serif\", fallback: false)\n\u4e2d", "a-2b",
       "This book cannot be written as A_2b: \"PDF/A-2b error: the text `\\\"\u4e2d\\\"` could "
       "not be displayed with font `\\\"Libertinus Serif\\\"`\""},
      {"Hello", "zz",
       "Cannot request \"zz\": \"unknown variant `zz`, expected one of `1.4`, `1.5`, `1.6`, "
       "`1.7`, `2.0`, `a-1b`, `a-1a`, `a-2b`, `a-2u`, `a-2a`, `a-3b`, `a-3u`, `a-3a`, `a-4`, "
       "`a-4f`, `a-4e`, `ua-1`\""},
  };
  for (const auto& c : cases) {
    auto out = host.compile(job(world_of(c.source), OutputFormat::pdf, c.standard));
    ASSERT_FALSE(out.ok()) << c.source;
    EXPECT_EQ(out.error(), c.expected);
  }
}

// The same world goes through a compile, separate queries and a compile with queries, so the
// answers of the two ways can be compared.
TEST(EngineHost, DocumentsReadTheirFilesAndAnswerQueries) {
  TempDir dir;
  ASSERT_TRUE(tavlen::write_file_atomic(dir.path / "one.typ",
                                        "= Chapter one\n#metadata(\"from chapter\") <found>\n"));
  ASSERT_TRUE(tavlen::write_file_atomic(
      dir.path / "dot.svg",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" "
      "height=\"4\"/></svg>"));
  // One key starts with a slash and the other does not; the document finds its file under both
  // forms.
  auto world = world_of(
      "#include \"/chapters/one.typ\"\n#image(\"pictures/dot.svg\")\n",
      {{"/chapters/one.typ", dir.path / "one.typ"}, {"pictures/dot.svg", dir.path / "dot.svg"}});
  EngineHost host;
  auto pdf = host.compile(job(world));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  EXPECT_EQ(pdf_pages(pdf->bytes), 1u);

  // The third member picks one field of each element found, here the metadata's value. Left empty,
  // as for the headings below, whole elements come back, and "func" names their kind.
  auto values = host.query({world, "<found>", "value"});
  ASSERT_TRUE(values.ok()) << values.error();
  EXPECT_EQ(*values, tavlen::Json::array({"from chapter"}));
  auto headings = host.query({world, "heading", ""});
  ASSERT_TRUE(headings.ok()) << headings.error();
  ASSERT_EQ(headings->size(), 1u);
  EXPECT_EQ((*headings)[0]["func"], "heading");

  // A typesetting answers its own queries beside its output, one list of values each.
  CompileOptions asked = job(world);
  asked.queries = {"<found>", "<absent>"};
  auto answered = host.compile(asked);
  ASSERT_TRUE(answered.ok()) << answered.error();
  EXPECT_EQ(pdf_pages(answered->bytes), 1u);
  // The lists stand in the order of the queries. One that matches nothing still has its place, as
  // an empty array, so results can be matched up by position.
  ASSERT_EQ(answered->queried.size(), 2u);
  EXPECT_EQ(answered->queried[0], tavlen::Json::array({"from chapter"}));
  EXPECT_EQ(answered->queried[1], tavlen::Json::array());
  // A malformed selector fails the whole typesetting, although the document itself compiles.
  asked.queries = {"(("};
  auto refused = host.compile(asked);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("cannot answer the queries of a typesetting"), std::string::npos) << refused.error();

  auto bad = host.query({world, "((", ""});
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("cannot answer the query \"((\""), std::string::npos) << bad.error();
  // The text still includes the chapter, but the file is no longer handed over. The same host read
  // it a moment ago, so this shows that files of earlier requests are not carried over. The error
  // is the document's own, without the lead-in that a bad query gets.
  world.files.clear();
  auto missing = host.query({world, "<found>", "value"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "\"file not found (searched at /chapters/one.typ)\"");
}

TEST(EngineHost, RequestsFromSeveralThreadsAreAllAnswered) {
  EngineHost host;
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element and no lock is needed. A
  // slot left at -1 was never written, and 0 means that the compile failed.
  std::vector<int> pages(4, -1);
  for (size_t i = 0; i < pages.size(); ++i) {
    // `i` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      std::string source = "Page";
      // Thread i adds i page breaks and so expects i + 1 pages: i = 2 gives three. The differing
      // counts would reveal an answer handed to the wrong thread.
      for (size_t p = 0; p < i; ++p) source += " #pagebreak() Page";
      auto out = host.compile(job(world_of(source)));
      pages[i] = out ? pdf_pages(out->bytes) : 0;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4}));
}

TEST(EngineHost, KilledBetweenRequestsStartsAgain) {
  EngineHost host;
  ASSERT_TRUE(host.compile(job(world_of(kTwoPages))).ok());
  int first = host.host_pid();
  ASSERT_GT(first, 0);
  // The signal goes straight to the process, so the client is not told and has to find out with
  // its next request.
  kill(first, SIGKILL);
  // Nothing reaps the host before the next request. Its pipes are closed once every thread of it
  // has ended, which leaves a zombie with one thread.
  wait_for([&] {
    std::ifstream in("/proc/" + std::to_string(first) + "/status");
    std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line break after the 1 keeps a count such as 12 from matching.
    return status.find("State:\tZ") != std::string::npos &&
           status.find("Threads:\t1\n") != std::string::npos;
  });
  // The death happened between requests, so it is not reported: this request succeeds at the first
  // try, unlike one that was under way when the host died.
  auto out = host.compile(job(world_of(kTwoPages)));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(pdf_pages(out->bytes), 2u);
  EXPECT_NE(host.host_pid(), first);
}

// A host grown past its limit answers, then ends; the next request starts a fresh one.
TEST(EngineHost, RetiresPastItsSizeAndTheNextRequestStartsAFreshHost) {
  HostSettings settings;
  // A limit so low that a single typesetting is enough to pass it.
  settings.retire_mib = 1;
  EngineHost host(settings);
  ASSERT_TRUE(host.ping().ok());
  // The ping leaves the host running even with this limit; it is the compile below that ends it.
  EXPECT_GT(host.host_pid(), 0);
  auto out = host.compile(job(world_of(kTwoPages)));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(pdf_pages(out->bytes), 2u);
  // 0 stands for no running host, and it holds as soon as compile has returned, without waiting.
  EXPECT_EQ(host.host_pid(), 0);
  out = host.compile(job(world_of(kTwoPages)));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(pdf_pages(out->bytes), 2u);
}

// The preview host runs on the allocator the build found (where it found one) and still typesets;
// an export host keeps the system's.
TEST(EngineHost, OnlyAPreviewHostRunsOnTheBuildsAllocator) {
  const std::string allocator = TAVLEN_ENGINE_ALLOCATOR;
  if (allocator.empty()) GTEST_SKIP() << "the build found no allocator for the preview host";
  // The maps file of a process lists the path of each file mapped into it, loaded shared libraries
  // among them.
  const auto maps_of = [](int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The maps file gives the resolved path, so a library named through a symbolic link would not be
  // found without this.
  const std::string mapped = fs::canonical(allocator).string();
  HostSettings previews;
  previews.keeps_freed_memory = true;
  EngineHost preview_host(previews);
  // A host must be running before its maps can be read; the compile starts it and shows that
  // typesetting works on this allocator. For the export host below a ping is enough.
  auto svg = preview_host.compile(job(world_of(kTwoPages), OutputFormat::svg));
  ASSERT_TRUE(svg.ok()) << svg.error();
  EXPECT_EQ(svg->page_count, 2);
  EXPECT_NE(maps_of(preview_host.host_pid()).find(mapped), std::string::npos);
  EngineHost export_host;
  ASSERT_TRUE(export_host.ping().ok());
  EXPECT_EQ(maps_of(export_host.host_pid()).find(mapped), std::string::npos);
}

TEST(EngineHost, KilledWhileWorkingFailsThatRequestOnly) {
  EngineHost host;
  // The ping starts the host, so its pid is known before the killer thread needs it and its
  // start-up time is already part of the idle reading.
  ASSERT_TRUE(host.ping().ok());
  int pid = host.host_pid();
  long idle = cpu_ticks(pid);
  // Set here and read in the killer thread, hence atomic. It is the killer's way out should the
  // compile return early, without which the join would wait forever.
  std::atomic<bool> answered = false;
  std::thread killer([&] {
    // A fifth of a second of computing means the slow document is being typeset.
    wait_for([&] { return answered || cpu_ticks(pid) < 0 || cpu_ticks(pid) > idle + 20; });
    kill(pid, SIGKILL);
  });
  auto slow = host.compile(job(world_of(kSlow)));
  answered = true;
  killer.join();
  ASSERT_FALSE(slow.ok());
  // Signal 9 is SIGKILL. This request fails with the sentence and is not repeated on a new host;
  // the one after it starts that host.
  EXPECT_EQ(slow.error(),
            "The typesetting engine stopped unexpectedly (signal 9); it starts again with the "
            "next request.");
  auto out = host.compile(job(world_of(kTwoPages)));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(pdf_pages(out->bytes), 2u);
}

// Closing, idle or in the middle of a long typesetting, kills the host and removes its private
// folder; from then on every request is refused with a sentence and no host starts again.
TEST(EngineHost, ClosedHostsLeaveNothingAndStartNothing) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "busy" : "idle");
    EngineHost host;
    ASSERT_TRUE(host.ping().ok());
    // Kept because host_pid() is 0 after the close, while the old process still has to be looked
    // for.
    const int pid = host.host_pid();
    // The host is started as `node host.mjs <private folder>`.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each argument ends in a NUL. The search starts at size - 2 to step over the final one and
    // finds the NUL before the last argument; c_str() then cuts off the one at the end. For node,
    // host.mjs and /tmp/x the size is 21, the search from 19 stops at 13, and the folder begins at
    // 14.
    const fs::path folder = cmdline.substr(cmdline.rfind('\0', cmdline.size() - 2) + 1, std::string::npos).c_str();
    ASSERT_TRUE(fs::is_directory(folder)) << folder;

    // Filled by the working thread and left empty in the idle round.
    std::optional<tavlen::Result<CompileOutput>> slow;
    std::thread working;
    if (busy) {
      const long idle = cpu_ticks(pid);
      working = std::thread([&] { slow = host.compile(job(world_of(kSlow))); });
      // Closing must not come before the host has begun to compute, or the busy round would test
      // an idle host.
      wait_for([&] { return cpu_ticks(pid) > idle + 20; });
    }
    // Called while compile is still blocked in the other thread. That call has to return with
    // kHostClosed, or the join below would not end before the slow document does.
    host.close();
    // Joined before the checks: they read `slow`, which the thread writes, and an ASSERT leaving
    // with a joinable thread would end the program.
    if (working.joinable()) working.join();
    if (busy) {
      ASSERT_TRUE(slow && !slow->ok());
      EXPECT_EQ(slow->error(), kHostClosed);
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(host.host_pid(), 0);
    // Signal 0 sends nothing and only asks whether the process exists. A zombie still does, so
    // this waits until the host has been reaped as well.
    wait_for([&] { return kill(pid, 0) != 0; });

    auto refused = host.compile(job(world_of(kTwoPages)));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kHostClosed);
    EXPECT_EQ(host.ping().error(), kHostClosed);
    EXPECT_EQ(host.host_pid(), 0);
    EXPECT_FALSE(fs::exists(folder));
    // A second close is allowed, and after it the destructor meets a host that is already closed.
    host.close();
  }
}

TEST(EngineHost, TimeOutStopsTheHost) {
  HostSettings settings;
  // Far below what kSlow needs, so the limit is what ends the request.
  settings.timeout = std::chrono::seconds(1);
  EngineHost host(settings);
  auto slow = host.compile(job(world_of(kSlow)));
  ASSERT_FALSE(slow.ok());
  EXPECT_EQ(slow.error(), "The typesetting engine did not answer within 1 second and was stopped.");
  // The next request starts a new host, as after a host that died.
  EXPECT_EQ(host.host_pid(), 0);
}

TEST(EngineHost, BrokenHostsAreSentences) {
  fs::path data = TAVLEN_TEST_DATA;
  struct Case {
    std::string node;
    fs::path script;
    const char* expected;
  } cases[] = {
      {"/nonexistent/node", "",
       "The typesetting engine cannot start: \"/nonexistent/node\" (Node.js) was not found."},
      {"", "/nonexistent/host.mjs",
       "The typesetting engine's host program \"/nonexistent/host.mjs\" does not exist."},
      {"", data / "exits_at_once.mjs",
       "The typesetting engine stopped unexpectedly (exit code 3); it starts again with the next "
       "request."},
      {"", data / "answers_garbage.mjs",
       "The typesetting engine gave an answer that cannot be read."},
  };
  for (const auto& c : cases) {
    // Each row needs a host of its own, since the settings are given at construction. The rows
    // fail in turn on the Node.js program, the script's path, a script that ends and a script
    // whose answer is unreadable.
    HostSettings settings;
    settings.node = c.node;
    settings.host_script = c.script;
    EngineHost host(settings);
    // A ping has to start the host and read an answer, so these failures show without a document.
    auto pong = host.ping();
    ASSERT_FALSE(pong.ok()) << c.script;
    EXPECT_EQ(pong.error(), c.expected);
  }
}

// What the program relies on in the BibTeX reader's answers, and what it leaves as the reader gives.
TEST(EngineHost, BibtexReaderAnswersItemsOrItsErrors) {
  EngineHost host;
  auto parsed = host.parse_bibtex(
      "@string{pen = \"Penguin\"}\n"
      "Text between entries is a comment.\n"
      "@book{hobbit, title = {The ``Hobbit'' --- {\\aa} and M\\\"uller}, author = {Tolkien, J. R. R. and others},\n"
      "  publisher = pen, year = 1937}\n"
      "@inproceedings{talk, crossref = {proc}, title = {Talk}, author = {van Beethoven, Ludwig}, pages = {12--34}}\n"
      "@proceedings{proc, title = {Proceedings of Things}, year = {2001}}\n"
      "@misc{bare, title = {No year, no author}}\n");
  // Two levels of failure: ok() is false when the request itself failed, while `refused` carries
  // the reader's complaint about the text inside a successful answer.
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_FALSE(parsed->refused) << *parsed->refused;
  const tavlen::Json& items = parsed->items;
  ASSERT_EQ(items.size(), 4u) << items.dump();  // file order; lenient about the bare entry
  EXPECT_EQ(items[0]["id"], "hobbit");
  // The reader turns TeX quotes, dashes and accents into characters itself; {\aa} stays a command.
  EXPECT_EQ(items[0]["title"], "The \u201CHobbit\u201D \u2014 \\aa and M\u00FCller");
  EXPECT_EQ(items[0]["publisher"], "Penguin");
  // "and others" arrives as one more author with just a family name, so code that prints names has
  // to recognise it.
  EXPECT_EQ(items[0]["author"][1], (tavlen::Json{{"family", "others"}}));
  // "date-parts" is a list of dates, each a list that begins with the year, so [0][0] is the year
  // of the first date.
  EXPECT_EQ(items[0]["issued"]["date-parts"][0][0], 1937);
  EXPECT_EQ(items[1]["type"], "paper-conference");
  EXPECT_EQ(items[1]["container-title"], "Proceedings of Things");  // from the crossref
  // The talk has no year of its own; like the container title it comes from the entry it refers
  // to, which stands later in the text.
  EXPECT_EQ(items[1]["issued"]["date-parts"][0][0], 2001);
  EXPECT_EQ(items[1]["author"][0]["non-dropping-particle"], "van");
  // The double hyphen of a page range becomes a plain hyphen, unlike the dashes in titles.
  EXPECT_EQ(items[1]["page"], "12-34");
  EXPECT_EQ(items[3]["title"], "No year, no author");

  // An address is read as text, never fetched; text without entries is an empty library.
  for (const char* text : {"https://example.org/library.bib", "", "TY  - JOUR\nER  - \n"}) {
    // The last of the three texts is RIS, another reference format: it too gives an empty list and
    // no refusal.
    auto empty = host.parse_bibtex(text);
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_FALSE(empty->refused) << text;
    EXPECT_EQ(empty->items, tavlen::Json::array()) << text;
  }

  // A syntax error is an ordinary answer: the request succeeds and `refused` is set. The text has
  // 31 characters, so column 32 lies just past its end. More follows the line break, hence the
  // comparison of the start alone.
  auto broken = host.parse_bibtex("@book{broken, title = {Unclosed");
  ASSERT_TRUE(broken.ok()) << broken.error();
  ASSERT_TRUE(broken->refused);
  EXPECT_TRUE(broken->refused->starts_with("expected \"text\", got EOF at line 1 col 32:\n")) << *broken->refused;
}

// An answer past the longest the host hands over (here 1 MB: a library of two thousand entries
// of a kilobyte each) is a sentence; the same host answers the next request.
TEST(EngineHost, AnAnswerPastTheLimitIsASentenceAndTheHostGoesOn) {
  HostSettings settings;
  settings.answer_mib = 1;
  EngineHost host(settings);
  ASSERT_TRUE(host.ping().ok());
  const int pid = host.host_pid();
  std::string library;
  // Two thousand titles of 1000 characters come to about 2 MB before any JSON is added, twice the
  // limit.
  for (int i = 0; i < 2000; ++i) library += "@misc{k" + std::to_string(i) + ", title = {" + std::string(1000, 't') + "}}\n";
  auto parsed = host.parse_bibtex(library);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), "The typesetting engine's answer came to more than 1 MB, more than it hands over.");
  // An unchanged pid proves that the host was not restarted on the quiet.
  EXPECT_EQ(host.host_pid(), pid);
  // Up to and including the first line break, which is the first entry alone.
  auto small = host.parse_bibtex(library.substr(0, library.find('\n') + 1));
  ASSERT_TRUE(small.ok()) << small.error();
  EXPECT_EQ(small->items.size(), 1u);
  EXPECT_EQ(host.host_pid(), pid);
}

// Each row leaves out the place that won before it, so the order of the search shows. From a
// program in prefix/bin the installed script is found under prefix/share.
TEST(FindHostScript, ExplicitThenBesideTheProgramThenInstalledThenSource) {
  TempDir dir;
  // Creates an empty file with its folders and returns its path; the search looks at where a
  // script is, not at what it holds.
  auto touch = [&](const fs::path& relative) {
    fs::create_directories((dir.path / relative).parent_path());
    std::ofstream(dir.path / relative) << "";
    return dir.path / relative;
  };
  fs::path explicit_script = touch("elsewhere/host.mjs");
  fs::path beside = touch("build/engine/host.mjs");
  touch("prefix/share/tavlen/engine/host.mjs");
  fs::create_directories(dir.path / "prefix/bin");
  fs::path source = fs::path(TAVLEN_SOURCE_DIR) / "engine" / "host.mjs";

  struct Case {
    fs::path explicit_path, exe_dir, expected;
  } cases[] = {
      {explicit_script, dir.path / "build", explicit_script},
      {"", dir.path / "build", beside},
      {"", dir.path / "prefix/bin", dir.path / "prefix/share/tavlen/engine/host.mjs"},
      {"", dir.path / "nowhere", source},
      {"", "", source},
  };
  for (const auto& c : cases) {
    auto found = find_host_script(c.explicit_path, c.exe_dir);
    ASSERT_TRUE(found.ok()) << found.error();
    // Both sides are normalised because the path found may contain ".." or links and still mean
    // the same file.
    EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(c.expected)) << c.exe_dir;
  }
}

TEST(FindNode, ExplicitThenInstalledThenTheProjectsThenThePath) {
  TempDir dir;
  // Like touch above, but with execute permission, which is what tells a program from the plain
  // file made further down.
  auto program = [&](const fs::path& relative) {
    fs::create_directories((dir.path / relative).parent_path());
    std::ofstream(dir.path / relative) << "#!/bin/sh\n";
    fs::permissions(dir.path / relative, fs::perms::owner_all);
    return dir.path / relative;
  };
  fs::path installed = program("prefix/libexec/tavlen/node");
  fs::create_directories(dir.path / "prefix/bin");
  fs::path project = program("source/.node/bin/node");
  std::ofstream(dir.path / "not-a-program") << "";

  struct Case {
    std::string explicit_node;
    // An explicit program is returned as given, although the test never creates it. A project
    // program without execute permission is passed over, and the bare name "node" leaves the
    // choice to the PATH.
    fs::path exe_dir, project_node;
    std::string expected;
  } cases[] = {
      {"/opt/node/bin/node", dir.path / "prefix/bin", project, "/opt/node/bin/node"},
      {"", dir.path / "prefix/bin", project, installed.string()},
      {"", dir.path / "build/app", project, project.string()},
      {"", dir.path / "build/app", dir.path / "not-a-program", "node"},
      {"", dir.path / "build/app", "", "node"},
  };
  for (const auto& c : cases) EXPECT_EQ(find_node(c.explicit_node, c.exe_dir, c.project_node), c.expected) << c.exe_dir;
}

namespace {

// The font names that pdffonts lists for a PDF.
std::string pdffonts_of(const std::string& pdf_bytes, const fs::path& folder) {
  fs::path file = folder / "fonts.pdf";
  EXPECT_TRUE(tavlen::write_file_atomic(file, pdf_bytes));
  std::string out;
  // The shell runs the command, so the path is quoted, and error output is merged in so that a
  // missing pdffonts shows in the failure message.
  if (FILE* pipe = popen(("pdffonts '" + file.string() + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace

TEST(EngineHost, SystemFontsAreHiddenUnlessTheWorldListsThem) {
  TempDir temp;
  const char* source = "#set text(font: \"DejaVu Serif\")\nHello";
  struct Case {
    bool hide;
    std::vector<fs::path> font_paths;
    bool dejavu_expected;
  } cases[] = {
      {true, {}, false},                                    // installed, but not the world's
      {true, {kDejaVu / "DejaVuSerif.ttf"}, true},          // the world's own font
      {false, {}, true},                                    // hiding switched off
  };
  for (const auto& c : cases) {
    // Hiding is a setting of the host, not of a request, so each case starts its own.
    HostSettings settings;
    settings.hide_system_fonts = c.hide;
    EngineHost host(settings);
    // Built directly, because world_of would list the DejaVu folder and hide the difference being
    // tested.
    auto out = host.compile(job(TypstWorld{source, {}, c.font_paths}));
    ASSERT_TRUE(out) << out.error();
    std::string fonts = pdffonts_of(out->bytes, temp.path);
    // Searched as a part of the text, since an embedded subset carries a prefix before the font's
    // name.
    EXPECT_EQ(fonts.find("DejaVuSerif") != std::string::npos, c.dejavu_expected) << fonts;
    // The engine's own fonts remain the fallback, so the text is still set.
    EXPECT_NE(fonts.find("yes"), std::string::npos) << fonts;
  }
}
