// The shell's command bodies, registered with the command registry.
#include "app/shell/window_commands.h"

#include "app/shell/shell.h"
#include "platform/platform.h"

namespace tavlen::app::shell {

void register_window_commands(registry::Registry& registry) {
  using registry::Runs;
  registry.add("open_new_window", Runs::main, [] { return open_new_window(); });
  registry.add("show_main_window", Runs::main, [] {
    show_main_window();
    return tavlen::Status();
  });
  registry.add(
      "paste_as_plain_text", Runs::main,
      [](const std::string& window) { return paste_as_plain_text(window); }, registry::window());
  // Answers once the desktop's opener has said whether it could open the path, however long that
  // takes, so that a failure reaches the author instead of the log alone. The main loop watches
  // the opener's end: a task that waited for it held a worker of the pool, and openers left
  // running (a file manager in the foreground) starved every other task command.
  registry.add(
      "open_path_in_system", Runs::main,
      [](const std::string& path, registry::Responder respond) {
        platform::open_path_with_system_then(path, [respond = std::move(respond)](tavlen::Status opened) {
          respond(opened ? registry::Reply::success(nullptr) : registry::Reply::failure(opened.error()));
        });
        return registry::AnswersLater{};
      },
      registry::arg<std::string>("path"), registry::responder());
}

}  // namespace tavlen::app::shell
