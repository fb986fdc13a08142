// A picture fetched from a web address: the request through the shared HTTP client, the checks
// that the answer really is a picture, and the type it is stored as.
#pragma once

#include <string>
#include <string_view>

#include "common/http_client.h"
#include "common/result.h"
#include "pictures/picture_store.h"

namespace tavlen::pictures {

// The client settings of every picture download: the program's user agent, 15 s to connect,
// 60 s for the whole request, 10 s without a byte at most, the client's size cap, and only
// public addresses unless the tests allow local ones (tavlen::local_fetch_allowed).
tavlen::HttpOptions picture_http_options();

// Whether the address begins with "http://" or "https://", the scheme's letters in any case.
bool is_web_address(std::string_view address);

// The stored extension that a Content-Type header names: the type lower-cased and cut at ";",
// then its subtype: jpeg and jpg give "jpg"; gif, webp, avif as they are; svg+xml "svg"; anything
// else, or no type, "png".
std::string extension_for_content_type(std::string_view content_type);

// Downloads the picture at `url` and prepares it for the store. Errors, in order: "Only
// http/https URLs are supported"; the client's sentence (no connection, time-out, body too big);
// "Request failed: HTTP {code} {reason}" for a status outside 200 to 299; "That address didn't
// give a picture." when the body is no picture by its content. A HEIC body is converted as an
// upload is; a picture of another decodable type (BMP, TIFF) and a drawing (SVG) are stored as
// PNG, a drawing drawn as an imported one is, so that nothing it would run comes with it.
tavlen::Result<PreparedPicture> fetch_picture(const std::string& url,
                                              const tavlen::HttpOptions& options = picture_http_options());

}  // namespace tavlen::pictures
