// The book design as the project database stores it: the style model handed down to the
// stored-style code of the project folder (its default, its strict readers and its plain-value
// parse) through the services record.
#pragma once

#include "project/services.h"

namespace tavlen::style {

// Reads and writes ProjectStyleConfig: the default and every strict read answer the style written
// as a JSON value; a stored text that is not JSON fails with this model's reader's message.
project::StyleCodec project_style_codec();

// Fills `services.style` with project_style_codec(); leaves the rest of the record as it is.
void provide_style(project::Services& services);

}  // namespace tavlen::style
