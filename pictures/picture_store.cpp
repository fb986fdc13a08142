// The picture folder and content-addressed storing.
#include "pictures/picture_store.h"

#include <array>
#include <cctype>
#include <system_error>

#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/text.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_sniff.h"
#include "pictures/picture_lookup.h"
#include "project/app_state.h"
#include "project/book_entries.h"

namespace tavlen::pictures {

namespace fs = std::filesystem;

namespace {

// The extension after the last full stop of a file name, lower-cased; "" without one or when
// it is not valid UTF-8.
std::string file_extension(const fs::path& file) {
  std::string name = file.filename().string();
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot + 1);
  return tavlen::is_valid_utf8(ext) ? tavlen::ascii_lower(ext) : "";
}

bool moves_out_of_older_folder(std::string_view ext) {
  // Wider than `is_storable_extension`: "bmp" and "tiff" files are moved along with the rest,
  // although `checked_picture` refuses such pictures when they are newly added.
  static constexpr std::array<std::string_view, 9> kMoved = {"jpg", "png", "gif", "svg", "bmp", "jpeg", "webp", "avif", "tiff"};
  for (std::string_view known : kMoved)
    if (known == ext) return true;
  return false;
}

// Copies through the atomic write, so the target is whole or untouched.
bool copy_file_whole(const fs::path& from, const fs::path& to) {
  // A source that cannot be read ends this before the target is touched. The source is never
  // removed here; the caller does that after a true answer.
  auto bytes = tavlen::read_file(from);
  return bytes && tavlen::write_file_atomic(to, *bytes).ok();
}

// Moves the pictures of "Images" and "images" into `assets`; answers how many moved.
int migrate_older_folders(const fs::path& project_folder, const fs::path& assets) {
  int moved = 0;
  // Only between real folders of the book: a link in the place of an older folder may lead to a
  // folder of the author's elsewhere, which a move would empty, and one in the place of the
  // picture folder would take the book's pictures out of the book.
  if (project::entry_kind(assets) == project::EntryKind::link) return moved;
  // Where the file system ignores case, both names lead to the same folder, and the second pass
  // meets just what the first one left.
  for (const char* older_name : {"Images", "images"}) {
    fs::path older = project_folder / older_name;
    std::error_code ec;
    if (project::entry_kind(older) != project::EntryKind::folder) continue;
    // The error codes given here and to `increment` keep an unreadable folder from throwing; it is
    // skipped, and the pictures moved so far still count.
    fs::directory_iterator it(older, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path source = it->path();
      std::error_code file_ec;
      // Links and subfolders stay where they are; the walk does not go down into them.
      if (project::entry_kind(source) != project::EntryKind::file) continue;
      if (!moves_out_of_older_folder(file_extension(source))) continue;
      fs::path target = assets / source.filename();
      if (!fs::exists(target, file_ec)) {
        // A rename needs its target folder to exist, so it is made before the first move.
        if (!ensure_internal_assets_dir(project_folder)) return moved;  // nothing more can move
        std::error_code rename_ec;
        fs::rename(source, target, rename_ec);
        if (!rename_ec) {
          ++moved;
        } else if (copy_file_whole(source, target)) {
          fs::remove(source, file_ec);
          ++moved;
        }
      } else if (hash_named_copy_is_bad(target) && !hash_named_copy_is_bad(source)) {
        if (copy_file_whole(source, target)) {
          fs::remove(source, file_ec);
          ++moved;
        }
      }
    }
  }
  return moved;
}

}  // namespace

tavlen::Result<fs::path> get_images_dir(const std::optional<fs::path>& project_file) {
  // Without an open project an empty path is passed on, and `project_folder_of` decides what to
  // answer.
  auto folder = project::project_folder_of(project_file.value_or(fs::path{}));
  if (!folder) return folder.take_error();
  fs::path assets = *folder / ".tavlen-assets";
  // Failed moves do not fail the call: only the count comes back, and the folder is made
  // afterwards whether or not anything moved.
  int moved = migrate_older_folders(*folder, assets);
  if (moved > 0) tavlen::applog::log("assets", "migrated " + std::to_string(moved) + " image(s) into .tavlen-assets");
  return ensure_internal_assets_dir(*folder);
}

