// The one registration call of the import subsystem.
#include "import/import_commands.h"

#include "import/research_commands.h"

namespace tavlen::import {

void register_commands(registry::Registry& registry) {
  register_research_commands(registry);
}

}  // namespace tavlen::import
