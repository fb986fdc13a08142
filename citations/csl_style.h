// Turning the citation settings into a checked CSL style, or into a sentence for the user.
#pragma once

#include <string>
#include <string_view>

#include "common/chosen_file.h"
#include "common/result.h"
#include "engine/engine_host.h"
#include "style/citations_config.h"

namespace tavlen::citations {

enum class StyleClass { in_text, note };  // "in-text": marks in the text; "note": footnotes

// An independent CSL style as the citation plan needs it: its text for the processor and the few
// properties the program reads itself.
struct CslStyle {
  std::string text;
  std::string title;  // the info block's title, as written
  StyleClass style_class = StyleClass::in_text;
  bool has_bibliography = false;
  // The bibliography's sort has at least one key that names a macro.
  bool bibliography_sorted_by_macro = false;
  // The bibliography aligns a second field: each entry gets a label (a number, say).
  bool bibliography_labels = false;
  // The bibliography (or a macro it calls) prints the citation number, or sorts by it.
  bool bibliography_numbered = false;
};

// The five refusals of `load_style`; `{}` parts are filled in.
inline constexpr std::string_view kNoCustomFile = "No custom .csl file selected.";
inline constexpr std::string_view kLocaleFile =
    "That .csl file is a locale file — it holds one language's terms, not a citation style. Choose the style's own "
    ".csl file instead.";
inline constexpr std::string_view kDependentStyle =
    "That .csl file is a dependent style — it only points at another style. Download the independent style it "
    "names instead.";
std::string could_not_read(std::string_view path, std::string_view reason);  // "Could not read {}: {}"
// The most a CSL style file and a citation file (RIS, BibTeX) chosen from outside may have: the
// largest published styles are a few hundred kilobytes, large libraries a few megabytes.
inline constexpr FileLimit kCslFileLimit{"a CSL style file", 4ull * 1024 * 1024, true};
inline constexpr FileLimit kCitationFileLimit{"a citation file", 32ull * 1024 * 1024, true};
// A whole regular file of at most `limit` as UTF-8 text; otherwise the sentence of
// read_chosen_file, or could_not_read with "the file is not UTF-8 text".
Result<std::string> read_text_file(const std::string& path, const FileLimit& limit);
std::string not_a_style(std::string_view description);  // "That file is not a CSL citation style Tavlen can read ({})."

// Whether the first element of the text (past the XML declaration, comments and processing
// instructions) is named exactly "locale".
bool is_locale_file(std::string_view text);

// What reading a style text gives before the processor sees it.
struct StyleRead {
  enum class Kind { independent, dependent } kind = Kind::independent;
  CslStyle style;
};
// Reads a style text with the XML parser: well-formed, root `style`, a class of "in-text" or
// "note", an info title, and a citation unless the style is dependent (an info link with rel
// "independent-parent" and no citation element). The error describes the first problem.
Result<StyleRead> read_style_text(std::string text);

// The style of the settings (only `style` and `custom_csl_path` count), checked in this order: the
// text (carried, or the custom file read whole as UTF-8), not a locale file, readable as CSL, not
// dependent, and accepted by the CSL processor of the engine host. Every refusal is one of the
// sentences above; a host that cannot run answers its own sentence. Keeps no state.
Result<CslStyle> load_style(const style::CitationsConfig& config, engine::EngineHost& host);

// "validate_csl_file": the title of the style in the file at `path`, or the refusal.
Result<std::string> validate_csl_file(std::string_view path, engine::EngineHost& host);

}  // namespace tavlen::citations
