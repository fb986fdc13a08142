// The preset commands: each resolves the application data folder and runs one library or file
// operation; presets are answered with the numbers the styler shows.
#include "style/preset_commands.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "common/app_paths.h"
#include "project/app_state.h"
#include "project/book_files.h"
#include "style/presets.h"

namespace tavlen::style {

namespace {

namespace fs = std::filesystem;


// Runs `body` on the application data folder, resolved afresh at each call; its error passes on.
template <class Body>
auto in_data_dir(Body body) -> decltype(body(std::declval<const fs::path&>())) {
  auto data_dir = app_paths::app_data_dir();
  // The error converts to whatever `body` returns, Status or a Result, so one helper serves both
  // kinds of command and `body` never runs without a folder.
  if (!data_dir) return data_dir.take_error();
  return body(*data_dir);
}

// A preset as a command answers it, or the error.
Result<Json> reply(const Result<StylePreset>& preset) {
  if (!preset) return preset.take_error();
  return write_reply_value(*preset);
}

// The first preset with `id` in the library.
Result<StylePreset> find_preset(const fs::path& data_dir, const std::string& id) {
  // A missing or unreadable library reads as an empty list, so it ends in "Preset not found."
  // below; only a failure to make the folder passes on here.
  auto presets = read_presets(data_dir);
  if (!presets) return presets.take_error();
  for (auto& preset : *presets) {
    // The list belongs to this call alone, so the match is moved out rather than copied.
    if (preset.id == id) return std::move(preset);
  }
  return err("Preset not found.");
}

}  // namespace

void register_preset_commands(registry::Registry& registry, PresetFonts fonts) {
  using registry::Runs;
  using registry::arg;
  // The export and import handlers both capture this pointer, so they share one read-only copy of
  // the font callbacks that lasts as long as either handler does.
  auto shared = std::make_shared<const PresetFonts>(std::move(fonts));

  registry.add("get_style_presets", Runs::main, [] {
    // The return type is spelled out because the two returns, an error and a Json, would not
    // deduce to one type.
    return in_data_dir([](const fs::path& dir) -> Result<Json> {
      auto presets = read_presets(dir);
      if (!presets) return presets.take_error();
      return preset_list_reply(*presets);
    });
  });
  registry.add("create_style_preset", Runs::main,
               [](std::string name, ProjectStyleConfig config) {
                 // Capturing by reference holds because in_data_dir runs the body before it
                 // returns, and moving the arguments holds because it runs the body at most once.
                 return in_data_dir([&](const fs::path& dir) {
                   return reply(create_preset(dir, std::move(name), std::move(config)));
                 });
               },
               arg<std::string>("name"), arg<ProjectStyleConfig>("config", read_style_config));
  registry.add("update_style_preset", Runs::main,
               [](std::string id, std::string name, ProjectStyleConfig config) {
                 return in_data_dir([&](const fs::path& dir) {
                   // Answers only a Status, so the caller gets no preset back. An unknown id fails
                   // here, whereas deleting one succeeds.
                   return update_preset(dir, id, std::move(name), std::move(config));
                 });
               },
               arg<std::string>("id"), arg<std::string>("name"),
               arg<ProjectStyleConfig>("config", read_style_config));
  registry.add("delete_style_preset", Runs::main,
               [](std::string id) {
                 return in_data_dir([&](const fs::path& dir) { return delete_preset(dir, id); });
               },
               arg<std::string>("id"));

  registry.add("export_style_preset", Runs::main,
               [shared](std::string id, std::string destination, project::AppState& state) {
                 const auto book = state.current_project_path();
                 // Checked before the data folder is resolved or the library read, so a refused
                 // destination ends the command with nothing staged or written.
                 if (Status mine = project::check_export_destination(book, destination); !mine) return mine;
                 return in_data_dir([&](const fs::path& dir) -> Status {
                   // The caller sends only an id: what is exported is the preset as the library
                   // file holds it now, not a style still being edited.
                   auto preset = find_preset(dir, id);
                   if (!preset) return preset.take_error();
                   return export_preset_to_file(*shared, *preset, destination);
                 });
               },
               arg<std::string>("id"), arg<std::string>("destPath"), registry::app_state());
  registry.add("import_style_preset_from_file", Runs::main,
               [shared](std::string archive) {
                 return in_data_dir([&](const fs::path& dir) {
                   // No limits are passed, so the defaults hold: 1000 entries, 64 MiB for one
                   // entry and 256 MiB unpacked in all.
                   return reply(import_preset_from_file(*shared, dir, archive));
                 });
               },
               arg<std::string>("zipPath"));
}

}  // namespace tavlen::style
