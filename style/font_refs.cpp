// Font references: the table of built-in families, the name functions over it and the quoting of
// family names in CSS font lists.
#include "style/font_refs.h"

#include <algorithm>
#include <cstdio>


namespace tavlen::style {

namespace {
// The rows must stand in the order of the BodyFont enumerators, because names_of indexes with the
// enum value and body_font_from_stem casts a row's index back. "amiri" is row 9 here and
// enumerator 9 there; moving it in one place only would give several families each other's names
// without any compile error.
constexpr std::array<FontFamilyNames, kBodyFontCount> kFamilies = {{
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

const std::array<FontFamilyNames, kBodyFontCount>& body_font_families() { return kFamilies; }

// There is no range check, so the value must be below kBodyFontCount. header_family keeps to this
// by refusing other indexes before it casts.
const FontFamilyNames& names_of(BodyFont font) { return kFamilies[static_cast<std::size_t>(font)]; }

std::optional<BodyFont> body_font_from_stem(std::string_view stem) {
  for (std::size_t i = 0; i < kFamilies.size(); ++i) {
    if (kFamilies[i].stem == stem) return static_cast<BodyFont>(i);
  }
  return std::nullopt;
}

// Undoes the shift of header_font(): 1 gives family 0 and 29 gives family 28, "zillaslab". Both 0
// and anything above 29 give none, so a HeaderFont cast from a stray number never becomes an index
// past kFamilies.
std::optional<BodyFont> header_family(HeaderFont font) {
  auto index = static_cast<std::size_t>(font);
  if (index == 0 || index > kBodyFontCount) return std::nullopt;
  return static_cast<BodyFont>(index - 1);
}

std::string_view file_stem(HeaderFont font) {
  auto family = header_family(font);
  return family ? file_stem(*family) : std::string_view{};
}

std::string_view header_font_name(HeaderFont font) {
  auto family = header_family(font);
  return family ? file_stem(*family) : std::string_view{"none"};
}

std::string font_stem_to_typst_name(std::string_view reference, std::string_view body_name,
                                    std::string_view heading_name) {
  // The three reserved words are tested before the stems, so they win over a family of the same
  // name. Matching is exact: "lora" becomes "Lora" through the table, while "Lora" matches no stem
  // and passes through as it stands.
  if (reference == "display") return std::string(heading_name);
  if (reference == "body") return std::string(body_name);
  if (reference == "sans") return std::string(kSansTypstName);
  if (auto family = body_font_from_stem(reference)) return std::string(typst_name(*family));
  return std::string(reference);
}

std::string font_stem_to_css_stack(std::string_view reference, std::string_view body_css,
                                   std::string_view heading_css) {
  // The lists for "display" and "body" are returned unchanged, so the caller must pass complete
  // CSS lists with their names already quoted. Only a reference that matches nothing is escaped
  // here.
  if (reference == "display") return std::string(heading_css);
  if (reference == "body") return std::string(body_css);
  if (reference == "sans") return std::string(kSansCssStack);
  if (auto family = body_font_from_stem(reference)) return std::string(css_stack(*family));
  return css_quoted(reference) + ", serif";
}

std::string css_string_body(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
    // control characters. The cast keeps bytes from 0x80 up out of the escapes, so accented
    // letters are copied as they are.
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F || ch == '\'' || ch == '\\' || ch == '<' || ch == '>') {
      // A hexadecimal escape ends at the blank after it, which the reader consumes.
      char escape[8];
      // The blank is needed because CSS reads up to six hexadecimal digits: a quote before "a"
      // gives "\27 a", whereas "\27a" would be read as the one character U+027A. The longest
      // result, "\7F " with its terminator, takes 5 of the 8 bytes.
      std::snprintf(escape, sizeof escape, "\\%X ", byte);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out;
}

bool is_safe_font_stem(std::string_view stem) {
  // The empty text needs its own test, since all_of answers true for an empty range. The letters
  // are compared by range, so the result does not depend on the C locale.
  if (stem.empty() || stem.size() > 64) return false;
  return std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::string css_quoted(std::string_view name) { return "'" + css_string_body(name) + "'"; }

// An empty text passes, as do bytes from 0x80 up, so names in other scripts are accepted. Nothing
// is changed or escaped here; the caller decides what to do with a text that fails.
bool is_plain_css_value(std::string_view text) {
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) return false;
    switch (ch) {
      case ';': case '{': case '}': case '<': case '>': case '@': case '\\': case '\'': case '"':
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace tavlen::style
