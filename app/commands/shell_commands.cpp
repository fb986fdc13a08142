// The small shell commands: external addresses, the application data and documents folders, the
// open file.
#include "app/commands/shell_commands.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "common/app_paths.h"
#include "common/text.h"
#include "common/web_address.h"
#include "platform/platform.h"

namespace tavlen::app::commands {

namespace {

bool starts_with_ascii_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (tavlen::ascii_lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// The first `count` Unicode scalar values of valid UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace

// Whether a text holds a line break or another control character (C0, DEL, C1, or the Unicode
// line and paragraph separators), which no link the author means holds inside it and which could
// split it in two on its way to the opener.
bool holds_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
    if (c == 0xE2 && text.substr(i + 1, 2) == "\x80\xA8") return true;
    if (c == 0xE2 && text.substr(i + 1, 2) == "\x80\xA9") return true;
  }
  return false;
}

tavlen::Result<std::string> check_external_url(const std::string& url) {
  std::string_view trimmed = tavlen::trim_white_space(url);
  if (holds_control_character(trimmed)) {
    const std::string readable = tavlen::utf8_lossy(std::string(trimmed));
    std::string shown(first_characters(readable, 80));
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return tavlen::err("Tavlen doesn't open this link: it holds a line break or another control character. Check "
                       "the link's address: " + shown);
  }
  for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
    // A mail program would attach a file named by the link: a mailto: keeps only its safe parts.
    if (starts_with_ascii_ignoring_case(trimmed, scheme)) return tavlen::mailto_with_safe_parameters(trimmed);
  }
  std::string quoted(first_characters(tavlen::utf8_lossy(url), 80));
  return tavlen::err("Tavlen only opens web links. This one points somewhere else: " + quoted);
}

tavlen::Status open_external_url(const std::string& url) {
  auto checked = check_external_url(url);
  if (!checked) return checked.take_error();
  // The trimmed address begins with its scheme, so the opener can never read it as an option.
  return platform::open_url_with_system(*checked);
}

std::string get_documents_dir() {
  return tavlen::path_text(platform::documents_folder(platform::user_start_places()));
}

tavlen::Result<std::string> get_app_data_dir() {
  auto folder = app_paths::app_data_dir();
  if (!folder) return folder.take_error();
  return tavlen::path_text(*folder);
}

std::optional<std::string> get_current_file(project::AppState& state) {
  auto path = state.current_project_path();
  if (!path) return std::nullopt;
  return tavlen::path_text(*path);
}

tavlen::HttpOptions web_fetch_options() {
  tavlen::HttpOptions options;
  options.user_agent = "Mozilla/5.0 (compatible; Tavlen/1.0)";
  options.connect_timeout = std::chrono::seconds(20);
  options.total_timeout = std::chrono::seconds(120);
  return options;
}

}  // namespace tavlen::app::commands
