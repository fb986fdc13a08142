// Decoding text in the encodings files and servers name, through ICU.
#include "import/internal/text_encodings.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <iterator>
#include <memory>
#include <utility>

#include "common/text.h"

namespace tavlen::import {

namespace {

// Turns the bytes of a text in some other encoding into UTF-8. Markup enters through
// decode_markup, which settles on an encoding from the strongest evidence down: a byte order mark,
// the zero bytes of sixteen-bit text, whether the bytes read as UTF-8, and last what the document
// declares. A declared label goes through charset_for_label to a converter name, and
// decode_charset converts with ICU by way of a UTF-16 pivot. Where ICU cannot open a converter or
// fails midway, the bytes are read as lossy UTF-8, so a caller gets text rather than an error.
bool ascii_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// WHATWG encoding labels, lower-cased, to ICU converter names. The labels that mean Latin-1 or
// ASCII are windows-1252, as browsers read them.
constexpr std::pair<std::string_view, const char*> kLabels[] = {
    {"unicode-1-1-utf-8", "UTF-8"}, {"unicode11utf8", "UTF-8"}, {"unicode20utf8", "UTF-8"}, {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"}, {"x-unicode20utf8", "UTF-8"},
    {"ansi_x3.4-1968", "windows-1252"}, {"ascii", "windows-1252"}, {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"}, {"csisolatin1", "windows-1252"}, {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"}, {"iso-ir-100", "windows-1252"}, {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"}, {"iso_8859-1", "windows-1252"}, {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"}, {"latin1", "windows-1252"}, {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"}, {"x-cp1252", "windows-1252"},
    {"iso-8859-2", "ISO-8859-2"}, {"latin2", "ISO-8859-2"}, {"iso-8859-3", "ISO-8859-3"},
    {"iso-8859-4", "ISO-8859-4"}, {"iso-8859-5", "ISO-8859-5"}, {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-7", "ISO-8859-7"}, {"greek", "ISO-8859-7"}, {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-10", "ISO-8859-10"}, {"iso-8859-13", "ISO-8859-13"}, {"iso-8859-14", "ISO-8859-14"},
    {"iso-8859-15", "ISO-8859-15"}, {"latin9", "ISO-8859-15"}, {"iso-8859-16", "ISO-8859-16"},
    {"windows-1250", "windows-1250"}, {"cp1250", "windows-1250"}, {"windows-1251", "windows-1251"},
    {"cp1251", "windows-1251"}, {"windows-1253", "windows-1253"}, {"windows-1254", "windows-1254"},
    {"iso-8859-9", "windows-1254"}, {"latin5", "windows-1254"}, {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"}, {"windows-1257", "windows-1257"}, {"windows-1258", "windows-1258"},
    {"windows-874", "windows-874"}, {"koi8-r", "KOI8-R"}, {"koi8", "KOI8-R"}, {"koi8-u", "KOI8-U"},
    {"ibm866", "IBM866"}, {"cp866", "IBM866"}, {"macintosh", "macintosh"}, {"mac", "macintosh"},
    {"x-mac-roman", "macintosh"}, {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"shift_jis", "windows-31j"}, {"shift-jis", "windows-31j"}, {"sjis", "windows-31j"}, {"ms_kanji", "windows-31j"},
    {"windows-31j", "windows-31j"}, {"x-sjis", "windows-31j"}, {"euc-jp", "EUC-JP"}, {"iso-2022-jp", "ISO-2022-JP"},
    {"gbk", "GBK"}, {"gb2312", "GBK"}, {"x-gbk", "GBK"}, {"gb18030", "GB18030"}, {"big5", "Big5-HKSCS"},
    {"big5-hkscs", "Big5-HKSCS"}, {"euc-kr", "windows-949"}, {"ks_c_5601-1987", "windows-949"},
    {"utf-16", "UTF-16LE"}, {"utf-16le", "UTF-16LE"}, {"utf-16be", "UTF-16BE"},
};

// Matches by prefix, so both byte orders in kLabels count.
bool sixteen_bit(const char* charset) { return std::string_view(charset).starts_with("UTF-16"); }

// Every sequence a converter cannot read becomes one U+FFFD, whatever substitute the charset's
// own table names (single-byte tables name a control character).
void replacement_character(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                           UErrorCode* status) {
  // The reasons above UCNV_IRREGULAR are reset, close and clone: notices about the converter
  // itself, with no unreadable bytes behind them, so nothing may be written for them.
  if (reason > UCNV_IRREGULAR) return;
  // ICU enters here with the conversion error already in status. It has to be cleared first, or
  // the write below would do nothing and the conversion would stop at this sequence.
  const UChar replacement = 0xFFFD;
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

// The result is null when ICU does not offer the name, and callers must test it before use.
Converter open_converter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status), ucnv_close);
  // U_FAILURE passes over ICU's warnings, such as one for an ambiguous alias, so a converter
  // opened with a warning is kept.
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

// The value of `name="..."` (or single quotes, spaces around "=") in a tag's text; empty when absent.
std::string_view attribute_value(std::string_view tag, std::string_view name) {
  // The name is looked for anywhere in the text, not only where an attribute starts. That is how
  // "charset" is found inside content="text/html; charset=koi8-r". The comparison is
  // case-sensitive.
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    std::size_t i = at + name.size();
    while (i < tag.size() && ascii_space(tag[i])) ++i;
    // The name without "=" after it is some other text, so the search moves on to its next
    // occurrence.
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && ascii_space(tag[i])) ++i;
    // A zero quote marks an unquoted value.
    char quote = i < tag.size() && (tag[i] == '"' || tag[i] == '\'') ? tag[i++] : '\0';
    std::size_t end = i;
    // A quoted value runs to its own quote, or to the end of the tag if that is absent. An
    // unquoted one also stops at a quote or ";", so charset=koi8-r" inside a content attribute
    // gives koi8-r.
    while (end < tag.size() && (quote ? tag[end] != quote : !ascii_space(tag[end]) && tag[end] != ';' &&
                                                                tag[end] != '>' && tag[end] != '/' && tag[end] != '"' &&
                                                                tag[end] != '\'')) {
      ++end;
    }
    return tag.substr(i, end - i);
  }
  return {};
}

// The encoding an XML declaration at the very start names; empty without one.
std::string_view declared_encoding(std::string_view bytes) {
  // Nothing may come before the declaration, not even white space.
  if (!bytes.starts_with("<?xml")) return {};
  std::size_t end = bytes.find("?>");
  // The limit keeps a "?>" far into the text from making everything before it count as the
  // declaration.
  if (end == std::string_view::npos || end > 512) return {};
  // 5 is the length of "<?xml". The view returned points into the caller's bytes.
  return attribute_value(bytes.substr(5, end - 5), "encoding");
}

// The charset a "meta" element near the start names (`charset` or an http-equiv's content);
// empty without one.
std::string meta_charset(std::string_view bytes) {
  // Lower-casing lets "<META CHARSET=" match too, and only the first 4096 bytes are copied and
  // searched.
  const std::string head = tavlen::ascii_lower(bytes.substr(0, 4096));
  for (std::size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
    std::size_t end = head.find('>', at);
    // A tag cut off by that limit has no ">" and is read up to the end of the head.
    std::string_view tag = std::string_view(head).substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The value is a view into the local head, so it is copied before head goes away. A meta
    // element without a charset, such as one for the viewport, does not end the search.
    if (std::string_view value = attribute_value(tag, "charset"); !value.empty()) return std::string(value);
  }
  return {};
}

}  // namespace

// The whole label must match after trimming and lower-casing: " Latin1 " gives windows-1252. An
// unknown label gives null, which callers must handle before calling decode_charset.
const char* charset_for_label(std::string_view label) {
  const std::string lowered = tavlen::ascii_lower(tavlen::trim_white_space(label));
  for (const auto& [known, name] : kLabels)
    if (lowered == known) return name;
  return nullptr;
}

std::string decode_charset(std::string_view bytes, const char* charset) {
  // The charset must not be null. UTF-8 input needs no converter.
  if (std::string_view(charset) == "UTF-8") return tavlen::utf8_lossy(bytes);
  Converter from = open_converter(charset);
  Converter to = open_converter("UTF-8");
  if (!from || !to) return tavlen::utf8_lossy(bytes);
  UErrorCode status = U_ZERO_ERROR;
  // Set on the reading side only, since that is where bytes can be unreadable.
  ucnv_setToUCallBack(from.get(), replacement_character, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return tavlen::utf8_lossy(bytes);
  std::string out;
  // Only a first guess at the size; the string grows if the text needs more.
  out.reserve(bytes.size() + bytes.size() / 2);
  const char* source = bytes.data();
  const char* const limit = source + bytes.size();
  UChar pivot[1024];
  // Equal pointers mean an empty pivot. Both live outside the loop because UTF-16 units read in
  // one round may still wait to be written in the next.
  UChar* pivot_source = pivot;
  UChar* pivot_target = pivot;
  char buffer[16 * 1024];
  // True for the first round only. A later reset would drop the converters' state in the middle of
  // the text.
  bool reset = true;
  // Each round fills the buffer once and goes on while ICU reports it full: 40 KiB of output takes
  // three rounds, of 16, 16 and 8 KiB. The status is cleared each time because ICU returns at once
  // when handed a failure. Flush is true throughout since the whole input is present, so a
  // sequence cut short at the end also becomes a replacement character.
  do {
    char* target = buffer;
    status = U_ZERO_ERROR;
    ucnv_convertEx(to.get(), from.get(), &target, buffer + sizeof buffer, &source, limit, pivot, &pivot_source,
                   &pivot_target, pivot + std::size(pivot), reset, true, &status);
    reset = false;
    // Appended before the status is tested, as a round that overflowed has still produced a full
    // buffer.
    out.append(buffer, static_cast<std::size_t>(target - buffer));
  } while (status == U_BUFFER_OVERFLOW_ERROR);
  // Whatever was converted so far is dropped, and the bytes are read afresh.
  if (U_FAILURE(status)) return tavlen::utf8_lossy(bytes);
  return out;
}

std::string decode_markup(std::string_view bytes) {
  // The mark is cut off here and in the next two cases, so it does not turn up as a character in
  // the text.
  if (bytes.starts_with("\xEF\xBB\xBF")) return tavlen::utf8_lossy(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return decode_charset(bytes.substr(2), "UTF-16LE");
  if (bytes.starts_with("\xFE\xFF")) return decode_charset(bytes.substr(2), "UTF-16BE");
  // Markup opens with "<", so a zero byte beside it shows sixteen-bit text and its byte order.
  // This must come before the UTF-8 test, which zero bytes pass.
  if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') return decode_charset(bytes, "UTF-16LE");
  if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<') return decode_charset(bytes, "UTF-16BE");
  // Text that reads as UTF-8 is UTF-8 whatever its declaration says: words of another encoding
  // beyond ASCII almost never read as UTF-8, and books declared Latin-1 but written in UTF-8 are
  // common. Read as ASCII, a declaration of sixteen-bit text is wrong about it.
  if (tavlen::is_valid_utf8(bytes)) return std::string(bytes);
  std::string_view declared = declared_encoding(bytes);
  // The XML declaration wins over a meta element, which is looked for only when the declaration
  // names nothing. An XML label that is unknown does not bring the search back to the meta
  // element.
  const char* charset = charset_for_label(declared.empty() ? meta_charset(bytes) : declared);
  // These bytes have already failed the UTF-8 test, so falling back to UTF-8 here means the lossy
  // reading.
  return decode_charset(bytes, charset && !sixteen_bit(charset) ? charset : "UTF-8");
}

}  // namespace tavlen::import
