#include "epub/package_pictures.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>

#include "common/applog.h"
#include "common/number_text.h"
#include "common/text.h"
#include "compile/picture_checks.h"
#include "compile/section_text.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"
#include "pictures/picture_lookup.h"
#include "pictures/picture_refs.h"

namespace tavlen::epub {

namespace fs = std::filesystem;
using compile::Section;

namespace {

constexpr std::string_view kImages = "OEBPS/Images/";
constexpr std::string_view kRef = "../Images/";

// A listed picture: its file name in the package, its source (none when it is missing), and the
// picture the book names, which differs from the file name for a faded copy.
struct Listed {
  std::string file;
  std::optional<fs::path> source;
  std::string named;
};

// Pictures by their file name in the package, in the order of first mention. Every name is cut to
// its last component, so a name from the style or the metadata can neither reach outside the
// project's picture folders nor name an entry outside "OEBPS/Images/".
class PictureList {
 public:
  explicit PictureList(const std::optional<fs::path>& folder) : folder_(folder) {}

  void add(std::string_view name) {
    const std::string file = last_path_component(name);
    if (file.empty() || file == "." || file == ".." || listed(file)) return;
    items_.push_back({file, picture_source(folder_, file), file});
  }

  void add_copy(const std::string& file, const std::string& base) {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const Listed& item) { return item.file == base; });
    items_.push_back({file, found == items_.end() ? std::nullopt : found->source, base});
  }

  bool listed(const std::string& file) const {
    return std::any_of(items_.begin(), items_.end(), [&](const Listed& item) { return item.file == file; });
  }

  const std::vector<Listed>& items() const { return items_; }

 private:
  const std::optional<fs::path>& folder_;
  std::vector<Listed> items_;
};

// The opacity of a Kindle faded copy for a section's title picture, when one is made.
std::optional<std::uint8_t> fade_of(const Section& section, const style::ProjectStyleConfig& style) {
  if (section.kind == "full_page_image" || section.kind == "title_page") return std::nullopt;
  if (section.kind == "part") {
    const std::uint8_t opacity = style.special_pages.part.image_opacity;
    return opacity < 100 ? std::optional(opacity) : std::nullopt;
  }
  const auto& header = style.chapter_header;
  if (header.chapter_image_position != "Background Cover" || header.bg_cover_image_opacity >= 100) return std::nullopt;
  return header.bg_cover_image_opacity;
}

