// Web pages fetched by their address: the GET with its answers turned into the user's sentences,
// the page's text decoded by its byte-order mark or declared charset, and the measure of the
// text a reader would see in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/http_client.h"
#include "common/result.h"

namespace tavlen::import {

inline constexpr const char* kPageUnreachable =
    "Tavlen couldn't reach that page. Check your internet connection and the link, then try again.";
inline constexpr const char* kPageMissing = "That page doesn't exist. Check the link and try again.";
inline constexpr const char* kPageRefused =
    "This website won't let Tavlen show it. Open it in your browser, right-click the page, choose Print, and save it "
    "as a PDF. Then click Import PDF below.";

inline constexpr const char* kPageLocal =
    "Tavlen doesn't fetch addresses on this computer or your local network. Save the page in your browser, then "
    "import it with Import PDF below.";

inline constexpr const char* kPageCertificate =
    "The website's certificate could not be verified, so Tavlen didn't fetch the page. Check the link, then try "
    "again.";
inline constexpr const char* kPageRedirectLoop =
    "That page keeps sending Tavlen on to other addresses without end, so it wasn't fetched. Open it in your "
    "browser to see where it goes.";
inline constexpr const char* kPageRedirectRefused =
    "That page sends Tavlen on to an address it won't follow: a plain http:// address after a secure one, or one "
    "that isn't a web address. Open it in your browser to see where it goes.";
inline constexpr const char* kPageNotText =
    "That address gives a file, not a web page. Open it in your browser to see what it is.";

// A page with at least this many readable characters is worth keeping.
inline constexpr std::size_t kMinReadableChars = 200;
// Pages are held whole in memory; a larger body is refused as a page that cannot be shown.
inline constexpr std::uint64_t kMaxPageSize = 20ull << 20;

// How pages are fetched: a plain GET with the user agent and time-outs of every web request of
// the program, Accept "*/*", at most 10 redirects, bodies up to kMaxPageSize, and only to public
// addresses unless the environment variable TAVLEN_ALLOW_LOCAL_FETCH is "1" (tests serve pages
// on 127.0.0.1).
HttpOptions page_http_options();

// The characters a reader would see: text outside tags, each run of ASCII white space counted
// once (none at the start), the content of script, style, noscript, template and title elements
// left out; entities count as written. Stops at an unclosed tag or skipped element.
std::size_t readable_text_len(std::string_view html);

// The body decoded to UTF-8: by its byte-order mark (removed), else the charset the Content-Type
// names (a WHATWG label), else as UTF-8; malformed bytes become U+FFFD.
std::string decode_page(std::string_view body, std::string_view content_type);

// Whether a body is text a page can be read from: its Content-Type, when it has one, is a text
// or XML type, and its first bytes are neither compressed nor binary (a NUL byte outside
// UTF-16).
bool is_page_text(std::string_view body, std::string_view content_type);

// Fetches the page at `url`; its text, or kPageUnreachable (no answer, time-out, unusable
// address), kPageLocal (an address of this computer or its local network), kPageCertificate (a
// certificate that could not be verified), kPageMissing (404, 410), kPageNotText (a body that is
// no text) or kPageRefused (any other status outside 2xx, a body past the limit, fewer than
// kMinReadableChars readable characters).
Result<std::string> fetch_page_html(const std::string& url, const HttpOptions& options);

}  // namespace tavlen::import
