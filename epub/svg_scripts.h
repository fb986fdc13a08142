// A drawing made ready for an e-book that declares no scripts: readers and stores refuse a book
// whose SVG runs code it does not declare, and stores refuse a book that declares it, so the
// package carries every drawing without what could run.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace tavlen::epub {

struct ScriptlessSvg {
  std::string bytes;     // the drawing as given when nothing could run, else written again without it
  bool changed = false;  // whether anything was taken out
};

// The drawing without script elements (also those of the XHTML inside a foreignObject) and
// handler elements, event-handler attributes (every attribute named "on..."), attributes whose
// value is a javascript: or vbscript: address (as a browser reads it: spaces and control
// characters ignored, any case), and animations that set an event handler or such an address.
// Anything else of the drawing is kept; a drawing with nothing to take out keeps its bytes to
// the letter. The error is for bytes that are no well-formed XML.
Result<ScriptlessSvg> without_scripts(std::string_view svg);

}  // namespace tavlen::epub
