// Process entry: reads the command line and hands over to a tool mode or the windowed application.
// The window's shell is a module loaded only for a window: the tool modes never load GTK or
// WebKitGTK, whose libraries took tens of milliseconds of every start.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "app/lifecycle/project_lifecycle.h"
#include "app/shell/window_module.h"
#include "assets/assets.h"
#include "compile/heading_fixture.h"
#include "engine/engine_host.h"
#include "platform/platform.h"
#include "project/app_state.h"
#include "registry/app_handle.h"
#include "registry/command_registry.h"
#include "tools/epub_validate.h"
#include "tools/genre_kits.h"
#include "tools/page_estimate_check.h"
#include "tools/seed_demo.h"

namespace {

// A command-line tool: runs with arguments 2 and following and answers the process's status.
struct ToolSwitch {
  const char* flag;
  int (*run)(const std::vector<std::string>& args);
};

// What the tools export with: the assembly's services, writers and font cache, nothing of the
// window, the settings file or the log.
tavlen::tools::epub_validate::ToolWorld tool_world() {
  return {tavlen::app::build_services(), tavlen::app::export_writers(), &tavlen::app::build_font_cache};
}

// The tools, recognised by argument 1 alone, as whole, case-sensitive text. Each tool joins this
// table when its subsystem lands.
const std::vector<ToolSwitch>& tool_switches() {
  static const std::vector<ToolSwitch> tools = {
      {"--seed-heading-fixture", &tavlen::compile::heading_fixture::run},
      {"--page-estimate-check", &tavlen::tools::page_estimate_check::run},
      {"--export-project",
       [](const std::vector<std::string>& args) { return tavlen::tools::epub_validate::export_run(args, tool_world()); }},
      {"--validate-epub",
       [](const std::vector<std::string>& args) { return tavlen::tools::epub_validate::run(args, tool_world()); }},
      {"--build-genre-kits",
       [](const std::vector<std::string>& args) { return tavlen::tools::genre_kits::run(args, tool_world()); }},
      {"--build-kit-ebook",
       [](const std::vector<std::string>& args) { return tavlen::tools::genre_kits::run_ebook(args, tool_world()); }},
      {"--seed-demo-project",
       [](const std::vector<std::string>& args) { return tavlen::tools::seed_demo::run(args, tool_world()); }},
  };
  return tools;
}

// The window's module: beside the executable in the build tree, in TAVLEN_WINDOW_MODULE_DIR
// (relative to the executable's folder) once installed. Loaded with every symbol bound at once, so
// that a module that does not fit this executable is refused here with the loader's sentence.
tavlen::Result<const tavlen::app::shell::WindowModule*> load_window_module() {
  namespace fs = std::filesystem;
  namespace shell = tavlen::app::shell;
  auto exe = tavlen::platform::executable_path();
  if (!exe) return tavlen::err("its own path is unknown (" + exe.error() + ")");
  const fs::path dir = exe->parent_path();
  fs::path file = dir / shell::kWindowModuleFile;
  std::error_code ec;
  if (!fs::exists(file, ec)) file = (dir / TAVLEN_WINDOW_MODULE_DIR / shell::kWindowModuleFile).lexically_normal();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) return tavlen::err(dlerror());
  using Entry = const shell::WindowModule* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, shell::kWindowModuleEntry));
  if (!entry) return tavlen::err(file.string() + " has no entry " + shell::kWindowModuleEntry);
  return entry();
}

int run_windowed(std::vector<std::string> args) {
  auto loaded = load_window_module();
  if (!loaded) {
    std::fprintf(stderr, "Tavlen could not open a window: its module could not be loaded (%s).\n",
                 loaded.error().c_str());
    return 101;
  }
  const tavlen::app::shell::WindowModule& shell = **loaded;
  tavlen::registry::TaskRuntime runtime;
  tavlen::registry::AppHandle app;
  app.runtime = &runtime;
  app.events.sink = [emit = shell.emit](const std::string& window, const std::string& name,
                                        const tavlen::Json& payload) { emit(window, name, payload); };
  app.allow_asset_folder = shell.allow_asset_folder;
  app.note_recent_document = shell.note_recent_document;
  app.read_clipboard_picture = shell.read_clipboard_picture;
  app.read_clipboard_text = shell.read_clipboard_text;
  app.route_service_request = shell.route_service_request;

  tavlen::registry::Registry commands;
  tavlen::app::register_all_commands(commands);
  shell.register_window_commands(commands);

  std::unique_ptr<tavlen::project::AppState> app_state;
  std::unique_ptr<tavlen::settings::ConfigState> config_state;

  tavlen::app::shell::Hooks hooks;
  hooks.setup = [&](const std::optional<std::string>& requested) -> tavlen::Status {
    // The built-in fonts, which the page may load through its local-file route; the typesetting
    // engine warms up with them on a thread of its own sharing the cache.
    tavlen::app::sweep_account_temporaries();
    auto font_cache = tavlen::app::build_font_cache();
    tavlen::app::start_engine_warmup(font_cache);
    shell.allow_asset_folder(font_cache->builtin_dir(), false);
    auto state = tavlen::project::AppState::create(tavlen::app::build_services());
    if (!state) return tavlen::err("Failed to init DB: " + state.error());
    app_state = std::move(*state);
    app_state->font_cache = std::move(font_cache);
    // The requested book is the open project from the first command on, under this window's
    // claim; the interface takes the path with "get_pending_file_to_open" and finishes opening it
    // through "open_project" (also when it could not be opened here, so the user learns why).
    if (requested) {
      if (auto book = tavlen::app::lifecycle::open_requested_book(*requested, app_state->services)) {
        app_state->db = std::move(*book);
        app_state->project_path = *requested;
      }
    }
    app_state->pending_file = requested;
    config_state = tavlen::app::load_config_state();
    app.app_state = app_state.get();
    app.config_state = config_state.get();
    return {};
  };
  hooks.dispatch = [&](tavlen::app::shell::CommandCall call) {
    tavlen::registry::Invocation invocation;
    invocation.name = std::move(call.name);
    invocation.args = std::move(call.args);
    invocation.window = std::move(call.window);
    invocation.window_scale = shell.window_scale_factor(invocation.window);
    invocation.respond = [respond = std::move(call.respond)](tavlen::registry::Reply reply) {
      respond(reply.ok, std::move(reply.value));
    };
    return commands.dispatch(std::move(invocation), app);
  };
  hooks.app_asset = [](std::string_view path) -> std::optional<tavlen::app::shell::AppAsset> {
    auto asset = tavlen::assets::lookup(path);
    if (!asset) return std::nullopt;
    return tavlen::app::shell::AppAsset{std::move(asset->bytes), std::string(asset->content_type)};
  };
  hooks.shutdown = [&] { runtime.join(); };

  tavlen::app::shell::Options options;
  options.args = std::move(args);
  options.fixed_window = std::getenv("TAVLEN_FIXED_WINDOW") != nullptr;
  return shell.run_application(options, hooks);
}

}  // namespace

int main(int argc, char** argv) {
  tavlen::platform::limit_allocator_arenas();
  tavlen::platform::system_messages_in_utf8();
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() >= 2) {
    for (const auto& tool : tool_switches()) {
      if (args[1] == tool.flag) {
        const int status = tool.run(std::vector<std::string>(args.begin() + 2, args.end()));
        // The process ends with the tool: the engine it started is reaped first, not left behind.
        tavlen::engine::close_process_hosts(tavlen::engine::EngineHost::Reap::before_returning);
        return status;
      }
    }
  }
  return run_windowed(std::move(args));
}
