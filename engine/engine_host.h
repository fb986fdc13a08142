// Engine host client: runs the Node.js engine host (engine/host.mjs) as a child process and asks it
// to typeset Typst sources to PDF or SVG, to query typeset documents and to check CSL styles.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::engine {

// Everything a Typst document can see: its source, the files it may read and the fonts.
struct TypstWorld {
  std::string source;  // the main Typst source text
  // Files the source may read, by the path it names them with ("/pictures/cover.png"; relative
  // paths count from the root) -> the file on disk. No other file on the disk is readable.
  std::map<std::string, std::filesystem::path> files;
  // Font files or folders (searched recursively), in addition to the engine's own embedded fonts
  // (its fallback). The fonts installed on the system are hidden unless the host's settings say
  // otherwise, so a document sees exactly these.
  std::vector<std::filesystem::path> font_paths;
};

enum class OutputFormat {
  pdf,  // "pdf"
  svg,  // "svg": every page in one SVG document, one below the other
};

// The parts of a document that an error can be said to come from, so that its sentence names the
// one the author knows (a chapter) rather than a line of generated markup.
struct ErrorPlaces {
  // (first line of the main source, counted from 1; name), in order of lines: a line belongs to
  // the last place that starts at or before it (none when that place's name is empty).
  std::vector<std::pair<std::size_t, std::string>> from_line;
  // A file of the world, by the path the source names it, to the place that shows it.
  std::map<std::string, std::string> by_file;
};

struct CompileOptions {
  TypstWorld world;                         // what to typeset
  OutputFormat format = OutputFormat::pdf;  // what to write
  std::string pdf_standard;                 // a PDF standard such as "a-2b"; empty for plain PDF
  ErrorPlaces places;                       // an error at one of these gets " (in {name})"
  // Selectors ("<label>") whose elements' values the typeset document answers with its output.
  std::vector<std::string> queries;
};

struct CompileOutput {
  std::string bytes;   // the PDF or SVG document
  int page_count = 0;  // pages of the typeset document
  // For each of the options' queries, the list of the matching elements' values.
  std::vector<tavlen::Json> queried;
};

struct QueryOptions {
  TypstWorld world;      // what to typeset
  std::string selector;  // a Typst selector: "<label>", "heading", "metadata"...
  std::string field;     // a field to take from each match ("value"); empty for whole elements
};

struct HostSettings {
  // The host program; empty to look beside the executable, then in the source tree.
  std::filesystem::path host_script;
  // The Node.js program, a path or a name looked up on PATH; empty to take the one find_node finds.
  std::string node;
  // The longest wait for one answer; a host that takes longer is stopped.
  std::chrono::milliseconds timeout = std::chrono::minutes(5);
  // Hide the fonts installed on the system from the engine (a private fontconfig configuration
  // whose only folder is empty); the world's font paths and the engine's own fonts stay.
  bool hide_system_fonts = true;
  // The size in MiB past which the host retires after a typesetting, so that a fresh one takes
  // the next request; 0 leaves the host's own limit (450 MiB, or a quarter more than it took
  // after its second typesetting when that is more).
  std::size_t retire_mib = 0;
  // The longest answer in MiB the host hands over (a longer one is answered with a sentence, and
  // the back end takes no longer line); 0 leaves 256 MiB.
  std::size_t answer_mib = 0;
  // The host's allocator keeps what it freed for the next request instead of handing it back to
  // the system: for a host of many small typesettings (the previews of one section), whose every
  // request would otherwise take its megabytes afresh from the system.
  bool keeps_freed_memory = false;
};

// The sentence of every request to a host that was closed.
inline constexpr std::string_view kHostClosed = "The typesetting engine has been shut down: the program is ending.";

// One engine host process, started on the first request and started again after it died. Requests
// from several threads are answered one at a time.
class EngineHost {
 public:
  explicit EngineHost(HostSettings settings = {});
  ~EngineHost();  // closes the host, after the request under way has ended
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  // Starts the host when it is not running and checks that it answers.
  tavlen::Status ping();

  // Typesets a document. A document with errors answers the engine's error messages, each in
  // double quotes followed by " (in {name})" when it happened at one of the places, joined with
  // "; " (warnings are dropped). Under a PDF standard, a refused
  // standard answers "Cannot request {standard}: {reason}" and a document that breaks it
  // "This book cannot be written as {standard}: {messages}", the standard named as "A_2b".
  tavlen::Result<CompileOutput> compile(const CompileOptions& options);

