// Linux forms of the system services: xdg-open, detached processes, /proc/self/exe, locale names,
// the user's folders.
#include "platform/platform.h"

#include <libintl.h>
#include <malloc.h>

#include <gio/gio.h>
#include <glib.h>

#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace tavlen::platform {

namespace fs = std::filesystem;
using tavlen::err;

tavlen::Status spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return err("No program to start.");
  std::vector<char*> raw;
  raw.reserve(argv.size() + 1);
  for (const auto& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
  raw.push_back(nullptr);
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child, so
  // it is re-parented at once and never left behind as a zombie; a failed exec still comes back
  // as an error.
  gboolean started = g_spawn_async(nullptr, raw.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                   nullptr, nullptr, &error);
  if (!started) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return err(message);
  }
  return {};
}

tavlen::Status open_path_with_system(const fs::path& path) {
  if (path.empty()) return err("There is no path to open.");
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return err(ec.message());
  return spawn_detached({"xdg-open", absolute.string()});
}

namespace {

// One opener under way: what to tell when it ends.
struct Watched {
  std::string target;
  std::function<void(tavlen::Status)> answered;
};

void opener_ended(GPid pid, gint status, gpointer data) {
  std::unique_ptr<Watched> watched(static_cast<Watched*>(data));
  g_spawn_close_pid(pid);
  if (g_spawn_check_wait_status(status, nullptr)) {
    watched->answered({});
  } else {
    watched->answered(err("This desktop could not open " + watched->target + "."));
  }
}

}  // namespace

void open_path_with_system_then(const fs::path& path, std::function<void(tavlen::Status)> answered) {
  if (path.empty()) return answered(err("There is no path to open."));
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return answered(err(ec.message()));
  std::string opener = "xdg-open";
  std::string target = absolute.string();
  char* argv[] = {opener.data(), target.data(), nullptr};
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                     nullptr, &pid, &error)) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return answered(err(message));
  }
  // The main loop learns of the opener's end from the system; no thread waits for it, however long
  // an application it runs in the foreground stays open.
  g_child_watch_add(pid, &opener_ended, new Watched{std::move(target), std::move(answered)});
}

tavlen::Status reveal_path_in_file_manager(const fs::path& path) {
  if (path.empty()) return err("There is no path to open.");
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return err(ec.message());
  bool shown = false;
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    if (gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr)) {
      GVariantBuilder uris;
      g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
      g_variant_builder_add(&uris, "s", uri);
      // A short time-out: without a file manager on the bus the folder is opened instead.
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
          "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
      if (reply) {
        shown = true;
        g_variant_unref(reply);
      }
      g_free(uri);
    }
    g_object_unref(bus);
  }
  if (shown) return {};
  return open_path_with_system(absolute.parent_path());
}

tavlen::Status open_url_with_system(const std::string& url) {
  if (url.empty() || url[0] == '-') return err("There is no address to open.");
  return spawn_detached({"xdg-open", url});
}

tavlen::Result<fs::path> executable_path() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return err(ec.message());
  return path;
}

std::string paper_locale() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* candidate = std::getenv(name);
    if (candidate && candidate[0] != '\0') {
      value = candidate;
      break;
    }
  }
  if (!value) return {};
  std::string locale = value;
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") return {};
  return locale;
}

std::optional<std::filesystem::path> user_download_dir() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!folder || !*folder) return std::nullopt;
  return std::filesystem::path(folder);
}

std::optional<std::filesystem::path> user_documents_dir() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (!folder || !*folder) return std::nullopt;
  return std::filesystem::path(folder);
}

StartPlaces user_start_places() {
  return StartPlaces{user_documents_dir(), fs::path(g_get_home_dir())};
}

fs::path documents_folder(const StartPlaces& places) {
  auto is_folder = [](const fs::path& path) {
    std::error_code ec;
    return !path.empty() && path.is_absolute() && fs::is_directory(path, ec);
  };
  if (places.xdg_documents && is_folder(*places.xdg_documents)) return *places.xdg_documents;
  if (!places.xdg_documents && is_folder(places.home / "Documents")) {
    return places.home / "Documents";
  }
  return places.home;
}

// Four: what the back end's pools run at once seldom needs more, and the address space stays
// within a few hundred megabytes whatever the number of threads.
void limit_allocator_arenas() { ::mallopt(M_ARENA_MAX, 4); }

// The C library translates its messages through its own text domain, in the locale's character
// set unless that domain is bound to another.
void system_messages_in_utf8() { ::bind_textdomain_codeset("libc", "UTF-8"); }

}  // namespace tavlen::platform
