// Web addresses: whether a text is an absolute URL, and the address an external link is written
// with, shared by the readers and the writers.
#include "common/web_address.h"

#include <curl/curl.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

#include "common/text.h"

namespace tavlen {

namespace {

// Checks, cleans and takes apart addresses, mostly by scanning the bytes by hand.
// `href_for_output` trims a link, passes it through `mailto_with_safe_parameters`, finds the host,
// sends that through `ascii_host`, and percent-encodes the pieces before, in and after it in
// order. `local_file_address` builds its own kind of address from a path, and `parse_web_address`
// leaves the splitting to libcurl. The functions keep no state between calls, apart from one ICU
// converter that is opened once and then shared.
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The host and port of a web address with a name beyond ASCII in its IDNA form ("xn--…"), which
// every reader resolves; other hosts, and names that do not convert, as written.
std::string ascii_host(std::string_view host_port) {
  if (std::all_of(host_port.begin(), host_port.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(host_port);
  }
  // Opened when the first host beyond ASCII arrives and closed at program exit. If ICU cannot open
  // it, `idna` stays null and such hosts are returned as written.
  struct Converter {
    UIDNA* idna = nullptr;
    Converter() {
      UErrorCode status = U_ZERO_ERROR;
      idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
      if (U_FAILURE(status)) idna = nullptr;
    }
    ~Converter() {
      if (idna) uidna_close(idna);
    }
  };
  static const Converter converter;  // immutable once opened, so threads may share it
  if (!converter.idna) return std::string(host_port);
  // The port is cut off before the conversion and put back after it: "bücher.de:8080" converts
  // "bücher.de" and gives "xn--bcher-kva.de:8080".
  const std::size_t port = host_port.find(':');
  const std::string_view host = host_port.substr(0, port);
  char buffer[256];
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToASCII_UTF8(converter.idna, host.data(), static_cast<int32_t>(host.size()), buffer,
                                                sizeof buffer, &info, &status);
  // ICU reports a bad name in `info.errors` while `status` still says success, so both are tested.
  // A result too long for the buffer is a failure status and also leaves the host as written.
  if (U_FAILURE(status) || info.errors != 0 || length <= 0) return std::string(host_port);
  return std::string(buffer, static_cast<std::size_t>(length)) +
         std::string(port == std::string_view::npos ? std::string_view() : host_port.substr(port));
}

}  // namespace

bool is_absolute_url(std::string_view text) {
  text = tavlen::trim_white_space(text);
  if (text.empty() || !ascii_letter(text[0])) return false;
  std::size_t i = 1;
  while (i < text.size() && (ascii_letter(text[i]) || ascii_digit(text[i]) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.')) {
    ++i;
  }
  // `i` is now the length of the scheme. "C:\x" stops with `i` at 1 and is refused, "ab:" fails
  // for want of text after the colon, and "ab:c" passes.
  return i >= 2 && i < text.size() && text[i] == ':' && i + 1 < text.size();
}

std::string mailto_with_safe_parameters(std::string_view address) {
  if (address.size() < 7 || !ascii_equal_ignoring_case(address.substr(0, 7), "mailto:")) return std::string(address);
  // The fragment goes first, so that a "?" or "&" behind the "#" is not taken for the start of a
  // parameter.
  address = address.substr(0, address.find('#'));
  const std::size_t question = address.find('?');
  std::string out(address.substr(0, question));
  if (question == std::string_view::npos) return out;
  // Decodes a name for the comparison alone, so "%73ubject" counts as "subject"; the parameter
  // itself is copied as written. Both hex digits are checked before `std::stoi`, which would throw
  // on anything else.
  auto decoded_name = [](std::string_view name) {
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (name[i] == '%' && i + 2 < name.size() && is_ascii_xdigit(name[i + 1]) && is_ascii_xdigit(name[i + 2])) {
        plain += static_cast<char>(std::stoi(std::string(name.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        plain += name[i];
      }
    }
    return ascii_lower(plain);
  };
  std::string_view rest = address.substr(question + 1);
  // Becomes "&" after the first kept parameter, so "?cc=x&subject=Hi&body=Yo" gives
  // "?subject=Hi&body=Yo". When none is kept, no "?" is written either.
  char joiner = '?';
  while (true) {
    const std::size_t amp = rest.find('&');
    const std::string_view parameter = rest.substr(0, amp);
    const std::string name = decoded_name(parameter.substr(0, parameter.find('=')));
    if (name == "subject" || name == "body") {
      out += joiner;
      out += parameter;
      joiner = '&';
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return out;
}

std::optional<std::string> href_for_output(std::string_view given) {
  given = tavlen::trim_white_space(given);
  const std::string kept = mailto_with_safe_parameters(given);
  std::string_view href = kept;
  const auto colon = href.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string scheme;
  for (char c : href.substr(0, colon)) scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // A web address has a host: "[" and "]" may stand there around an IPv6 address, nowhere else.
  std::size_t host_begin = href.size(), host_end = href.size();
  if (scheme == "mailto") {
    // Measured after the parameters were filtered: "mailto:?cc=x" has shrunk to "mailto:" by now
    // and gives no link.
    if (colon + 1 == href.size()) return std::nullopt;
  } else if (scheme == "http" || scheme == "https") {
    if (href.substr(colon + 1, 2) != "//") return std::nullopt;
    const std::size_t authority = colon + 3;
    const std::size_t authority_end = std::min(href.find_first_of("/?#", authority), href.size());
    const std::size_t at = href.substr(authority, authority_end - authority).rfind('@');
    host_begin = at == std::string_view::npos ? authority : authority + at + 1;
    host_end = authority_end;
    if (host_begin == host_end) return std::nullopt;
  } else {
    return std::nullopt;
  }
  std::string out;
  out.reserve(href.size());
  // Shared by the calls of `append` below, so the first "#" of the whole address stays and later
  // ones are encoded: "a#b#c" gives "a#b%23c".
  bool fragment = false;
  auto append = [&](std::string_view piece, bool brackets) {
    static constexpr std::string_view kEncoded = " \"<>\\^`{|}";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    auto hex = [](char c) { return ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const auto c = static_cast<unsigned char>(piece[i]);
      bool encode = c < 0x20 || c == 0x7f || kEncoded.find(static_cast<char>(c)) != std::string_view::npos ||
                    (!brackets && (c == '[' || c == ']'));
      // An existing escape is left alone, so it is not encoded twice; a stray "%" becomes "%25",
      // as in "%zz" to "%25zz".
      if (c == '%') encode = !(i + 2 < piece.size() && hex(piece[i + 1]) && hex(piece[i + 2]));
      if (c == '#') {
        encode = fragment;
        fragment = true;
      }
      if (!encode) {
        out += static_cast<char>(c);
        continue;
      }
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0xf];
    }
  };
  append(href.substr(0, host_begin), false);
  // A mailto: address left `host_begin` at the end, so the first call has already written all of
  // it. For a web address the host is not empty here, which `host.front()` relies on.
  if (host_begin < href.size()) {
    const std::string_view host = href.substr(host_begin, host_end - host_begin);
    append(ascii_host(host), host.front() == '[');
  }
  append(href.substr(host_end), false);
  return out;
}

std::string local_file_address(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string address = std::string(kLocalFileScheme) + "://localhost/";
  for (const char c : path.string()) {
    if (ascii_letter(c) || ascii_digit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      address += c;
    } else {
      // Through `unsigned char`, because a negative `char` would give a negative index into
      // `kHex`. A space, 0x20, becomes "%20".
      const auto byte = static_cast<unsigned char>(c);
      address += '%';
      address += kHex[byte >> 4];
      address += kHex[byte & 0xF];
    }
  }
  return address;
}

std::optional<WebAddressParts> parse_web_address(std::string_view address) {
  for (unsigned char c : address)
    if (c <= 0x20 || c >= 0x7F) return std::nullopt;
  // Frees the handle on every return path.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  // With no flags set, libcurl does not guess a scheme, so "example.com/a" is refused here.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Copies one part out and frees libcurl's string; a part that is absent gives none.
  auto part = [&](CURLUPart which, unsigned flags = 0) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(url.get(), which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  };
  WebAddressParts parts;
  // The flag makes libcurl fill in the default port, "443" for https, where the address names
  // none.
  auto scheme = part(CURLUPART_SCHEME), host = part(CURLUPART_HOST), port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto path = part(CURLUPART_PATH), whole = part(CURLUPART_URL);
  if (!scheme || !host || host->empty() || !port || !path || !whole) return std::nullopt;
  parts.scheme = ascii_lower(*scheme);
  if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
  parts.host = ascii_lower(*host);
  parts.port = *port;
  parts.path = *path;
  parts.has_user = part(CURLUPART_USER).has_value() || part(CURLUPART_PASSWORD).has_value();
  parts.normalised = *whole;
  return parts;
}

}  // namespace tavlen
