/*
 * Makes a static font out of a variable one in two passes. HarfBuzz first pins every axis where
 * instance_location puts it for the variant, keeping glyphs, characters, names and layout. The
 * result is then split into tables held as strings by tag, where the name, OS/2 and head tables
 * are changed to describe the variant. Since those strings may change length, join_tables works
 * out offsets and checksums afresh and has to come last. Numbers in the tables are big-endian and
 * go through the small get, put and append helpers.
 */
#include "fonts/font_instance.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace tavlen::fonts {

namespace {

// The axes that a variant moves; any other axis stays at its default.
constexpr std::uint32_t kWght = axis_tag("wght");
constexpr std::uint32_t kItal = axis_tag("ital");
constexpr std::uint32_t kSlnt = axis_tag("slnt");

bool is_bold(Variant v) { return v == Variant::bold || v == Variant::bold_italic; }
bool is_italic(Variant v) { return v == Variant::italic || v == Variant::bold_italic; }

// --- Big-endian reading and writing of the font's tables -----------------------------------

std::uint16_t get16(std::string_view s, std::size_t at) {
  // Each byte goes through uint8_t because char may be signed: 0xFF would widen to -1 and set
  // every bit of the high byte. There is no range check here, so callers compare the table's size
  // with the offset first.
  return static_cast<std::uint16_t>((std::uint8_t(s[at]) << 8) | std::uint8_t(s[at + 1]));
}
std::uint32_t get32(std::string_view s, std::size_t at) {
  return (std::uint32_t(get16(s, at)) << 16) | get16(s, at + 2);
}
void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, static_cast<std::uint16_t>(v >> 16));
  put16(s, at + 2, static_cast<std::uint16_t>(v & 0xFFFF));
}
void append16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v & 0xFF);
}
void append32(std::string& s, std::uint32_t v) {
  append16(s, static_cast<std::uint16_t>(v >> 16));
  append16(s, static_cast<std::uint16_t>(v & 0xFFFF));
}

// Adds the data up as big-endian 32-bit words, wrapping on overflow, with a short last word filled
// up by zero bytes: 01 02 03 04 05 gives 0x01020304 + 0x05000000 = 0x06020304.
std::uint32_t checksum(std::string_view data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word = (word << 8) | (i + k < data.size() ? std::uint8_t(data[i + k]) : 0);
    }
    sum += word;
  }
  return sum;
}

// The tables of an sfnt file by tag, or none when its directory does not hold together.
std::optional<std::map<std::uint32_t, std::string>> split_tables(std::string_view font) {
  // The header takes 12 bytes and each directory record 16: tag, checksum, offset and length. Both
  // sizes are checked before anything in them is read.
  if (font.size() < 12) return std::nullopt;
  const std::uint16_t count = get16(font, 4);
  if (font.size() < 12 + std::size_t(count) * 16) return std::nullopt;
  std::map<std::uint32_t, std::string> tables;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t rec = 12 + std::size_t(i) * 16;
    const std::uint32_t offset = get32(font, rec + 8), length = get32(font, rec + 12);
    // Widened before the addition, so that with a 64-bit size_t two large 32-bit values cannot
    // wrap round and pass the check.
    if (std::size_t(offset) + length > font.size()) return std::nullopt;
    // The table is copied, so the result does not depend on the font's memory. Should a tag occur
    // twice, the later record wins.
    tables[get32(font, rec)] = std::string(font.substr(offset, length));
  }
  return tables;
}

// An sfnt file of these tables, in tag order, with checksums and head's checksum adjustment.
std::string join_tables(std::uint32_t version, std::map<std::uint32_t, std::string> tables) {
  const std::uint16_t count = static_cast<std::uint16_t>(tables.size());
  // The largest power of two not above the table count, and its exponent, for the header's binary
  // search fields: 10 tables give 8 and 3, hence a search range of 128 and a range shift of 160 -
  // 128 = 32.
  std::uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  auto head = tables.find(axis_tag("head"));
  // The adjustment at byte 8 of head counts as zero in head's own checksum and in that of the
  // whole file, so it is cleared before either is taken.
  if (head != tables.end() && head->second.size() >= 12) put32(head->second, 8, 0);
  std::string out;
  append32(out, version);
  append16(out, count);
  append16(out, static_cast<std::uint16_t>(power * 16));
  append16(out, log2);
  append16(out, static_cast<std::uint16_t>(count * 16 - power * 16));
  std::size_t offset = 12 + std::size_t(count) * 16;
  std::string body;
  // The map runs in ascending tag order, which the directory needs for its binary search.
  for (const auto& [tag, data] : tables) {
    append32(out, tag);
    append32(out, checksum(data));
    append32(out, static_cast<std::uint32_t>(offset + body.size()));
    // The length is recorded without the padding that follows the data in the body.
    append32(out, static_cast<std::uint32_t>(data.size()));
    body += data;
    // Starts each table on a multiple of four: a body of 13 bytes gets 3 zeros, one of 16 gets
    // none.
    body.append((4 - body.size() % 4) % 4, '\0');
  }
  // Finds head by walking the tables in the order and with the padding used above, so a table of
  // 54 bytes takes up 56. Zero stands for no head, as the file header lies at that position.
  const std::size_t head_at = head == tables.end() ? 0 : [&] {
    std::size_t at = offset;
    for (const auto& [tag, data] : tables) {
      if (tag == head->first) return at;
      at += (data.size() + 3) / 4 * 4;
    }
    return std::size_t(0);
  }();
  out += body;
  // Once this is stored, the words of the whole file add up to 0xB1B0AFBA. A byte changed after
  // this step would break that sum.
  if (head_at && head->second.size() >= 12) put32(out, head_at + 8, 0xB1B0AFBAu - checksum(out));
  return out;
}

