// HTTP client over libcurl: one easy handle per request, errors turned into sentences.
#include "common/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace tavlen {

namespace {

// curl_global_init is not safe to race with itself, so it runs once for the whole process.
bool curl_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

struct Body {
  std::string bytes;
  uint64_t limit = 0;
  bool cut_at_limit = false;
  bool too_large = false;
  bool cut = false;
  bool refuse_encoded = false;
  bool encoded = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  size_t n = size * count;
  if (body->bytes.size() + n > body->limit) {
    if (body->cut_at_limit) {
      body->bytes.append(data, body->limit - body->bytes.size());
      body->cut = true;
    } else {
      body->too_large = true;
    }
    return 0;  // a short count makes curl abort with a write error
  }
  body->bytes.append(data, n);
  return n;
}

// Stops at the header of an encoded body when the options refuse one. The lines of every response
// come here (a proxy's answer to CONNECT too), each beginning with its status line.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) body->encoded = false;
  constexpr std::string_view name = "content-encoding:";
  if (!body->refuse_encoded || line.size() < name.size()) return n;
  for (size_t i = 0; i < name.size(); ++i) {
    if ((line[i] | 0x20) != name[i]) return n;
  }
  std::string_view value = line.substr(name.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n'))
    value.remove_suffix(1);
  if (value.empty() || value == "identity") return n;
  body->encoded = true;
  return 0;  // as with the body, a short count aborts the transfer
}

// The scheme and host of an address; false when curl cannot parse it. Addresses without a host
// (file:///…) answer an empty host.
bool split_url(const std::string& url, std::string& scheme, std::string& host) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* part = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK) return false;
  scheme = part;
  curl_free(part);
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    curl_free(part);
  }
  return true;
}

// Whether an address is one the public internet can route: none of loopback, "this network",
// private, shared (carrier-grade NAT), link-local, benchmarking, multicast or reserved ranges,
// nor an IPv6 form of one of them.
bool public_v4(const unsigned char* a) {
  if (a[0] == 0 || a[0] == 10 || a[0] == 127 || a[0] >= 224) return false;
  if (a[0] == 100 && (a[1] & 0xC0) == 64) return false;
  if (a[0] == 169 && a[1] == 254) return false;
  if (a[0] == 172 && (a[1] & 0xF0) == 16) return false;
  if (a[0] == 192 && ((a[1] == 168) || (a[1] == 0 && a[2] == 0))) return false;
  if (a[0] == 198 && (a[1] & 0xFE) == 18) return false;
  return true;
}
bool public_v6(const unsigned char* a) {
  static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  static constexpr unsigned char kNat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::equal(a, a + 12, kMapped) || std::equal(a, a + 12, kNat64)) return public_v4(a + 12);
  bool zero_prefix = std::all_of(a, a + 15, [](unsigned char b) { return b == 0; });
  if (zero_prefix) return false;                           // :: and ::1
  if ((a[0] & 0xFE) == 0xFC) return false;                 // unique local fc00::/7
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return false; // link-local fe80::/10
  if (a[0] == 0xFF) return false;                          // multicast
  return true;
}
bool public_address(const curl_sockaddr* address) {
  if (address->family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address->addr);
    return public_v4(reinterpret_cast<const unsigned char*>(&v4->sin_addr.s_addr));
  }
  if (address->family != AF_INET6) return false;
  return public_v6(reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr.s6_addr);
}

// Opens the socket of a connection only to a public address.
struct SocketGuard {
  bool refused = false;
};
curl_socket_t open_public_socket(void* user, curlsocktype, curl_sockaddr* address) {
  if (!public_address(address)) {
    static_cast<SocketGuard*>(user)->refused = true;
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    if (curl_slist* longer = curl_slist_append(list, line.c_str())) list = longer;
  }
};

bool has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// What a POST sends: its body and its Content-Type.
struct Upload {
  std::string_view body;
  std::string content_type;
};

