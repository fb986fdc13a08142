// The book's direction and the place of its automatic contents page, decided once per export.
#include "compile/book_facts.h"

#include <algorithm>


namespace tavlen::compile {

namespace rtl = bookparts::rtl;

namespace {

// The kinds of page that stand before an automatic contents page.
bool opens_the_book(std::string_view kind) {
  // The match is exact, so an unlisted kind such as "toc" or a chapter ends the opening run in
  // contents_page_at.
  return kind == "title_page" || kind == "dedication" || kind == "copyright" || kind == "epigraph" ||
         kind == "foreword" || kind == "preface";
}

}  // namespace

bool holds_rtl_text(std::string_view title, const std::vector<Section>& sections, SectionBodies& bodies) {
  if (rtl::has_rtl_text(title)) return true;
  for (const Section& section : sections) {
    if (rtl::has_rtl_text(section.title)) return true;
    // A body is asked for only once the book title, the earlier sections and this section's own
    // title have shown no right-to-left text.
    for (const document::TiptapNode& node : bodies.of(section.content).content) {
      if (rtl::any_rtl(node)) return true;
    }
  }
  return false;
}

rtl::Direction book_direction(std::string_view language, std::string_view title, const std::vector<Section>& sections,
                              style::NumberDigits digits, SectionBodies& bodies) {
  // The text scan is an argument, so it runs before the language is looked at, even for a language
  // that already decides the direction.
  return rtl::book_direction(language, holds_rtl_text(title, sections, bodies), digits);
}

std::optional<std::size_t> contents_page_at(const std::vector<Section>& sections, const CompileOptions& options) {
  if (!options.include_toc) return std::nullopt;
  // A "toc" section anywhere in the book counts, even after the last chapter.
  if (std::any_of(sections.begin(), sections.end(), [](const Section& s) { return s.kind == "toc"; })) {
    return std::nullopt;
  }
  // The search stops at the first section that does not open the book: title_page, chapter,
  // dedication gives 1, and the later dedication plays no part.
  const auto first = std::find_if(sections.begin(), sections.end(),
                                  [](const Section& s) { return !opens_the_book(s.kind); });
  // This can equal sections.size(), and is 0 for an empty book, so check it before using it as an
  // index.
  return static_cast<std::size_t>(first - sections.begin());
}

BookFacts decide_book(const CompileMeta& meta, const CompileOptions& options, const std::vector<Section>& sections,
                      const style::ProjectStyleConfig& style, SectionBodies& bodies) {
  return {book_direction(meta.language, meta.title, sections, style.number_digits, bodies),
          contents_page_at(sections, options)};
}

}  // namespace tavlen::compile