bool is_storable_extension(std::string_view extension) {
  static constexpr std::array<std::string_view, 7> kStorable = {"jpeg", "webp", "avif", "jpg", "png", "gif", "svg"};
  for (std::string_view known : kStorable)
    if (known == extension) return true;
  return false;
}

std::string normalise_extension(std::string_view extension) {
  // Only leading full stops go: "..PNG" becomes "png" and "tar.gz" stays whole. A text of nothing
  // but full stops becomes empty.
  std::size_t start = extension.find_first_not_of('.');
  return start == std::string_view::npos ? "" : tavlen::ascii_lower(extension.substr(start));
}

tavlen::Result<PreparedPicture> image_for_project(std::string_view extension, std::string bytes) {
  std::string ext = normalise_extension(extension);
  // The extension merely admits the file; `checked_picture` then judges the bytes, so JPEG bytes
  // brought in as "png" come out as "jpg".
  if (is_storable_extension(ext)) return checked_picture(PreparedPicture{ext, std::move(bytes)});
  if (ext == "heic" || ext == "heif") {
    auto jpeg = heif_to_jpeg(bytes);
    if (!jpeg) return jpeg.take_error();
    // The converted bytes take the same path as any JPEG, so the limits on size apply to them too.
    return checked_picture(PreparedPicture{"jpg", std::move(*jpeg)});
  }
  return tavlen::err("Unsupported image format: ." + ext);
}

tavlen::Result<PreparedPicture> checked_picture(PreparedPicture picture) {
  const PictureFormat format = picture_format(picture.bytes);
  if (format == PictureFormat::svg || format == PictureFormat::none) {
    // The leading bytes do not settle these two cases: a web page with an inline drawing also
    // passes `svg_text`, and is turned away here when libmagic calls it something other than SVG.
    const std::string type = sniff_mime_type(picture.bytes);
    if (format == PictureFormat::none || type != "image/svg+xml") {
      if (picture.extension == "svg")
        return tavlen::err("This file is not a picture: it holds " + type + ", not an SVG drawing.");
      if (!type.starts_with("image/")) return tavlen::err("This file is not a picture: it holds " + type + ".");
      return tavlen::err("This file is not a picture that can be read (" + type + ").");
    }
    // The store keeps drawings that stand on their own: a bare document type goes, the rest is
    // refused.
    auto drawing = svg_without_doctype(picture.bytes);
    if (!drawing) return tavlen::err(kSvgDeclarations);
    // The extension is set to "svg" whatever the file was called, and the format goes along so
    // that it need not be found again.
    return PreparedPicture{"svg", std::move(*drawing), format};
  }
  if (format == PictureFormat::heif) {
    auto jpeg = heif_to_jpeg(picture.bytes);
    if (!jpeg) return jpeg.take_error();
    return checked_picture(PreparedPicture{"jpg", std::move(*jpeg)});
  }
  if (format == PictureFormat::tiff || format == PictureFormat::bmp) {
    return tavlen::err(std::string("This file holds a ") + (format == PictureFormat::tiff ? "TIFF" : "BMP") +
                       " picture, which a book does not keep. Save it as PNG or JPEG and add that instead.");
  }
  auto size = picture_size(picture.bytes, format);
  if (!size) return tavlen::err("This file is not a picture that can be read (" + sniff_mime_type(picture.bytes) + ").");
  // The limits are tested before `decodes_whole`, so an oversized picture is refused without the
  // cost of decoding it all.
  if (size->width > kMaxPictureSide || size->height > kMaxPictureSide) {
    return tavlen::err("This picture is " + std::to_string(size->width) + " × " + std::to_string(size->height) +
                       " pixels; a picture may have at most " + std::to_string(kMaxPictureSide) +
                       " pixels on a side. Make it smaller first.");
  }
  // Sides that each pass can still give too large an area. The product is taken in 64 bits because
  // 50000 × 50000 is 2,500,000,000, more than a signed 32-bit number holds.
  if (static_cast<std::uint64_t>(size->width) * static_cast<std::uint64_t>(size->height) > kMaxPicturePixels) {
    return tavlen::err("This picture is " + std::to_string(size->width) + " × " + std::to_string(size->height) +
                       " pixels; a picture may have at most " + std::to_string(kMaxPicturePixels / 1'000'000) +
                       " million pixels. Make it smaller first.");
  }
  if (format != PictureFormat::avif && !decodes_whole(picture.bytes, format)) {
    return tavlen::err("This picture is damaged or cut short, so it cannot be used.");
  }
  // The stored extension cannot be empty here, since the formats without one have already returned
  // above.
  if (!extension_names(picture.extension, format)) picture.extension = std::string(stored_extension(format));
  picture.format = format;
  return picture;
}

