// tavlen-cmd's loop over its input lines.
#include "app/cmd_driver.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <thread>

#include "common/json_read.h"
#include "common/text.h"

namespace tavlen::app::cmd_driver {

void LinePrinter::print(const Json& line) {
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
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

// One input line's answer line.
Json run_line(const std::string& line, const registry::Registry& commands,
              registry::AppHandle& app) {
  auto read = tavlen::parse_json_text(line);
  if (!read) {
    if (read.error() == tavlen::too_deep_sentence()) return error_line(read.error());
    return error_line("The line is not JSON: " + shortened(line));
  }
  Json& call = *read;
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    return error_line(R"(Each line must be an object {"cmd": name, "args": {...}}.)");
  }
  registry::Invocation invocation;
  invocation.name = call["cmd"].get<std::string>();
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
