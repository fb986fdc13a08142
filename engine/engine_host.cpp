// Engine host client: the child process, its line protocol and the engine's failures as sentences.
#include "engine/engine_host.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/applog.h"
#include "common/number_text.h"
#include "common/atomic_file.h"
#include "common/text.h"
#include "platform/platform.h"

extern char** environ;

// The Node.js that the project installed for this build (.node/ of the source tree), or "".
#ifndef TAVLEN_PROJECT_NODE
#define TAVLEN_PROJECT_NODE ""
#endif

namespace tavlen::engine {

namespace fs = std::filesystem;
using tavlen::err;
using tavlen::Json;
using tavlen::Result;
using tavlen::Status;

namespace {

constexpr const char* kLogTag = "engine";

// The longest answer the host hands over unless the settings say otherwise; the host answers a
// longer one with a sentence, so a longer line means a host that no longer keeps to it.
constexpr std::size_t kDefaultAnswerMib = 256;

// The engine's own name of a PDF standard, as its messages print it: "a-2b" is A_2b.
std::string standard_name(const std::string& standard) {
  auto tail = [&](size_t from) {
    std::string rest = standard.substr(from);
    for (char& c : rest) {
      if (c == '.' || c == '-') c = '_';
    }
    return rest;
  };
  if (standard.rfind("a-", 0) == 0) return "A_" + tail(2);
  if (standard.rfind("ua-", 0) == 0) return "Ua_" + tail(3);
  if (!standard.empty() && tavlen::is_ascii_digit(standard[0])) {
    return "V_" + tail(0);
  }
  return tavlen::debug_quoted(standard);
}

// The text under `key` of an answer's object, or "" when there is none: answers are read without
// trusting their shape.
std::string text_at(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

bool answered_ok(const Json& answer) {
  auto found = answer.find("ok");
  return found != answer.end() && found->is_boolean() && found->get<bool>();
}

Json result_of(const Json& answer) {
  auto found = answer.find("result");
  return found != answer.end() && found->is_object() ? *found : Json::object();
}

// The name of the place a diagnostic comes from: its line of the main source, or the file it read.
const std::string* place_of(const Json& diagnostic, const ErrorPlaces& places) {
  if (auto line = diagnostic.find("line"); line != diagnostic.end() && line->is_number_unsigned()) {
    const std::size_t at = line->get<std::size_t>();
    const std::string* found = nullptr;
    for (const auto& [first, name] : places.from_line) {
      if (first > at) break;
      found = &name;
    }
    return found && !found->empty() ? found : nullptr;
  }
  if (std::string file = text_at(diagnostic, "file"); !file.empty()) {
    if (auto named = places.by_file.find(file); named != places.by_file.end()) return &named->second;
  }
  return nullptr;
}

// The error diagnostics of an answer, each quoted and followed by its place when it has one,
// joined with "; "; warnings are left out.
std::string joined_errors(const Json& answer, const ErrorPlaces& places) {
  std::string out;
  auto diagnostics = answer.find("diagnostics");
  if (diagnostics == answer.end() || !diagnostics->is_array()) return out;
  for (const auto& d : *diagnostics) {
    if (text_at(d, "severity") != "error") continue;
    if (!out.empty()) out += "; ";
    out += tavlen::debug_quoted(text_at(d, "message"));
    if (const std::string* place = place_of(d, places)) out += " (in " + *place + ")";
  }
  return out;
}

// The sentence for an answer that is not "ok".
std::string failure_sentence(const Json& answer, const std::string& pdf_standard, const ErrorPlaces& places = {}) {
  if (std::string error = text_at(answer, "error"); !error.empty()) return error;
  std::string stage = text_at(answer, "stage");
  std::string errors = joined_errors(answer, places);
  if (errors.empty()) errors = "the typesetting engine failed without saying why";
  if (!pdf_standard.empty() && stage == "standard") {
    return "Cannot request " + standard_name(pdf_standard) + ": " + errors;
  }
  if (!pdf_standard.empty() && stage == "export") {
    return "This book cannot be written as " + standard_name(pdf_standard) + ": " + errors;
  }
  return errors;
}

Json world_request(const TypstWorld& world, const fs::path& main_file) {
  Json files = Json::object();
  for (const auto& [name, file] : world.files) files[name] = tavlen::path_text(file);
  Json fonts = Json::array();
  for (const auto& path : world.font_paths) fonts.push_back(tavlen::path_text(path));
  return Json{{"main", tavlen::path_text(main_file)}, {"files", files}, {"font_paths", fonts}};
}

std::string status_text(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

// The "oom_kill" count of a file of "key value" lines, 0 when it has none.
std::uint64_t oom_kill_count(const std::string& file) {
  std::ifstream in(file);
  for (std::string key; in >> key;) {
    std::uint64_t value = 0;
    if (!(in >> value)) break;
    if (key == "oom_kill") return value;
  }
  return 0;
}

// How many processes the system's out-of-memory killer has ended so far: on the whole machine and
// in our own control group, whichever counts (a container's killer counts only in its group).
std::uint64_t oom_kills() {
  std::uint64_t count = oom_kill_count("/proc/vmstat");
  std::ifstream group("/proc/self/cgroup");
  for (std::string line; std::getline(group, line);) {
    if (line.rfind("0::", 0) == 0) {
      count += oom_kill_count("/sys/fs/cgroup" + line.substr(3) + "/memory.events");
    } else if (const std::size_t at = line.find(":memory:"); at != std::string::npos) {
      count += oom_kill_count("/sys/fs/cgroup/memory" + line.substr(at + 8) + "/memory.oom_control");
    }
  }
  return count;
}

// A process's resident size in bytes, 0 when it cannot be read.
std::uint64_t resident_bytes_of(int process) {
  std::ifstream statm("/proc/" + std::to_string(process) + "/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::string gigabytes_text(std::uint64_t bytes) {
  return tavlen::fixed_f64(static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0), 1);
}

std::uint64_t physical_memory_bytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  return pages > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// How often, in milliseconds, a request looks at the working host's size.
constexpr long long kMemoryLookMs = 250;

// Files of one request in the private folder, removed when the request is over.
struct JobFiles {
  std::vector<fs::path> paths;
  ~JobFiles() {
    std::error_code ec;
    for (const auto& path : paths) fs::remove(path, ec);
  }
};

// A path as the text of an XML element.
std::string xml_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

fs::path exe_dir() {
  auto exe = platform::executable_path();
  return exe ? exe->parent_path() : fs::path();
}

}  // namespace

struct EngineHost::State {
  HostSettings settings;
  std::mutex mutex;         // one request at a time over the one pipe
  // Held while the private folder is made or removed and while a host process is started or
  // stopped, never across a request's wait, so that closing never waits behind a long request.
  std::mutex life;
  std::atomic<bool> closed{false};
  std::atomic<int> pid{0};  // the running host, or 0
  int to_host = -1;         // our end of the host's standard input
  int from_host = -1;       // our end of the host's standard output
  std::string pending;      // bytes read past the last whole line
  uint64_t next_id = 1;
  fs::path private_dir;  // made on first start, kept across restarts

  // Hosts that retired and are ending on their own: each is waited for on a thread of its own.
  struct Retired {
    std::shared_ptr<std::atomic<bool>> ended;
    std::jthread waiting;
  };
  std::vector<Retired> retired;

  Status start();
  int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(0));
  // Lets the host go without waiting for it: it ends once its input closes (or is killed after
  // `grace`) while the next request starts a fresh one.
  void retire(std::chrono::milliseconds grace);
  bool alive();
  Result<Json> request(Json message);
  // Hands a style and a locale text (and a plan, when given) to a CSL operation as files; answers
  // its result.
  Result<Json> csl_request(const char* op, std::string_view style_text, std::string_view locale_text,
                           const Json* plan);
  Status make_private_dir();
  Status write_font_config();
  fs::path font_config_file() const { return private_dir / "fonts.conf"; }
  // The host's environment: ours without the extra certificates (it fetches nothing), with the
  // private font configuration when system fonts are hidden.
  std::vector<std::string> host_environment() const;
  std::size_t answer_mib() const { return settings.answer_mib > 0 ? settings.answer_mib : kDefaultAnswerMib; }
  fs::path job_file(uint64_t job, const char* suffix) const {
    return private_dir / ("job-" + std::to_string(job) + suffix);
  }
};

Status EngineHost::State::make_private_dir() {
  std::lock_guard hold(life);
  if (closed) return err(std::string(kHostClosed));
  if (!private_dir.empty()) return {};
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "tavlen-engine-XXXXXX").string();
  // mkdtemp makes the folder readable by its owner only (0700).
  if (!mkdtemp(pattern.data())) {
    return err("Cannot create a private folder for the typesetting engine in \"" +
               tavlen::path_text(base) + "\": " + std::strerror(errno) + ".");
  }
  private_dir = pattern;
  return {};
}

// The engine finds the system's fonts through the fontconfig configuration; a private
// configuration whose only font folder is empty leaves it the fonts it is given and its own.
Status EngineHost::State::write_font_config() {
  fs::path empty = private_dir / "no-system-fonts";
  std::error_code ec;
  // Not create_directories: a private folder removed by closing must not come back.
  fs::create_directory(empty, ec);
  if (ec) {
    return err("Cannot create the typesetting engine's font folder \"" + tavlen::path_text(empty) +
               "\": " + ec.message() + ".");
  }
  std::string config =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n  <dir>" + xml_text(tavlen::path_text(empty)) + "</dir>\n"
      "  <cachedir>" + xml_text(tavlen::path_text(private_dir / "font-cache")) + "</cachedir>\n"
      "</fontconfig>\n";
  return tavlen::write_scratch_file(font_config_file(), config);
}

namespace {

// The allocator the build found for the preview host, if it is still installed.
std::optional<fs::path> preview_allocator() {
  static const std::optional<fs::path> found = []() -> std::optional<fs::path> {
    const fs::path library(TAVLEN_ENGINE_ALLOCATOR);
    std::error_code ec;
    if (library.empty() || !fs::is_regular_file(library, ec)) return std::nullopt;
    return library;
  }();
  return found;
}

}  // namespace

std::vector<std::string> EngineHost::State::host_environment() const {
  std::vector<std::string> out;
  // Blocks of a quarter megabyte and more are mapped on their own and handed back to the system
  // when freed. The allocator's own limit rises as large blocks come and go, after which a long
  // book's layout, let go before its PDF is written, stays held in pieces the writer cannot reuse
  // (about a tenth of the peak at 2,000 chapters).
  bool mmap_threshold_set = false;
  bool preloading = false;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    if (text.rfind("MALLOC_MMAP_THRESHOLD_=", 0) == 0) mmap_threshold_set = true;
    if (text.rfind("LD_PRELOAD=", 0) == 0) preloading = true;
    if (settings.hide_system_fonts && text.rfind("FONTCONFIG_", 0) == 0) continue;
    if (text.rfind("TAVLEN_ENGINE_RETIRE_MIB=", 0) == 0 || text.rfind("TAVLEN_ENGINE_ANSWER_MIB=", 0) == 0) continue;
    // The host opens no connection, and Node.js reads and parses the whole bundle this names
    // before it runs a line of the host (tens of milliseconds on every start).
    if (text.rfind("NODE_EXTRA_CA_CERTS=", 0) == 0) continue;
    out.emplace_back(text);
  }
  if (settings.hide_system_fonts) out.push_back("FONTCONFIG_FILE=" + font_config_file().string());
  if (settings.retire_mib > 0) out.push_back("TAVLEN_ENGINE_RETIRE_MIB=" + std::to_string(settings.retire_mib));
  out.push_back("TAVLEN_ENGINE_ANSWER_MIB=" + std::to_string(answer_mib()));
  if (mmap_threshold_set) return out;
  if (settings.keeps_freed_memory && !preloading) {
    // The engine takes and frees small blocks by the million in a typesetting: jemalloc serves a
    // chapter's layout and SVG some tenth faster than the system's allocator, and it too keeps
    // what was freed a while for the next request.
    if (auto allocator = preview_allocator()) {
      out.push_back("LD_PRELOAD=" + tavlen::path_text(*allocator));
      return out;
    }
  }
  if (settings.keeps_freed_memory) {
    // Blocks up to 32 MiB come from the allocator's heap, and up to 128 MiB of what is freed
    // stays there for the next request: memory taken afresh from the system is cleared page by
    // page as it is first touched, which cost a chapter's preview (an SVG of a megabyte, copied
    // and encoded on its way out) several milliseconds a request.
    out.push_back("MALLOC_MMAP_THRESHOLD_=33554432");
    out.push_back("MALLOC_TRIM_THRESHOLD_=134217728");
  } else {
    out.push_back("MALLOC_MMAP_THRESHOLD_=262144");
  }
  return out;
}

