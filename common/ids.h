// Identifiers: random UUID version 4, lower-case and hyphenated.
#pragma once

#include <string>

namespace tavlen {
std::string new_uuid();
}
