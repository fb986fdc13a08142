// The system clipboard's plain text, for pastes whose text the web view could not hand over.
#pragma once

#include <string>

#include "common/result.h"

namespace tavlen::document {

// The clipboard's text exactly as the system gives it (line ends and all; empty when the system
// reports empty text), or an error sentence when there is no display, no text (a picture or
// other data only) or the text cannot be converted. Runs on the thread that runs the GTK loop.
tavlen::Result<std::string> paste_clipboard_text();

}  // namespace tavlen::document