Status EngineHost::State::start() {
  auto script = find_host_script(settings.host_script, exe_dir());
  if (!script) return script.take_error();
  if (auto made = make_private_dir(); !made) return made;
  if (settings.hide_system_fonts) {
    if (auto written = write_font_config(); !written) return written;
  }
  // Closing kills the host it finds running, so no host may start once it has begun.
  std::lock_guard hold(life);
  if (closed) return err(std::string(kHostClosed));

  int input[2], output[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
    return err(std::string("The typesetting engine cannot start: ") + std::strerror(errno) + ".");
  }
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, output) != 0) {
    int saved = errno;
    ::close(input[0]);
    ::close(input[1]);
    return err(std::string("The typesetting engine cannot start: ") + std::strerror(saved) + ".");
  }
  // The host reads requests from input[1] as its standard input and writes answers to output[1]
  // as its standard output; it inherits nothing else but standard error.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[1], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  std::string node = find_node(settings.node, exe_dir(), TAVLEN_PROJECT_NODE);
  std::string script_text = script->string();
  std::string dir_text = private_dir.string();
  std::vector<char*> argv = {node.data(), script_text.data(), dir_text.data(), nullptr};
  std::vector<std::string> env_texts = host_environment();
  std::vector<char*> env;
  for (auto& text : env_texts) env.push_back(text.data());
  env.push_back(nullptr);
  pid_t child = 0;
  int rc = posix_spawnp(&child, node.c_str(), &actions, &attributes, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input[1]);
  ::close(output[1]);
  if (rc != 0) {
    ::close(input[0]);
    ::close(output[0]);
    return err("The typesetting engine cannot start: \"" + node + "\" (Node.js) " +
               (rc == ENOENT ? std::string("was not found") : std::strerror(rc)) + ".");
  }
  to_host = input[0];
  from_host = output[0];
  pending.clear();
  pid = child;
  applog::log(kLogTag, "engine host started (pid " + std::to_string(child) + ")");
  return {};
}

