// SHA-256 in lower-case hexadecimal, and Base64 (standard alphabet, padded).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavlen {

std::string sha256_hex(std::string_view bytes);
// SHA-256 of a file's bytes, read in pieces; an error sentence when it cannot be read.
Result<std::string> sha256_file_hex(const std::string& path);

std::string base64_encode(std::string_view bytes);
// Decodes standard Base64 (white space ignored); nothing when the text is not Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tavlen
