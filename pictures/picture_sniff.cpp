// libmagic's verdict on a buffer. A magic cookie is not safe to share between threads, so each
// thread opens its own once and keeps it.
#include "pictures/picture_sniff.h"

#include <magic.h>

#include <array>
#include <cctype>
#include <charconv>

#include "common/text.h"

namespace tavlen::pictures {

namespace {

// Holds a libmagic handle with its database loaded, or null when opening or loading failed, so
// code that finds it non-null can query it at once.
struct Cookie {
  magic_t cookie = nullptr;
  Cookie() {
    // With `MAGIC_MIME_TYPE` the answer is the bare type, without a charset that would break
    // comparisons such as the one with "image/svg+xml".
    cookie = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
    // A null path loads libmagic's default database. After a failed load the handle is closed and
    // set to null, or the destructor would close it a second time.
    if (cookie && magic_load(cookie, nullptr) != 0) {
      magic_close(cookie);
      cookie = nullptr;
    }
  }
  ~Cookie() {
    if (cookie) magic_close(cookie);
  }
};

}  // namespace

std::string sniff_mime_type(std::string_view bytes) {
  // A cookie that failed to load stays null for the rest of the thread; each later call on that
  // thread then answers "application/octet-stream" without trying again.
  thread_local Cookie magic;
  // The returned text belongs to the cookie and is overwritten by its next query, so it is copied
  // into a string below.
  const char* type = magic.cookie ? magic_buffer(magic.cookie, bytes.data(), bytes.size()) : nullptr;
  std::string mime = type ? type : "application/octet-stream";
  return tavlen::ascii_lower(mime);
}

namespace {

// Reads four bytes, lowest first: 28 00 00 00 gives 40. The caller must make sure that `at + 4`
// does not pass the end. The cast through unsigned char keeps a byte of 0x80 or more from being
// sign-extended over the higher bits.
std::uint32_t le32(std::string_view b, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return value;
}

// An ISO media file ("ftyp" box first) of a HEIF or AVIF brand.
PictureFormat iso_media_brand(std::string_view b) {
  static constexpr std::array<std::string_view, 10> kHeif = {"heic", "heix", "hevc", "hevx", "heim",
                                                             "heis", "hevm", "hevs", "mif1", "msf1"};
  // The box starts with a four-byte size, then "ftyp", then the four-byte major brand, hence the
  // minimum of 12. The compatible brands that may follow are not read.
  if (b.size() < 12 || b.substr(4, 4) != "ftyp") return PictureFormat::none;
  const std::string_view brand = b.substr(8, 4);
  if (brand == "avif" || brand == "avis") return PictureFormat::avif;
  for (auto known : kHeif)
    if (brand == known) return PictureFormat::heif;
  return PictureFormat::none;
}

// Markup that opens, after white space and a byte order mark, with "<" and has an <svg> element
// near its start; librsvg tells the rest.
bool svg_text(std::string_view b) {
  if (b.starts_with("\xEF\xBB\xBF")) b.remove_prefix(3);
  // The search yields npos for empty or blank text, which must be ruled out before `b[start]` is
  // read.
  const auto start = b.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || b[start] != '<') return false;
  // The limit counts from after the byte order mark. A drawing whose "<svg" begins beyond it, say
  // after a very long comment, is not recognised.
  return b.substr(0, 4096).find("<svg") != std::string_view::npos;
}

// "BM" and one of the info header sizes Windows and OS/2 write.
bool bmp_header(std::string_view b) {
  // The file header takes 14 bytes and the smallest info header 12, so 26 bytes also cover the
  // size field read at offset 14.
  if (b.size() < 26 || !b.starts_with("BM")) return false;
  const std::uint32_t info = le32(b, 14);
  return info == 12 || info == 16 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 ||
         info == 124;
}

}  // namespace

