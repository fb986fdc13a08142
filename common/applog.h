// The application log: one shared call that appends a tagged line to "logs/app.log" in the
// application data folder. Nothing is written until the set-up step has started the log.
#pragma once

#include <filesystem>
#include <string_view>

namespace tavlen::applog {

// Sets the log path to "{app_data_dir}/logs/app.log"; the first call wins, later ones do nothing.
void init(const std::filesystem::path& app_data_dir);

// Appends "{local time} [{tag}] {message}\n"; never fails towards the caller and never echoes.
void log(std::string_view tag, std::string_view message);

// The log file in force, or an empty path before init.
std::filesystem::path path();

}  // namespace tavlen::applog
