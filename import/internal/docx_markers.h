// The typed paragraph markers of imported manuscripts ("[Synopsis] ...", "[Verse] ...", typed
// list items, chapter lines), each pattern compiled once per process and shared by all threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlen::import::markers {

// "[Synopsis] text" or "[Note] text", any case: the field and the text after it.
struct Marker {
  std::string field;
  std::string content;
};
std::optional<Marker> meta_trigger(std::string_view text);

// "[Verse] text" and the other block markers, any case: the type and the text after it.
std::optional<Marker> node_trigger(std::string_view text);

// A paragraph typed as a list item: "- words" (bullet), or "3) words" / "b. words" (numbered).
struct ListItem {
  bool bullet = false;
  std::string content;
};
std::optional<ListItem> list_item(std::string_view text);

// A paragraph that begins with the word chapter, prologue or epilogue, any case.
bool is_chapter_line(std::string_view text);

}  // namespace tavlen::import::markers