PictureFormat picture_format(std::string_view b) {
  if (b.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return PictureFormat::png;
  if (b.starts_with("\xFF\xD8")) return PictureFormat::jpeg;
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return PictureFormat::gif;
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return PictureFormat::webp;
  // The lengths are given because these signatures contain a zero byte, at which a plain literal
  // would end: "MM\0*" would shrink to "MM" and match far too much.
  if (b.starts_with(std::string_view("II*\0", 4)) || b.starts_with(std::string_view("MM\0*", 4)) ||
      b.starts_with(std::string_view("II+\0", 4)) || b.starts_with(std::string_view("MM\0+", 4)))
    return PictureFormat::tiff;
  if (PictureFormat iso = iso_media_brand(b); iso != PictureFormat::none) return iso;
  if (bmp_header(b)) return PictureFormat::bmp;
  // Comes last because it is the only test that searches the text instead of comparing bytes at
  // fixed places.
  if (svg_text(b)) return PictureFormat::svg;
  return PictureFormat::none;
}

std::string_view stored_extension(PictureFormat format) {
  switch (format) {
    case PictureFormat::png: return "png";
    case PictureFormat::jpeg: return "jpg";
    case PictureFormat::gif: return "gif";
    case PictureFormat::webp: return "webp";
    case PictureFormat::avif: return "avif";
    case PictureFormat::svg: return "svg";
    case PictureFormat::none:
    case PictureFormat::tiff:
    case PictureFormat::heif:
    case PictureFormat::bmp: break;
  }
  return {};
}

bool extension_names(std::string_view extension, PictureFormat format) {
  switch (format) {
    case PictureFormat::jpeg: return extension == "jpg" || extension == "jpeg";
    case PictureFormat::tiff: return extension == "tif" || extension == "tiff";
    case PictureFormat::heif: return extension == "heic" || extension == "heif";
    case PictureFormat::bmp: return extension == "bmp";
    case PictureFormat::none: return false;
    // Reached only by formats with a single, non-empty stored extension, so an empty extension
    // matches nothing.
    default: return extension == stored_extension(format);
  }
}

bool svg_is_self_contained(std::string_view bytes) {
  // Lower-casing catches every spelling. The search covers the whole text, so the words count even
  // inside a comment.
  const std::string lower = tavlen::ascii_lower(bytes);
  return lower.find("<!doctype") == std::string::npos && lower.find("<!entity") == std::string::npos;
}

}  // namespace tavlen::pictures

