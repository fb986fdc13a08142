// Reading a reference manager's export (RIS, BibTeX or BibLaTeX) into new citation sources, chosen
// by the file's extension. Nothing is stored; the command merges the result into the stored list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "citations/citation_source.h"
#include "common/json.h"
#include "common/result.h"
#include "engine/engine_host.h"

namespace tavlen::citations {

inline constexpr std::string_view kNoSources = "No sources found in that file.";
std::string could_not_read_bib(std::string_view description);  // "Could not read that .bib file: {}"

// The entries of a BibTeX or BibLaTeX text (a byte order mark skipped) as the host's reader gives
// them: CSL-JSON items in file order, possibly none. A text the reader refuses gives
// could_not_read_bib with the first line of its description ("unknown error" when empty); a host
// that cannot answer gives its own sentence.
Result<Json> read_bibtex_items(std::string_view text, engine::EngineHost& host);

// The sources of a BibTeX or BibLaTeX text, possibly none; errors as read_bibtex_items.
Result<std::vector<CitationSource>> import_bibtex(std::string_view text, engine::EngineHost& host);

// The sources of the file at `path`, at least one: ".ris" is read as RIS, ".bib" and ".bibtex"
// (in any case) as BibTeX; any other file as BibTeX first, then as RIS when BibTeX refuses it or
// finds nothing in it. Errors: the file unreadable or not UTF-8, the chosen reader's refusal, or
// kNoSources.
Result<std::vector<CitationSource>> read_citation_file(const std::string& path, engine::EngineHost& host);

}  // namespace tavlen::citations
