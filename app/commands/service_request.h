// The page's requests to the sharing and report service, made here rather than by the web view,
// so that the deadline and the byte cap hold in the network itself: the web view decodes
// compressed replies on its own and goes on reading long after its page has given up.
//
//   "service_request" {method, path, body?, timeoutMs, maxBytes, cut?}
//       -> {status, body}: the service's reply, its body as text (invalid UTF-8 replaced)
//       -> {failure: "timed_out"|"no_connection"|"too_large"|"other", error}: no reply to read
//   (a task)
//
// Only the two paths the page asks for are served, under the build's own service address, so the
// command is no fetcher of addresses the page names. No encoding is asked for and none decoded:
// a compressed reply fails at its headers. The request carries no cookie, no referrer and no
// Accept-Encoding, and nothing is cached.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/http_client.h"
#include "common/json.h"
#include "common/result.h"

namespace tavlen::app::commands {

// The longest deadline and the largest cap a call may ask for.
inline constexpr std::chrono::milliseconds kMaxServiceDeadline{60'000};
inline constexpr std::uint64_t kMaxServiceReplyBytes = 1 << 20;

struct ServiceCall {
  std::string method;               // "GET" or "POST"
  std::string path;                 // "/world/events" or "/feedback"
  std::optional<std::string> body;  // POST: the JSON text sent
  std::chrono::milliseconds deadline{0};
  std::uint64_t max_bytes = 0;
  bool cut = false;  // a longer body is cut at max_bytes rather than refused
};

// The call when the command serves it; else the sentence saying why not.
Result<ServiceCall> check_service_call(ServiceCall call);

// The build's service address without its trailing slash; empty in a build without one.
std::string service_base();

// The HTTP settings of a call: its deadline for the whole request, its cap (or cut), no redirects,
// and a compressed body refused.
HttpOptions service_options(const ServiceCall& call);

// Makes the request to `base` + the call's path and answers as the command does. The call must
// have passed check_service_call.
Json request_service(const ServiceCall& call, const std::string& base, const HttpOptions& options);

}  // namespace tavlen::app::commands
