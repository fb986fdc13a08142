// Application paths on Linux: the per-user data and configuration folders of the application
// (named by its identifier "com.tavlen.app" under the XDG folders) and the settings folder.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace tavlen::app_paths {

inline constexpr const char* kIdentifier = "com.tavlen.app";

// "$XDG_DATA_HOME/com.tavlen.app" (default "~/.local/share"), or
// "Cannot resolve app data dir: {}". Neither creates nor checks the folder.
tavlen::Result<std::filesystem::path> app_data_dir();

// "$XDG_CONFIG_HOME/com.tavlen.app" (default "~/.config"): where the window frame is kept.
tavlen::Result<std::filesystem::path> app_config_dir();

// The folder of the global settings file: TAVLEN_CONFIG_DIR when set, else "Tavlen" under the
// XDG configuration folder.
tavlen::Result<std::filesystem::path> settings_dir();

// The user's home folder, from HOME or the password database.
tavlen::Result<std::filesystem::path> home_dir();

}  // namespace tavlen::app_paths
