#include "epub/epub_package.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/ids.h"
#include "common/zip_archive.h"
#include "compile/section_text.h"
#include "document/tiptap.h"
#include "epub/build_state.h"
#include "epub/contents_pages.h"
#include "epub/note_refs.h"
#include "epub/package_docs.h"
#include "epub/package_fonts.h"
#include "epub/package_sheet.h"
#include "epub/scene_pages.h"
#include "epub/section_files.h"
#include "pictures/picture_lookup.h"
#include "pictures/picture_refs.h"

namespace tavlen::epub {

namespace fs = std::filesystem;
using compile::ExportTarget;
using compile::Section;

namespace {

constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>";

constexpr std::string_view kAppleDisplayOptions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<display_options>\n"
    "<platform name=\"*\">\n"
    "<option name=\"specified-fonts\">true</option>\n"
    "</platform>\n"
    "</display_options>";

constexpr std::string_view kImages = "OEBPS/Images/";

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(first, last - first + 1));
}

// The names of the pictures a section's TipTap text shows: content-addressed file names only.
// Pictures by their package path ("OEBPS/Images/{name}") and the file they come from, in the
// order of first mention. Every name is cut to its last component, so a name from the style or
// the metadata can neither reach outside the project's picture folders nor name an entry outside
// "OEBPS/Images/".
class PictureList {
 public:
  explicit PictureList(std::optional<fs::path> folder) : folder_(std::move(folder)) {}

  void add(std::string_view name) {
    const std::string file = last_path_component(name);
    if (file.empty() || file == "." || file == "..") return;
    const std::string path = std::string(kImages) + file;
    if (std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return item.first == path; })) return;
    items_.emplace_back(path, source_of(file));
  }

  std::optional<fs::path> source_of(const std::string& file) const {
    if (!folder_) return fs::path(file);
    if (auto found = pictures::resolve(*folder_, file)) return *found;
    return std::nullopt;
  }

  const std::vector<std::pair<std::string, std::optional<fs::path>>>& items() const { return items_; }

 private:
  std::optional<fs::path> folder_;
  std::vector<std::pair<std::string, std::optional<fs::path>>> items_;
};