Result<HttpResponse> perform(const std::string& url, const Upload* upload, const HttpOptions& options,
                             HttpFailure* failure) {
  HttpFailure ignored;
  HttpFailure& kind = failure ? *failure : ignored;
  kind = HttpFailure::other;
  if (options.connect_timeout.count() <= 0 || options.total_timeout.count() <= 0)
    return err("The HTTP request needs a connect time-out and a total time-out.");
  std::string scheme, host;
  if (!split_url(url, scheme, host)) return err("The address " + url + " is not a valid web address.");
  if (scheme != "http" && scheme != "https")
    return err("Only http:// and https:// addresses can be fetched.");
  if (options.https_only && scheme != "https") return err("Only https:// addresses can be used here.");
  if (host.empty()) return err("The address " + url + " is not a valid web address.");
  if (!curl_ready()) return err("The HTTP library could not be initialised.");

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return err("The HTTP library could not start a request.");
  HeaderList headers;
  for (const auto& [name, value] : options.headers) {
    if (name.empty() || has_line_break(name) || has_line_break(value) || name.find(':') != std::string::npos)
      return err("The HTTP header \"" + name + "\" is not valid.");
    headers.add(name + ": " + value);
  }
  if (has_line_break(options.user_agent)) return err("The HTTP user agent is not valid.");
  if (upload && has_line_break(upload->content_type)) return err("The HTTP content type is not valid.");

  Body body;
  body.limit = options.max_response_size;
  body.cut_at_limit = options.cut_at_limit;
  body.refuse_encoded = options.refuse_encoded;
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  const bool secure = scheme == "https";
  const char* protocols = options.https_only ? "https" : "http,https";
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  // What came over a secure connection does not go on over a plain one.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : protocols);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
  if (!options.proxy.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, options.proxy.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
  }
  if (options.stall_timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(options.stall_timeout).count())));
  }
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.max_redirects);
  // A body announced past the limit is refused before a byte of it is read, unless it is to be cut.
  if (!options.cut_at_limit)
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_response_size));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &body);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  if (!options.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());
  if (upload) {
    headers.add("Content-Type: " + upload->content_type);
    // curl's own Accept and "Expect: 100-continue" are left out: the request carries only what
    // the caller asked for.
    headers.add("Accept:");
    headers.add("Expect:");
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, upload->body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload->body.size()));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
  SocketGuard guard;
  if (options.public_addresses_only) {
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_public_socket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &guard);
  }

  CURLcode code = curl_easy_perform(h);
  if (guard.refused) {
    kind = HttpFailure::local_address;
    return err("The address " + host + " leads to this computer or a local network, which cannot be fetched here.");
  }
  if (body.encoded) {
    kind = HttpFailure::encoded;
    return err("The response from " + host + " came compressed, which was not asked for.");
  }
  if (body.cut) code = CURLE_OK;
  if (body.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    kind = HttpFailure::too_large;
    return err("The response is larger than the limit of " + std::to_string(options.max_response_size) +
               " bytes.");
  }
  if (code == CURLE_OPERATION_TIMEDOUT) kind = HttpFailure::timed_out;
  if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY)
    kind = HttpFailure::no_connection;
  if (code == CURLE_PEER_FAILED_VERIFICATION) kind = HttpFailure::certificate;
  switch (code) {
    case CURLE_OK: break;
    case CURLE_OPERATION_TIMEDOUT: return err("The request timed out.");
    case CURLE_COULDNT_CONNECT: return err("Could not connect to " + host + ".");
    case CURLE_COULDNT_RESOLVE_HOST: return err("Could not find the server " + host + ".");
    case CURLE_COULDNT_RESOLVE_PROXY: return err("Could not find the proxy server.");
    case CURLE_TOO_MANY_REDIRECTS:
      return err("The address redirected more than " + std::to_string(options.max_redirects) + " times.");
    case CURLE_UNSUPPORTED_PROTOCOL:
      if (secure) return err("The address redirected to a place that is not an https:// address.");
      return err("The address redirected to a place that is not an http:// or https:// address.");
    case CURLE_PEER_FAILED_VERIFICATION:
      return err("The secure connection to " + host + " could not be verified.");
    case CURLE_SSL_CONNECT_ERROR: return err("Could not make a secure connection to " + host + ".");
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return err("The connection to " + host + " broke off before the response was complete.");
    default: {
      std::string why = error_text[0] ? error_text : curl_easy_strerror(code);
      return err("The request to " + host + " failed: " + why + ".");
    }
  }

  HttpResponse response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  char* content_type = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type)
    response.content_type = content_type;
  response.body = std::move(body.bytes);
  return response;
}

}  // namespace

bool is_public_ip(std::string_view address) {
  std::string text(address);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  unsigned char bytes[16] = {};
  if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) return public_v4(bytes);
  if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) return public_v6(bytes);
  return false;
}

bool local_fetch_allowed() {
  const char* allow = std::getenv("TAVLEN_ALLOW_LOCAL_FETCH");
  return allow && std::string_view(allow) == "1";
}

Result<HttpResponse> http_get(const std::string& url, const HttpOptions& options, HttpFailure* failure) {
  return perform(url, nullptr, options, failure);
}

Result<HttpResponse> http_post_json(const std::string& url, std::string_view json_body,
                                    const HttpOptions& options) {
  const Upload upload{json_body, "application/json"};
  return perform(url, &upload, options, nullptr);
}

Result<HttpResponse> http_post_bytes(const std::string& url, std::string_view body, const std::string& content_type,
                                     const HttpOptions& options, HttpFailure* failure) {
  const Upload upload{body, content_type};
  return perform(url, &upload, options, failure);
}

}  // namespace tavlen
