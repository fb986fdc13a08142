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
  // Runs off the main thread: it waits for the desktop's opener to say whether it could open the
  // path, however long that takes, so that a failure reaches the author instead of the log alone.
  registry.add(
      "open_path_in_system", Runs::task,
      [](const std::string& path) { return platform::open_path_with_system_checked(path); },
      registry::arg<std::string>("path"));
}

}  // namespace tavlen::app::shell
