// tavlen-cmd's loop over its input lines.
#include "cmd_driver.h"

#include <future>

namespace cmd_driver {

using tavlen::Json;

void LinePrinter::print(const Json& line) {
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  out_ << text << '\n';
  out_.flush();
}

decltype(registry::EventEmitter::sink) LinePrinter::event_sink() {
  return [this](const std::string&, const std::string& name, const Json& payload) {
    print(Json{{"event", name}, {"payload", payload}});
  };
}

namespace {

Json error_line(std::string text) { return Json{{"error", std::move(text)}}; }

// One input line's answer line.
Json run_line(const std::string& line, const registry::Registry& commands,
              registry::AppHandle& app) {
  Json call = Json::parse(line, nullptr, false);
  if (call.is_discarded()) return error_line("The line is not JSON: " + line);
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    return error_line(R"(Each line must be an object {"cmd": name, "args": {...}}.)");
  }
  registry::Invocation invocation;
  invocation.name = call["cmd"].get<std::string>();
  if (call.contains("args")) invocation.args = call["args"];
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

bool blank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

void run_script(std::istream& in, LinePrinter& printer, const registry::Registry& commands,
                registry::AppHandle& app) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (blank(line)) continue;
    printer.print(run_line(line, commands, app));
  }
}

}  // namespace cmd_driver
