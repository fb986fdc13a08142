// The built-in styles by id, and the default bibliography titles.
#include "citations/builtin_styles.h"

#include "citations/embedded_styles.h"
#include "common/text.h"

namespace tavlen::citations {

using style::CitationStyleId;

// The id's number is the index into the table, so the table must keep the enum's order; `custom`
// has no entry and is answered before the lookup.
std::string_view builtin_style_text(CitationStyleId id) {
  return id == CitationStyleId::custom ? std::string_view() : detail::kEmbeddedStyles[static_cast<int>(id)].text;
}

std::string_view builtin_style_file(CitationStyleId id) {
  return id == CitationStyleId::custom ? std::string_view() : detail::kEmbeddedStyles[static_cast<int>(id)].file;
}

std::string_view en_us_locale_text() { return detail::kEmbeddedLocale.text; }

std::string_view default_bibliography_title(CitationStyleId id) {
  // Without a default label, a compiler can warn when a new style has no title here.
  switch (id) {
    case CitationStyleId::mla: return "Works Cited";
    case CitationStyleId::chicago_notes:
    case CitationStyleId::chicago_author_date:
    case CitationStyleId::harvard:
    case CitationStyleId::custom: return "Bibliography";
    case CitationStyleId::apa:
    case CitationStyleId::ieee:
    case CitationStyleId::vancouver:
    case CitationStyleId::ama: return "References";
  }
  // Reached only by a value outside the enumerators above.
  return "References";
}

// A title of only spaces trims to nothing, so with MLA it gives "Works Cited". The result is a
// copy and doesn't depend on the settings staying alive.
std::string bibliography_title(const style::CitationsConfig& config) {
  std::string_view title = tavlen::trim_white_space(config.bibliography_title);
  return std::string(title.empty() ? default_bibliography_title(config.style) : title);
}

}  // namespace tavlen::citations
