// The picture store: the project's picture folder ".tavlen-assets", the move of pictures out of
// the older folders "Images" and "images", the types a picture may be stored as, and storing bytes
// under the name made of their SHA-256 and their extension.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/result.h"
#include "pictures/picture_sniff.h"

namespace tavlen::pictures {

// The picture folder of the open project, created when missing, after the pictures of the older
// folders were moved into it (each move logged once per call under "assets"). Errors: those of
// `project::project_folder_of`, or the file system's when the folder cannot be made. A picture
// that cannot be moved stays where it is; the lookup still finds it there. Only regular files move,
// and only between real folders of the book: an older folder or a picture folder that is a link
// is left as it is.
tavlen::Result<std::filesystem::path> get_images_dir(const std::optional<std::filesystem::path>& project_file);

// A picture chosen from outside is read only when it is a regular file of at most this size; a
// print-quality photograph at the largest page size stays well below it.
inline constexpr tavlen::FileLimit kPictureFileLimit{"a picture", 100ull * 1024 * 1024};

// Bytes ready for the store and the extension they are stored with.
struct PreparedPicture {
  std::string extension;  // lower case, no full stop: jpg, jpeg, png, gif, svg, webp or avif
  std::string bytes;
  // The format the bytes show, found once by `checked_picture`; the extension names it.
  PictureFormat format = PictureFormat::none;
};

// Whether a lower-case extension without its full stop is one a picture is stored under.
bool is_storable_extension(std::string_view extension);

// Leading full stops dropped and the rest lower-cased (".PNG" -> "png").
std::string normalise_extension(std::string_view extension);

// The extension an uploaded file is judged by: the text after the last full stop of its name,
// lower-cased; `fallback` when there is none or it is not UTF-8.
std::string source_extension(const std::filesystem::path& source, const std::string& fallback);

// The storable types pass unchanged; HEIC and HEIF photos become JPEG ("jpg"); anything else,
// an empty extension too, fails with "Unsupported image format: .{extension}". Either way the
// result must pass `checked_picture`.
tavlen::Result<PreparedPicture> image_for_project(std::string_view extension, std::string bytes);

// The bytes unchanged when they are a picture the store may keep: their leading bytes show a PNG,
// JPEG, GIF, WebP or AVIF picture that libvips reads whole, or a drawing that libmagic takes for
// SVG, kept without a document type (one declaring entities, which could reach outside the file,
// is refused), at most `kMaxPictureSide` pixels a side and `kMaxPicturePixels` in all. The
// extension becomes the one of the format the bytes show, whatever the file was called ("jpeg"
// stays "jpeg" for a JPEG), so that every reader that picks its decoder by a file's name reads it;
// a HEIC or HEIF photo under another name becomes JPEG as one named so does. Otherwise a sentence
// saying what is wrong: TIFF and BMP pictures are not kept.
tavlen::Result<PreparedPicture> checked_picture(PreparedPicture picture);

// Stores the bytes in `images_dir` as "{sha256}.{extension}" and answers that name. A file of that
// name whose bytes hash to the name is left alone; a missing or damaged one is written through the
// atomic write. The error is the write's sentence.
tavlen::Result<std::string> store_picture(const std::filesystem::path& images_dir, const PreparedPicture& picture);
// The same with the write added to `batch`: the file has the name once the batch commits. For a
// writer that stores many pictures before one commit of its own (an import), so that their syncs
// are paid together. Answers whether the file is to be written, with the name.
struct BatchedPicture {
  std::string name;
  bool written = false;  // false: a sound file of that name was there already
};
tavlen::Result<BatchedPicture> store_picture(const std::filesystem::path& images_dir, const PreparedPicture& picture,
                                             tavlen::AtomicBatch& batch);

// A file name that `list_images` and the clean-up treat as a picture: at least three bytes that
// end in jpg, jpeg, png, gif, svg, webp or avif, letters compared without regard to case.
bool has_picture_ending(std::string_view file_name);

}  // namespace tavlen::pictures
