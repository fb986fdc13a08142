// The document model's commands.
#include "document/document_commands.h"

#include "document/clipboard_text.h"

namespace tavlen::document {

void register_commands(registry::Registry& registry) {
  registry.add("paste_clipboard_text", registry::Runs::main, [] { return paste_clipboard_text(); });
}

}  // namespace tavlen::document