// The listed file of the first title page's picture.
std::optional<std::string> cover_file_of(const std::vector<Section>& sections) {
  for (const Section& section : sections) {
    if (section.kind == "title_page" && section.title_image_path && !section.title_image_path->empty()) {
      return last_path_component(*section.title_image_path);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string missing_picture_sentence(const std::string& name) {
  if (tavlen::trim_white_space(name).empty())
    return "A picture names no file, so the e-book leaves it out. Delete it, or insert the picture again.";
  return "The picture \"" + name + "\" could not be found, so the e-book leaves it out.";
}

namespace {

// A delivered path no other picture of the list has: "{stem}-2.{ext}", "-3" ... on a clash.
std::string unclashed(const std::string& path, const std::set<std::string>& taken) {
  if (!taken.count(path)) return path;
  const fs::path p(path);
  for (int n = 2;; ++n) {
    const std::string candidate =
        (p.parent_path() / (p.stem().string() + "-" + std::to_string(n) + p.extension().string())).string();
    if (!taken.count(candidate)) return candidate;
  }
}

// The name with every character but ASCII letters, digits, ".", "_" and "-" turned into "-" (one
// "-" for each character of a multi-byte UTF-8 sequence): a name any reader resolves as it stands in
// an href, a src and a url(), with nothing to escape or encode.
std::string plain_file_name(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // continues the character already turned into "-"
    out += tavlen::is_ascii_alnum(c) || c == '.' || c == '_' || c == '-' ? c : '-';
  }
  return out;
}

// Where a quoted reference ends: the name must not run on into a longer one.
bool ends_reference(const std::string& text, std::size_t at) {
  return at >= text.size() || text[at] == '"' || text[at] == '\'' || text[at] == ')' || text[at] == '#';
}

}  // namespace

std::optional<fs::path> picture_source(const std::optional<fs::path>& folder, std::string_view name) {
  if (!folder) return fs::path(std::string(name));
  if (auto found = pictures::resolve(*folder, name)) return *found;
  return std::nullopt;
}

PackagePictures package_pictures(std::vector<Section>& sections, const style::ProjectStyleConfig& style,
                                 const compile::CompileMeta& meta, compile::ExportTarget target,
                                 const std::optional<fs::path>& folder) {
  PictureList list(folder);
  std::vector<std::pair<std::string, std::uint8_t>> copies;  // (base file, opacity)
  for (const Section& section : sections) {
    if (section.title_image_path && !section.title_image_path->empty()) {
      list.add(*section.title_image_path);
      const std::string base = last_path_component(*section.title_image_path);
      const auto fade = target == compile::ExportTarget::kindle ? fade_of(section, style) : std::nullopt;
      if (fade && kindle_fadeable(base)) copies.emplace_back(base, *fade);
    }
    pictures::for_each_picture_src(section.content, [&](const std::string& src) { list.add(src); });
  }
  if (style.scene_break.style == style::SceneBreakStyle::custom && !style.scene_break.custom_path.empty()) {
    list.add(style.scene_break.custom_path);
  }
  if (!style.chapter_header.ornament_image.empty()) list.add(style.chapter_header.ornament_image);
  if (!meta.author_photo_path.empty()) list.add(meta.author_photo_path);

  PackagePictures out;
  OptimiseParams params;
  const auto cover_path = [](const std::optional<std::string>& file) {
    return file ? std::optional(std::string(kImages) + *file) : std::nullopt;
  };
  params.cover_path = cover_path(cover_file_of(sections));
  // The print target keeps what a printed page shows, and no more.
  const std::uint32_t page_side = compile::page_picture_side(style.print_specs);
  params.cover_cap = target == compile::ExportTarget::print ? page_side : kCoverCap;
  params.body_cap = target == compile::ExportTarget::print ? page_side : body_cap_for(target);
  // A faded copy is a file of its own, even where a picture of the book already has its name.
  std::set<std::string> listed;
  for (const Listed& item : list.items()) listed.insert(item.file);
  for (const auto& [base, opacity] : copies) {
    if (out.faded.count({base, opacity})) continue;
    const std::string faded = unclashed(kindle_faded_cover_name(base, opacity), listed);
    listed.insert(faded);
    list.add_copy(faded, base);
    out.faded[{base, opacity}] = faded;
    params.fade_map[std::string(kImages) + faded] = opacity;
  }

  std::vector<PictureEntry> entries;
  std::vector<std::size_t> entry_of;  // list index of each entry
  std::map<std::string, std::string> problems;  // named picture -> sentence
  std::set<std::string> failed;                 // listed files the package cannot carry
  for (std::size_t i = 0; i < list.items().size(); ++i) {
    const Listed& item = list.items()[i];
    if (!item.source) {
      failed.insert(item.file);
      problems.emplace(item.named, missing_picture_sentence(item.named));
      continue;
    }
    entries.push_back({std::string(kImages) + item.file, *item.source});
    entry_of.push_back(i);
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<Result<DeliveredPicture>> results = optimise_pictures(params, entries);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  const std::string took = ms < 1000 ? fixed_f64(ms, 0) + "ms" : fixed_f64(ms / 1000, 2) + "s";
  applog::log("epub", "timing: optimized " + std::to_string(entries.size()) + " image(s) in " + took + " (cap " +
                          std::to_string(params.body_cap) + "px)");

  for (std::size_t k = 0; k < results.size(); ++k) {
    if (results[k]) continue;
    const Listed& item = list.items()[entry_of[k]];
    failed.insert(item.file);
    problems.emplace(item.named, results[k].error());
  }
  // Title pictures the package cannot carry leave their sections; the cover section goes whole.
  std::vector<Section> kept;
  for (Section& section : sections) {
    const bool gone = section.title_image_path && !section.title_image_path->empty() &&
                      failed.count(last_path_component(*section.title_image_path));
    if (gone && section.id == "tavlen-cover" && &section == &sections.front()) continue;
    if (gone) section.title_image_path.reset();
    kept.push_back(std::move(section));
  }
  sections = std::move(kept);
  // When the cover went, the next title page's picture is the cover and gets the cover's cap.
  if (const auto next = cover_path(cover_file_of(sections)); next != params.cover_path) {
    params.cover_path = next;
    for (std::size_t k = 0; k < results.size(); ++k) {
      if (results[k] && next && entries[k].package_path == *next) results[k] = optimise_picture(params, entries[k]);
    }
  }

  // A picture keeps its listed name unless its type changed or the name has characters an href
  // would need escaped; a new name is one no other picture of the list has.
  std::set<std::string> taken;
  for (const Listed& item : list.items()) taken.insert(std::string(kImages) + item.file);
  for (std::size_t k = 0; k < results.size(); ++k) {
    if (!results[k]) continue;
    DeliveredPicture picture = std::move(*results[k]);
    const std::string& file = list.items()[entry_of[k]].file;
    const std::string plain =
        std::string(kImages) + plain_file_name(fs::path(picture.package_path).filename().string());
    if (plain != entries[k].package_path) {
      picture.package_path = unclashed(plain, taken);
      taken.insert(picture.package_path);
      out.renames.emplace_back(file, fs::path(picture.package_path).filename().string());
    }
    if (params.cover_path == entries[k].package_path) out.cover_path = picture.package_path;
    out.packaged.insert(file);
    out.delivered.push_back(std::move(picture));
  }
  for (const Listed& item : list.items()) {
    if (out.packaged.count(item.file)) continue;
    out.unpackaged.push_back(item.file);
    if (auto problem = problems.find(item.named); problem != problems.end()) {
      out.left_out.push_back({item.named, problem->second});
      problems.erase(problem);
    }
  }
  return out;
}

std::string renamed_picture_refs(std::string xhtml, const std::vector<std::pair<std::string, std::string>>& renames) {
  for (const auto& [from, to] : renames) {
    const std::string old_ref = std::string(kRef) + xml_escape(from);
    const std::string new_ref = std::string(kRef) + xml_escape(to);
    std::size_t at = 0;
    while ((at = xhtml.find(old_ref, at)) != std::string::npos) {
      if (!ends_reference(xhtml, at + old_ref.size())) {
        at += old_ref.size();
        continue;
      }
      xhtml.replace(at, old_ref.size(), new_ref);
      at += new_ref.size();
    }
  }
  return xhtml;
}

std::string without_picture_refs(std::string xhtml, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string ref = std::string(kRef) + xml_escape(name);
    std::size_t at = 0;
    while ((at = xhtml.find(ref, at)) != std::string::npos) {
      const std::size_t open = xhtml.rfind('<', at);
      const std::size_t close = xhtml.find('>', at);
      if (!ends_reference(xhtml, at + ref.size()) || open == std::string::npos || close == std::string::npos) {
        at += ref.size();
        continue;
      }
      const std::string_view tag(xhtml.data() + open, close - open);
      const bool element = tag.rfind("<img ", 0) == 0 || tag.rfind("<image ", 0) == 0;
      if (!element) {
        at += ref.size();
        continue;
      }
      xhtml.erase(open, close - open + 1);
      at = open;
    }
  }
  return xhtml;
}

}  // namespace tavlen::epub
