// The beta-reader hand-off: a Word reader's copy of the book compiled to a private temporary file,
// read back, deleted, and uploaded in one POST to the sharing service, whose reply gives the
// address of the book's page there.
//
//   "share_with_beta_readers" {request}  -> the page's address (a task)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/http_client.h"
#include "common/result.h"
#include "compile/compile_records.h"
#include "compile/run_compile.h"
#include "project/app_state.h"

namespace tavlen::exports::world_share {

// The largest reader's copy the service takes (15 MiB).
inline constexpr std::uint64_t kMaxUploadBytes = 15'728'640;

// Where the service is: its base address (requests go to "{base}/world/handoff") and its
// community page ("…/world"), under which every reply's address must lie.
struct Endpoint {
  std::string base;
  std::string community;
};

// The build's service addresses; an empty base when the build names none.
Endpoint build_endpoint();

// The HTTP settings of the upload: https only, no redirects, 15 s to connect, no progress for
// 90 s, 30 minutes at most in all, the system's certificate authorities.
HttpOptions upload_options();

// The title as the "X-Title" header carries it: letters, digits and ! ' ( ) * - . _ ~ as they
// are, every other byte of its UTF-8 as "%XX".
std::string x_title(std::string_view title);

// The author's message for a reply the service did not take: its own "error" text when it gave
// one, else by status (413 too big, 429 too many, any other "(error {status})").
std::string failure(std::uint16_t status, std::string_view body);

// Uploads a reader's copy (at most kMaxUploadBytes; nothing is sent for a larger one) under the
// title ("Untitled" when blank) and answers the address of the book's page, or the author's
// message.
Result<std::string> upload(std::string_view docx, std::string_view title, const Endpoint& endpoint,
                           const HttpOptions& options);

// The command's work: refuses anything but a Word request, compiles the copy into an owner-only
// temporary folder (the database locked only while compiling), reads it back, removes it whatever
// happens, and uploads it.
Result<std::string> share_with_beta_readers(project::AppState& state, compile::CompileRequest request,
                                            const compile::ExportWriters& writers, const Endpoint& endpoint,
                                            const HttpOptions& options);

}  // namespace tavlen::exports::world_share
