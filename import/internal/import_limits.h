// The limits of every import in one record, each with the reason it stands where it does. A
// reader reads whole what it converts, so each limit bounds the memory and time one hostile file
// or folder can take; a file past one is refused with a sentence that names the limit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavlen::import {

// What one package (a ZIP container) may unpack.
struct PackageLimits {
  std::uint64_t member_bytes;    // one member: none of a real book comes near it (a ZIP bomb claims gigabytes)
  std::uint64_t unpacked_bytes;  // all members one import reads together
};

struct ImportLimits {
  // A Word manuscript is read whole into memory: larger files are refused before they are read.
  std::uint64_t docx_file_bytes = 1ull << 30;
  PackageLimits docx{256ull << 20, 1ull << 30};
  // An EPUB chapter past its member limit refuses the book; another member counts as unreadable.
  PackageLimits epub{128ull << 20, 512ull << 20};
  // A Scrivener project's texts and pictures are held together until converted; its research
  // files are copied one at a time, so they count only against the unpacked total.
  PackageLimits scriv{64ull << 20, 4ull << 30};
  std::uint64_t scriv_held_bytes = 512ull << 20;
  // A Markdown file is read whole; none comes near this.
  std::uint64_t markdown_file_bytes = 64ull << 20;
  // All pictures of one import are held until the import is stored.
  std::uint64_t picture_bytes = 1ull << 30;
  // A folder walk: how deep it goes and how many files it takes.
  std::size_t walk_depth = 64;
  std::size_t walk_files = 200'000;
  // Lists, their items and block quotes nested in one another: deeper levels are flattened with
  // their text kept. A stored document is read back through at most 127 levels of JSON, and each
  // of these takes two.
  int nested_blocks = 32;
  // Documents one book import makes.
  std::size_t documents = 100'000;
  // The text one import's documents hold once converted: their contents, names, synopses, notes
  // and comments, and every copy of a part they hold once per reference (a note's body at each of
  // its references, a comment at each of its anchors, a link's address at each of its runs, a
  // binder's text or file at each of its listings) counted as it is made. A 2.3-million-word book
  // stores about 20 MB; a few kilobytes of notes cited a hundred thousand times would make
  // gigabytes.
  std::uint64_t document_text_bytes = 256ull << 20;
};

inline constexpr ImportLimits kImportLimits{};

}  // namespace tavlen::import
