// HTTP client over libcurl: one easy handle per request, errors turned into sentences.
#include "common/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "common/text.h"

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
  static constexpr unsigned char kTranslated[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
  static constexpr unsigned char kNat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  static constexpr unsigned char kLocalNat64[6] = {0, 0x64, 0xFF, 0x9B, 0, 0x01};
  if (std::equal(a, a + 12, kMapped) || std::equal(a, a + 12, kNat64)) return public_v4(a + 12);
  // The IPv4-compatible ::/96 (:: and ::1 among them) and the IPv4-translated ::ffff:0:0:0/96
  // are routed nowhere; a system may still hand them to its IPv4 side.
  if (std::all_of(a, a + 12, [](unsigned char b) { return b == 0; })) return false;
  if (std::equal(a, a + 12, kTranslated)) return false;
  // 6to4 carries its IPv4 address in the next four bytes, the local-use NAT64 prefix around the
  // byte that the /48 layout keeps empty.
  if (a[0] == 0x20 && a[1] == 0x02) return public_v4(a + 2);
  if (std::equal(a, a + 6, kLocalNat64)) {
    const unsigned char wrapped[4] = {a[6], a[7], a[9], a[10]};
    return public_v4(wrapped);
  }
  if ((a[0] & 0xFE) == 0xFC) return false;                 // unique local fc00::/7
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return false; // link-local fe80::/10
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0xC0) return false; // the former site-local fec0::/10
  if (a[0] == 0xFF) return false;                          // multicast
  return true;
}

// Whether an address belongs to one of this computer's own interfaces: its public IPv4 or global
// IPv6 address reaches every service bound to all interfaces, and behind a home router its
// pages as well.
bool own_address(int family, const unsigned char* bytes) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(list, ::freeifaddrs);
  static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  const bool mapped = family == AF_INET6 && std::equal(bytes, bytes + 12, kMapped);
  for (const ifaddrs* each = list; each; each = each->ifa_next) {
    if (!each->ifa_addr) continue;
    if (each->ifa_addr->sa_family == AF_INET && (family == AF_INET || mapped)) {
      const auto* own = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(each->ifa_addr)->sin_addr);
      if (std::equal(own, own + 4, mapped ? bytes + 12 : bytes)) return true;
    }
    if (each->ifa_addr->sa_family == AF_INET6 && family == AF_INET6) {
      const unsigned char* own = reinterpret_cast<const sockaddr_in6*>(each->ifa_addr)->sin6_addr.s6_addr;
      if (std::equal(own, own + 16, bytes)) return true;
    }
  }
  return false;
}

bool allowed_address(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    return public_v4(v4) && !own_address(AF_INET, v4);
  }
  if (address->sa_family != AF_INET6) return false;
  const unsigned char* v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr;
  return public_v6(v6) && !own_address(AF_INET6, v6);
}

// A host as written in an address, without the brackets of an IPv6 literal.
std::string bare_host(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

// Whether a host is an IP address, and its bytes.
int literal_family(const std::string& host, unsigned char* bytes) {
  if (::inet_pton(AF_INET, host.c_str(), bytes) == 1) return AF_INET;
  // An IPv6 literal may name its zone ("fe80::1%eth0"), which inet_pton does not read.
  if (::inet_pton(AF_INET6, host.substr(0, host.find('%')).c_str(), bytes) == 1) return AF_INET6;
  return AF_UNSPEC;
}

bool allowed_literal(int family, const unsigned char* bytes) {
  if (family == AF_INET) return public_v4(bytes) && !own_address(AF_INET, bytes);
  return public_v6(bytes) && !own_address(AF_INET6, bytes);
}

// Whether `host` is a no_proxy entry's host, as curl matches them: "*" alone matches every host;
// an entry matches the host itself and, for a name, every name ending in "." and the entry, its
// leading and trailing dots ignored; an IP entry matches that address or, with "/bits", the
// addresses of its range.
bool no_proxy_matches(const std::string& host, std::string_view list) {
  if (list.empty()) return false;
  if (list == "*") return true;
  std::string name = bare_host(host);
  unsigned char address[16] = {};
  const int family = literal_family(name, address);
  if (family == AF_UNSPEC && !name.empty() && name.back() == '.') name.pop_back();
  std::size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && (list[at] == ' ' || list[at] == '\t' || list[at] == ',')) ++at;
    std::size_t end = at;
    while (end < list.size() && list[end] != ' ' && list[end] != '\t' && list[end] != ',') ++end;
    std::string token(list.substr(at, end - at));
    at = end;
    if (token.empty()) continue;
    if (family == AF_UNSPEC) {
      if (token.front() == '.') token.erase(0, 1);
      if (!token.empty() && token.back() == '.') token.pop_back();
      if (token.empty()) continue;
      const std::string lower_name = ascii_lower(name), lower_token = ascii_lower(token);
      if (lower_token == lower_name) return true;
      if (lower_token.size() < lower_name.size() && lower_name.ends_with(lower_token) &&
          lower_name[lower_name.size() - lower_token.size() - 1] == '.')
        return true;
      continue;
    }
    const std::size_t slash = token.find('/');
    std::string range = bare_host(token.substr(0, slash));
    unsigned char start[16] = {};
    if (literal_family(range, start) != family) continue;
    const int width = family == AF_INET ? 32 : 128;
    int bits = width;
    if (slash != std::string::npos) {
      const std::string digits = token.substr(slash + 1);
      if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      bits = std::stoi(digits);
      if (bits > width) continue;
      if (bits == 0) bits = width;
    }
    bool same = true;
    for (int bit = 0; bit < bits && same; ++bit) {
      const unsigned char mask = static_cast<unsigned char>(0x80 >> (bit % 8));
      same = (start[bit / 8] & mask) == (address[bit / 8] & mask);
    }
    if (same) return true;
  }
  return false;
}

