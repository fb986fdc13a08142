// Application paths resolved from the XDG base-directory variables.
#include "common/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tavlen::app_paths {

namespace fs = std::filesystem;
using tavlen::err;
using tavlen::Result;

namespace {

// An XDG variable counts only when it holds an absolute path.
Result<fs::path> xdg_folder(const char* variable, const char* fallback_under_home) {
  const char* value = std::getenv(variable);
  // An unset, empty or relative value falls through to the home folder, so XDG_DATA_HOME set to
  // "data" still gives ".local/share" under home. An absolute value is used without needing a home
  // folder.
  if (value && value[0] == '/') return fs::path(value);
  auto home = home_dir();
  if (!home) return home.take_error();
  return *home / fallback_under_home;
}

}  // namespace

Result<fs::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return fs::path(home);
  // getpwuid answers null when it finds no entry, and its record lives in storage that later calls
  // may overwrite, so the path is copied out at once.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
    return fs::path(entry->pw_dir);
  }
  return err("no home folder is known");
}

Result<fs::path> app_data_dir() {
  auto base = xdg_folder("XDG_DATA_HOME", ".local/share");
  if (!base) return err("Cannot resolve app data dir: " + base.error());
  return *base / kIdentifier;
}

Result<fs::path> app_config_dir() {
  auto base = xdg_folder("XDG_CONFIG_HOME", ".config");
  if (!base) return err("Cannot resolve app config dir: " + base.error());
  return *base / kIdentifier;
}

Result<fs::path> settings_dir() {
  const char* override_dir = std::getenv("TAVLEN_CONFIG_DIR");
  // Unlike the XDG variables, the override may be relative and is taken as it stands; only an
  // empty one counts as unset.
  if (override_dir && override_dir[0] != '\0') return fs::path(override_dir);
  auto base = xdg_folder("XDG_CONFIG_HOME", ".config");
  if (!base) return err("Cannot resolve config dir: " + base.error());
  return *base / "Tavlen";
}

}  // namespace tavlen::app_paths
