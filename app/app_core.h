// What the windowed application and tavlen-cmd build alike: the one list of the subsystems'
// command registrations, the services record the subsystems hand down, and the settings record as
// the set-up step registers it.
#pragma once

#include <memory>

#include "compile/run_compile.h"
#include "fonts/font_cache.h"
#include "project/services.h"
#include "registry/command_registry.h"
#include "settings/config.h"

namespace tavlen::app {

// Registers every subsystem's commands that need no window. The window shell adds its own
// window commands on top of these.
void register_all_commands(registry::Registry& registry);

// The writers of the export pipeline, each filled by its subsystem: what "compile_document" and
// the tool modes export with.
compile::ExportWriters export_writers();

// Typesets a throw-away page in every family of the cache on a detached thread, so the first
// preview or export finds the engine ready.
void start_engine_warmup(std::shared_ptr<const tavlen::fonts::FontCache> font_cache);

// Takes away what an earlier process that did not end cleanly left under temporary names in the
// account's own folders (the settings, the application data with the preset library, the custom
// fonts, the window frame). Called once at the start, before any of them is read.
void sweep_account_temporaries();

// The set-up step's font cache of the built-in font folder; announces its counts on standard
// error as "[fonts] Cache built: {} body families, {} Typst font slots".
std::shared_ptr<const tavlen::fonts::FontCache> build_font_cache();

// The services record of the process: each service filled by the subsystem that provides it.
// Built once at start-up and handed to `AppState::create`.
project::Services build_services();

// The settings file's record, or the defaults (without writing) when it cannot be loaded.
std::unique_ptr<settings::ConfigState> load_config_state();

}  // namespace tavlen::app
