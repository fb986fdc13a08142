// Fuzzing target: arbitrary bytes read as a font file's first face, which must give its names,
// style and axes or a sentence; a family that comes out is judged as a name a style may carry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fonts/font_face_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto face = tavlen::fonts::read_font_face_info(bytes, "fuzz.ttf");
  if (face) (void)tavlen::fonts::is_safe_family_name(face->family);
  return 0;
}
