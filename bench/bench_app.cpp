/*
 * Runs the application's commands inside the benchmark process, against state kept in a sandbox
 * folder. The constructor points the environment at the sandbox before it builds the state, the
 * configuration and the command registry. Every later step passes through call, which waits for a
 * command's reply and returns it as a plain result. The helpers built on it write a generated
 * novel as a project, chapter by chapter, and export it. write_novel_project hands failures back
 * to its caller, while must and NovelProject end the process.
 */
#include "bench/bench_app.h"

#include <cstdio>
#include <cstdlib>
#include <future>

#include "app/app_core.h"
#include "common/app_paths.h"
#include "common/applog.h"
#include "document/json_text.h"
#include "project/app_state.h"
#include "registry/app_handle.h"
#include "registry/command_registry.h"
#include "registry/task_runtime.h"

namespace tavlen::bench {

namespace fs = std::filesystem;

// Members are destroyed in reverse order, so the runtime goes last. The app handle holds plain
// pointers to the runtime, state and config, which stay owned here.
struct BenchApp::Parts {
  registry::TaskRuntime runtime;
  registry::AppHandle app;
  std::unique_ptr<project::AppState> state;
  std::unique_ptr<settings::ConfigState> config;
  registry::Registry commands;
};

BenchApp::BenchApp(const fs::path& sandbox, const fs::path& fonts_dir) {
  for (const char* folder : {"home", "data", "config", "run"}) fs::create_directories(sandbox / folder);
  // The XDG rules want the runtime folder to be open to its owner alone.
  fs::permissions(sandbox / "run", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("HOME", (sandbox / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (sandbox / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (sandbox / "home" / ".config").c_str(), 1);
  ::setenv("TAVLEN_CONFIG_DIR", (sandbox / "config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (sandbox / "run").c_str(), 1);
  if (auto data_dir = app_paths::app_data_dir()) applog::init(*data_dir);
  parts_ = std::make_unique<Parts>();
  auto state = project::AppState::create(app::build_services());
  if (!state) {
    std::fprintf(stderr, "Failed to init DB: %s\n", state.error().c_str());
    std::abort();
  }
  parts_->state = std::move(*state);
  parts_->state->font_cache = fonts::FontCache::build_with_dir(fonts_dir);
  parts_->config = app::load_config_state();
  parts_->app.runtime = &parts_->runtime;
  parts_->app.app_state = parts_->state.get();
  parts_->app.config_state = parts_->config.get();
  app::register_all_commands(parts_->commands);
}

// Waits for the runtime's tasks before Parts is freed, since a task may still be using the state
// behind the app handle.
BenchApp::~BenchApp() { parts_->runtime.join(); }

Result<Json> BenchApp::call(const std::string& cmd, const Json& args) {
  registry::Invocation invocation;
  invocation.name = cmd;
  invocation.args = args;
  std::promise<registry::Reply> answered;
  auto reply = answered.get_future();
  // The callback refers to the local promise, so this function must not return while a reply is
  // pending; reply.get() blocks until it comes. A command that kept its callback and never called
  // it would block here forever, and a second reply would make set_value throw.
  invocation.respond = [&answered](registry::Reply r) { answered.set_value(std::move(r)); };
  if (!parts_->commands.dispatch(std::move(invocation), parts_->app)) return err("No command " + cmd);
  registry::Reply r = reply.get();
  // A string error is used as it is, because dump() would put it in quotes; other values are
  // written as JSON.
  if (!r.ok) return err(cmd + ": " + (r.value.is_string() ? r.value.get<std::string>() : r.value.dump()));
  return std::move(r.value);
}

Json must(Result<Json> answer) {
  if (!answer) {
    std::fprintf(stderr, "%s\n", answer.error().c_str());
    std::exit(1);
  }
  return std::move(*answer);
}

std::string window_answer_text(Json value) { return document::write_json(Json{{"ok", std::move(value)}}); }

Status write_novel_project(BenchApp& app, const Novel& novel, const fs::path& parent) {
  if (auto made = app.call("create_project", {{"name", "Novel"}, {"parentDir", parent.string()}}); !made) {
    return made.take_error();
  }
  auto ids = app.call("get_system_folder_ids");
  if (!ids) return ids.take_error();
  const Json draft = (*ids)["draftId"];
  // Chapters take the positions 10, 11, 12 and so on, in the novel's order.
  int position = 10;
  for (const NovelChapter& chapter : novel.chapters) {
    auto doc = app.call("create_document",
                        {{"parentId", draft}, {"name", chapter.title}, {"docType", "chapter"}, {"position", position++}});
    if (!doc) return doc.take_error();
    if (auto saved = app.call("update_document_content", {{"id", (*doc)["id"]}, {"content", chapter.content}}); !saved) {
      return saved.take_error();
    }
  }
  return {};
}

// The path returned relies on the project's folder bearing the name "Novel" that
// write_novel_project gives it, so the two must change together.
fs::path write_closed_novel_project(BenchApp& app, const Novel& novel, const fs::path& parent) {
  fs::create_directories(parent);
  if (auto written = write_novel_project(app, novel, parent); !written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    std::exit(1);
  }
  must(app.call("close_project"));
  return parent / "Novel";
}

namespace {

// Clears what an earlier run left under the same name; a folder that does not exist is no error.
// The folder is not created again here.
fs::path fresh_folder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  return dir;
}

}  // namespace

NovelProject::NovelProject(const std::string& name, const fs::path& fonts_dir)
    : dir(fresh_folder(name)), app(dir / "sandbox", fonts_dir), novel(generate_novel()) {
  if (auto written = write_novel_project(app, novel, dir); !written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    std::exit(1);
  }
}

// The error code overload keeps a failed removal from throwing out of the destructor, which would
// terminate the program.
NovelProject::~NovelProject() {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void NovelProject::export_to(const std::string& format, const std::string& target, const fs::path& out) {
  const Json request = {{"request", {{"format", format}, {"target", target}, {"output_path", out.string()}}}};
  if (auto done = app.call("compile_document", request); !done) {
    std::fprintf(stderr, "%s\n", done.error().c_str());
    std::abort();
  }
}

}  // namespace tavlen::bench
