// Text helpers shared by every subsystem: lossy UTF-8 and paths as text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavlen {

// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// A path as text for the interface, the settings and messages (lossy UTF-8).
std::string path_text(const std::filesystem::path& path);

// Number of Unicode scalar values in valid UTF-8 text.
size_t utf8_length(std::string_view text);

}  // namespace tavlen
