// Imported pictures: the type by the leading bytes, the size by the header, storing through the
// picture store, and the clean-up after a failed import.
#include "import/imported_pictures.h"

#include <system_error>

#include "common/atomic_file.h"
#include "common/digest.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_sniff.h"
#include "pictures/picture_store.h"

namespace tavlen::import {

namespace fs = std::filesystem;

namespace {

using pictures::PictureFormat;

// Identifies picture bytes, reads their pixel size from the header, converts what the store does
// not keep unchanged, and plans or writes the result. `prepare_picture` does this work for both
// routes: `PictureBag` holds the prepared pictures in memory until the import is stored, while
// `save_image_bytes` writes one at once. The bag remembers names, parts and files so that repeats
// cost no second preparation, and its counts feed `pictures_left_out_notice`. The byte readers
// here check no bounds, so each caller compares the length first.
unsigned byte_at(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t be16(std::string_view b, size_t i) { return (byte_at(b, i) << 8) | byte_at(b, i + 1); }
std::uint32_t le16(std::string_view b, size_t i) { return byte_at(b, i) | (byte_at(b, i + 1) << 8); }
std::uint32_t le24(std::string_view b, size_t i) { return le16(b, i) | (byte_at(b, i + 2) << 16); }
std::uint32_t be32(std::string_view b, size_t i) { return (be16(b, i) << 16) | be16(b, i + 2); }

// The types kept as they come; the rest are converted.
bool kept_as_is(PictureFormat format) {
  return format == PictureFormat::png || format == PictureFormat::jpeg || format == PictureFormat::gif ||
         format == PictureFormat::webp;
}

using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

Size both_set(std::uint32_t w, std::uint32_t h) {
  // A zero side is treated as no size shown, so callers never receive a picture with an empty
  // dimension from here.
  if (w == 0 || h == 0) return std::nullopt;
  return std::pair{w, h};
}

// The first start-of-frame segment's height and width.
Size jpeg_size(std::string_view b) {
  size_t n = b.size();
  if (n < 6) return std::nullopt;
  // Starts after the two-byte start-of-image marker and hops from segment to segment.
  size_t i = 2;
  while (i + 3 < n) {
    if (byte_at(b, i) != 0xFF) return std::nullopt;
    unsigned marker = byte_at(b, i + 1);
    if (marker == 0xFF) {  // a fill byte
      ++i;
      continue;
    }
    // C4, C8 and CC lie within the start-of-frame range but carry no frame size: they are Huffman
    // tables, a reserved code and arithmetic coding settings.
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // Marker, length and sample precision take five bytes, then the height comes before the width.
    // The pair is swapped here, as sizes are (width, height).
    if (frame && i + 8 < n) return both_set(be16(b, i + 7), be16(b, i + 5));
    // The length counts its own two bytes but not the marker's two. A segment at offset 2 with
    // length 16 is followed by one at 2 + 2 + 16 = 20.
    i += 2 + be16(b, i + 2);
  }
  return std::nullopt;
}

Size webp_size(std::string_view b) {
  if (b.size() < 30) return std::nullopt;
  std::string_view chunk = b.substr(12, 4);
  // The extended header stores each side less one in three bytes: 1F 03 00 reads as 799 and means
  // 800. The result is at least 1, so no zero check is needed.
  if (chunk == "VP8X") return std::pair{1 + le24(b, 24), 1 + le24(b, 27)};
  if (chunk == "VP8 ") {
    bool key_frame = (byte_at(b, 20) & 1) == 0;
    // Only a key frame carries the start code and the size after it.
    if (!key_frame || b.substr(23, 3) != "\x9D\x01\x2A") return std::nullopt;
    // The low 14 bits are the side; the upper two are a scaling hint and are masked off.
    return both_set(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
  }
  return std::nullopt;
}

Size header_size(std::string_view b, PictureFormat format) {
  switch (format) {
    case PictureFormat::png:
      // The width and height follow the 8-byte signature and the 8-byte head of the first chunk,
      // so they end at byte 24.
      if (b.size() < 24) return std::nullopt;
      return both_set(be32(b, 16), be32(b, 20));
    case PictureFormat::gif:
      if (b.size() < 10) return std::nullopt;
      return both_set(le16(b, 6), le16(b, 8));
    case PictureFormat::jpeg: return jpeg_size(b);
    case PictureFormat::webp: return webp_size(b);
    default: break;
  }
  return std::nullopt;
}

}  // namespace

Size header_size(std::string_view b) { return header_size(b, pictures::picture_format(b)); }

std::optional<PlannedPicture> prepare_picture(std::string_view bytes, bool* too_thin) {
  if (too_thin) *too_thin = false;
  if (bytes.empty()) return std::nullopt;
  // The type is read once, from the bytes as they came, and travels with them to the store.
  PictureFormat format = pictures::picture_format(bytes);
  PlannedPicture picture;
  picture.size = header_size(bytes, format);
  // Refuses an oversized picture before its bytes are copied. Only the types kept unchanged can
  // have a size at this point; for the others it is read after conversion.
  if (picture.size && !pictures::fits_the_store(picture.size->first, picture.size->second)) return std::nullopt;
  if (format == PictureFormat::heif) {
    // A phone's photo, converted as one that is uploaded or pasted.
    auto jpeg = pictures::image_for_project("heic", std::string(bytes));
    if (!jpeg) return std::nullopt;
    picture.bytes = std::move(jpeg->bytes);
    format = PictureFormat::jpeg;
    picture.size = header_size(picture.bytes, format);
  } else if (!kept_as_is(format)) {
    auto png = pictures::picture_to_png(bytes, pictures::kMaxPicturePixels, pictures::PictureOrigin::outside);
    if (!png) {
      // Set only when the conversion gives this very reason; every other refusal leaves it false.
      if (too_thin) *too_thin = png.error() == pictures::kDrawingOutOfProportion;
      return std::nullopt;
    }
    picture.bytes = std::move(*png);
    format = PictureFormat::png;
    picture.size = header_size(picture.bytes, format);
  } else {
    picture.bytes.assign(bytes);
  }
  picture.format = format;
  // The hash is taken over the bytes to be stored, after any conversion, so different sources that
  // convert to equal bytes share one name.
  picture.name = tavlen::sha256_hex(picture.bytes) + "." + std::string(pictures::stored_extension(format));
  return picture;
}

std::optional<SavedImage> PictureBag::add(std::string_view bytes) {
  // Once the budget is passed, each later picture is refused, even a small one, and is not counted
  // as left out.
  if (over_budget_) return std::nullopt;
  auto picture = prepare_picture(bytes, &last_too_thin_);
  if (!picture) {
    ++left_out_;
    if (last_too_thin_) ++too_thin_;
    return std::nullopt;
  }
  // Copied now, because the picture itself is moved into `pictures_` below.
  SavedImage saved{picture->name, picture->size};
  // Comes before the budget check: a picture already planned adds no bytes, so it is still
  // answered when little room is left.
  if (names_.count(picture->name)) return saved;
  // Compared with the room left rather than by adding up, which could overflow; `bytes_` never
  // exceeds the limit, so the subtraction cannot wrap.
  if (picture->bytes.size() > kMaxImportPictureBytes - bytes_) {
    over_budget_ = true;
    return std::nullopt;
  }
  bytes_ += picture->bytes.size();
  names_.insert(picture->name);
  pictures_.push_back(std::move(*picture));
  return saved;
}

std::optional<SavedImage> PictureBag::again(const std::optional<SavedImage>& known, bool too_thin) {
  last_too_thin_ = !known && too_thin;
  // A refused picture counts each time it is shown: a part that cannot be read and appears three
  // times adds three to `left_out_`.
  if (!known && !over_budget_) {
    ++left_out_;
    if (too_thin) ++too_thin_;
  }
  return known;
}

std::optional<SavedImage> PictureBag::add_part(const std::string& part, std::string_view bytes) {
  // Looked up by the part's name alone; on a repeat `bytes` is not looked at. Refusals are
  // remembered as well, so a bad part is not decoded again.
  if (auto known = parts_.find(part); known != parts_.end()) return again(known->second.first, known->second.second);
  auto saved = add(bytes);
  parts_.emplace(part, std::pair{saved, !saved && last_too_thin_});
  return saved;
}

std::optional<SavedImage> PictureBag::add_file(const fs::path& file) {
  if (auto known = files_.find(file.native()); known != files_.end()) return again(known->second.first, known->second.second);
  // A failed read returns before `add` could reset this, and the previous picture's answer would
  // remain.
  last_too_thin_ = false;
  auto bytes = tavlen::read_file(file);
  // A failed read is neither remembered nor counted, so the next mention tries the file again;
  // `count_left_out` is there for the caller to count it.
  if (!bytes) return std::nullopt;
  auto saved = add(*bytes);
  files_.emplace(file.native(), std::pair{saved, !saved && last_too_thin_});
  return saved;
}

std::string pictures_left_out_notice(const std::vector<std::pair<std::string, std::size_t>>& by_document,
                                     std::size_t too_thin) {
  std::size_t total = 0;
  for (const auto& entry : by_document) total += entry.second;
  if (total == 0) return {};
  // Capped so that the subtraction below cannot wrap around.
  too_thin = std::min(too_thin, total);
  const std::size_t unread = total - too_thin;
  const std::string thin_words = too_thin == 1 ? "1 was a drawing too long and thin to draw in its proportions"
                                               : std::to_string(too_thin) + " were drawings too long and thin to draw in their proportions";
  if (total == 1) {
    for (const auto& [title, count] : by_document) {
      if (count != 1) continue;
      if (too_thin == 1)
        return "1 drawing of the imported file was too long and thin to draw in its proportions and was left out, in \u201C" +
               title + "\u201D.";
      return "1 picture of the imported file could not be read and was left out, in \u201C" + title + "\u201D.";
    }
  }
  std::string places;
  for (const auto& [title, count] : by_document) {
    // Documents that lost nothing may be in the list and are passed over.
    if (count == 0) continue;
    if (!places.empty()) places += ", ";
    places += std::to_string(count) + " in \u201C" + title + "\u201D";
  }
  if (too_thin == 0)
    return std::to_string(total) + " pictures of the imported file could not be read and were left out: " + places + ".";
  // With 2 in "A", 1 in "B" and `too_thin` 1, this reads: 3 pictures were left out, 2 in "A", 1 in
  // "B"; 2 could not be read and 1 was a drawing too long and thin.
  return std::to_string(total) + " pictures of the imported file were left out: " + places + "; " +
         (unread == 0 ? std::string() : std::to_string(unread) + " could not be read and ") + thin_words + ".";
}

std::optional<SavedImage> save_image_bytes(std::string_view bytes, const fs::path& images_dir,
                                           std::vector<fs::path>& created) {
  auto picture = prepare_picture(bytes);
  if (!picture) return std::nullopt;
  auto stored = store_planned_picture(*picture, images_dir, created);
  if (!stored) return std::nullopt;
  return SavedImage{picture->name, picture->size};
}

Status store_planned_picture(const PlannedPicture& picture, const fs::path& images_dir, std::vector<fs::path>& created,
                             AtomicBatch& batch) {
  // The name is hex digits, one dot and the extension, so the text after the last dot is what the
  // store needs.
  std::string extension = picture.name.substr(picture.name.rfind('.') + 1);
  auto stored = pictures::store_picture(images_dir, pictures::PreparedPicture{std::move(extension), picture.bytes, picture.format},
                                        batch);
  if (!stored) return stored.take_error();
  // The store itself reports whether this write makes the file, so no look at the folder is needed
  // as in the overload without a batch.
  if (stored->written) created.push_back(images_dir / stored->name);
  return {};
}

Status store_planned_picture(const PlannedPicture& picture, const fs::path& images_dir, std::vector<fs::path>& created) {
  // The store names a picture by its content, so a file of this name may already exist and be
  // shown by other documents: only a file this call made is the import's to remove.
  fs::path target = images_dir / picture.name;
  std::error_code ec;
  // Must be asked before storing, since afterwards the file is there in either case.
  bool existed = fs::exists(target, ec);
  std::string extension = picture.name.substr(picture.name.rfind('.') + 1);
  auto stored =
      pictures::store_picture(images_dir, pictures::PreparedPicture{std::move(extension), picture.bytes, picture.format});
  if (!stored) return stored.take_error();
  if (!existed) created.push_back(images_dir / *stored);
  return {};
}

}  // namespace tavlen::import
