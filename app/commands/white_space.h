// Trimming Unicode white space from both ends of UTF-8 text (the White_Space property).
#pragma once

#include <string_view>

namespace tavlen::app::commands {

// The text without the white space that surrounds it; inner white space stays.
std::string_view trim_white_space(std::string_view text);

}  // namespace tavlen::app::commands