  // Typesets a document and answers the matching elements (or their field) as a JSON list.
  tavlen::Result<tavlen::Json> query(const QueryOptions& options);

  // Builds a CSL processor from a style text and a locale text. Answers none when the processor
  // accepts the style, or what the processor threw when it refuses it; an error when the host
  // cannot answer. The host keeps a few built processors by the SHA-256 of both texts, so a check
  // readies the next build of the same style and a changed text is always built anew.
  tavlen::Result<std::optional<std::string>> check_csl(std::string_view style_text, std::string_view locale_text);

  // Reads a BibTeX or BibLaTeX text with the host's BibTeX reader (leniently, never as an address).
  // Answers the entries as a JSON list of CSL-JSON items in file order, or a `refused` text: the
  // reader's description of its first error (several lines, possibly empty). An error when the host
  // cannot answer.
  struct BibtexParse {
    tavlen::Json items = tavlen::Json::array();
    std::optional<std::string> refused;
  };
  tavlen::Result<BibtexParse> parse_bibtex(std::string_view text);

  // Renders a citation plan with the CSL processor kept for the style and locale texts (as for
  // check_csl). `plan` holds "items" (CSL-JSON), "citations" in order ({"id", "locator", "note"}),
  // "uncited" ids and "format" ("runs", or "html" for the processor's own output). Answers
  // {"citations": [...], "bibliography": null or {"hanging_indent", "entries": [{"id",
  // "first_field", "content"}]}}, or the host's sentence when it cannot answer.
  tavlen::Result<tavlen::Json> plan_csl(std::string_view style_text, std::string_view locale_text,
                                        const tavlen::Json& plan);
  // How many plans this host was asked for since it was made: an export runs the processor once.
  std::size_t plan_calls() const;

  // The running host's process id, or 0 when none runs.
  int host_pid() const;

  // The running host's resident size in bytes, or 0 when none runs.
  std::uint64_t resident_bytes() const;

  // How closing frees the killed host's process. The window lets a thread of its own reap it, as
  // the system takes a while to free a host that typeset a long book and nothing waits on it; a
  // tool about to end waits for it, so that it leaves no process behind.
  enum class Reap { in_background, before_returning };

  // Ends the host for good: the running host is killed, the private folder removed, and every
  // request from then on answers kHostClosed without starting a host. Callable from any thread at
  // any time, also while a request runs (that request fails at once); closing twice does nothing.
  void close(Reap reap = Reap::in_background);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::atomic<std::size_t> plan_calls_{0};
};

// The host of exports (whole books, citations). Its requests are answered one at a time.
EngineHost& shared_host();

// The host of previews and warm-ups, a process of its own: a preview never waits behind a book.
EngineHost& preview_host();

// Closes the two hosts above. It runs by itself when the process exits normally; a process that
// ends otherwise (std::_Exit) calls it first. The two hosts are never destroyed, so a thread still
// running while the process ends reaches a closed host, never a destroyed one, and starts nothing.
void close_process_hosts(EngineHost::Reap reap = EngineHost::Reap::in_background);

// The engine hosts a run reaches the engines through, handed down by the assembly: the layers
// below it never pick a host themselves.
struct Hosts {
  EngineHost* exports = nullptr;   // whole books, citation plans, citation files, style checks
  EngineHost* previews = nullptr;  // the preview pane
};

// The sentence of a run handed no host.
inline constexpr std::string_view kNoHost = "The typesetting engine is not available in this build.";

// The process's two hosts, as the assembly hands them down.
Hosts process_hosts();

// Where the host program is: `explicit_path` when given, else "engine/host.mjs" in `exe_dir`, else
// "../share/tavlen/engine/host.mjs" from `exe_dir` (an installed layout), else the source tree.
// The packages it needs sit in "node_modules" beside it in each layout.
tavlen::Result<std::filesystem::path> find_host_script(const std::filesystem::path& explicit_path,
                                                       const std::filesystem::path& exe_dir);

// The Node.js program that runs the host: `explicit_node` when given (a path, or a name looked up on
// the PATH); else the installation's own copy, "node" in the libexec folder of `exe_dir`'s
// installation; else `project_node`, the one the project installed for this build where the
// machine's is too old (scripts/install-deps.sh), when it is there; else "node" on the PATH.
std::string find_node(const std::string& explicit_node, const std::filesystem::path& exe_dir,
                      const std::filesystem::path& project_node);

}  // namespace tavlen::engine
