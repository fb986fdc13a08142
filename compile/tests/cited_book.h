// A two-chapter book whose citations a writer can easily misplace. Chapter One holds a citation
// with an empty source id and one with no attributes at all before it cites S1 and S2; chapter Two
// holds a footnote whose body cites S4 before the chapter's own citation of S3. Each source has an
// author and year of its own, so the printed text shows which citation a node took.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "citations/citation_source.h"
#include "common/json.h"

namespace tavlen::compile::testing {

struct CitedChapter {
  std::string title;
  std::string content;  // TipTap JSON
};

inline std::vector<citations::CitationSource> cited_sources() {
  std::vector<citations::CitationSource> sources;
  for (auto [id, author, year] : {std::tuple{"S1", "Smith, Anna", "2001"}, std::tuple{"S2", "Jones, Ben", "2002"},
                                  std::tuple{"S3", "Brown, Cleo", "2003"}, std::tuple{"S4", "Taylor, Dan", "2004"}}) {
    citations::CitationSource source;
    source.id = id;
    source.source_type = "book";
    source.authors = {author};
    source.title = std::string("Book of ") + id;
    source.year = year;
    sources.push_back(std::move(source));
  }
  return sources;
}

inline std::vector<CitedChapter> cited_chapters() {
  const auto text = [](const std::string& t) { return Json{{"type", "text"}, {"text", t}}; };
  const auto cite = [](const std::string& id) {
    return Json{{"type", "citationRef"}, {"attrs", {{"sourceId", id}, {"locator", ""}, {"label", "x"}}}};
  };
  const auto para = [](std::vector<Json> inlines) {
    Json content = Json::array();
    for (Json& node : inlines) content.push_back(std::move(node));
    return Json{{"type", "paragraph"}, {"content", content}};
  };
  const auto doc = [](std::vector<Json> blocks) {
    Json content = Json::array();
    for (Json& block : blocks) content.push_back(std::move(block));
    return Json{{"type", "doc"}, {"content", content}}.dump();
  };
  const std::string note = doc({para({text("Aside "), cite("S4"), text(".")})});
  return {
      {"One", doc({para({text("Opening line.")}), para({text("Nameless "), cite(""), text(".")}),
                   para({text("Bare "), Json{{"type", "citationRef"}}, text(".")}),
                   para({text("First "), cite("S1"), text(".")}), para({text("Second "), cite("S2"), text(".")})})},
      {"Two", doc({para({text("Opening again.")}),
                   para({text("Noted"), Json{{"type", "footnoteRef"}, {"attrs", {{"noteContent", note}}}}, text(".")}),
                   para({text("Third "), cite("S3"), text(".")})})},
  };
}

// What each line of the text should read, and the source whose citation must not be printed (it
// stands in a note body, where no citation is planned).
inline const std::vector<std::string>& cited_lines() {
  static const std::vector<std::string> lines = {"Nameless .", "Bare .", "First (Smith, 2001).",
                                                 "Second (Jones, 2002).", "Third (Brown, 2003).", "Aside ."};
  return lines;
}
inline constexpr const char* kUnplannedAuthor = "Taylor";

}  // namespace tavlen::compile::testing
