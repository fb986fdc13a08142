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

// What sets a table's cells apart in the text of its row until the inline clean-up makes it a tab.
inline constexpr char kCellGap = '\x1F';

// The text made ready for the parser, outside code fences: every table that certainly is one
// (a line with a pipe after an empty line or at the start, a delimiter row of as many cells, and
// the rows up to an empty line or a line that may start another block) replaced by its rows, each
// a paragraph of its cells set apart by kCellGap, the delimiter row and empty rows left out; and
// the container markers at a line's start beyond kMaxMdContainers left out. The document model
// has no table, and the parser takes quadratic time over long ones; a table this scan does not
// recognise (one inside a quote or list) is left to the parser. Containers past the limit add no
// level in the conversion, and would cost the parser a node each. `table_rows`, when given,
// counts the rows kept.
std::string prepare_blocks(std::string_view text, std::size_t* table_rows = nullptr);

// What an earlier definition of a footnote label gets appended to its label, so that no reference
// names it.
inline constexpr char kReplacedLabel = '\x1E';

// The text with every footnote definition but the last of each label (ASCII case ignored) given
// a label no reference names, so that the parser, which keeps a label's first definition, keeps
// its last. Definitions are found on lines outside code fences, after up to three spaces and quote
// markers; one indented further in a list item keeps the parser's choice.
std::string prefer_later_footnotes(std::string_view text);

}  // namespace tavlen::import
