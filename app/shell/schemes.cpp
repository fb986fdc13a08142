// The two schemes of the web context: "tavlen://app/…" serves the embedded interface with its
// content-security policy, "tavlen-asset://localhost/<path>" serves local files from the granted
// folders only.
#include <libsoup/soup.h>

#include <string>

#include "app/shell/shell_internal.h"
#include "common/applog.h"
#include "common/atomic_file.h"

namespace tavlen::app::shell::detail {

namespace {

// The interface's policy: its own files, local files through the asset route, and nothing from
// the network (the back end asks the sharing and report service for it). 'wasm-unsafe-eval' lets
// the spelling checker's WebAssembly compile.
const char* app_policy() {
  static const std::string policy = std::string("default-src 'self'; ") +
                                    "connect-src 'self' tavlen-asset:; "
                                    "font-src 'self' tavlen-asset: data:; "
                                    "frame-src tavlen-asset:; "
                                    "img-src 'self' tavlen-asset: data: blob:; "
                                    "script-src 'self' 'wasm-unsafe-eval'; "
                                    "style-src 'self' 'unsafe-inline'";
  return policy.c_str();
}

// Local files that a browser could run as a page (saved web pages, SVG) run no script at all.
constexpr const char* kAssetPolicy = "sandbox; default-src 'none'; img-src tavlen-asset: data:; "
                                     "style-src 'unsafe-inline' tavlen-asset:; font-src tavlen-asset: data:";

void finish_error(WebKitURISchemeRequest* request, int status, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, status == 404 ? G_IO_ERROR_NOT_FOUND
                                                                : G_IO_ERROR_PERMISSION_DENIED,
                                      message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish_bytes(WebKitURISchemeRequest* request, std::string bytes,
                  const std::string& content_type,
                  std::initializer_list<std::pair<const char*, const char*>> headers) {
  auto* owned = new std::string(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); },
                                            owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With headers of its own the response takes its type from them, so the type goes there too.
  soup_message_headers_append(soup_headers, "Content-Type", content_type.c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name, value);
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

// The host part of a request's address, or "" when it has none.
std::string request_host(WebKitURISchemeRequest* request) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return {};
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  return host;
}

void serve_app(WebKitURISchemeRequest* request, gpointer) {
  Shell* shell = current();
  if (request_host(request) != "app" || !shell || !shell->hooks.app_asset) {
    finish_error(request, 404, "Not found");
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  auto asset = shell->hooks.app_asset(path);
  if (!asset) {
    finish_error(request, 404, "Not found: " + path);
    return;
  }
  finish_bytes(request, std::move(asset->bytes), asset->content_type,
               {{"Content-Security-Policy", app_policy()}, {"X-Content-Type-Options", "nosniff"}});
}

void serve_local_file(WebKitURISchemeRequest* request, gpointer) {
  Shell* shell = current();
  if (!shell || request_host(request) != "localhost") {
    finish_error(request, 404, "Not found");
    return;
  }
  // The raw path of the address, still percent-encoded, so that an encoded "/" stays one.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  std::string raw = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);
  auto path = asset_path_from_uri_path(raw);
  if (!path) {
    finish_error(request, 404, path.error());
    return;
  }
  auto file = shell->scope.resolve(*path);
  if (!file) {
    applog::log("shell", "refused local file " + path->string() + ": " + file.error());
    finish_error(request, 403, file.error());
    return;
  }
  auto bytes = tavlen::read_file(*file);
  if (!bytes) {
    finish_error(request, 404, bytes.error());
    return;
  }
  finish_bytes(request, std::move(*bytes), content_type_for(*file),
               {{"Content-Security-Policy", kAssetPolicy},
                {"X-Content-Type-Options", "nosniff"},
                {"Access-Control-Allow-Origin", kAppOrigin}});
}

}  // namespace

void register_schemes(WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {kAppScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve_app, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, kAssetScheme, serve_local_file, nullptr, nullptr);
}

}  // namespace tavlen::app::shell::detail