namespace tavlen::pictures {

namespace {

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A number as SVG writes a length or a viewBox entry, read the same under every locale.
std::optional<double> svg_number(std::string_view text) {
  double value = 0;
  // Only the start of the text has to be a number: "640;" gives 640. `from_chars` skips no leading
  // white space, so the caller strips separators first.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::optional<double> svg_length(std::string_view text) {
  text = tavlen::trim_white_space(text);
  if (text.ends_with("px")) text.remove_suffix(2);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the text: "120px" gives 120, while "50%" and "2em" give none because
  // characters are left over.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::pair<double, double>> svg_declared_size(std::string_view bytes) {
  std::size_t at = bytes.find("<svg");
  // Passes over longer element names that merely begin with "<svg", such as "<svgfoo". The npos
  // test stands first so that `at + 4` cannot wrap.
  while (at != std::string_view::npos && at + 4 < bytes.size() && !xml_space(bytes[at + 4]) && bytes[at + 4] != '>' &&
         bytes[at + 4] != '/')
    at = bytes.find("<svg", at + 4);
  if (at == std::string_view::npos) return std::nullopt;
  std::optional<std::string_view> width, height, view_box;
  std::size_t i = at + 4;
  const std::size_t n = bytes.size();
  while (i < n) {
    while (i < n && xml_space(bytes[i])) ++i;
    if (i >= n || bytes[i] == '>' || bytes[i] == '/') break;
    std::size_t name = i;
    while (i < n && bytes[i] != '=' && !xml_space(bytes[i]) && bytes[i] != '>') ++i;
    std::string_view attribute = bytes.substr(name, i - name);
    while (i < n && xml_space(bytes[i])) ++i;
    if (i >= n || bytes[i] != '=') return std::nullopt;
    ++i;
    while (i < n && xml_space(bytes[i])) ++i;
    if (i >= n || (bytes[i] != '"' && bytes[i] != '\'')) return std::nullopt;
    // Looks for the same quote that opened the value, so a ">" or the other kind of quote inside
    // it does not end the tag.
    std::size_t close = bytes.find(bytes[i], i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view value = bytes.substr(i + 1, close - i - 1);
    i = close + 1;
    if (attribute == "width") width = value;
    else if (attribute == "height") height = value;
    else if (attribute == "viewBox") view_box = value;
  }
  if (width && height) {
    auto w = svg_length(*width), h = svg_length(*height);
    if (w && h) return std::pair{*w, *h};
    // A viewBox does not stand in for lengths that are present but not plain: width="100%"
    // height="100%" gives none.
    return std::nullopt;
  }
  if (width || height || !view_box) return std::nullopt;
  double numbers[4];
  std::string_view rest = *view_box;
  // For "0 0 640 480" the loop fills 0, 0, 640 and 480, and the last two are the size. Commas
  // separate as well as white space does; fewer than four numbers give none.
  for (double& number : numbers) {
    while (!rest.empty() && (xml_space(rest.front()) || rest.front() == ',')) rest.remove_prefix(1);
    auto value = svg_number(rest);
    if (!value) return std::nullopt;
    number = *value;
    while (!rest.empty() && !xml_space(rest.front()) && rest.front() != ',') rest.remove_prefix(1);
  }
  return std::pair{numbers[2], numbers[3]};
}

std::optional<std::string> svg_without_doctype(std::string_view bytes) {
  const std::string lower = tavlen::ascii_lower(bytes);
  // Offsets found in `lower` are used on `bytes` below, which relies on lower-casing leaving every
  // byte at its place.
  if (lower.find("<!entity") != std::string::npos) return std::nullopt;
  const std::size_t at = lower.find("<!doctype");
  if (at == std::string::npos) return std::string(bytes);
  if (lower.find("<!doctype", at + 1) != std::string::npos || lower.find("<svg") < at) return std::nullopt;
  // <!DOCTYPE name (SYSTEM "uri" | PUBLIC "id" "uri")? S? '>' and nothing else: no "[" subset.
  std::size_t i = at + 9;
  const std::size_t n = bytes.size();
  // Answers whether any space was passed: some places in the declaration require it, others merely
  // allow it.
  auto skip_space = [&] {
    std::size_t from = i;
    while (i < n && xml_space(bytes[i])) ++i;
    return i > from;
  };
  // Moves past one quoted text, or leaves `i` where it was and answers false.
  auto literal = [&] {
    if (i >= n || (bytes[i] != '"' && bytes[i] != '\'')) return false;
    std::size_t close = bytes.find(bytes[i], i + 1);
    if (close == std::string_view::npos) return false;
    i = close + 1;
    return true;
  };
  if (!skip_space()) return std::nullopt;
  std::size_t name = i;
  while (i < n && !xml_space(bytes[i]) && bytes[i] != '>' && bytes[i] != '[') ++i;
  if (i == name) return std::nullopt;
  skip_space();
  // These keywords are matched in upper case only; any other word stays unread and fails the test
  // for ">" below.
  if (bytes.substr(i, 6) == "PUBLIC") {
    i += 6;
    if (!skip_space() || !literal()) return std::nullopt;
    skip_space();
    if (i < n && bytes[i] != '>' && !literal()) return std::nullopt;
  } else if (bytes.substr(i, 6) == "SYSTEM") {
    i += 6;
    if (!skip_space() || !literal()) return std::nullopt;
  }
  skip_space();
  // An internal subset is refused here, since its "[" stands where the ">" must be.
  if (i >= n || bytes[i] != '>') return std::nullopt;
  // What stands before the declaration is kept: an XML declaration, a document type and a drawing
  // come out as the XML declaration and the drawing.
  std::string out(bytes.substr(0, at));
  out.append(bytes.substr(i + 1));
  return out;
}

}  // namespace tavlen::pictures
