// Fuzzing target: arbitrary bytes through the note-vault text passes and the Longform index
// reader, which must answer text (or no index) in bounded time and never fail.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/md_folder.h"
#include "import/md_vault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto front = tavlen::import::strip_frontmatter(text);
  auto passed = tavlen::import::rewrite_wikilinks(
      tavlen::import::strip_block_ids(tavlen::import::strip_note_comments(front.body)));
  (void)tavlen::import::wikilink_unescape_dest(passed);
  (void)tavlen::import::parse_longform_index(text);
  (void)tavlen::import::md_name_title(text);
  (void)tavlen::import::natural_cmp(text.substr(0, size / 2), text.substr(size / 2));
  return 0;
}
