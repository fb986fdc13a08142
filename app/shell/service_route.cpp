// The test route of the page's requests to the service: a proxy on 127.0.0.1 and the test's own
// certificate for the service's host, both only for a service under ".test".
#include "app/shell/service_route.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "common/applog.h"
#include "common/http_client.h"

namespace tavlen::app::shell {

namespace {

// The route taken, for the back end's requests to the service.
std::mutex taken_mutex;
// Guarded by taken_mutex. Empty until apply_test_service_route has succeeded.
std::optional<ServiceRoute> taken;

bool is_port(std::string_view text) {
  // At most five digits keeps std::stoi within range, and refusing a leading zero rules out port 0
  // as well as "080".
  if (text.empty() || text.size() > 5 || text.front() == '0') return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // Five digits can still be too large: 65535 passes, 70000 does not.
  return std::stoi(std::string(text)) <= 65535;
}

// The host of an "https://host[:port][/path]" address, lower-cased, or "" for any other address.
std::string https_host(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.substr(0, scheme.size()) != scheme) return {};
  std::string_view rest = url.substr(scheme.size());
  rest = rest.substr(0, rest.find_first_of(":/?#"));
  std::string host;
  for (char c : rest) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '.') return {};
    // Setting bit 0x20 turns an ASCII capital into its small letter ('A' 0x41 becomes 'a' 0x61).
    host += letter ? static_cast<char>(c | 0x20) : c;
  }
  return host;
}

}  // namespace

std::optional<ServiceRoute> test_service_route(bool automation, const char* proxy, const char* certificate_file,
                                               std::string_view service_url) {
  if (!automation || !proxy || !*proxy || !certificate_file || !*certificate_file) return std::nullopt;
  constexpr std::string_view loopback = "127.0.0.1:";
  const std::string_view given(proxy);
  if (given.substr(0, loopback.size()) != loopback || !is_port(given.substr(loopback.size()))) return std::nullopt;
  std::string host = https_host(service_url);
  constexpr std::string_view reserved = ".test";
  // Something must stand before the suffix, so ".test" alone is refused, and the suffix's dot
  // keeps out a host such as "mytest".
  if (host.size() <= reserved.size() || host.substr(host.size() - reserved.size()) != reserved) return std::nullopt;
  return ServiceRoute{"http://" + std::string(given), std::move(host), certificate_file};
}

void apply_test_service_route(WebKitWebContext* context, bool automation) {
  const char* proxy = std::getenv("TAVLEN_TEST_SERVICE_PROXY");
  const char* certificate = std::getenv("TAVLEN_TEST_SERVICE_CERT");
  // An ordinary run sets neither variable and leaves without a log line. One without the other
  // goes on, to be refused and logged below.
  if (!proxy && !certificate) return;
  const auto route = test_service_route(automation, proxy, certificate, TAVLEN_SERVICE_URL);
  if (!route) {
    applog::log("shell", "ignored the test service route: it needs automation, a proxy on 127.0.0.1, "
                         "a certificate and a service under .test");
    return;
  }
  GError* error = nullptr;
  // The certificate is loaded before the context is touched, so a file that can't be read leaves
  // the page's network settings as they were.
  GTlsCertificate* tls = g_tls_certificate_new_from_file(route->certificate_file.c_str(), &error);
  if (!tls) {
    applog::log("shell", "ignored the test service route: " + std::string(error ? error->message : "no certificate"));
    g_clear_error(&error);
    return;
  }
  // The exception covers this one certificate on this one host; other hosts are still checked as
  // usual.
  webkit_web_context_allow_tls_certificate_for_host(context, tls, route->host.c_str());
  g_object_unref(tls);
  // No hosts are listed as exempt, so the proxy applies to all network requests of this context,
  // not only those to the service.
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(route->proxy.c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                         WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
  applog::log("shell", "the page reaches " + route->host + " through the test's proxy " + route->proxy);
  // Recorded last, so the back end takes the route only after the page's side has been set up.
  std::lock_guard lock(taken_mutex);
  taken = route;
}

void route_service_request(HttpOptions& options) {
  std::lock_guard lock(taken_mutex);
  // Without a route the options stay as the caller filled them.
  if (!taken) return;
  options.proxy = taken->proxy;
  options.ca_file = taken->certificate_file;
}

}  // namespace tavlen::app::shell