// --- The name table --------------------------------------------------------------------------

struct NameRecord {
  std::uint16_t platform, encoding, language, id;
  std::string bytes;
};

// Reads the records with copies of their strings. A table too short for its header, such as an
// empty one, gives none; a record list that is cut off ends the reading there.
std::vector<NameRecord> name_records(std::string_view table) {
  std::vector<NameRecord> records;
  if (table.size() < 6) return records;
  const std::uint16_t count = get16(table, 2), strings = get16(table, 4);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t rec = 6 + std::size_t(i) * 12;
    if (rec + 12 > table.size()) break;
    // A record's string offset counts from the start of the string storage, whose own offset
    // counts from the start of the table.
    const std::size_t length = get16(table, rec + 8),
                      at = strings + std::size_t(get16(table, rec + 10));
    // Only the record whose string runs past the table is passed over; later ones may still be
    // good.
    if (at + length > table.size()) continue;
    records.push_back(NameRecord{get16(table, rec), get16(table, rec + 2), get16(table, rec + 4),
                                 get16(table, rec + 6), std::string(table.substr(at, length))});
  }
  return records;
}

// Decodes one character at a time by its lead byte and writes it as one or two 16-bit units. A
// sequence cut off by the end of the text gives U+FFFD for each byte left.
std::string utf16be(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    char32_t cp;
    std::size_t n;
    if (c < 0x80)
      cp = c, n = 1;
    else if ((c >> 5) == 6 && i + 1 < utf8.size())
      cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F), n = 2;
    else if ((c >> 4) == 14 && i + 2 < utf8.size())
      cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F), n = 3;
    else if (i + 3 < utf8.size())
      cp = ((c & 0x07) << 18) | ((utf8[i + 1] & 0x3F) << 12) | ((utf8[i + 2] & 0x3F) << 6) |
           (utf8[i + 3] & 0x3F),
      n = 4;
    else
      cp = 0xFFFD, n = 1;
    i += n;
    if (cp >= 0x10000) {
      // Splits a character above U+FFFF into a surrogate pair: U+1F600 leaves 0xF600, whose upper
      // part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      append16(out, static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      append16(out, static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      append16(out, static_cast<std::uint16_t>(cp));
    }
  }
  return out;
}

// The PostScript name: printable ASCII without blanks and the characters PostScript reserves,
// at most 63 characters.
std::string postscript_name(std::string_view family, Variant variant) {
  // "Noto Sans" in bold italic becomes "NotoSans-BoldItalic": the blanks are dropped from both
  // parts, and the hyphen is added on its own.
  std::string out;
  auto add = [&](std::string_view text) {
    for (char c : text) {
      if (c > 32 && c < 127 && std::string_view("[](){}<>/%").find(c) == std::string_view::npos)
        out += c;
    }
  };
  add(family);
  // A family written wholly outside ASCII leaves nothing, so a fixed word stands in before the
  // hyphen.
  if (out.empty()) out = "Font";
  out += '-';
  add(subfamily_name(variant));
  if (out.size() > 63) out.resize(63);
  return out;
}

