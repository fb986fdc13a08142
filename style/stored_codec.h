// The book design as the project database stores it: the style model handed to the stored-style
// code of the project folder (its default, its strict readers and its plain-value parse), and its
// installation for the process.
#pragma once

#include "stored_style.h"

namespace tavlen::style {

// Reads and writes ProjectStyleConfig: the default and every strict read answer the style written
// as a JSON value; a stored text that is not JSON fails with this model's reader's message.
StyleCodec project_style_codec();

// Installs project_style_codec() for the whole process; called once by the application's set-up.
void install_style_codec();

}  // namespace tavlen::style
