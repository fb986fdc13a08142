// Font references of a style: the 29 built-in families, the heading-font choice, digit shapes, and
// the names that the Typst and CSS outputs and the font files use for a font reference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlen::style {

// The built-in families, in declaration order. That order is the order of the "expected one of"
// list in reading errors and of the built-in fonts offered to the interface; amiri stands tenth,
// not in its alphabetical place.
enum class BodyFont : std::uint8_t {
  atkinsonhyperlegible, bebasneue, biorhyme, bodonimoda, cardo, chivo, cinzel, cormorantgaramond,
  crimsonpro, amiri, ebgaramond, gentiumbookplus, ibarrarealnova, inter, jetbrainsmono,
  leaguespartan, librebaskerville, lora, marcellus, montserrat, opendyslexic, oswald,
  playfairdisplay, sourceserif4, spectral, tinos, unna, worksans, zillaslab,
};
inline constexpr std::size_t kBodyFontCount = 29;

// The three static texts of a built-in family.
struct FontFamilyNames {
  std::string_view stem;   // JSON string and file stem ("ebgaramond"; files "ebgaramond-regular.ttf" ...)
  std::string_view typst;  // family name: in Typst markup and as the name shown to the user ("EB Garamond")
  std::string_view css;    // CSS font-family list ("'EB Garamond', serif")
};

// Every built-in family in declaration order (index = the BodyFont's value).
const std::array<FontFamilyNames, kBodyFontCount>& body_font_families();
const FontFamilyNames& names_of(BodyFont font);
inline std::string_view file_stem(BodyFont font) { return names_of(font).stem; }
inline std::string_view typst_name(BodyFont font) { return names_of(font).typst; }
inline std::string_view css_stack(BodyFont font) { return names_of(font).css; }
// The family whose stem is exactly `stem` (case-sensitive, untrimmed), or none.
std::optional<BodyFont> body_font_from_stem(std::string_view stem);

// The heading font: `none` (headings use the body font, built-in or custom) or one of the 29
// families. Values 1 to 29 stand for the BodyFont one below them; build them with header_font().
enum class HeaderFont : std::uint8_t { none = 0 };
inline constexpr std::size_t kHeaderFontCount = kBodyFontCount + 1;
constexpr HeaderFont header_font(BodyFont font) {
  return static_cast<HeaderFont>(static_cast<std::uint8_t>(font) + 1);
}
// The chosen built-in family, or none for HeaderFont::none.
std::optional<BodyFont> header_family(HeaderFont font);
// The chosen family's file stem; empty for none.
std::string_view file_stem(HeaderFont font);
// The JSON string: "none" or the family's stem.
std::string_view header_font_name(HeaderFont font);

// Digit shapes of the numbers that the writers generate (chapter numbers, note markers).
enum class NumberDigits : std::uint8_t {
  automatic,  // "auto": chosen from the book's language
  western,    // 0 to 9
  arabic,     // U+0660 to U+0669
  persian,    // U+06F0 to U+06F9
};
inline constexpr std::array<std::string_view, 4> kNumberDigitsNames = {"auto", "western", "arabic", "persian"};

// A font that the user installed. Two specs are the same font when their stems are equal.
struct CustomFontSpec {
  std::string stem;     // identity in the custom-font store and the font cache
  std::string display;  // family name in Typst and CSS
  bool operator==(const CustomFontSpec&) const = default;
};

// Whether a text may be an installed font's stem: 1 to 64 ASCII letters, digits, "-" and "_". The
// stem names files and stands in style sheets' url()s, so a style holding any other stem is refused.
bool is_safe_font_stem(std::string_view stem);

// The Typst family of a font reference of an element style: "display" gives `heading_name`,
// "body" gives `body_name`, "sans" the metric-compatible sans that ships with the application,
// a built-in stem its family name; any other text passes through as an installed font's name.
std::string font_stem_to_typst_name(std::string_view reference, std::string_view body_name,
                                    std::string_view heading_name);
// The CSS font-family list of a font reference: "display" and "body" give the lists passed in,
// "sans" "Arial, Helvetica, sans-serif", a built-in stem its list; any other text is quoted,
// escaped for CSS, with a serif fallback ("'My Font', serif").
std::string font_stem_to_css_stack(std::string_view reference, std::string_view body_css,
                                   std::string_view heading_css);

// Family names inside CSS font lists. `css_string_body` escapes `text` for the inside of a
// single-quoted CSS string: the single quote, the backslash, "<" and ">" (a sheet can stand in an
// HTML style element) and control characters become hexadecimal escapes, so a font name can
// neither end its string nor its rule. `css_quoted` gives the name in single quotes, escaped
// ("'My Font'").
std::string css_string_body(std::string_view text);
std::string css_quoted(std::string_view name);

// Whether a free text (a family name, a colour, an alignment) may stand as a CSS value unchanged:
// it holds none of ";", "{", "}", "<", ">", "@", a backslash, a quote or a control character.
// The font store refuses family names that fail it; the e-book writer writes other such texts as
// stored only when they pass.
bool is_plain_css_value(std::string_view text);

// The Typst family that "sans" names: Arimo is metric-compatible with Arial and is among the
// fonts the typesetter is given, where Arial is not.
inline constexpr std::string_view kSansTypstName = "Arimo";
inline constexpr std::string_view kSansCssStack = "Arial, Helvetica, sans-serif";

}  // namespace tavlen::style