namespace {

// The stored name of the bytes, and whether a sound file of that name is there already.
std::pair<std::string, bool> stored_name(const fs::path& images_dir, const PreparedPicture& picture) {
  std::string digest = tavlen::sha256_hex(picture.bytes);
  // The extension is part of the name, so the same JPEG bytes stored as "jpg" and as "jpeg" make
  // two files.
  std::string name = digest + "." + picture.extension;
  fs::path target = images_dir / name;
  std::error_code ec;
  if (fs::is_regular_file(target, ec)) {
    // The file on disk is hashed anew instead of being believed by its name. One that is damaged
    // or cannot be read counts as missing, and the caller writes it again.
    auto existing = tavlen::sha256_file_hex(target.string());
    if (existing && *existing == digest) return {std::move(name), true};
  }
  return {std::move(name), false};
}

}  // namespace

tavlen::Result<std::string> store_picture(const fs::path& images_dir, const PreparedPicture& picture) {
  auto [name, there] = stored_name(images_dir, picture);
  // Storing the same picture again writes nothing and gives the same name.
  if (there) return name;
  tavlen::Status written = tavlen::write_file_atomic(images_dir / name, picture.bytes);
  if (!written) return written.take_error();
  return name;
}

tavlen::Result<BatchedPicture> store_picture(const fs::path& images_dir, const PreparedPicture& picture,
                                             tavlen::AtomicBatch& batch) {
  // Only the disk is consulted: a picture added earlier to the same batch and not yet committed is
  // not seen, so it is added again and again answered as written.
  auto [name, there] = stored_name(images_dir, picture);
  if (there) return BatchedPicture{std::move(name), false};
  if (tavlen::Status added = batch.add(images_dir / name, picture.bytes); !added) return added.take_error();
  return BatchedPicture{std::move(name), true};
}

bool has_picture_ending(std::string_view file_name) {
  // The shortest endings have three letters, so a shorter name cannot match and need not be
  // lower-cased.
  if (file_name.size() < 3) return false;
  std::string name = tavlen::ascii_lower(file_name);
  for (std::string_view ending : {"jpg", "jpeg", "png", "gif", "svg", "webp", "avif"}) {
    // No full stop is asked for: "photojpg" counts, and so does "jpg" alone. The size test keeps
    // the subtraction from wrapping when the name is shorter than the ending.
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) return true;
  }
  return false;
}

std::string source_extension(const std::filesystem::path& source, const std::string& fallback) {
  std::string name = source.filename().string();
  std::size_t dot = name.rfind('.');
  // A name that ends in a full stop, such as "photo.", has an empty extension and does not get the
  // fallback. The fallback is returned as given, without being normalised.
  if (dot == std::string::npos || !tavlen::is_valid_utf8(name.substr(dot + 1))) return fallback;
  return normalise_extension(name.substr(dot + 1));
}

}  // namespace tavlen::pictures
