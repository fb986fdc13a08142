// Picture downloads. The content type only names the extension when the body's own type (read by
// libmagic) says nothing more precise, so a server that labels a JPEG "image/png" still gives a
// ".jpg", and a page of HTML is never stored as a picture.
#include "pictures/web_fetch.h"

#include <cctype>

#include "common/text.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_sniff.h"

namespace tavlen::pictures {

namespace {

const char* reason_phrase(long status) {
  switch (status) {
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

// The stored extension of a type libmagic found; "" for a type that is no storable picture.
std::string extension_for_sniffed(std::string_view mime) {
  if (mime == "image/jpeg") return "jpg";
  if (mime == "image/png") return "png";
  if (mime == "image/gif") return "gif";
  if (mime == "image/webp") return "webp";
  if (mime == "image/avif") return "avif";
  if (mime == "image/svg+xml" || mime == "image/svg") return "svg";
  return "";
}

bool looks_like_svg(std::string_view body, std::string_view sniffed) {
  bool textual = (sniffed.starts_with("text/") && sniffed != "text/html") || sniffed.ends_with("/xml");
  return textual && tavlen::ascii_lower(body.substr(0, 4096)).find("<svg") != std::string::npos;
}

}  // namespace

tavlen::HttpOptions picture_http_options() {
  tavlen::HttpOptions options;
  options.connect_timeout = std::chrono::seconds(15);
  options.total_timeout = std::chrono::seconds(60);
  options.stall_timeout = std::chrono::seconds(10);
  options.user_agent = "Mozilla/5.0 (compatible; Tavlen/1.0)";
  // A picture's address comes from a pasted page or an imported file: it must not reach this
  // computer or the local network.
  options.public_addresses_only = !tavlen::local_fetch_allowed();
  return options;
}

bool is_web_address(std::string_view address) {
  std::string head = tavlen::ascii_lower(address.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

std::string extension_for_content_type(std::string_view content_type) {
  std::string type = tavlen::ascii_lower(content_type.substr(0, content_type.find(';')));
  std::string_view mime = tavlen::trim_white_space(type);
  std::size_t slash = mime.find('/');
  std::string_view subtype = slash == std::string_view::npos ? std::string_view() : tavlen::trim_white_space(mime.substr(slash + 1));
  if (subtype == "jpeg" || subtype == "jpg") return "jpg";
  if (subtype == "gif" || subtype == "webp" || subtype == "avif") return std::string(subtype);
  if (subtype == "svg+xml") return "svg";
  return "png";
}

namespace {

tavlen::Result<PreparedPicture> fetched_picture(const std::string& url, const tavlen::HttpOptions& options) {
  if (!is_web_address(url)) return tavlen::err("Only http/https URLs are supported");
  auto response = tavlen::http_get(url, options);
  if (!response) return response.take_error();
  if (response->status < 200 || response->status > 299) {
    std::string reason = reason_phrase(response->status);
    return tavlen::err("Request failed: HTTP " + std::to_string(response->status) + (reason.empty() ? "" : " " + reason));
  }
  static const char* kNoPicture = "That address didn't give a picture.";
  std::string sniffed = sniff_mime_type(response->body);
  std::string declared = extension_for_content_type(response->content_type);
  if (sniffed == "image/heic" || sniffed == "image/heif" || sniffed == "image/heic-sequence" || sniffed == "image/heif-sequence")
    return image_for_project("heic", std::move(response->body));
  std::string ext = extension_for_sniffed(sniffed);
  const bool textual = declared == "svg" || sniffed.starts_with("text/") || sniffed.ends_with("/xml");
  if (ext == "svg" || (ext.empty() && textual)) {
    if (ext.empty() && !looks_like_svg(response->body, sniffed)) return tavlen::err(kNoPicture);
    // A drawing from the web comes in drawn, as an imported one does: its scripts, handlers and
    // links to scripts never reach the book, nor an e-book that would then have to declare them.
    auto png = picture_to_png(response->body, kMaxPicturePixels, PictureOrigin::outside);
    if (!png) return tavlen::err(png.error() == kDrawingOutOfProportion ? png.error() : kNoPicture);
    return PreparedPicture{"png", std::move(*png)};
  }
  if (!ext.empty()) return PreparedPicture{ext, std::move(response->body)};
  if (textual) return tavlen::err(kNoPicture);
  if (sniffed.starts_with("image/")) {
    auto png = picture_to_png(response->body, 0, PictureOrigin::outside);
    if (png) return PreparedPicture{"png", std::move(*png)};
  }
  return tavlen::err(kNoPicture);
}

}  // namespace

tavlen::Result<PreparedPicture> fetch_picture(const std::string& url, const tavlen::HttpOptions& options) {
  auto picture = fetched_picture(url, options);
  if (!picture) return picture;
  return checked_picture(std::move(*picture));
}

}  // namespace tavlen::pictures