// The name table with the instance's family, subfamily, full, unique and PostScript names; the
// typographic and variation names, which would still speak of the variable family, go.
std::string renamed_name_table(std::string_view table, std::string_view family, Variant variant) {
  std::vector<NameRecord> records;
  for (auto& record : name_records(table)) {
    switch (record.id) {
      case 1:
      case 2:
      case 3:
      case 4:
      case 6:
      case 16:
      case 17:
      case 21:
      case 22:
      case 25:
        continue;
      default:
        if (record.id >= 256) continue;  // names of the dropped axes and instances
        records.push_back(std::move(record));
    }
  }
  const std::string sub(subfamily_name(variant));
  const std::string full = std::string(family) + " " + sub;
  for (auto [id, text] : {std::pair<std::uint16_t, std::string>{1, std::string(family)},
                          {2, sub},
                          {3, full},
                          {4, full},
                          {6, postscript_name(family, variant)}}) {
    // A Windows Unicode record in US English, the kind font_name takes first. With name 16 gone,
    // reading the instance back finds the family in name 1.
    records.push_back(NameRecord{3, 1, 0x409, id, utf16be(text)});
  }
  // The format wants the records sorted by platform, encoding, language and name id, and the new
  // ones were added at the end.
  std::sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
    return std::tie(a.platform, a.encoding, a.language, a.id) <
           std::tie(b.platform, b.encoding, b.language, b.id);
  });
  std::string out, strings;
  append16(out, 0);
  append16(out, static_cast<std::uint16_t>(records.size()));
  // The strings begin right after the 6-byte header and 12 bytes for each record: five records put
  // them at 66.
  append16(out, static_cast<std::uint16_t>(6 + records.size() * 12));
  for (const auto& r : records) {
    append16(out, r.platform);
    append16(out, r.encoding);
    append16(out, r.language);
    append16(out, r.id);
    append16(out, static_cast<std::uint16_t>(r.bytes.size()));
    // Taken before the string is appended, so it is where this record's string starts within the
    // storage.
    append16(out, static_cast<std::uint16_t>(strings.size()));
    strings += r.bytes;
  }
  return out + strings;
}

// Owns one HarfBuzz object and releases it on every return. Copying is ruled out because two
// handles on one pointer would release it twice; null is allowed, since creation may fail.
template <class T, void (*Destroy)(T*)>
struct Handle {
  T* p;
  explicit Handle(T* p) : p(p) {}
  ~Handle() {
    if (p) Destroy(p);
  }
  Handle(const Handle&) = delete;
};
using Blob = Handle<hb_blob_t, hb_blob_destroy>;
using HbFace = Handle<hb_face_t, hb_face_destroy>;
using Input = Handle<hb_subset_input_t, hb_subset_input_destroy>;

// Every layout feature and script tag of the face's GSUB and GPOS, so that none is dropped.
void keep_layout(hb_face_t* face, hb_subset_input_t* input) {
  hb_set_t* features = hb_subset_input_set(input, HB_SUBSET_SETS_LAYOUT_FEATURE_TAG);
  hb_set_t* scripts = hb_subset_input_set(input, HB_SUBSET_SETS_LAYOUT_SCRIPT_TAG);
  // HarfBuzz fills these sets with its defaults, so they are emptied first and end up holding just
  // the tags the face has.
  hb_set_clear(features);
  hb_set_clear(scripts);
  for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    hb_tag_t tags[64];
    for (unsigned start = 0;; start += 64) {
      unsigned n = 64;
      hb_ot_layout_table_get_feature_tags(face, table, start, &n, tags);
      for (unsigned i = 0; i < n; ++i) hb_set_add(features, tags[i]);
      // The call sets `n` to the number of tags it wrote, and a page that is not full is the last.
      // With exactly 64 tags a second call returns none and ends the loop.
      if (n < 64) break;
    }
    for (unsigned start = 0;; start += 64) {
      unsigned n = 64;
      hb_ot_layout_table_get_script_tags(face, table, start, &n, tags);
      for (unsigned i = 0; i < n; ++i) hb_set_add(scripts, tags[i]);
      if (n < 64) break;
    }
  }
}

}  // namespace

std::string_view subfamily_name(Variant variant) {
  switch (variant) {
    case Variant::regular:
      return "Regular";
    case Variant::italic:
      return "Italic";
    case Variant::bold:
      return "Bold";
    case Variant::bold_italic:
      return "Bold Italic";
  }
  return "Regular";
}

// Every axis gets an entry, also one that stays at its default. The clamps need `min` to be no
// greater than `max`.
std::vector<std::pair<std::uint32_t, double>> instance_location(const std::vector<FontAxis>& axes,
                                                                Variant variant) {
  std::vector<std::pair<std::uint32_t, double>> location;
  for (const FontAxis& axis : axes) {
    double value = axis.def;
    // The clamp below may still move this: bold on an axis from 300 to 600 is pinned at 600.
    if (axis.tag == kWght) value = is_bold(variant) ? 700 : 400;
    if (axis.tag == kItal) value = is_italic(variant) ? 1 : 0;
    if (axis.tag == kSlnt && is_italic(variant)) {
      // The end further from zero is the slanted one, whichever sign the font uses: -10 to 0 gives
      // -10.
      value = std::abs(axis.min) >= std::abs(axis.max) ? axis.min : axis.max;
    }
    // Upright means the value nearest to zero that the axis allows: -10 to 0 gives 0, and -12 to
    // -4 gives -4.
    if (axis.tag == kSlnt && !is_italic(variant)) value = std::clamp(0.0, axis.min, axis.max);
    location.emplace_back(axis.tag, std::clamp(value, axis.min, axis.max));
  }
  return location;
}

