// Web addresses: whether a text is an absolute URL, and the address an external link is written
// with, which every reader and writer shares.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavlen {

// True when the trimmed text starts with a URL scheme of at least two characters (an ASCII
// letter, then letters, digits, "+", "-" or "."), a colon and more text. "C:\..." is no URL.
bool is_absolute_url(std::string_view text);

// A mailto: address with only what a mail program may take from a link: the recipients, and the
// "subject" and "body" parameters (names in any case, percent-encoded or not); every other
// parameter ("attach=", "cc=", "bcc=" ...) and any fragment are dropped. The scheme is kept as
// written. A text that is no mailto: address is answered unchanged.
std::string mailto_with_safe_parameters(std::string_view address);

// The address an external link is written with, or none when the run stays plain text. Only http,
// https and mailto addresses (scheme in any case) become links, and only with something after
// "mailto:", or a host after "http://" or "https://"; other schemes ("javascript:", "file:") and
// addresses without one stay text. A mailto: address keeps only what
// mailto_with_safe_parameters keeps. Surrounding white space is dropped; white space and control
// characters inside, '"', '<', '>', the backslash, '^', '`', '{', '|', '}', '[' and ']' outside
// the host, a '%' not followed by two hex digits and every '#' after the first are percent-encoded.
// A host name beyond ASCII is written in its IDNA form; other characters, letters beyond ASCII
// among them, are kept as written.
std::optional<std::string> href_for_output(std::string_view href);

// An absolute http:// or https:// address as the HTTP client's parser reads it.
struct WebAddressParts {
  std::string scheme;      // lower case
  std::string host;        // lower case
  std::string port;        // the port, the scheme's default when none is written
  std::string path;        // with "." and ".." segments resolved
  bool has_user = false;   // a user name or password before the host
  std::string normalised;  // the whole address in the parser's normal form
};
// None when the text is no absolute http(s) address with a host, or holds white space, control
// characters or bytes beyond ASCII anywhere.
std::optional<WebAddressParts> parse_web_address(std::string_view address);

// The scheme of the window's local-file route, which serves the files of the folders it grants.
inline constexpr const char* kLocalFileScheme = "tavlen-asset";

// The address through which the window loads the local file at the absolute `path`:
// "tavlen-asset://localhost/" and the path with every byte but ASCII letters, digits, "-", ".",
// "_" and "~" percent-encoded ("/" too), so the address is safe inside a quoted CSS url().
std::string local_file_address(const std::filesystem::path& path);

}  // namespace tavlen
