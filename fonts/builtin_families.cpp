// PROVISIONAL: replaced by the style model's font references once they land.
#include "fonts/builtin_families.h"

#include <array>

namespace tavlen::fonts {

namespace {

// The views point at string literals and the table lasts for the whole process, so spans, pointers
// and views taken from it stay valid. The size must change with the rows: an extra row does not
// compile, but a removed one leaves a last entry with an empty stem. The rows are not sorted
// ("amiri" stands between "crimsonpro" and "ebgaramond"), so a binary search would miss entries.
constexpr std::array<BuiltinFamily, 29> kFamilies = {{
    {"atkinsonhyperlegible", "Atkinson Hyperlegible", "'Atkinson Hyperlegible', sans-serif"},
    {"bebasneue", "Bebas Neue", "'Bebas Neue', Impact, sans-serif"},
    {"biorhyme", "BioRhyme", "'BioRhyme', serif"},
    {"bodonimoda", "Bodoni Moda", "'Bodoni Moda', serif"},
    {"cardo", "Cardo", "'Cardo', serif"},
    {"chivo", "Chivo", "'Chivo', sans-serif"},
    {"cinzel", "Cinzel", "'Cinzel', serif"},
    {"cormorantgaramond", "Cormorant Garamond", "'Cormorant Garamond', serif"},
    {"crimsonpro", "Crimson Pro", "'Crimson Pro', serif"},
    {"amiri", "Amiri", "'Amiri', serif"},
    {"ebgaramond", "EB Garamond", "'EB Garamond', serif"},
    {"gentiumbookplus", "Gentium Book Plus", "'Gentium Book Plus', serif"},
    {"ibarrarealnova", "Ibarra Real Nova", "'Ibarra Real Nova', serif"},
    {"inter", "Inter", "'Inter', sans-serif"},
    {"jetbrainsmono", "JetBrains Mono", "'JetBrains Mono', monospace"},
    {"leaguespartan", "League Spartan", "'League Spartan', sans-serif"},
    {"librebaskerville", "Libre Baskerville", "'Libre Baskerville', serif"},
    {"lora", "Lora", "'Lora', serif"},
    {"marcellus", "Marcellus", "'Marcellus', serif"},
    {"montserrat", "Montserrat", "'Montserrat', sans-serif"},
    {"opendyslexic", "OpenDyslexic", "'OpenDyslexic', sans-serif"},
    {"oswald", "Oswald", "'Oswald', sans-serif"},
    {"playfairdisplay", "Playfair Display", "'Playfair Display', serif"},
    {"sourceserif4", "Source Serif 4", "'Source Serif 4', serif"},
    {"spectral", "Spectral", "'Spectral', serif"},
    {"tinos", "Tinos", "'Tinos', serif"},
    {"unna", "Unna", "'Unna', serif"},
    {"worksans", "Work Sans", "'Work Sans', sans-serif"},
    {"zillaslab", "Zilla Slab", "'Zilla Slab', serif"},
}};

}  // namespace

std::span<const BuiltinFamily> body_families() { return kFamilies; }

// The comparison is exact: "ebgaramond" finds its family, while "EBGaramond" and the display name
// "EB Garamond" give null. "arimo" gives null too, since kSansFamily is kept outside this table.
const BuiltinFamily* find_body_family(std::string_view stem) {
  for (const BuiltinFamily& family : kFamilies) {
    // The loop variable is a reference, so this address is that of the table's own entry.
    if (family.stem == stem) return &family;
  }
  return nullptr;
}

}  // namespace tavlen::fonts
