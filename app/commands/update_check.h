// The update check: the newest release as the update service announces it, in a small text answer
// signed with the service's Ed25519 key, read only once its signature holds.
//
// The answer (UTF-8, at most kMaxAnswerBytes), one "name: value" line each:
//
//   version: 1.4.0
//   page: https://example.org/download/1.4.0
//   signature: <Base64 of the 64-byte Ed25519 signature>
//
// The signature line comes last (one line break may follow it) and signs every byte before it,
// the line break that ends the line above included. Of the signed lines, "version" (one to four
// dot-separated numbers) and "page" (an https:// address, the release's download page) are
// required, each once; other names are ignored, so the service may add lines later.
//
//   "get_update_service"   -> {"enabled"}: whether this build checks for updates at all
//   "check_for_updates"    -> {"status": "up_to_date"|"available", "version", "page"} (a task)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/http_client.h"
#include "common/json.h"
#include "common/result.h"

namespace tavlen::app::commands {

// A release announcement is a few lines; anything larger is not one.
inline constexpr std::size_t kMaxAnswerBytes = 16 * 1024;

// Where updates are asked for and whose signature is trusted: the build's settings (the service's
// base address with "/update", the public key given to the build), each replaced by the
// environment's TAVLEN_UPDATE_URL and TAVLEN_UPDATE_PUBLIC_KEY when set, which is how a packager's
// or a test's own service is named without a rebuild.
struct UpdateService {
  std::string url;         // https:// address; empty: this build checks for no updates
  std::string public_key;  // Base64 of the 32-byte raw Ed25519 public key
  std::string ca_file;     // tests only (TAVLEN_UPDATE_CA_FILE): authorities trusted in place of the system's
};
UpdateService update_service();

// Whether a check can run: an address and a key of the right length.
bool update_checks_enabled(const UpdateService& service);

// HTTPS only, no redirects, 10 s to connect, no progress for 10 s, 30 s in all, kMaxAnswerBytes.
HttpOptions update_http_options();

struct Release {
  std::string version;
  std::string page;
};

// The release an answer announces, after its signature was checked against `public_key`
// (Base64); an error sentence for an unsigned, badly signed or malformed answer.
Result<Release> read_release(std::string_view answer, std::string_view public_key);

// Compares dotted version numbers part by part, a missing part counting as 0: below 0 when `a` is
// older, 0 when equal, above 0 when newer. Both must be valid versions (see the answer's format).
int compare_versions(std::string_view a, std::string_view b);
bool valid_version(std::string_view version);

// Asks the service and compares its release with `running`: {"status": "up_to_date"} or
// {"status": "available", "version", "page"}; an error sentence when the service could not be
// reached, answered with anything but a good signed release, or offered an older version.
Result<Json> check_for_updates(const UpdateService& service, const HttpOptions& options, std::string_view running);

// The version this build carries.
std::string running_version();

}  // namespace tavlen::app::commands
