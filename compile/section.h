// One unit of the book as every writer sees it: what the manuscript walk makes of the Draft. The
// walk decides order, front and back matter, chapter openings and numbering; writers only render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavlen::compile {

// The one-byte role of a section.
enum class SectionRole : std::uint8_t {
  body_chapter = 0,
  front_matter = 1,
  back_matter = 2,
  scene = 3,
  // A scene that opens its chapter: only the previews' stand-alone section carries it; the walk
  // never makes it.
  opening_scene = 4,
  part = 5,
  full_page_image = 6,
};

struct Section {
  std::string id;       // the document's id (a folder's for a folder that acts as a chapter)
  std::string title;    // the document's name
  std::string content;  // TipTap JSON text; "" for a document never saved
  std::string kind;     // the document type ("chapter", "scene", "part", "title_page" ...)
  std::optional<std::string> title_image_path;  // the stored picture shown with the heading
  std::optional<std::string> part_id;           // the enclosing part's id
  std::optional<std::string> book_scope;        // the title of the separate book it belongs to
  std::optional<std::string> chapter_kind;      // "prologue" or "epilogue"
  std::optional<std::uint32_t> chapter_number;  // body chapters but prologues and epilogues
  std::uint32_t word_count = 0;                 // by the one counter, of `content`
  bool is_front_matter = false;
  bool is_back_matter = false;
  bool opens_chapter = false;
  bool show_heading = true;
  bool title_changed = false;
  SectionRole role = SectionRole::body_chapter;

  // An equal, independent copy.
  Section clone() const { return *this; }
  bool operator==(const Section&) const = default;
};

}  // namespace tavlen::compile
