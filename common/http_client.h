// HTTP client: blocking GET, JSON POST and raw-bytes POST requests over libcurl, with time-outs
// and a size cap.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace tavlen {

struct HttpOptions {
  std::chrono::milliseconds connect_timeout{0};  // required: longest wait for the connection
  std::chrono::milliseconds total_timeout{0};    // required: longest time for the whole request
  std::string user_agent;                        // the User-Agent header; none when empty
  std::vector<std::pair<std::string, std::string>> headers;  // further request headers, name and value
  uint64_t max_response_size = 64ull << 20;      // a larger body aborts the request
  // A body past max_response_size is cut there instead: the response carries its first
  // max_response_size bytes and the rest is never read.
  bool cut_at_limit = false;
  // Fail at the headers on a body sent compressed or otherwise encoded (a Content-Encoding other
  // than "identity"). No request asks for an encoding, and the client decodes none, so such a
  // body is unreadable, and one of a few bytes may stand for endless ones.
  bool refuse_encoded = false;
  long max_redirects = 10;                       // redirects followed; 0 follows none
  // When above 0, a request that moves no byte either way for this long fails as timed out (a slow
  // line is fine, a dead one is not).
  std::chrono::milliseconds stall_timeout{0};
  bool https_only = false;  // refuse http:// addresses
  // Refuse to connect to loopback, private, link-local, shared, multicast and reserved addresses
  // and to the addresses of this computer's own interfaces, on the first connection and after
  // every redirect, so that an address from outside cannot reach the computer itself or its local
  // network. Through a proxy (the options' or the system's, as curl reads "http_proxy",
  // "https_proxy", "all_proxy" and "no_proxy") the proxy's own address is the author's choice,
  // and the destination is judged instead: its address, or every address its name resolves to
  // here, before any connection or request carries it.
  bool public_addresses_only = false;
  // Tests only: the certificate authorities trusted in place of the system's (a PEM file).
  std::string ca_file;
  // Tests only: an HTTP proxy ("http://127.0.0.1:<port>") that every request is tunnelled through,
  // in place of the system's.
  std::string proxy;
};

// Why a request got no response.
enum class HttpFailure {
  timed_out,      // the time-out or the stall limit struck
  no_connection,  // the server could not be found or reached
  too_large,      // the body passed the size limit
  encoded,        // the body came encoded (refuse_encoded)
  local_address,  // the address leads to this computer or its local network (public_addresses_only)
  certificate,    // the server's certificate could not be verified
  redirect_loop,  // the address redirected more than max_redirects times
  redirect_refused,  // a redirect led to a scheme not allowed (https:// to http://, or no web address)
  other,          // anything else: refused address, TLS, broken connection ...
};

struct HttpResponse {
  long status = 0;           // the final HTTP status code, after redirects
  std::string content_type;  // the Content-Type header; empty when the server sent none
  std::string body;
};

// Whether an IP address, written as text ("10.0.0.1", "::1", "[::ffff:10.0.0.1]"), is one
// the public internet routes: the rule of public_addresses_only but for this computer's own
// addresses. IPv6 forms that wrap an IPv4 address (mapped, NAT64, 6to4) answer for that address;
// the IPv4-compatible and IPv4-translated forms answer false. Text that is no IP address answers
// false.
bool is_public_ip(std::string_view address);

// Whether the environment variable TAVLEN_ALLOW_LOCAL_FETCH is "1": the tests serve pages and
// pictures on 127.0.0.1 and switch the address guard off with it.
bool local_fetch_allowed();

// Only http:// and https:// addresses are fetched, and an https:// address redirects only to
// https://; certificates are always verified. A status
// outside 200 to 299 is still a response; errors are failures to get one, as a sentence such as
// "The request timed out." or "Could not connect to example.org.".
// `failure`, when given, receives the kind of a failure.
Result<HttpResponse> http_get(const std::string& url, const HttpOptions& options, HttpFailure* failure = nullptr);
Result<HttpResponse> http_post_json(const std::string& url, std::string_view json_body,
                                    const HttpOptions& options);
// POSTs `body` as it is with the given Content-Type and the options' headers, and no others
// that can be left out (no Accept, no Expect). `failure`, when given, receives the kind of a
// failure.
Result<HttpResponse> http_post_bytes(const std::string& url, std::string_view body, const std::string& content_type,
                                     const HttpOptions& options, HttpFailure* failure = nullptr);

}  // namespace tavlen
