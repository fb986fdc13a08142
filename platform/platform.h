// The operating system's services on Linux that the back end uses without a window: handing a
// path or web address to the user's default application, starting a process that outlives us,
// this executable's own path, the locale that decides the default paper size, and the user's
// download and documents folders.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tavlen::platform {

// Hand a local path, or a web address its caller has checked, to the system opener "xdg-open"
// and return once it has started; nothing waits for it. The target is one argument, never read by
// a shell. The opener knows no "--" to end its options, so a path is made absolute and an address
// that begins with "-" is refused: neither can be read as an option. The error text when the
// opener cannot be started.
tavlen::Status open_path_with_system(const std::filesystem::path& path);
tavlen::Status open_url_with_system(const std::string& url);

// Hands a path to the system opener as above and, once the opener has ended, tells `answered`
// whether it opened it: one that ended with a failure (the desktop has no application for the
// path) is the error "This desktop could not open {path}.", one that ended well is success. An
// opener that runs the application in the foreground answers when the application ends. Nothing
// waits for it meanwhile: its end is watched by the default GLib main context (the window's main
// loop), which calls `answered` on its thread. One that cannot be started is answered at once.
void open_path_with_system_then(const std::filesystem::path& path, std::function<void(tavlen::Status)> answered);

// Shows a file selected in the user's file manager, asked over the session bus
// (org.freedesktop.FileManager1.ShowItems); when no file manager answers, the folder that holds
// the file is opened with the system opener instead.
tavlen::Status reveal_path_in_file_manager(const std::filesystem::path& path);

// Starts `argv` (argv[0] is the program's path) as a process of its own that nothing waits for and
// whose output is not read. Answers the error text when it cannot be started.
tavlen::Status spawn_detached(const std::vector<std::string>& argv);

// The path of the running executable, or the system's error text.
tavlen::Result<std::filesystem::path> executable_path();

// Keeps the allocator to a few arenas for the whole process. By default glibc reserves an arena of
// 64 MB of address space for nearly every thread that allocates, which gave an export with many
// threads gigabytes of address space (and a death under a limit on it) for little memory in use.
// Called first thing by each program's main.
void limit_allocator_arenas();

// The C library's own words (strerror, std::error_code's messages) in UTF-8 whatever the locale's
// character set, so that a desktop of the older Latin-1 kind hands the program's sentences text it
// can read. Called first thing by each program's main, beside the arenas.
void system_messages_in_utf8();

// The locale that decides paper sizes, as language and region ("en_US", "de_DE"): the first set
// of LC_ALL, LC_PAPER and LANG, without its encoding and modifier; empty for "C", "POSIX" or none.
std::string paper_locale();

// The user's download folder as the XDG user directories name it; none when they name none.
std::optional<std::filesystem::path> user_download_dir();

// The user's documents folder as the XDG user directories name it; none when they name none.
std::optional<std::filesystem::path> user_documents_dir();

// The folders the user's documents are looked for in.
struct StartPlaces {
  std::optional<std::filesystem::path> xdg_documents;  // the XDG user dirs' Documents, when named
  std::filesystem::path home;
};

// This user's start places: the XDG user dirs' Documents folder and the home folder.
StartPlaces user_start_places();

// Where the user keeps documents: the XDG Documents folder while it is a folder; "Documents" in
// the home folder when the user dirs name none and it is a folder; else the home folder.
std::filesystem::path documents_folder(const StartPlaces& places);

}  // namespace tavlen::platform