Result<std::string> make_static_instance(std::string_view bytes, std::string_view label,
                                         const std::vector<FontAxis>& axes, std::string_view family,
                                         Variant variant) {
  const std::string failed = "Could not make a static " + std::string(variant_name(variant)) +
                             " font of " + std::string(label) + ".";
  // The blob borrows `bytes` instead of copying them. That holds because every handle is gone
  // before this function returns, and the result is built from copies.
  Blob blob(hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  HbFace face(hb_face_create(blob.p, 0));
  Input input(hb_subset_input_create_or_fail());
  if (!input.p) return tavlen::err(failed);
  // Every glyph, character, name and layout table stays; only the variations go.
  hb_set_add_range(hb_subset_input_glyph_set(input.p), 0, hb_face_get_glyph_count(face.p) - 1);
  hb_set_add_range(hb_subset_input_unicode_set(input.p), 0, 0x10FFFF);
  hb_set_add_range(hb_subset_input_set(input.p, HB_SUBSET_SETS_NAME_ID), 0, 0x7FFF);
  hb_set_add_range(hb_subset_input_set(input.p, HB_SUBSET_SETS_NAME_LANG_ID), 0, 0xFFFF);
  keep_layout(face.p, input.p);
  hb_subset_input_set_flags(input.p, HB_SUBSET_FLAGS_NOTDEF_OUTLINE | HB_SUBSET_FLAGS_GLYPH_NAMES |
                                         HB_SUBSET_FLAGS_NAME_LEGACY |
                                         HB_SUBSET_FLAGS_NO_PRUNE_UNICODE_RANGES);
  // `axes` has to list every axis of the font: one left out stays variable, and the fvar test
  // below then refuses the result.
  for (const auto& [tag, value] : instance_location(axes, variant)) {
    if (!hb_subset_input_pin_axis_location(input.p, face.p, tag, static_cast<float>(value))) {
      return tavlen::err(failed);
    }
  }
  HbFace subset(hb_subset_or_fail(face.p, input.p));
  if (!subset.p) return tavlen::err(failed);
  Blob out(hb_face_reference_blob(subset.p));
  unsigned length = 0;
  const char* data = hb_blob_get_data(out.p, &length);
  if (!data || length == 0) return tavlen::err(failed);

  auto tables = split_tables(std::string_view(data, length));
  // An fvar table that is still there means that an axis was not pinned, so the result is not
  // static.
  if (!tables || tables->count(axis_tag("fvar"))) return tavlen::err(failed);
  tables->erase(axis_tag("STAT"));  // describes the axes that are gone
  // Creates an empty entry when the font has no name table; the new names are then its only
  // records.
  auto& name = (*tables)[axis_tag("name")];
  name = renamed_name_table(name, family, variant);
  // The weight is at byte 4 and the style selection at byte 62, so the table needs 64 bytes. The
  // weight written is 700 for bold even where the axis ended lower, so static_variant would read
  // the instance as bold.
  if (auto os2 = tables->find(axis_tag("OS/2")); os2 != tables->end() && os2->second.size() >= 64) {
    put16(os2->second, 4, is_bold(variant) ? 700 : 400);
    // Clears only the three style bits and leaves the others as they were: 0xC0 becomes 0x80, and
    // bold italic then makes it 0xA1. The regular bit goes with neither of the other two.
    std::uint16_t selection =
        get16(os2->second, 62) & ~std::uint16_t(0x61);  // italic, bold, regular
    if (is_italic(variant)) selection |= 0x01;
    if (is_bold(variant)) selection |= 0x20;
    if (variant == Variant::regular) selection |= 0x40;
    put16(os2->second, 62, selection);
  }
  if (auto head = tables->find(axis_tag("head"));
      head != tables->end() && head->second.size() >= 54) {
    // head states the style a second time, bold in bit 0 and italic in bit 1, and has to agree
    // with OS/2.
    std::uint16_t style = get16(head->second, 44) & ~std::uint16_t(0x03);
    if (is_bold(variant)) style |= 0x01;
    if (is_italic(variant)) style |= 0x02;
    put16(head->second, 44, style);
  }
  // The first four bytes tell the kind of outlines, so they are taken over from the subsetter's
  // result.
  return join_tables(get32(std::string_view(data, length), 0), std::move(*tables));
}

}  // namespace tavlen::fonts
