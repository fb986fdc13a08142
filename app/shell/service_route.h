// Where the page's own requests to the sharing and report service go. A normal run leaves them to
// the system's network and certificate store, at the address the build names. Only under the
// end-to-end harness can a test send them to a server of its own on this computer instead, so that
// the window's board and report form meet the replies the test makes up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace tavlen {
struct HttpOptions;
}

namespace tavlen::app::shell {

// The route a test asked for: every request of the page goes through the test's proxy, and the
// test's certificate is taken for the service's host.
struct ServiceRoute {
  std::string proxy;             // "http://127.0.0.1:<port>"
  std::string host;              // the service's host, as the build names it
  std::string certificate_file;  // PEM of the certificate the test's server shows for that host
};

// The route for TAVLEN_TEST_SERVICE_PROXY ("127.0.0.1:<port>") and TAVLEN_TEST_SERVICE_CERT (a PEM
// file), or none. Taken only when the window runs under automation, the proxy is on 127.0.0.1, and
// the build's service address is under ".test", a name reserved for tests that no real server
// holds: no address of the outside world ever has its certificate check loosened.
std::optional<ServiceRoute> test_service_route(bool automation, const char* proxy, const char* certificate_file,
                                               std::string_view service_url);

// Sends the context's requests along the route the environment asks for, when test_service_route
// allows one; otherwise changes nothing.
void apply_test_service_route(WebKitWebContext* context, bool automation);

// Gives a request of the back end to the service the route the page's requests took: the test's
// proxy, with the test's certificate as the one authority trusted, once apply_test_service_route
// has taken a route; otherwise changes nothing. Callable from any thread.
void route_service_request(HttpOptions& options);

}  // namespace tavlen::app::shell
