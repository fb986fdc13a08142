// Identifiers: random UUID version 4 from libuuid.
#include "common/ids.h"

#include <uuid/uuid.h>

namespace tavlen {

std::string new_uuid() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

}  // namespace tavlen
