// The update check: the signed release announcement fetched, verified and compared.
#include "app/commands/update_check.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "common/applog.h"
#include "common/digest.h"

#ifndef TAVLEN_UPDATE_URL
// Used only when the build defines no value of its own. In either case update_service() lets an
// environment variable of the same name take its place at run time.
#define TAVLEN_UPDATE_URL ""
#endif
#ifndef TAVLEN_UPDATE_PUBLIC_KEY
#define TAVLEN_UPDATE_PUBLIC_KEY ""
#endif
#ifndef TAVLEN_VERSION
#define TAVLEN_VERSION "0.0.0"
#endif

namespace tavlen::app::commands {

namespace {

constexpr std::string_view kSignatureName = "signature: ";
constexpr std::size_t kMaxPageLength = 2000;

// A variable that is set but empty counts as unset, so the environment can replace a built-in
// setting but cannot blank it out.
std::string from_environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// False covers every way this can fail, from a key OpenSSL refuses to a failed allocation, so a
// caller cannot tell a wrong signature from a broken setup. Both OpenSSL objects are freed on each
// return path by their unique_ptr.
bool verify_ed25519(std::string_view message, std::string_view signature, std::string_view key) {
  using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
  using Ctx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
  Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                        key.size()),
            EVP_PKEY_free);
  Ctx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !ctx) return false;
  // Ed25519 signs the message itself: no digest is named.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // OpenSSL answers 1 for a match, 0 for a mismatch and possibly a negative number for other
  // errors. Comparing with 1 matters: a plain truth test would take a negative result for success.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// The lines are views into `text`, so its storage must outlive them. A final line break adds no
// empty line: "a\nb\n" gives "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // Must come before the next step: npos + 1 wraps to 0, which would remove nothing and loop
    // forever on the last line.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// An https:// address of printable ASCII without spaces.
bool valid_page(std::string_view page) {
  if (page.size() > kMaxPageLength || page.substr(0, 8) != "https://" || page.size() == 8) return false;
  for (unsigned char c : page) {
    // Quotes, angle brackets and the backslash are refused too, although they are printable ASCII.
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  }
  return true;
}

// Turns "1.4.0" into {1, 4, 0}. An empty part, as in "", "1." or "1..2", or a character other than
// a digit, as in "v1", gives nullopt.
std::optional<std::vector<unsigned long>> version_parts(std::string_view version) {
  std::vector<unsigned long> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = version.find('.', start);
    const std::string_view part = version.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // Nine digits reach at most 999999999, which fits even a 32-bit unsigned long, so the sum
    // below cannot overflow.
    if (part.empty() || part.size() > 9) return std::nullopt;
    unsigned long value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    parts.push_back(value);
    if (parts.size() > 4) return std::nullopt;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

UpdateService update_service() {
  return UpdateService{from_environment("TAVLEN_UPDATE_URL", TAVLEN_UPDATE_URL),
                       from_environment("TAVLEN_UPDATE_PUBLIC_KEY", TAVLEN_UPDATE_PUBLIC_KEY),
                       from_environment("TAVLEN_UPDATE_CA_FILE", "")};
}

bool update_checks_enabled(const UpdateService& service) {
  const auto key = base64_decode(service.public_key);
  return service.url.substr(0, 8) == "https://" && key && key->size() == 32;
}

HttpOptions update_http_options() {
  HttpOptions options;
  options.user_agent = "Tavlen/" + running_version();
  options.connect_timeout = std::chrono::seconds(10);
  options.stall_timeout = std::chrono::seconds(10);
  options.total_timeout = std::chrono::seconds(30);
  options.max_redirects = 0;
  options.https_only = true;
  options.max_response_size = kMaxAnswerBytes;
  return options;
}

bool valid_version(std::string_view version) { return version_parts(version).has_value(); }

// Parts compare as numbers, so "1.10" is newer than "1.9", and "1.4" equals "1.4.0". Text that
// does not parse becomes an empty list, whose parts all count as 0.
int compare_versions(std::string_view a, std::string_view b) {
  const auto left = version_parts(a).value_or(std::vector<unsigned long>{});
  const auto right = version_parts(b).value_or(std::vector<unsigned long>{});
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const unsigned long x = i < left.size() ? left[i] : 0;
    const unsigned long y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The signature is checked before any announced value is read, so the parsing below works only on
// signed bytes.
Result<Release> read_release(std::string_view answer, std::string_view public_key) {
  if (answer.size() > kMaxAnswerBytes) return err("The update service's answer is too long.");
  std::string_view body = answer;
  // Just one line break is dropped. With a second one the last line would be empty, and the answer
  // would count as unsigned.
  if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  // For "version: 1\nsignature: ..." the line break is at index 10, so line_start is 11 and the
  // signed part is the first 11 bytes, line break included.
  const std::size_t line_start = body.rfind('\n') == std::string_view::npos ? 0 : body.rfind('\n') + 1;
  const std::string_view last = body.substr(line_start);
  if (last.substr(0, kSignatureName.size()) != kSignatureName) return err("The update service's answer is not signed.");
  const auto signature = base64_decode(last.substr(kSignatureName.size()));
  const auto key = base64_decode(public_key);
  // Tested before the signature, so a badly configured key is reported as the build's problem
  // rather than the service's.
  if (!key || key->size() != 32) return err("This build has no valid key for checking updates.");
  const std::string_view signed_part = body.substr(0, line_start);
  if (!signature || signature->size() != 64 || !verify_ed25519(signed_part, *signature, *key)) {
    return err("The update service's answer has a bad signature.");
  }
  std::optional<std::string> version, page;
  for (std::string_view line : split_lines(signed_part)) {
    // Removed only now, after verification, because the signature covers the carriage return as
    // well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    std::optional<std::string>* slot = name == "version" ? &version : name == "page" ? &page : nullptr;
    if (!slot) continue;
    // A repeated name is refused even when both values agree, so neither the first nor the last
    // silently wins.
    if (slot->has_value()) return err("The update service's answer names " + std::string(name) + " twice.");
    *slot = std::string(line.substr(colon + 2));
  }
  if (!version || !valid_version(*version)) return err("The update service's answer has no valid version.");
  if (!page || !valid_page(*page)) return err("The update service's answer has no valid download page.");
  return Release{*version, *page};
}

Result<Json> check_for_updates(const UpdateService& service, const HttpOptions& options, std::string_view running) {
  if (!update_checks_enabled(service)) return err("This build checks for no updates.");
  HttpOptions with_ca = options;
  if (!service.ca_file.empty()) with_ca.ca_file = service.ca_file;
  auto response = http_get(service.url, with_ca);
  if (!response) return response.take_error();
  if (response->status < 200 || response->status > 299) {
    return err("The update service answered with status " + std::to_string(response->status) + ".");
  }
  auto release = read_release(response->body, service.public_key);
  if (!release) return release.take_error();
  const int order = compare_versions(release->version, running);
  // A signature does not show when an answer was made: an old announcement still verifies. An
  // older version is therefore an error, not "up_to_date".
  if (order < 0) {
    return err("The update service offered version " + release->version + ", older than this one (" +
               std::string(running) + ").");
  }
  if (order == 0) return Json{{"status", "up_to_date"}};
  return Json{{"status", "available"}, {"version", release->version}, {"page", release->page}};
}

std::string running_version() { return TAVLEN_VERSION; }

}  // namespace tavlen::app::commands