int EngineHost::State::stop(std::chrono::milliseconds grace) {
  if (to_host >= 0) ::close(to_host);
  if (from_host >= 0) ::close(from_host);
  to_host = from_host = -1;
  pending.clear();
  int status = 0;
  // Closing meanwhile finds either this host or no process at all.
  std::lock_guard hold(life);
  pid_t child = pid.exchange(0);
  if (child <= 0) return status;
  // A host that closed its output is on its way out; waiting a moment keeps the reason it ended.
  for (auto until = std::chrono::steady_clock::now() + grace;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) return status;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The host keeps nothing worth saving, and one that is busy would not read a polite request.
  kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void EngineHost::State::retire(std::chrono::milliseconds grace) {
  if (to_host >= 0) ::close(to_host);
  if (from_host >= 0) ::close(from_host);
  to_host = from_host = -1;
  pending.clear();
  std::lock_guard hold(life);
  pid_t child = pid.exchange(0);
  if (child <= 0) return;
  std::erase_if(retired, [](const Retired& host) { return host.ended->load(); });
  auto ended = std::make_shared<std::atomic<bool>>(false);
  retired.push_back({ended, std::jthread([child, grace, ended] {
    int status = 0;
    for (auto until = std::chrono::steady_clock::now() + grace;;) {
      pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child || (done < 0 && errno != EINTR)) {
        *ended = true;
        return;
      }
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    *ended = true;
  })});
}

// Whether the host can still take a request: one that died since the last answer has closed its
// standard output.
bool EngineHost::State::alive() {
  if (pid == 0) return false;
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(from_host, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      pending.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

Result<Json> EngineHost::State::request(Json message) {
  if (closed) return err(std::string(kHostClosed));
  if (pid != 0 && !alive()) {
    int status = stop(std::chrono::seconds(2));
    applog::log(kLogTag,
                "engine host had stopped (" + status_text(status) + "); starting it again");
  }
  if (pid == 0) {
    if (auto started = start(); !started) return started.take_error();
  }

  uint64_t id = next_id++;
  message["id"] = id;
  std::string line = message.dump() + "\n";
  // What the host took while it worked, looked at every little while, so that a host the system
  // ends for want of memory is answered with what it needed.
  const std::uint64_t kills_before = oom_kills();
  const int working = pid;
  std::uint64_t largest = resident_bytes_of(working);
  auto died = [&]() -> tavlen::Error {
    int status = stop(std::chrono::seconds(2));
    // Killed by closing: the process may be ending, and its log with it.
    if (closed) return err(std::string(kHostClosed));
    std::string how = status_text(status);
    applog::log(kLogTag, "engine host stopped during a request (" + how + ")");
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && oom_kills() > kills_before) {
      return err("The typesetting engine ran out of memory: the system stopped it when it had taken " +
                 gigabytes_text(largest) + " GB of this computer's " + gigabytes_text(physical_memory_bytes()) +
                 " GB. This book needs more memory than was free: close other programs and export again.");
    }
    return err("The typesetting engine stopped unexpectedly (" + how +
               "); it starts again with the next request.");
  };

  for (size_t sent = 0; sent < line.size();) {
    ssize_t n = send(to_host, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return died();
    sent += static_cast<size_t>(n);
  }

  auto deadline = std::chrono::steady_clock::now() + settings.timeout;
  char buffer[65536];
  // How far `pending` is known to hold no line's end: a long answer arrives in many reads, and
  // each looks only at what it brought.
  size_t searched = 0;
  for (;;) {
    for (size_t end; (end = pending.find('\n', searched)) != std::string::npos;) {
      std::string answer_line = pending.substr(0, end);
      pending.erase(0, end + 1);
      searched = 0;
      Json answer = Json::parse(answer_line, nullptr, false);
      if (answer.is_discarded() || !answer.is_object()) {
        stop();
        return err("The typesetting engine gave an answer that cannot be read.");
      }
      // An answer to an earlier request that was given up on is of no use any more.
      if (auto found = answer.find("id"); found != answer.end() && *found == Json(id)) {
        // A host grown past its limit ends here; the next request starts a fresh one. The system
        // takes a while to free a host that typeset a long book, and the answer does not wait for it.
        if (auto retiring = answer.find("retiring"); retiring != answer.end() && *retiring == Json(true)) {
          retire(std::chrono::seconds(2));
          applog::log(kLogTag, "engine host retired after growing past its limit; a fresh one starts with the next request");
        }
        return answer;
      }
    }
    searched = pending.size();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      stop();
      applog::log(kLogTag, "engine host timed out and was stopped");
      auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings.timeout).count();
      return err("The typesetting engine did not answer within " + std::to_string(seconds) +
                 (seconds == 1 ? " second" : " seconds") + " and was stopped.");
    }
    pollfd wait{from_host, POLLIN, 0};
    int ready = poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), kMemoryLookMs)));
    if (ready < 0 && errno != EINTR) return died();
    if (ready == 0) largest = std::max(largest, resident_bytes_of(working));
    if (ready <= 0) continue;
    ssize_t n = recv(from_host, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return died();
    pending.append(buffer, static_cast<size_t>(n));
    if (pending.size() > (answer_mib() << 20) + 4096 && pending.find('\n', searched) == std::string::npos) {
      stop();
      applog::log(kLogTag, "engine host answered past its limit and was stopped");
      return err("The typesetting engine's answer came to more than " + std::to_string(answer_mib()) +
                 " MB, more than it hands over; it starts again with the next request.");
    }
  }
}

