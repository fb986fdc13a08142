// The table of embedded interface files that the asset generator writes; internal to tavlen_assets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavlen::assets::detail {

// One file: its Zstandard frame lies at [offset, offset + compressed_size) of the blob.
struct EmbeddedFile {
  const char* path;          // URL path, "/" followed by the path inside the build folder
  const char* content_type;  // MIME type chosen from the file's extension
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;  // size once decompressed
};

// Sorted by path, so a lookup can search by halves.
extern const EmbeddedFile kFiles[];
extern const std::size_t kFileCount;
extern const unsigned char* const kBlob;

}  // namespace tavlen::assets::detail
