// The document model's commands.
#include "document/document_commands.h"

namespace tavlen::document {

void register_commands(registry::Registry& registry) {
  // The clipboard is the window's: without one (tavlen-cmd, the tool modes) there is none.
  registry.add("paste_clipboard_text", registry::Runs::main,
               [](registry::AppHandle& app) -> tavlen::Result<std::string> {
                 if (!app.read_clipboard_text) {
                   return tavlen::err("The clipboard can't be opened because no display is open.");
                 }
                 return app.read_clipboard_text();
               },
               registry::app());
}

}  // namespace tavlen::document
