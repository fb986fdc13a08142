// Font sets carried by preset files and templates: a folder "fonts" of "{stem}-{variant}.ttf" and
// "fonts_manifest.json" beside it, a list of custom-font entries as the custom-font manifest has.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "common/result.h"
#include "style/font_refs.h"
#include "style/project_style.h"

namespace tavlen::fonts::font_bundle {

inline constexpr const char* kBundleManifest = "fonts_manifest.json";
inline constexpr const char* kBundleFolder = "fonts";

// The custom fonts a style names: its body font, its heading font, then the others in their
// order; each stem once, the first occurrence winning.
std::vector<style::CustomFontSpec> fonts_referenced_by(
    const std::optional<style::CustomFontSpec>& body,
    const std::optional<style::CustomFontSpec>& heading,
    const std::vector<style::CustomFontSpec>& others);

// The custom fonts of a style's eight advanced elements (in their declaration order) and of its
// running header, each stem once, without the stems of its body and heading custom fonts.
std::vector<style::CustomFontSpec> element_custom_fonts(const style::ProjectStyleConfig& style);
// The custom fonts the style names: fonts_referenced_by its body, heading and element fonts.
std::vector<style::CustomFontSpec> fonts_referenced_by(const style::ProjectStyleConfig& style);

// Copies the installed files of `fonts` from `custom_dir` into "fonts" in `folder` and lists
// their entries in "fonts_manifest.json" there, written last. Fonts the manifest does not know,
// and files that are missing or no font, are left out; with nothing copied nothing is made.
// A failed copy removes what this run wrote.
Status stage_fonts_for_bundle(const std::filesystem::path& custom_dir,
                              const std::vector<style::CustomFontSpec>& fonts,
                              const std::filesystem::path& folder);
// The same with the application's custom-font folder, only read where it is: without one, or
// without a known application data folder, nothing is bundled and nothing is made.
Status stage_fonts_for_bundle(const std::vector<style::CustomFontSpec>& fonts,
                              const std::filesystem::path& folder);

// Installs the font set in `folder` into `custom_dir`: entries whose stem or family is installed
// already are skipped, each file is checked as a font before it is copied, an entry joins the
// manifest only when one of its files was copied, and the manifest is written last. Afterwards
// "fonts_manifest.json" and "fonts" are removed from `folder`. A missing "fonts_manifest.json"
// is an empty set; one that cannot be read fails with a sentence. A failed copy or manifest
// write removes the files this run copied.
Status import_bundled_fonts(const std::filesystem::path& custom_dir,
                            const std::filesystem::path& folder);
// The same with the application's custom-font folder, only read where it is: without one, or
// without a known application data folder, nothing is bundled and nothing is made.
Status import_bundled_fonts(const std::filesystem::path& folder);

}  // namespace tavlen::fonts::font_bundle
