// The beta-reader hand-off: the reader's copy, its upload and the reading of the service's reply.
#include "export/world_share.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <system_error>

#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/ids.h"
#include "common/json.h"
#include "common/json_read.h"
#include "common/text.h"
#include "common/web_address.h"
#include "compile/compile_commands.h"
#include "export/codex_book.h"

#ifndef TAVLEN_SERVICE_URL
#define TAVLEN_SERVICE_URL ""
#endif
#ifndef TAVLEN_COMMUNITY_URL
#define TAVLEN_COMMUNITY_URL ""
#endif

namespace tavlen::exports::world_share {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDocxType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
constexpr const char* kUnreachable = "Couldn't reach Tavlen World. Check the internet connection and try again.";

// The owner-only folder that holds the reader's copy while one hand-off runs, removed with it.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) {
      error_ = ec.message();
      return;
    }
    const std::string name = "tavlen-beta-readers-" + new_uuid();
    const fs::path folder = base / name;
    if (::mkdir(folder.c_str(), 0700) != 0) {
      error_ = std::error_code(errno, std::generic_category()).message();
      return;
    }
    folder_ = folder;
    file_ = folder / (name + ".docx");
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& error() const { return error_; }
  const fs::path& file() const { return file_; }

 private:
  fs::path folder_, file_;
  std::string error_;
};

// An address as a browser reads it before it resolves the path: a backslash stands for "/" and
// "%2e" for ".", so "\..\" and "%2e%2e" climb as ".." does.
std::string as_a_browser_reads(std::string address) {
  std::string out;
  out.reserve(address.size());
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (address[i] == '\\') {
      out += '/';
    } else if (address[i] == '%' && i + 2 < address.size() && address[i + 1] == '2' && (address[i + 2] | 0x20) == 'e') {
      out += '.';
      i += 2;
    } else {
      out += address[i];
    }
  }
  return out;
}

// The reply's page address in its normal form when it lies on the community page's scheme, host
// and port, under its path, read as a browser reads it; none for anything else, white space and
// control characters included, since the address goes to the system's opener.
std::optional<std::string> community_address(const std::string& address, const Endpoint& endpoint) {
  auto page = parse_web_address(as_a_browser_reads(address));
  auto community = parse_web_address(endpoint.community);
  if (!page || !community || page->has_user) return std::nullopt;
  if (page->scheme != community->scheme || page->host != community->host || page->port != community->port)
    return std::nullopt;
  std::string_view base = community->path;
  while (base.ends_with('/')) base.remove_suffix(1);
  if (!page->path.starts_with(std::string(base) + "/") || page->path.size() == base.size() + 1) return std::nullopt;
  return page->normalised;
}

// The service's own words come down to their first sentence, at most 200 characters (cut at a
// word and ended with "…"), so a long error fits the dialog.
std::string first_sentence(std::string_view text) {
  constexpr std::size_t kMax = 200;
  std::string folded;
  for (char c : text) {
    if (tavlen::is_ascii_space(c) || c == '\0') {
      if (!folded.empty() && folded.back() != ' ') folded += ' ';
    } else {
      folded += c;
    }
  }
  while (!folded.empty() && folded.back() == ' ') folded.pop_back();
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char c = folded[i];
    if ((c == '.' || c == '!' || c == '?') && (i + 1 == folded.size() || folded[i + 1] == ' ')) {
      folded.resize(i + 1);
      break;
    }
  }
  if (folded.size() <= kMax) return folded;
  std::size_t cut = folded.rfind(' ', kMax);
  if (cut == std::string::npos || cut < kMax / 2) {
    cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(folded[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  }
  folded.resize(cut);
  return folded + "\u2026";
}

}  // namespace

Endpoint build_endpoint() { return Endpoint{TAVLEN_SERVICE_URL, TAVLEN_COMMUNITY_URL}; }

