// Fetching web pages: the request, the charset by WHATWG label through ICU, and the
// readable-text measure in one pass.
#include "import/web_page.h"


#include "common/text.h"
#include "import/internal/text_encodings.h"

namespace tavlen::import {

namespace {

// Fetches a web page and turns it into UTF-8 text, or into a sentence for the user when that
// fails. fetch_page_html drives the rest: it sorts transport failures and statuses, lets
// is_page_text judge the raw bytes, converts them with decode_page and measures the result with
// readable_text_len. The order matters, because the binary test needs undecoded bytes while the
// measure walks UTF-8.
bool ascii_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The charset a Content-Type names, as an ICU name; none when the header is not visible ASCII,
// is no media type, or names no known label.
const char* declared_charset(std::string_view content_type) {
  if (content_type.empty()) return nullptr;
  for (char c : content_type)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return nullptr;
  std::string lowered = tavlen::ascii_lower(content_type);
  std::string_view rest = lowered;
  std::size_t semi = rest.find(';');
  if (rest.substr(0, semi).find('/') == std::string_view::npos) return nullptr;
  while (semi != std::string_view::npos) {
    // Cutting up to and including the semicolon before any test means every `continue` below
    // already stands at the next parameter. For `text/html; Charset="UTF-8"` the parameter becomes
    // `charset="utf-8"` and the value, unquoted, `utf-8`.
    rest.remove_prefix(semi + 1);
    semi = rest.find(';');
    std::string_view parameter = rest.substr(0, semi);
    while (!parameter.empty() && ascii_space(parameter.front())) parameter.remove_prefix(1);
    if (!parameter.starts_with("charset=")) continue;
    std::string_view value = parameter.substr(8);
    while (!value.empty() && ascii_space(value.back())) value.remove_suffix(1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // The first charset parameter decides: an unknown label ends the search with null, and
    // decode_page then falls back to UTF-8.
    return charset_for_label(value);
  }
  return nullptr;
}

}  // namespace

HttpOptions page_http_options() {
  HttpOptions options;
  options.connect_timeout = std::chrono::seconds(15);
  options.total_timeout = std::chrono::seconds(60);
  options.user_agent = "Mozilla/5.0 (compatible; Tavlen/1.0)";
  options.headers = {{"Accept", "*/*"}};
  options.max_response_size = kMaxPageSize;
  options.max_redirects = 10;
  options.public_addresses_only = !tavlen::local_fetch_allowed();
  return options;
}

std::size_t readable_text_len(std::string_view html) {
  // Each number is the name's length plus one, the bytes that must follow "<" so that the
  // character after the name can be read without leaving the string.
  static constexpr std::pair<std::string_view, std::size_t> kSkipped[] = {
      {"script", 7}, {"style", 6}, {"noscript", 9}, {"template", 9}, {"title", 6}};
  // Positions found in this copy are used in `html` and the other way round, so lowering must keep
  // every byte in its place.
  const std::string lower = tavlen::ascii_lower(html);
  std::size_t count = 0;
  // Starts true so that leading white space counts nothing. Tags leave it alone, so "a <b> b"
  // gives 3: the second space follows a space already counted.
  bool last_space = true;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c != '<') {
      if (ascii_space(c)) {
        if (!last_space) ++count;
        last_space = true;
        ++i;
      } else {
        ++count;
        last_space = false;
        // Steps over a whole UTF-8 sequence so that "é" counts as one character; the minimum of 1
        // keeps the loop moving whatever length is answered.
        i += std::max<std::size_t>(1, tavlen::utf8_sequence_length(html, i));
      }
      continue;
    }
    bool skipped = false;
    for (const auto& [name, need] : kSkipped) {
      if (html.size() - i - 1 < need || lower.compare(i + 1, name.size(), name) != 0) continue;
      const char after = lower[i + 1 + name.size()];
      // The name must end here, or "<styles>" would be taken for "<style>" and the text after it
      // dropped.
      if (!ascii_space(after) && after != '/' && after != '>') continue;
      std::size_t close = lower.find("</" + std::string(name), i);
      if (close == std::string::npos) return count;
      std::size_t gt = lower.find('>', close);
      if (gt == std::string::npos) return count;
      i = gt + 1;
      skipped = true;
      break;
    }
    if (skipped) continue;
    std::size_t gt = html.find('>', i);
    if (gt == std::string_view::npos) return count;
    i = gt + 1;
  }
  return count;
}

std::string decode_page(std::string_view body, std::string_view content_type) {
  // A byte-order mark outranks the header, so these tests come before the Content-Type is looked
  // at.
  if (body.starts_with("\xEF\xBB\xBF")) return tavlen::utf8_lossy(body.substr(3));
  if (body.starts_with("\xFF\xFE")) return decode_charset(body.substr(2), "UTF-16LE");
  if (body.starts_with("\xFE\xFF")) return decode_charset(body.substr(2), "UTF-16BE");
  const char* charset = declared_charset(content_type);
  return decode_charset(body, charset ? charset : "UTF-8");
}

bool is_page_text(std::string_view body, std::string_view content_type) {
  // Parameters are cut off first, so "application/xhtml+xml; charset=utf-8" passes by its "+xml"
  // ending, while "application/pdf" is refused. A missing type passes on to the byte tests.
  std::string type = tavlen::ascii_lower(content_type.substr(0, content_type.find(';')));
  std::string_view mime = tavlen::trim_white_space(type);
  if (!mime.empty() && !mime.starts_with("text/") && !mime.ends_with("/xml") && !mime.ends_with("+xml")) return false;
  if (body.starts_with("\x1F\x8B") || body.starts_with("\x28\xB5\x2F\xFD") || body.starts_with("PK\x03\x04"))
    return false;  // gzip, Zstandard, ZIP
  // Must come before the NUL search: in UTF-16 each ASCII letter carries a zero byte, and such a
  // page would otherwise count as binary.
  if (body.starts_with("\xFF\xFE") || body.starts_with("\xFE\xFF")) return true;
  return body.substr(0, 4096).find('\0') == std::string_view::npos;
}

Result<std::string> fetch_page_html(const std::string& url, const HttpOptions& options) {
  HttpFailure failure = HttpFailure::other;
  auto response = tavlen::http_get(url, options, &failure);
  if (!response) {
    if (failure == HttpFailure::local_address) return tavlen::err(kPageLocal);
    if (failure == HttpFailure::certificate) return tavlen::err(kPageCertificate);
    if (failure == HttpFailure::redirect_loop) return tavlen::err(kPageRedirectLoop);
    if (failure == HttpFailure::redirect_refused) return tavlen::err(kPageRedirectRefused);
    return tavlen::err(failure == HttpFailure::too_large ? kPageRefused : kPageUnreachable);
  }
  if (response->status == 404 || response->status == 410) return tavlen::err(kPageMissing);
  if (response->status < 200 || response->status > 299) return tavlen::err(kPageRefused);
  if (!is_page_text(response->body, response->content_type)) return tavlen::err(kPageNotText);
  std::string text = decode_page(response->body, response->content_type);
  // Measured on decoded text, since in raw UTF-16 the bytes would be miscounted. A page that
  // answers 2xx but holds too little to read ends like a refusal.
  if (readable_text_len(text) < kMinReadableChars) return tavlen::err(kPageRefused);
  return text;
}

}  // namespace tavlen::import
