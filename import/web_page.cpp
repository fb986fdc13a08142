// Fetching web pages: the request, the charset by WHATWG label through ICU, and the
// readable-text measure in one pass.
#include "import/web_page.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "common/text.h"

namespace tavlen::import {

namespace {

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
    rest.remove_prefix(semi + 1);
    semi = rest.find(';');
    std::string_view parameter = rest.substr(0, semi);
    while (!parameter.empty() && ascii_space(parameter.front())) parameter.remove_prefix(1);
    if (!parameter.starts_with("charset=")) continue;
    std::string_view value = parameter.substr(8);
    while (!value.empty() && ascii_space(value.back())) value.remove_suffix(1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    for (const auto& [label, name] : kLabels)
      if (value == label) return name;
    return nullptr;
  }
  return nullptr;
}

std::string convert(std::string_view bytes, const char* charset) {
  if (std::string_view(charset) == "UTF-8") return tavlen::utf8_lossy(bytes);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset, &status), ucnv_close);
  if (U_FAILURE(status) || !converter) return tavlen::utf8_lossy(bytes);
  std::vector<UChar> units(bytes.size() * 2 + 16);
  status = U_ZERO_ERROR;
  int32_t length = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                 static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return tavlen::utf8_lossy(bytes);
  std::string out(static_cast<std::size_t>(length) * 3 + 4, '\0');
  int32_t written = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written, units.data(), length, 0xFFFD, nullptr,
                     &status);
  if (U_FAILURE(status)) return tavlen::utf8_lossy(bytes);
  out.resize(static_cast<std::size_t>(written));
  return out;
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
  const char* allow = std::getenv("TAVLEN_ALLOW_LOCAL_FETCH");
  options.public_addresses_only = !(allow && std::string_view(allow) == "1");
  return options;
}

std::size_t readable_text_len(std::string_view html) {
  static constexpr std::pair<std::string_view, std::size_t> kSkipped[] = {
      {"script", 7}, {"style", 6}, {"noscript", 9}, {"template", 9}, {"title", 6}};
  const std::string lower = tavlen::ascii_lower(html);
  std::size_t count = 0;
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
        i += std::max<std::size_t>(1, tavlen::utf8_sequence_length(html, i));
      }
      continue;
    }
    bool skipped = false;
    for (const auto& [name, need] : kSkipped) {
      if (html.size() - i - 1 < need || lower.compare(i + 1, name.size(), name) != 0) continue;
      const char after = lower[i + 1 + name.size()];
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
  if (body.starts_with("\xEF\xBB\xBF")) return tavlen::utf8_lossy(body.substr(3));
  if (body.starts_with("\xFF\xFE")) return convert(body.substr(2), "UTF-16LE");
  if (body.starts_with("\xFE\xFF")) return convert(body.substr(2), "UTF-16BE");
  const char* charset = declared_charset(content_type);
  return convert(body, charset ? charset : "UTF-8");
}

Result<std::string> fetch_page_html(const std::string& url, const HttpOptions& options) {
  HttpFailure failure = HttpFailure::other;
  auto response = tavlen::http_get(url, options, &failure);
  if (!response) {
    if (failure == HttpFailure::local_address) return tavlen::err(kPageLocal);
    return tavlen::err(failure == HttpFailure::too_large ? kPageRefused : kPageUnreachable);
  }
  if (response->status == 404 || response->status == 410) return tavlen::err(kPageMissing);
  if (response->status < 200 || response->status > 299) return tavlen::err(kPageRefused);
  std::string text = decode_page(response->body, response->content_type);
  if (readable_text_len(text) < kMinReadableChars) return tavlen::err(kPageRefused);
  return text;
}

}  // namespace tavlen::import
