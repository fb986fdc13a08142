// Registration of the shell's windowless commands, with their keys and where they run.
#include "app/commands/app_commands.h"

#include "app/commands/recent_books.h"
#include "app/commands/recent_projects.h"
#include "app/commands/service_request.h"
#include "app/commands/shell_commands.h"
#include "app/commands/update_check.h"
#include "common/applog.h"

namespace tavlen::app::commands {

using registry::arg;
using registry::Runs;

// Binds each command name to a small lambda that hands over to the function doing the work. What
// follows the lambda supplies its parameters in the same order: named call arguments, optional
// ones, or shared objects such as the settings record. The commands that read book files or wait
// on the network are registered as tasks, the others as main.
void register_commands(registry::Registry& r) {
  r.add("get_app_data_dir", Runs::main, [] { return get_app_data_dir(); });
  r.add("get_documents_dir", Runs::main, [] { return get_documents_dir(); });
  r.add("get_current_file", Runs::main,
        [](project::AppState& state) { return get_current_file(state); }, registry::app_state());
  r.add("open_external_url", Runs::main,
        [](const std::string& url) { return open_external_url(url); }, arg<std::string>("url"));
  r.add("get_recent_projects", Runs::main,
        [](settings::ConfigState& state) { return app::recent_projects::get_recent_projects(state); },
        registry::config_state());
  r.add("remove_recent_project", Runs::main,
        [](const std::string& path, settings::ConfigState& state) {
          return app::recent_projects::remove_recent_project(path, state);
        },
        arg<std::string>("path"), registry::config_state());
  // The conversion to Json goes through the to_json declared beside RecentBook, so the keys of
  // each card are set there.
  r.add("get_recent_books", Runs::task,
        [](const std::vector<std::string>& paths) {
          return tavlen::Json(app::recent_covers::get_recent_books(paths));
        },
        arg<std::vector<std::string>>("paths"));
  r.add("get_update_service", Runs::main,
        [] { return tavlen::Json{{"enabled", update_checks_enabled(update_service())}}; });
  r.add("check_for_updates", Runs::task, [] {
    auto checked = check_for_updates(update_service(), update_http_options(), running_version());
    // A failed check is logged here and still returned, so the caller gets the same error.
    if (!checked) applog::log("update", "Checking for updates failed: " + checked.error());
    return checked;
  });
  // The page's requests to the sharing and report service, on a worker for as long as the call's
  // deadline, along the route the window gives the page's own requests.
  r.add("service_request", Runs::task,
        [](registry::AppHandle& app, std::string method, std::string path, std::optional<std::string> body,
           std::int64_t timeout_ms, std::uint64_t max_bytes, std::optional<bool> cut) -> Result<Json> {
          // ServiceCall is filled by position, so this list must follow the order of its members.
          // A call without "cut" counts as false: a longer body is then refused rather than
          // shortened.
          auto call = check_service_call({std::move(method), std::move(path), std::move(body),
                                          std::chrono::milliseconds(timeout_ms), max_bytes, cut.value_or(false)});
          // request_service relies on these checks, so nothing may be sent before they pass.
          if (!call) return call.take_error();
          const std::string base = service_base();
          if (base.empty()) return err("This build of Tavlen has no service address.");
          HttpOptions options = service_options(*call);
          // The route is optional. It runs after service_options, so the request goes out with
          // whatever it sets.
          if (app.route_service_request) app.route_service_request(options);
          return request_service(*call, base, options);
        },
        registry::app(), arg<std::string>("method"), arg<std::string>("path"), registry::opt<std::string>("body"),
        arg<std::int64_t>("timeoutMs"), arg<std::uint64_t>("maxBytes"), registry::opt<bool>("cut"));
}

}  // namespace tavlen::app::commands
