/*
 * Lets custom fonts travel with a project: staging copies the font files a style refers to, with
 * their list entries, into a folder, and importing installs from such a folder the families not
 * yet present. The style's fonts are first gathered into one list without repeats. Both directions
 * copy only files that parse as fonts and write the list after the files. When a write fails, the
 * files written so far are removed. Importing holds the font list's lock, while staging only reads
 * the installed list.
 */
#include "fonts/font_bundle.h"

#include <system_error>

#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/text.h"
#include "fonts/custom_fonts.h"
#include "fonts/font_face_info.h"

namespace tavlen::fonts::font_bundle {

namespace fs = std::filesystem;

std::vector<style::CustomFontSpec> fonts_referenced_by(
    const std::optional<style::CustomFontSpec>& body,
    const std::optional<style::CustomFontSpec>& heading,
    const std::vector<style::CustomFontSpec>& others) {
  std::vector<style::CustomFontSpec> fonts;
  // The first font with a stem wins and the order is kept: body A, heading B and others A, C give
  // A, B, C.
  auto add = [&](const style::CustomFontSpec& font) {
    for (const auto& seen : fonts) {
      if (seen.stem == font.stem) return;
    }
    fonts.push_back(font);
  };
  if (body) add(*body);
  if (heading) add(*heading);
  for (const auto& font : others) add(font);
  return fonts;
}

std::vector<style::CustomFontSpec> element_custom_fonts(const style::ProjectStyleConfig& style) {
  const auto& e = style.advanced_elements;
  // The pointers lead into the style passed in. An element that gains a custom font must be added
  // here, or its font is not gathered for the bundle.
  const std::optional<style::CustomFontSpec>* named[] = {
      &e.subheading.custom_font,   &e.heading3.custom_font,     &e.blockquote.custom_font,
      &e.attribution.custom_font,  &e.verse.custom_font,        &e.written_note.custom_font,
      &e.conversation.custom_font, &e.inset_block.custom_font,
      &style.print_specs.running_header_custom_font};
  std::vector<style::CustomFontSpec> fonts;
  for (const auto* font : named) {
    if (!*font) continue;
    const std::string& stem = (*font)->stem;
    // The body and heading fonts are left out here because the caller that gathers the whole style
    // adds them itself.
    if ((style.custom_body_font && style.custom_body_font->stem == stem) ||
        (style.custom_header_font && style.custom_header_font->stem == stem)) {
      continue;
    }
    fonts.push_back(**font);
  }
  // With neither body nor heading given, this call only removes repeats, as when verse and
  // blockquote share a font.
  return fonts_referenced_by(std::nullopt, std::nullopt, fonts);
}

std::vector<style::CustomFontSpec> fonts_referenced_by(const style::ProjectStyleConfig& style) {
  return fonts_referenced_by(style.custom_body_font, style.custom_header_font,
                             element_custom_fonts(style));
}

namespace {

// The bytes of a font file, or none when it is missing or no font (logged).
std::optional<std::string> font_bytes(const fs::path& file) {
  std::error_code ec;
  // A missing file is passed over without a log line, unlike one that cannot be read or parsed.
  if (!fs::exists(file, ec)) return std::nullopt;
  auto bytes = tavlen::read_file(file);
  if (!bytes) {
    applog::log("custom_fonts", "Left out " + tavlen::path_text(file) + ": " + bytes.error());
    return std::nullopt;
  }
  if (auto info = read_font_face_info(*bytes, tavlen::path_text(file)); !info) {
    applog::log("custom_fonts", "Left out " + info.error());
    return std::nullopt;
  }
  return std::move(*bytes);
}

// Files written by one run, removed again when the run fails.
struct Written {
  std::vector<fs::path> files;
  // Errors while removing are ignored, so the caller gets back the status that made the run fail.
  Status fail(Status status) {
    for (const fs::path& file : files) {
      std::error_code ec;
      fs::remove(file, ec);
    }
    return status;
  }
};

}  // namespace

Status stage_fonts_for_bundle(const fs::path& custom_dir,
                              const std::vector<style::CustomFontSpec>& fonts,
                              const fs::path& folder) {
  if (fonts.empty()) return {};
  const auto installed = read_manifest_or_empty(custom_dir / kManifestName);
  std::vector<CustomFontEntry> staged;
  Written written;
  for (const auto& font : fonts) {
    const CustomFontEntry* entry = find_entry(installed, font.stem);
    // A font that is not installed here is skipped, and staging still succeeds.
    if (!entry) continue;
    bool copied = false;
    for (const std::string& variant : entry->variants) {
      auto source = custom_font_file(custom_dir, entry->stem, variant);
      auto target = custom_font_file(folder / kBundleFolder, entry->stem, variant);
      if (!source || !target) continue;
      auto bytes = font_bytes(*source);
      if (!bytes) continue;
      if (auto done = tavlen::write_file_atomic(*target, *bytes); !done) return written.fail(done);
      // A path is recorded only after its write succeeded, so a rollback touches just the files
      // this run wrote.
      written.files.push_back(*target);
      copied = true;
    }
    // The entry goes in with its full variant list even if a file was left out; the import lists
    // only the variants it could copy.
    if (copied) staged.push_back(*entry);
  }
  // With nothing copied no list is written, and the import reads a missing list as empty.
  if (staged.empty()) return {};
  if (auto done = write_manifest(folder / kBundleManifest, staged); !done)
    return written.fail(done);
  return {};
}

Status stage_fonts_for_bundle(const std::vector<style::CustomFontSpec>& fonts,
                              const fs::path& folder) {
  // Only read from: an application data folder that cannot be written, or has no custom-font
  // folder yet, holds no fonts to bundle and is not made to.
  auto dir = custom_fonts_dir_path();
  if (!dir) return {};
  return stage_fonts_for_bundle(*dir, fonts, folder);
}

Status import_bundled_fonts(const fs::path& custom_dir, const fs::path& folder) {
  auto clean_up = [&] {
    std::error_code ec;
    fs::remove(folder / kBundleManifest, ec);
    fs::remove_all(folder / kBundleFolder, ec);
  };
  auto bundled = load_manifest(folder / kBundleManifest);
  // The bundle lies in a scratch folder that is gone a moment later, so its path is not named.
  if (!bundled) return tavlen::err("The font list of this file is damaged, so its fonts cannot be installed.");
  // The lock is held until the function returns, so the list loaded next is still current when it
  // is written back.
  auto lock = lock_font_list(custom_dir);
  if (!lock) return lock.take_error();
  auto installed = load_manifest(custom_dir / kManifestName);
  if (!installed) return installed.take_error();
  Written written;
  bool added = false;
  for (const CustomFontEntry& entry : *bundled) {
    // Every name is checked before the first file is copied, so one refused name leaves nothing
    // half installed.
    if (!is_safe_family_name(entry.display)) {
      clean_up();
      return tavlen::err(unsafe_family_sentence("A font of this file", entry.display));
    }
  }
  for (const CustomFontEntry& entry : *bundled) {
    bool taken = false;
    for (const auto& have : *installed)
      taken = taken || have.stem == entry.stem || have.display == entry.display;
    // A family already here under the same stem or the same display name is kept as it is.
    // Families added earlier in this loop count too, so of two bundled entries with one display
    // name the second is skipped once the first is installed.
    if (taken) continue;
    CustomFontEntry copy{entry.stem, entry.display, {}, entry.parent};
    for (const std::string& variant : entry.variants) {
      auto source = custom_font_file(folder / kBundleFolder, entry.stem, variant);
      auto target = custom_font_file(custom_dir, entry.stem, variant);
      if (!source || !target) continue;
      auto bytes = font_bytes(*source);
      if (!bytes) continue;
      if (auto done = tavlen::write_file_atomic(*target, *bytes); !done) return written.fail(done);
      written.files.push_back(*target);
      copy.variants.push_back(variant);
    }
    // A family with no usable file is not listed.
    if (copy.variants.empty()) continue;
    installed->push_back(std::move(copy));
    added = true;
  }
  // If nothing was added, the installed list is not rewritten.
  if (added) {
    if (auto done = write_manifest(custom_dir / kManifestName, *installed); !done)
      return written.fail(done);
  }
  clean_up();
  return {};
}

Status import_bundled_fonts(const fs::path& folder) {
  // Unlike staging, this creates the custom-font folder when it is missing, since files may be
  // written there.
  auto dir = custom_fonts_dir();
  if (!dir) return dir.take_error();
  return import_bundled_fonts(*dir, folder);
}

}  // namespace tavlen::fonts::font_bundle