std::string mime_for_image_ext(std::string ext) {
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  if (ext == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

// The licence line of the package: the creative-commons copyright page allows sharing, and the
// package's rights statement must not say otherwise.
std::string rights_text(const style::ProjectStyleConfig& style) {
  if (style.special_pages.copyright.preset == style::CopyrightPreset::creative_commons) {
    return "This work is licensed under a Creative Commons Attribution 4.0 International License.";
  }
  return "All rights reserved.";
}

// The book's sections: the cover first when the style names one, and without title pictures that
// are not in the project (a cover without its picture is left out).
std::vector<Section> book_sections(const PackageInput& input, const PictureList& pictures) {
  std::vector<Section> out;
  const std::string cover = trimmed(input.style.book_metadata.cover_image_path);
  if (!cover.empty()) {
    Section section;
    section.id = "tavlen-cover";
    section.title = "Cover";
    section.kind = "title_page";
    section.title_image_path = cover;
    section.is_front_matter = true;
    section.role = compile::SectionRole::front_matter;
    out.push_back(std::move(section));
  }
  for (const Section& section : input.sections) out.push_back(section.clone());
  if (!input.request.project_images_dir || input.request.project_images_dir->empty()) return out;
  std::vector<Section> kept;
  for (Section& section : out) {
    const bool missing = section.title_image_path && !section.title_image_path->empty() &&
                         !pictures.source_of(last_path_component(*section.title_image_path));
    if (missing && section.id == "tavlen-cover" && &section == &out.front()) continue;
    if (missing) section.title_image_path.reset();
    kept.push_back(std::move(section));
  }
  return kept;
}

}  // namespace

bool section_has_rtl(const Section& section) {
  if (bookparts::rtl::has_rtl_text(section.title)) return true;
  for (const auto& node : document::TiptapDoc::parse(section.content).content) {
    if (bookparts::rtl::any_rtl(node)) return true;
  }
  return false;
}

std::optional<std::string> isbn_identifier(std::string_view isbn) {
  std::string digits;
  for (char c : isbn) {
    if ((c >= '0' && c <= '9') || c == 'X' || c == 'x') digits += static_cast<char>(c == 'x' ? 'X' : c);
  }
  const bool ten = digits.size() == 10 && digits.find('X') >= 9;
  const bool thirteen = digits.size() == 13 && digits.find('X') == std::string::npos;
  if (!ten && !thirteen) return std::nullopt;
  return "urn:isbn:" + digits;
}

std::string stable_book_uuid(std::string_view book_key) {
  if (book_key.empty()) return new_uuid();
  std::string hex = sha256_hex(book_key).substr(0, 32);
  hex[12] = '5';                                                        // version: name-based, SHA
  static const char kVariant[] = "89ab";
  hex[16] = kVariant[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];  // variant: RFC 4122
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

Result<std::string> assemble_epub(const PackageInput& input) {
  const compile::CompileRequest& request = input.request;
  const style::ProjectStyleConfig& style = input.style;
  const compile::CompileMeta& meta = request.metadata;
  const ExportTarget target = request.target;
  std::optional<fs::path> folder;
  if (request.project_images_dir && !request.project_images_dir->empty()) folder = fs::path(*request.project_images_dir);
  PictureList pictures(folder);

  const std::vector<Section> sections = book_sections(input, pictures);
  ZipWriter zip;
  auto add = [&](std::string_view name, std::string_view bytes) { return zip.add_file(name, bytes); };

  const std::string title = meta.title.empty() ? "Untitled" : meta.title;
  const std::string author = meta.author.empty() ? "Unknown Author" : meta.author;
  const std::string language = meta.language.empty() ? "en" : meta.language;
  const std::string year = meta.year.empty() ? "2024" : meta.year;
  BuildState& slots = state();
  slots.current_book_lang = compile::xml_escape(language);
  const bool has_rtl = bookparts::rtl::has_rtl_text(title) || std::any_of(sections.begin(), sections.end(), section_has_rtl);
  bookparts::rtl::set_book(language, has_rtl);
  bookparts::rtl::set_digits(style.number_digits, language);
  const std::string identifier = isbn_identifier(style.book_metadata.isbn).value_or(stable_book_uuid(input.book_key));

  ZipAddOptions stored;
  stored.method = ZipMethod::stored;
  if (auto added = zip.add_file("mimetype", "application/epub+zip", stored); !added) return added.take_error();
  if (auto added = add("META-INF/container.xml", kContainer); !added) return added.take_error();
  if (target == ExportTarget::apple) {
    if (auto added = add("META-INF/com.apple.ibooks.display-options.xml", kAppleDisplayOptions); !added) {
      return added.take_error();
    }
  }

  for (const Section& section : sections) {
    if (section.title_image_path && !section.title_image_path->empty()) pictures.add(*section.title_image_path);
    pictures::for_each_picture_src(section.content, [&](const std::string& src) { pictures.add(src); });
  }
  if (style.scene_break.style == style::SceneBreakStyle::custom && !style.scene_break.custom_path.empty()) {
    pictures.add(style.scene_break.custom_path);
  }
  if (!style.chapter_header.ornament_image.empty()) pictures.add(style.chapter_header.ornament_image);
  if (!meta.author_photo_path.empty()) pictures.add(meta.author_photo_path);
  // The text names only the pictures the package carries; the others are left out (and warned of).
  struct PictureSlots {
    BuildState& slots;
    ~PictureSlots() { slots.packaged_pictures.reset(); }
  } picture_slots{slots};
  slots.left_out_pictures.clear();
  slots.packaged_pictures.emplace();
  for (const auto& [path, source] : pictures.items()) {
    std::error_code ec;
    if (source && fs::is_regular_file(*source, ec)) slots.packaged_pictures->insert(fs::path(path).filename().string());
  }

  std::optional<fs::path> custom_dir;
  if (request.custom_fonts_dir) custom_dir = fs::path(*request.custom_fonts_dir);
  const PackageFonts fonts = embed_package_fonts(style, input.font_cache, custom_dir, bookparts::rtl::ACTIVE);
  for (const EmbeddedFont& font : fonts.fonts) {
    if (auto added = add("OEBPS/fonts/" + font.file, font.bytes); !added) return added.take_error();
  }
  const std::string sheet = package_style_sheet(style, target, fonts, bookparts::rtl::ACTIVE, folder);
  if (auto added = add("OEBPS/Styles/main.css", sheet); !added) return added.take_error();

  ExpandedSections expanded = expand_sections_for_scene_pages(sections, request.options.scenes_on_new_page);
  slots.file_number_of = expanded.section_map;
  slots.anchor_file_of = expanded.anchor_map;
  slots.current_link_map.clear();
  for (const auto& [id, number] : expanded.section_map) {
    slots.current_link_map[id] = section_file_name(number) + "#section-" + sanitize_id(id);
  }
  slots.endnote_counter = 0;
  slots.endnote_collector.clear();
  slots.image_alt_stats = {0, 0};
  set_citation_plan(std::nullopt);
  bookparts::book_index::install(sections, language);
  slots.notes_in_separate_file = target == ExportTarget::kindle && style.notes.style == style::NoteStyle::footnote;
  slots.separate_file_notes.clear();
  slots.separate_file_note_counter = 0;

  std::vector<ManifestItem> manifest;
  std::vector<SpineEntry> spine;
  std::vector<std::pair<std::string, std::string>> files;  // (entry name, XHTML)
  std::optional<std::size_t> references_at;                 // spine position of the first references file
  for (std::size_t i = 0; i < expanded.sections.size(); ++i) {
    const Section& section = expanded.sections[i];
    const auto number = static_cast<std::uint32_t>(i + 1);
    const std::string file = section_file_name(number);
    slots.current_section_href = file;
    slots.heading_index_offset = i < expanded.heading_offsets.size() ? expanded.heading_offsets[i] : 0;
    slots.section_footnote_asides.clear();
    slots.section_footnote_counter = 0;
    std::string xhtml = render_section(section, sections, style, meta, target);
    if (xhtml.empty() && section.kind == "full_page_image") continue;
    const std::string id = file.substr(0, file.size() - 6);
    if (!references_at && section.kind == "references") references_at = spine.size();
    spine.emplace_back(id, "Text/" + file);
    std::optional<std::string> properties;
    if (xhtml.find("<svg") != std::string::npos) properties = "svg";
    manifest.push_back({id, "Text/" + file, "application/xhtml+xml", properties});
    files.emplace_back("OEBPS/Text/" + file, std::move(xhtml));
  }
  // The collected notes files go before the first references file, else at the end of the spine.
  const auto add_notes_file = [&](const std::string& id, const std::string& xhtml) -> Status {
    if (auto added = add("OEBPS/Text/" + id + ".xhtml", xhtml); !added) return added;
    const std::size_t at = references_at ? *references_at : spine.size();
    spine.insert(spine.begin() + static_cast<std::ptrdiff_t>(at), {id, "Text/" + id + ".xhtml"});
    manifest.push_back({id, "Text/" + id + ".xhtml", "application/xhtml+xml", std::nullopt});
    if (references_at) ++*references_at;
    return {};
  };
  if (auto notes = std::exchange(slots.separate_file_notes, {}); !notes.empty()) {
    if (auto added = add_notes_file("notes", build_notes_page(notes)); !added) return added.take_error();
  }
  if (style.notes.style == style::NoteStyle::endnote) {
    if (auto notes = std::exchange(slots.endnote_collector, {}); !notes.empty()) {
      if (auto added = add_notes_file("endnotes", build_endnotes_page(notes, target, meta.language)); !added) {
        return added.take_error();
      }
    }
  }
  set_citation_plan(std::nullopt);
  bookparts::book_index::clear();

  for (const auto& [name, xhtml] : files) {
    if (auto added = add(name, xhtml); !added) return added.take_error();
  }

  // The cover picture: the first title page with a picture.
  std::optional<std::string> cover_stem;
  for (const Section& section : sections) {
    if (section.kind == "title_page" && section.title_image_path && !section.title_image_path->empty()) {
      cover_stem = fs::path(last_path_component(*section.title_image_path)).stem().string();
      break;
    }
  }
  std::optional<std::string> cover_id;
  for (const auto& [path, source] : pictures.items()) {
    if (!source) continue;
    auto bytes = read_file(*source);
    if (!bytes) continue;  // an unreadable picture stays out of the package
    if (auto added = add(path, *bytes); !added) return added.take_error();
    const fs::path name = fs::path(path).filename();
    std::string ext = name.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    ManifestItem item{"img-" + sanitize_id(name.string()), path.substr(6), mime_for_image_ext(ext), std::nullopt};
    if (!cover_id && cover_stem && name.stem().string() == *cover_stem) {
      item.properties = "cover-image";
      cover_id = item.id;
    }
    manifest.push_back(std::move(item));
  }
  for (const EmbeddedFont& font : fonts.fonts) manifest.push_back({font.id, "fonts/" + font.file, "font/ttf", std::nullopt});
  manifest.push_back({"main-css", "Styles/main.css", "text/css", std::nullopt});

  const bool generated_contents =
      request.options.include_toc &&
      std::none_of(sections.begin(), sections.end(), [](const Section& s) { return s.kind == "toc"; });
  if (auto added = add("OEBPS/toc.ncx", render_ncx(title, identifier, sections, style)); !added) {
    return added.take_error();
  }
  manifest.push_back({"ncx", "toc.ncx", "application/x-dtbncx+xml", std::nullopt});
  if (auto added = add("OEBPS/Text/nav.xhtml", render_nav(sections, style, generated_contents)); !added) {
    return added.take_error();
  }
  manifest.push_back({"nav", "Text/nav.xhtml", "application/xhtml+xml", "nav"});
  if (generated_contents) {
    if (auto added = add("OEBPS/Text/contents.xhtml", render_generated_contents_page(sections, style)); !added) {
      return added.take_error();
    }
    manifest.push_back({"contents", "Text/contents.xhtml", "application/xhtml+xml", std::nullopt});
    // After the cover, title and copyright pages at the start of the book.
    std::size_t k = 0;
    for (; k < spine.size(); ++k) {
      const std::string& id = spine[k].first;
      if (id.rfind("section-", 0) != 0) break;
      const std::string digits = id.substr(8);
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) break;
      const std::size_t n = std::stoul(digits);
      if (n < 1 || n > sections.size()) break;
      const std::string& kind = sections[n - 1].kind;
      if (kind != "title_page" && kind != "copyright") break;
    }
    spine.insert(spine.begin() + static_cast<std::ptrdiff_t>(k), SpineEntry{"contents", "Text/contents.xhtml"});
  }

  const OpfInput opf{title,  author, language, year, identifier, manifest, spine, target, meta.publisher,
                     rights_text(style), !fonts.fonts.empty(), cover_id, utc_timestamp_now()};
  if (auto added = add("OEBPS/content.opf", render_opf(opf)); !added) return added.take_error();
  return zip.to_bytes();
}

Status build_epub(const PackageInput& input) {
  auto bytes = assemble_epub(input);
  if (!bytes) return bytes.take_error();
  if (auto written = write_file_atomic(fs::path(input.request.output_path), *bytes); !written) {
    return err("Failed to write EPUB: " + written.error());
  }
  return {};
}

Result<std::vector<compile::ExportWarning>> write_epub(const compile::WriterInput& input) {
  auto built = build_epub(PackageInput{input.request, input.sections, input.style, input.font_cache.get(), input.draft_id});
  if (!built) return built.take_error();
  std::vector<compile::ExportWarning> warnings;
  for (const std::string& file : std::exchange(state().left_out_pictures, {})) {
    warnings.push_back({"image", "The picture \"" + file + "\" could not be found, so the e-book leaves it out.", std::nullopt});
  }
  return warnings;
}

}  // namespace tavlen::epub
