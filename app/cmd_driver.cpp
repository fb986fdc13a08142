// tavlen-cmd's loop over its input lines.
#include "app/cmd_driver.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "common/json_read.h"
#include "common/json_write.h"
#include "common/text.h"

namespace tavlen::app::cmd_driver {

void LinePrinter::print(const Json& line) {
  std::string text = write_json_text(line);
  std::lock_guard lock(mutex_);
  out_ << text << '\n';
  out_.flush();
}

// The lock is kept for good.
void LinePrinter::end() { mutex_.lock(); }

decltype(registry::EventEmitter::sink) LinePrinter::event_sink() {
  return [this](const std::string&, const std::string& name, const Json& payload) {
    print(Json{{"event", name}, {"payload", payload}});
  };
}

namespace {

Json error_line(std::string text) { return Json{{"error", std::move(text)}}; }

// A line as it is echoed in an answer: its first 200 bytes, marked when cut.
std::string shortened(const std::string& line) {
  constexpr std::size_t kShown = 200;
  if (line.size() <= kShown) return line;
  return line.substr(0, kShown) + "…";
}

// A quoted text of a line that is not valid UTF-8, as it is shown (bytes it cannot show as
// U+FFFD), and the key it was given under: the nearest key before it, or none when it is a key
// itself or comes before any.
struct NotUtf8 {
  std::string shown;
  std::optional<std::string> key;
};

std::optional<NotUtf8> text_not_utf8(const std::string& line) {
  std::optional<std::string> last_key;
  for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
    std::size_t end = at + 1;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    const std::string_view text = std::string_view(line).substr(at + 1, std::min(end, line.size()) - at - 1);
    std::size_t after = std::min(end, line.size() - 1) + 1;
    while (after < line.size() && std::isspace(static_cast<unsigned char>(line[after]))) ++after;
    const bool is_key = after < line.size() && line[after] == ':';
    if (!tavlen::is_valid_utf8(text)) {
      return NotUtf8{tavlen::utf8_lossy(text), is_key ? std::nullopt : last_key};
    }
    if (is_key) last_key = std::string(text);
    at = end;
    if (at >= line.size()) break;
  }
  return std::nullopt;
}

// Whether an argument of this name holds a path, by the names the commands give them
// ("sourcePath", "parentDir", "folder"...): only then is renaming a file the remedy.
bool names_a_path(std::string_view key) {
  const std::string lower = tavlen::ascii_lower(key);
  for (std::string_view end : {"path", "dir", "folder", "file"}) {
    if (lower.ends_with(end)) return true;
  }
  return false;
}

std::string not_utf8_sentence(const NotUtf8& found) {
  std::string text = "The text “" + shortened(found.shown) + "”";
  if (found.key) text += " given as `" + *found.key + "`";
  text += " is not valid UTF-8, so Tavlen cannot use it. ";
  if (found.key && names_a_path(*found.key)) {
    return text + "Rename the file or folder it names with letters in UTF-8 and try again.";
  }
  return text + "Send it in UTF-8 and try again.";
}

// The answer to a key given twice, as the argument readers word it: inside the dispatcher's
// invalid-argument error for the argument that holds it.
std::string duplicate_sentence(const std::string& key, const std::vector<std::string>& in,
                               const std::string& command) {
  const std::string reason = "duplicate field `" + key + "`";
  if (in.empty() || in.front() != "args") return reason;
  return registry::invalid_args(in.size() == 1 ? key : in[1], command, reason);
}

// One input line's answer line.
Json run_line(const std::string& line, const registry::Registry& commands,
              registry::AppHandle& app) {
  std::string repeated;
  std::vector<std::string> repeated_in;
  auto read = tavlen::parse_json_text(line, {tavlen::kMaxJsonDepth, &repeated, &repeated_in});
  if (!read) {
    if (read.error() == tavlen::too_deep_sentence()) return error_line(read.error());
    // A name in another encoding than UTF-8 (a file of an older system's, say) is named, not
    // taken for a broken line.
    if (auto named = text_not_utf8(line)) return error_line(not_utf8_sentence(*named));
    return error_line("The line is not JSON: " + shortened(line));
  }
  Json& call = *read;
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    return error_line(R"(Each line must be an object {"cmd": name, "args": {...}}.)");
  }
  registry::Invocation invocation;
  invocation.name = call["cmd"].get<std::string>();
  // The parser keeps the last of a key given twice; no command takes it so.
  if (!repeated.empty()) return error_line(duplicate_sentence(repeated, repeated_in, invocation.name));
  // Moved, not copied: a copy walks the value recursively.
  if (auto args = call.find("args"); args != call.end()) invocation.args = std::move(*args);
  std::promise<registry::Reply> answered;
  auto reply = answered.get_future();
  invocation.respond = [&answered](registry::Reply r) { answered.set_value(std::move(r)); };
  std::string name = invocation.name;
  if (!commands.dispatch(std::move(invocation), app)) {
    return error_line(registry::Registry::not_found(name));
  }
  registry::Reply r = reply.get();
  if (r.ok) return Json{{"ok", std::move(r.value)}};
  return Json{{"error", std::move(r.value)}};
}

}  // namespace

void run_script(std::istream& in, LinePrinter& printer, const registry::Registry& commands,
                registry::AppHandle& app) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (tavlen::is_blank(line)) continue;
    printer.print(run_line(line, commands, app));
  }
}

void end_when_abandoned(int output, std::function<void()> stop_children) {
  struct stat info {};
  if (::fstat(output, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) return;
  std::thread([output, stop = std::move(stop_children)] {
    // Asking for no event still reports the error of a pipe without a reader, and the hang-up
    // of a socket whose peer has gone.
    pollfd watched{output, 0, 0};
    while (true) {
      const int ready = ::poll(&watched, 1, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
    }
    std::fputs("tavlen-cmd: nobody reads the answers any more; stopping what runs.\n", stderr);
    stop();
    // What runs is cut short as by a crash: files are written whole or not at all, and the book
    // rolls back an unfinished transaction when it is next opened.
    std::_Exit(1);
  }).detach();
}

}  // namespace tavlen::app::cmd_driver
