// The CommonMark parser's tree read as enter and exit events with one event of look-ahead, and
// the line scan that makes a text ready for parsing.
#pragma once

#include <cmark-gfm.h>

#include <optional>
#include <string>
#include <string_view>

namespace tavlen::import {

class MdEvents {
 public:
  struct Event {
    cmark_event_type type = CMARK_EVENT_DONE;
    cmark_node* node = nullptr;
  };

  // Events of `root` and everything inside it, its own enter first and its exit last.
  explicit MdEvents(cmark_node* root);
  ~MdEvents();
  MdEvents(const MdEvents&) = delete;
  MdEvents& operator=(const MdEvents&) = delete;

  const Event& peek();
  Event take();
  // Takes the event looked at; when it enters an element, everything up to and including the
  // element's exit goes with it, in one step.
  void skip();

  // Quotes, lists and items open around the converter now.
  int containers = 0;

 private:
  cmark_iter* iter_ = nullptr;
  std::optional<Event> ahead_;
};

// The text made ready for the parser, outside code fences: every table that certainly is one
// replaced by an empty line (a line with a pipe after an empty line or at the start, a delimiter
// row of as many cells, and the rows up to an empty line or a line that may start another block),
// and the container markers at a line's start beyond kMaxMdContainers left out. Tables are
// dropped by the conversion anyway, and the parser takes quadratic time over long ones; a table
// this scan does not recognise is left to the parser. Containers past the limit add no level in
// the conversion, and would cost the parser a node each.
std::string prepare_blocks(std::string_view text);

}  // namespace tavlen::import
