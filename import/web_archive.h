// Web archives: a page saved by a browser as a property list (binary, XML or the old text form),
// read whole and checked against the archive's structure, bounded on any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "import/import_plan.h"

namespace tavlen::import {

// Larger archives are refused unread.
inline constexpr std::uint64_t kMaxWebArchiveSize = 256ull << 20;
// Real archives nest a few levels (subframes within frames); the property-list reader recurses,
// so deeper nesting is refused before it reads.
inline constexpr std::size_t kMaxWebArchiveNesting = 64;
// A binary property list may name one object from many places; read out, each place is a copy,
// so the objects a reading would make are counted first and refused beyond this.
inline constexpr std::uint64_t kMaxWebArchiveObjects = 1'000'000;

// The page of an archive: the main resource's bytes and address.
struct WebArchivePage {
  std::string data;  // as stored; the caller decodes it
  std::string url;   // "WebResourceURL", possibly empty
};

// Reads an archive; none when the bytes are no property list, nest too deep, or any resource
// (subresources and subframes included) lacks its data, address or MIME type or holds a value
// of the wrong kind.
std::optional<WebArchivePage> read_web_archive(std::string_view bytes);

// An archive as a planned "webpage" research document: named `fallback_name` when it is not
// blank, else by the page's title or address; the address kept only when it is a web address
// ("Reload from source" fetches it, and must never read a file). None when the bytes are no
// readable archive.
std::optional<PlannedDoc> plan_webarchive(const std::string& fallback_name, std::string_view bytes,
                                          const std::string& parent_id, std::string id = {});

}  // namespace tavlen::import