const char* environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Whether curl sends a request for `scheme` and `host` through a proxy, as it reads the
// environment when no proxy is set: "http_proxy" for http:// (the upper-case name is not read
// there, since a web server's programs get it from a request header), "https_proxy" or
// "HTTPS_PROXY" for https://, else "all_proxy" or "ALL_PROXY"; none for a host that "no_proxy"
// (or "NO_PROXY") lists.
bool system_proxy_for(const std::string& scheme, const std::string& host) {
  const char* no_proxy = environment("no_proxy");
  if (!no_proxy) no_proxy = environment("NO_PROXY");
  if (no_proxy && no_proxy_matches(host, no_proxy)) return false;
  const bool found = scheme == "https" ? (environment("https_proxy") || environment("HTTPS_PROXY"))
                                       : environment("http_proxy") != nullptr;
  return found || environment("all_proxy") || environment("ALL_PROXY");
}

// Whether a destination reached through a proxy may be asked for: an IP address by its own
// rule, a name by every address it resolves to here (a name that does not resolve here is the
// proxy's to find).
bool allowed_destination(const std::string& written_host) {
  const std::string host = bare_host(written_host);
  unsigned char bytes[16] = {};
  const int family = literal_family(host, bytes);
  if (family != AF_UNSPEC) return allowed_literal(family, bytes);
  const std::string lower = ascii_lower(host);
  if (lower == "localhost" || lower.ends_with(".localhost") || lower == "localhost.") return false;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return true;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, ::freeaddrinfo);
  for (const addrinfo* each = found; each; each = each->ai_next)
    if (each->ai_addr && !allowed_address(each->ai_addr)) return false;
  return true;
}

// Opens the socket of a connection only to an allowed address; through a proxy, the address is
// the proxy's, the author's own choice, and the destination is judged instead. A request that a
// proxy connection already open would carry is judged before it is sent.
struct SocketGuard {
  CURL* handle = nullptr;
  std::string fixed_proxy;  // the options' proxy; empty: the system's, as curl reads it
  bool refused = false;
  std::string refused_host;  // the host of the address refused, after any redirect
  std::string judged_url;    // the last destination judged through a proxy, and its verdict
  bool judged_allowed = false;
};

std::string current_url(CURL* handle) {
  char* url = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
  return url ? url : "";
}

// Judges the destination of the request under way when a proxy carries it; true when no proxy
// does or the destination is allowed.
bool proxied_destination_allowed(SocketGuard& guard, bool& proxied) {
  std::string scheme, host;
  const std::string url = current_url(guard.handle);
  proxied = false;
  if (!split_url(url, scheme, host)) return true;
  proxied = !guard.fixed_proxy.empty() || system_proxy_for(scheme, bare_host(host));
  if (!proxied) return true;
  if (url != guard.judged_url) {
    guard.judged_url = url;
    guard.judged_allowed = allowed_destination(host);
  }
  if (!guard.judged_allowed) {
    guard.refused = true;
    guard.refused_host = host;
  }
  return guard.judged_allowed;
}

curl_socket_t open_public_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* guard = static_cast<SocketGuard*>(user);
  bool proxied = false;
  if (!proxied_destination_allowed(*guard, proxied)) return CURL_SOCKET_BAD;
  if (!proxied && !allowed_address(&address->addr)) {
    guard->refused = true;
    std::string scheme, host;
    guard->refused_host = split_url(current_url(guard->handle), scheme, host) ? host : "";
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int before_request(void* user, char*, char*, int, int) {
  bool proxied = false;
  return proxied_destination_allowed(*static_cast<SocketGuard*>(user), proxied) ? CURL_PREREQFUNC_OK
                                                                                 : CURL_PREREQFUNC_ABORT;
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
  guard.handle = h;
  guard.fixed_proxy = options.proxy;
  if (options.public_addresses_only) {
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_public_socket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &guard);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, before_request);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &guard);
  }

  CURLcode code = curl_easy_perform(h);
  if (guard.refused) {
    kind = HttpFailure::local_address;
    const std::string named = guard.refused_host.empty() ? host : guard.refused_host;
    return err("The address " + named + " leads to this computer or a local network, which cannot be fetched here.");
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
  if (code == CURLE_TOO_MANY_REDIRECTS) kind = HttpFailure::redirect_loop;
  if (code == CURLE_UNSUPPORTED_PROTOCOL) kind = HttpFailure::redirect_refused;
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
  const std::string text = bare_host(std::string(address));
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
