// The JSON tables of the font references, built from the one list of built-in families.
#include "style/font_json.h"

#include "common/text.h"

namespace tavlen::style {

namespace {
// The text is read into a local first, so `out` keeps its old value when the read or the stem
// check fails.
Status read_font_stem(JsonSource& in, std::string& out) {
  std::string stem;
  if (Status read = in.read_text(stem); !read) return read;
  if (!is_safe_font_stem(stem)) {
    constexpr std::size_t kShown = 60;
    // The cut is made after 60 bytes, not characters, so it can fall inside a multi-byte
    // character; the piece goes through utf8_lossy before it enters the message.
    const std::string shown = tavlen::utf8_lossy(stem.substr(0, kShown)) + (stem.size() > kShown ? "…" : "");
    return in.error("invalid font stem \"" + shown + "\": a stem holds 1 to 64 ASCII letters, digits, \"-\" and \"_\"");
  }
  out = std::move(stem);
  return {};
}

std::vector<std::string_view> body_stems() {
  std::vector<std::string_view> stems;
  for (const auto& family : body_font_families()) stems.push_back(family.stem);
  return stems;
}

// "none" must stay first: it puts each name at the index that equals its HeaderFont value. "none"
// is 0, and "atkinsonhyperlegible", BodyFont 0, lands at 1, just as header_font() adds one.
std::vector<std::string_view> header_names() {
  std::vector<std::string_view> names = {"none"};
  for (const auto& family : body_font_families()) names.push_back(family.stem);
  return names;
}
}  // namespace

const EnumTable& enum_table(const BodyFont*) {
  static const EnumTable table(body_stems());
  return table;
}

const EnumTable& enum_table(const HeaderFont*) {
  static const EnumTable table(header_names());
  return table;
}

const EnumTable& enum_table(const NumberDigits*) {
  static const EnumTable table({kNumberDigitsNames.begin(), kNumberDigitsNames.end()});
  return table;
}

const RecordTable<CustomFontSpec>& record_table(const CustomFontSpec*) {
  static const auto table = make_record_table<CustomFontSpec>(
      "CustomFontSpec",
      required("stem", &CustomFontSpec::stem, read_font_stem),
      required("display", &CustomFontSpec::display));
  return table;
}

}  // namespace tavlen::style
