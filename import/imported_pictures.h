// Imported pictures: the pictures an import plans to store, named as the picture store names them,
// their size read from the file's header, and storing them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/atomic_file.h"
#include "common/result.h"
#include "import/internal/import_limits.h"
#include "pictures/picture_sniff.h"

namespace tavlen::import {

// A picture whose header names more pixels than the store takes (more than
// `pictures::kMaxPicturePixels` in all or `pictures::kMaxPictureSide` on a side) is left out;
// pictures of other types are decoded to be stored as PNG, and refused before decoding when their
// header names more (a few hundred bytes of BMP can claim gigabytes).

// A stored picture: its name in the picture folder, and its size when the header shows it.
struct SavedImage {
  std::string name;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;  // (width, height) in pixels
};

// The size a picture's header gives, for the four types stored unchanged (PNG, GIF, JPEG, WebP
// with a "VP8X" or "VP8 " chunk); none when it shows none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> header_size(std::string_view bytes);

// A picture ready for the store: the bytes it keeps, the name "{sha256}.{ext}" they give, and the
// format and size read from them once.
struct PlannedPicture {
  std::string name;
  std::string bytes;
  pictures::PictureFormat format = pictures::PictureFormat::none;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;  // (width, height) in pixels
};

// The picture the store keeps for these bytes: PNG, JPEG, GIF and WebP unchanged, BMP, TIFF and
// SVG decoded as PNG (by their own loaders only), HEIC and HEIF photos as JPEG (as an uploaded
// one); none for bytes of any other type, that are no picture, or one too large to convert.
// With `too_thin`, whether a refused drawing was one too long and thin to draw in its proportions
// (`pictures::kDrawingOutOfProportion`): rightly left out, though nothing is wrong with its bytes.
std::optional<PlannedPicture> prepare_picture(std::string_view bytes, bool* too_thin = nullptr);

// All pictures of one import together stay within this: they are held until the import is
// stored.
inline constexpr std::uint64_t kMaxImportPictureBytes = kImportLimits.picture_bytes;

// The pictures one import plans to store, each name once.
class PictureBag {
 public:
  // Plans the picture and answers its name and size; none for what `prepare_picture` refuses,
  // or once the pictures pass kMaxImportPictureBytes (the import is then refused).
  std::optional<SavedImage> add(std::string_view bytes);
  // The same for the bytes of one part of the imported file, named `part`: a part shown many
  // times is prepared once per import.
  std::optional<SavedImage> add_part(const std::string& part, std::string_view bytes);
  // The same for a picture file of an imported folder, read only the first time it is met: a
  // folder's notes may show one picture thousands of times. A file that cannot be read gives none.
  std::optional<SavedImage> add_file(const std::filesystem::path& file);
  const std::vector<PlannedPicture>& pictures() const { return pictures_; }
  bool over_budget() const { return over_budget_; }
  // How many pictures were left out so far: bytes that are no picture the store can read or
  // convert, or one too large.
  std::size_t left_out() const { return left_out_; }
  // Counts one more picture left out: one the file shows that could not be had at all.
  void count_left_out() { ++left_out_; }
  // Of those left out, the drawings too long and thin to draw in their proportions, and whether
  // the picture last refused was one.
  std::size_t too_thin() const { return too_thin_; }
  bool last_was_too_thin() const { return last_too_thin_; }

 private:
  std::vector<PlannedPicture> pictures_;
  std::unordered_set<std::string> names_;
  // What was met again: counted as left out again when it was left out the first time.
  std::optional<SavedImage> again(const std::optional<SavedImage>& known, bool too_thin);

  // What each part or file gave, and whether it was refused as a drawing too long and thin.
  std::unordered_map<std::string, std::pair<std::optional<SavedImage>, bool>> parts_;
  std::unordered_map<std::string, std::pair<std::optional<SavedImage>, bool>> files_;  // by the file's path
  std::uint64_t bytes_ = 0;
  std::size_t left_out_ = 0;
  std::size_t too_thin_ = 0;
  bool last_too_thin_ = false;
  bool over_budget_ = false;
};

// The sentence of an import whose pictures pass kMaxImportPictureBytes.
inline constexpr const char* kTooManyPictures =
    "The pictures of this import come to more than 1 GB, the most one import stores; nothing was imported.";

// What an import notes on its folder when pictures of the file were left out: how many, and in
// which documents (title, count, in order), and how many of them were drawings too long and thin
// to draw, which are no fault of the file; empty when none were.
std::string pictures_left_out_notice(const std::vector<std::pair<std::string, std::size_t>>& by_document,
                                     std::size_t too_thin = 0);

// Stores picture bytes in `images_dir` under the store's name "{sha256}.{ext}", as
// `prepare_picture` gives them. Answers none (and stores nothing) for what it refuses or a file
// that cannot be written.
// The full path is appended to `created` only when this call made the file: equal bytes share
// one file, which may belong to other documents.
std::optional<SavedImage> save_image_bytes(std::string_view bytes, const std::filesystem::path& images_dir,
                                           std::vector<std::filesystem::path>& created);
// Stores a prepared picture the same way; the error is the store's sentence.
Status store_planned_picture(const PlannedPicture& picture, const std::filesystem::path& images_dir,
                             std::vector<std::filesystem::path>& created);
// The same with the write added to `batch`, for the pictures of one import, which are made
// durable together before the import's records are committed. The path goes to `created` when the
// batch is to make the file.
Status store_planned_picture(const PlannedPicture& picture, const std::filesystem::path& images_dir,
                             std::vector<std::filesystem::path>& created, AtomicBatch& batch);

}  // namespace tavlen::import
