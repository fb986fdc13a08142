// tavlen-cmd: the back end without a window, driven by JSON lines on standard input. Test
// support for black-box tests; it honours TAVLEN_CONFIG_DIR and XDG_DATA_HOME like the
// application, so a test can keep it out of the real home folder.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <iostream>

#include "app/app_core.h"
#include "app/cmd_driver.h"
#include "common/app_paths.h"
#include "common/applog.h"
#include "engine/engine_host.h"
#include "platform/platform.h"
#include "project/app_state.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr,
                 "Usage: %s < calls.jsonl\n"
                 "Reads one call per line, {\"cmd\": name, \"args\": {...}}, and prints one line "
                 "per call, {\"ok\": value} or {\"error\": sentence}, and events as {\"event\": "
                 "name, \"payload\": value}.\n",
                 argv[0]);
    return 2;
  }
  // The process locale from the environment, as the window's toolkit takes it at its start (with
  // LC_NUMERIC too, which the window then sets back to "C"): a test under LANG=de_DE.UTF-8 or
  // tr_TR.UTF-8 sees the back end as a German or Turkish desktop runs it.
  std::setlocale(LC_ALL, "");
  tavlen::platform::limit_allocator_arenas();
  tavlen::platform::system_messages_in_utf8();
  // Lines can be megabytes long; the stream need not wait on C stdio for each character.
  std::ios::sync_with_stdio(false);
  if (auto data_dir = tavlen::app_paths::app_data_dir()) tavlen::applog::init(*data_dir);

  tavlen::registry::TaskRuntime runtime;
  tavlen::app::cmd_driver::LinePrinter printer(std::cout);
  tavlen::registry::AppHandle app;
  app.runtime = &runtime;
  app.events.sink = printer.event_sink();

  auto state = tavlen::project::AppState::create(tavlen::app::build_services());
  if (!state) {
    std::fprintf(stderr, "Failed to init DB: %s\n", state.error().c_str());
    return 101;
  }
  tavlen::app::sweep_account_temporaries();
  (*state)->font_cache = tavlen::app::build_font_cache();
  auto config_state = tavlen::app::load_config_state();
  app.app_state = state->get();
  app.config_state = config_state.get();

  // An abandoned run ends without exit's clean-up, so the hosts are closed (their folders removed)
  // first. The printer ends before them: the call whose engine was killed must not answer into the
  // closed pipe, which would end the process by its signal.
  tavlen::app::cmd_driver::end_when_abandoned(STDOUT_FILENO, [&printer] {
    printer.end();
    tavlen::engine::close_process_hosts();
  });

  tavlen::registry::Registry commands;
  tavlen::app::register_all_commands(commands);
  tavlen::app::cmd_driver::run_script(std::cin, printer, commands, app);
  // Background work that commands started (backups) finishes before the records go away.
  runtime.join();
  return 0;
}
