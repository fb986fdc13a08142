// libmagic's verdict on a buffer. A magic cookie is not safe to share between threads, so each
// thread opens its own once and keeps it.
#include "pictures/picture_sniff.h"

#include <magic.h>

#include <cctype>

#include "common/text.h"

namespace tavlen::pictures {

namespace {

struct Cookie {
  magic_t cookie = nullptr;
  Cookie() {
    cookie = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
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
  thread_local Cookie magic;
  const char* type = magic.cookie ? magic_buffer(magic.cookie, bytes.data(), bytes.size()) : nullptr;
  std::string mime = type ? type : "application/octet-stream";
  return tavlen::ascii_lower(mime);
}

bool svg_is_self_contained(std::string_view bytes) {
  const std::string lower = tavlen::ascii_lower(bytes);
  return lower.find("<!doctype") == std::string::npos && lower.find("<!entity") == std::string::npos;
}

}  // namespace tavlen::pictures