EngineHost::EngineHost(HostSettings settings) : state_(std::make_unique<State>()) {
  state_->settings = std::move(settings);
}

EngineHost::~EngineHost() {
  close();
  // A request under way fails at once; the state goes when it has let go.
  std::lock_guard lock(state_->mutex);
  state_->stop();
}

void EngineHost::close(Reap reap) {
  State& s = *state_;
  std::lock_guard hold(s.life);
  if (s.closed.exchange(true)) return;
  pid_t child = s.pid.exchange(0);
  if (child > 0) kill(child, SIGKILL);
  if (!s.private_dir.empty()) {
    std::error_code ec;
    fs::remove_all(s.private_dir, ec);
    // A file the host was creating as it was killed can outlast the first removal.
    if (fs::exists(s.private_dir, ec) && child > 0) {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      child = 0;
      fs::remove_all(s.private_dir, ec);
    }
  }
  if (reap == Reap::before_returning) {
    if (child > 0) {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      child = 0;
    }
    for (State::Retired& host : s.retired) {
      if (host.waiting.joinable()) host.waiting.join();
    }
  } else {
    for (State::Retired& host : s.retired) {
      if (host.waiting.joinable()) host.waiting.detach();
    }
  }
  // The system takes a while to free a host that typeset a long book; nothing here needs it gone,
  // so it is reaped on a thread of its own (or by the system, when this process is ending).
  if (child > 0) {
    std::thread([child] {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
}

int EngineHost::host_pid() const { return state_->pid; }

std::uint64_t EngineHost::resident_bytes() const {
  const int pid = state_->pid;
  return pid > 0 ? resident_bytes_of(pid) : 0;
}

Status EngineHost::ping() {
  std::lock_guard lock(state_->mutex);
  auto answer = state_->request(Json{{"op", "ping"}});
  if (!answer) return answer.take_error();
  if (!answered_ok(*answer)) return err(failure_sentence(*answer, ""));
  return {};
}

Result<CompileOutput> EngineHost::compile(const CompileOptions& options) {
  std::lock_guard lock(state_->mutex);
  State& s = *state_;
  if (auto made = s.make_private_dir(); !made) return made.take_error();
  uint64_t job = s.next_id;
  fs::path main_file = s.job_file(job, ".typ");
  fs::path output = s.job_file(job, options.format == OutputFormat::pdf ? ".pdf" : ".svg");
  JobFiles cleanup{{main_file, output}};

  if (auto written = tavlen::write_scratch_file(main_file, options.world.source); !written) {
    return written.take_error();
  }
  Json message = world_request(options.world, main_file);
  message["op"] = "typst.compile";
  message["format"] = options.format == OutputFormat::pdf ? "pdf" : "svg";
  if (!options.pdf_standard.empty()) message["pdf_standard"] = options.pdf_standard;
  message["output"] = tavlen::path_text(output);
  if (!options.queries.empty()) message["queries"] = options.queries;

  auto answer = s.request(std::move(message));
  if (!answer) return answer.take_error();
  if (!answered_ok(*answer)) return err(failure_sentence(*answer, options.pdf_standard, options.places));
  auto bytes = tavlen::read_file(output);
  if (!bytes) return bytes.take_error();
  Json result = result_of(*answer);
  Json pages = result["page_count"];
  CompileOutput out{std::move(*bytes), pages.is_number_integer() ? pages.get<int>() : 0, {}};
  if (!options.queries.empty()) {
    Json queried = result["queries"];
    if (!queried.is_array() || queried.size() != options.queries.size()) {
      return err(std::string("The typesetting engine did not answer the queries of a typesetting."));
    }
    for (Json& value : queried) out.queried.push_back(std::move(value));
  }
  return out;
}

Result<Json> EngineHost::query(const QueryOptions& options) {
  std::lock_guard lock(state_->mutex);
  State& s = *state_;
  if (auto made = s.make_private_dir(); !made) return made.take_error();
  fs::path main_file = s.job_file(s.next_id, ".typ");
  JobFiles cleanup{{main_file}};

  if (auto written = tavlen::write_scratch_file(main_file, options.world.source); !written) {
    return written.take_error();
  }
  Json message = world_request(options.world, main_file);
  message["op"] = "typst.query";
  message["selector"] = options.selector;
  if (!options.field.empty()) message["field"] = options.field;

  auto answer = s.request(std::move(message));
  if (!answer) return answer.take_error();
  if (!answered_ok(*answer)) return err(failure_sentence(*answer, ""));
  return result_of(*answer)["value"];
}

Result<Json> EngineHost::State::csl_request(const char* op, std::string_view style_text,
                                           std::string_view locale_text, const Json* plan) {
  if (auto made = make_private_dir(); !made) return made.take_error();
  uint64_t job = next_id;
  fs::path style_file = job_file(job, ".csl");
  fs::path locale_file = job_file(job, ".xml");
  fs::path plan_file = job_file(job, ".json");
  JobFiles cleanup{{style_file, locale_file, plan_file}};

  if (auto written = tavlen::write_scratch_file(style_file, style_text); !written) return written.take_error();
  if (auto written = tavlen::write_scratch_file(locale_file, locale_text); !written) return written.take_error();
  Json message{{"op", op}, {"style", tavlen::path_text(style_file)}, {"locale", tavlen::path_text(locale_file)}};
  if (plan) {
    std::string plan_text = plan->dump(-1, ' ', false, Json::error_handler_t::replace);
    if (auto written = tavlen::write_scratch_file(plan_file, plan_text); !written) return written.take_error();
    message["plan"] = tavlen::path_text(plan_file);
  }
  auto answer = request(std::move(message));
  if (!answer) return answer.take_error();
  if (!answered_ok(*answer)) return err(failure_sentence(*answer, ""));
  return result_of(*answer);
}

Result<std::optional<std::string>> EngineHost::check_csl(std::string_view style_text, std::string_view locale_text) {
  std::lock_guard lock(state_->mutex);
  auto result = state_->csl_request("csl.check", style_text, locale_text, nullptr);
  if (!result) return result.take_error();
  if (auto refused = result->find("refused"); refused != result->end() && refused->is_string()) {
    return std::optional<std::string>(refused->get<std::string>());
  }
  return std::optional<std::string>();
}

Result<EngineHost::BibtexParse> EngineHost::parse_bibtex(std::string_view text) {
  std::lock_guard lock(state_->mutex);
  State& s = *state_;
  if (auto made = s.make_private_dir(); !made) return made.take_error();
  fs::path text_file = s.job_file(s.next_id, ".bib");
  JobFiles cleanup{{text_file}};
  if (auto written = tavlen::write_scratch_file(text_file, text); !written) return written.take_error();
  auto answer = s.request(Json{{"op", "bibtex.parse"}, {"text", tavlen::path_text(text_file)}});
  if (!answer) return answer.take_error();
  if (!answered_ok(*answer)) return err(failure_sentence(*answer, ""));
  Json result = result_of(*answer);
  BibtexParse parsed;
  if (auto refused = result.find("refused"); refused != result.end() && refused->is_string()) {
    parsed.refused = refused->get<std::string>();
  } else if (auto items = result.find("items"); items != result.end() && items->is_array()) {
    parsed.items = std::move(*items);
  } else {
    return err(std::string("The BibTeX reader answered without entries."));
  }
  return parsed;
}

Result<Json> EngineHost::plan_csl(std::string_view style_text, std::string_view locale_text, const Json& plan) {
  ++plan_calls_;
  std::lock_guard lock(state_->mutex);
  return state_->csl_request("csl.plan", style_text, locale_text, &plan);
}

std::size_t EngineHost::plan_calls() const { return plan_calls_.load(); }

namespace {

HostSettings preview_host_settings() {
  HostSettings settings;
  settings.keeps_freed_memory = true;
  return settings;
}

struct ProcessHosts {
  EngineHost exports;
  EngineHost previews{preview_host_settings()};
};

// Made on first use and never destroyed: a thread still running while the process ends (a
// window's warm-up) would otherwise reach a destroyed host. Closing at exit ends their processes
// and removes their folders instead.
ProcessHosts& process_host_pair() {
  static ProcessHosts* const hosts = [] {
    auto* made = new ProcessHosts();
    std::atexit([] { close_process_hosts(); });
    return made;
  }();
  return *hosts;
}

}  // namespace

EngineHost& shared_host() { return process_host_pair().exports; }

EngineHost& preview_host() { return process_host_pair().previews; }

void close_process_hosts(EngineHost::Reap reap) {
  ProcessHosts& hosts = process_host_pair();
  hosts.exports.close(reap);
  hosts.previews.close(reap);
}

Hosts process_hosts() { return Hosts{&shared_host(), &preview_host()}; }

Result<fs::path> find_host_script(const fs::path& explicit_path, const fs::path& exe_dir) {
  std::error_code ec;
  if (!explicit_path.empty()) {
    if (fs::is_regular_file(explicit_path, ec)) return explicit_path;
    return err("The typesetting engine's host program \"" + tavlen::path_text(explicit_path) +
               "\" does not exist.");
  }
  std::vector<fs::path> candidates;
  if (!exe_dir.empty()) {
    candidates.push_back(exe_dir / "engine" / "host.mjs");
    candidates.push_back(exe_dir / ".." / "share" / "tavlen" / "engine" / "host.mjs");
  }
#ifdef TAVLEN_ENGINE_SOURCE_DIR
  candidates.push_back(fs::path(TAVLEN_ENGINE_SOURCE_DIR) / "host.mjs");
#endif
  for (const auto& candidate : candidates) {
    if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal();
  }
  return err(
      "The typesetting engine is missing: engine/host.mjs is neither beside the program "
      "nor in its install or source folder.");
}

std::string find_node(const std::string& explicit_node, const fs::path& exe_dir, const fs::path& project_node) {
  if (!explicit_node.empty()) return explicit_node;
  std::vector<fs::path> candidates;
#ifdef TAVLEN_INSTALLED_NODE_DIR
  if (!exe_dir.empty()) candidates.push_back(exe_dir / TAVLEN_INSTALLED_NODE_DIR / "node");
#endif
  if (!project_node.empty()) candidates.push_back(project_node);
  for (const auto& candidate : candidates) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
  }
  return "node";
}

}  // namespace tavlen::engine
