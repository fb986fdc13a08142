// The page's requests to the sharing and report service over the back end's HTTP client.
#include "app/commands/service_request.h"

#include <array>
#include <string_view>

#include "common/applog.h"
#include "common/text.h"

#ifndef TAVLEN_SERVICE_URL
// Carries one request from the page to the service and turns the outcome into JSON. A call passes
// check_service_call first, service_options then derives the client's limits from it, and
// request_service sends it to the base address plus the checked path. A refused call comes back as
// an error, but a request that got no reply is an ordinary answer with a "failure" member.
#define TAVLEN_SERVICE_URL ""
#endif

namespace tavlen::app::commands {

namespace {

// The service's paths the page asks for: the community board's events and the report form.
constexpr std::array<std::string_view, 2> kPaths = {"/world/events", "/feedback"};

std::string_view failure_name(HttpFailure kind) {
  switch (kind) {
    case HttpFailure::timed_out: return "timed_out";
    case HttpFailure::no_connection: return "no_connection";
    case HttpFailure::too_large: return "too_large";
    case HttpFailure::encoded: return "encoded";
    default: return "other";
  }
}

}  // namespace

Result<ServiceCall> check_service_call(ServiceCall call) {
  bool known = false;
  for (std::string_view path : kPaths) known = known || call.path == path;
  if (!known) return err("The service is asked only for /world/events and /feedback, not for \"" + call.path + "\".");
  if (call.method != "GET" && call.method != "POST")
    return err("The service is asked with GET or POST, not with \"" + call.method + "\".");
  // request_service chooses POST by the presence of a body alone, so this check and the next keep
  // the method and the request actually sent in step.
  if (call.method == "GET" && call.body) return err("A GET request to the service carries no body.");
  if (call.method == "POST" && !call.body) return err("A POST request to the service needs a body.");
  // Zero and negative deadlines are refused; 60000 ms still passes and 60001 does not.
  if (call.deadline.count() < 1 || call.deadline > kMaxServiceDeadline)
    return err("The deadline of a request to the service is 1 to " + std::to_string(kMaxServiceDeadline.count()) + " ms.");
  if (call.max_bytes < 1 || call.max_bytes > kMaxServiceReplyBytes)
    return err("The cap of a reply of the service is 1 to " + std::to_string(kMaxServiceReplyBytes) + " bytes.");
  return call;
}

std::string service_base() {
  std::string base = TAVLEN_SERVICE_URL;
  while (base.ends_with('/')) base.pop_back();
  return base;
}

HttpOptions service_options(const ServiceCall& call) {
  HttpOptions options;
  // Connecting may use up the whole deadline, but the total limit still covers connecting and
  // reading together.
  options.connect_timeout = call.deadline;
  options.total_timeout = call.deadline;
  options.max_response_size = call.max_bytes;
  options.cut_at_limit = call.cut;
  options.refuse_encoded = true;
  // With no redirect followed, the request stays on the path that was checked.
  options.max_redirects = 0;
  return options;
}

Json request_service(const ServiceCall& call, const std::string& base, const HttpOptions& options) {
  // Starts as other, so a failure for which the client sets no kind still gets a name.
  HttpFailure kind = HttpFailure::other;
  const std::string url = base + call.path;
  auto reply = call.body ? http_post_bytes(url, *call.body, "application/json", options, &kind)
                         : http_get(url, options, &kind);
  if (!reply) {
    applog::log("service", call.method + " " + call.path + " got no reply: " + reply.error());
    return Json{{"failure", std::string(failure_name(kind))}, {"error", reply.error()}};
  }
  // The body can be any bytes, and a cut at the cap may split a character, while JSON text has to
  // be valid UTF-8.
  return Json{{"status", reply->status}, {"body", utf8_lossy(reply->body)}};
}

}  // namespace tavlen::app::commands