HttpOptions upload_options() {
  HttpOptions options;
  options.connect_timeout = std::chrono::seconds(15);
  // A reader's copy of 15 MiB takes long on a slow line: the limit is on a line that has stopped,
  // with half an hour as the outer bound.
  options.stall_timeout = std::chrono::seconds(90);
  options.total_timeout = std::chrono::minutes(30);
  options.max_redirects = 0;
  options.https_only = true;
  options.max_response_size = 1 << 20;
  return options;
}

std::string x_title(std::string_view title) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : title) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      std::string_view("!'()*-._~").find(static_cast<char>(c)) != std::string_view::npos;
    if (kept) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string failure(std::uint16_t status, std::string_view body) {
  if (auto reply = parse_json_text(body); reply && reply->is_object()) {
    auto it = reply->find("error");
    if (it != reply->end() && it->is_string()) {
      const std::string message = first_sentence(it->get<std::string>());
      if (!message.empty()) return message;
    }
  }
  if (status == 413) return "The book is too big to share (15 MB at most). Leave out pictures, or share part of it.";
  if (status == 429) return "Too many books shared from here in the last hour. Try again later.";
  return "Tavlen World didn't take the book (error " + std::to_string(status) + "). Try again in a moment.";
}

Result<std::string> upload(std::string_view docx, std::string_view title, const Endpoint& endpoint,
                           const HttpOptions& options) {
  if (docx.size() > kMaxUploadBytes) return err(failure(413, ""));
  const std::string_view clean = tavlen::trim_white_space(title);
  HttpOptions request = options;
  request.headers.push_back({"X-Title", x_title(clean.empty() ? std::string_view("Untitled") : clean)});
  HttpFailure kind = HttpFailure::other;
  auto response = http_post_bytes(endpoint.base + "/world/handoff", docx, kDocxType, request, &kind);
  if (!response) {
    applog::log("world", "hand-off of " + std::to_string(docx.size()) + " bytes got no reply");
    if (kind == HttpFailure::timed_out || kind == HttpFailure::no_connection) return err(kUnreachable);
    return err("Couldn't send the book to Tavlen World: " + response.error());
  }
  applog::log("world", "hand-off of " + std::to_string(docx.size()) + " bytes: status " + std::to_string(response->status));
  const auto status = static_cast<std::uint16_t>(response->status);
  if (response->status >= 200 && response->status <= 299) {
    if (auto reply = parse_json_text(response->body); reply && reply->is_object()) {
      auto ok = reply->find("ok");
      auto url = reply->find("url");
      if (ok != reply->end() && ok->is_boolean() && ok->get<bool>() && url != reply->end() && url->is_string()) {
        if (auto page = community_address(url->get<std::string>(), endpoint)) return *page;
      }
    }
  }
  return err(failure(status, response->body));
}

Result<std::string> share_with_beta_readers(project::AppState& state, compile::CompileRequest request,
                                            const compile::ExportWriters& writers, const Endpoint& endpoint,
                                            const HttpOptions& options) {
  if (request.format != compile::ExportFormat::docx) return err("Only a Word file can be shared with beta readers.");
  if (endpoint.base.empty()) return err("Sharing with beta readers isn't available in this build.");
  const std::string title(tavlen::trim_white_space(request.metadata.title));
  // The compile and the upload are the worker's part: whatever breaks in them is told as a
  // failed share, not as a failure of some command.
  try {
    std::string docx;
    {
      PrivateFolder temporary;
      if (!temporary.error().empty()) return err("Couldn't read the reader's copy: " + temporary.error());
      request.output_path = path_text(temporary.file());
      auto compiled = compile::compile_document(state, std::move(request), writers);
      if (!compiled) return compiled.take_error();
      auto bytes = read_file(temporary.file());
      if (!bytes) return err("Couldn't read the reader's copy: " + bytes.error());
      docx = std::move(*bytes);
    }
    return upload(docx, title, endpoint, options);
  } catch (const std::exception& e) {
    return err(std::string("Sharing failed: ") + e.what());
  }
}

}  // namespace tavlen::exports::world_share
