/*
 * Writes XHTML documents that hold one picture inside an SVG wrapper, for the full-bleed page and
 * the full-page picture section. section_picture_file settles which package file a section shows,
 * and its result decides between the picture document and the variant without one. Both renderers
 * share the document head, which takes the book's direction and language from the run, and both
 * count their picture in the run's alt-text figures once it is certain that it is shown.
 */
#include "epub/picture_pages.h"

#include <cmath>
#include <cstdio>

#include "bookparts/rtl.h"
#include "bookparts/special_page.h"
#include "common/number_text.h"
#include "common/text.h"
#include "compile/section_text.h"
#include "epub/build_state.h"
#include "epub/picture_optimise.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

using compile::Section;

namespace {

// The head of a picture document: no style sheet, the page margins removed, the book's language.
std::string picture_document_head(EpubRun& run, std::string_view escaped_title) {
  // The book's own direction decides here, not the section's. The language and the title go into
  // the markup as they stand, so both must already be escaped; an empty language becomes "en".
  const std::string dir = run.direction.book == bookparts::rtl::Dir::Rtl ? " dir=\"rtl\" class=\"se-rtl\"" : "";
  const std::string& lang = run.current_book_lang;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
         (lang.empty() ? std::string("en") : lang) + "\"" + dir + ">\n<head>\n  <meta charset=\"UTF-8\"/>\n  <title>" +
         std::string(escaped_title) +
         "</title>\n  <style>\n    @page { margin: 0; padding: 0; }\n    html, body { margin: 0; padding: 0; width: 100%; "
         "height: 100%; }\n    svg { display: block; }\n  </style>\n</head>\n";
}

// What the author wrote to describe a picture page: its title, unless it is blank or still the
// name its kind of page starts with ("Full Page Image"), which says nothing of the picture.
std::string_view page_description(const Section& section) {
  if (tavlen::is_blank(section.title)) return {};
  for (std::string_view kind : bookparts::special_page::special_page_types()) {
    // Kind and title must match together: a page that bears the starting title of another kind
    // still counts as described. The view returned points into the section's title, so the section
    // must outlive it.
    if (kind == section.kind && section.title == bookparts::special_page::special_page_meta(kind).title) return {};
  }
  return section.title;
}

// The pair in the run holds the pictures shown first and, second, those of them with a
// description. Call it once for each picture written, or the two numbers drift from the pages.
void count_picture(EpubRun& run, const Section& section) {
  auto& stats = run.image_alt_stats;
  ++stats.first;
  if (!page_description(section).empty()) ++stats.second;
}

}  // namespace

std::optional<std::string> section_picture_file(EpubRun& run, const Section& section) {
  if (!section.title_image_path || section.title_image_path->empty()) return std::nullopt;
  const std::string file = last_path_component(*section.title_image_path);
  // The name is checked before it is looked up, so a broken name is reported in its lossy spelling
  // and never reaches the package lookup.
  if (!is_valid_utf8(file)) {
    note_left_out_picture(run, utf8_lossy(file));
    return std::nullopt;
  }
  if (file.empty() || !picture_in_package(run, file)) return std::nullopt;
  return file;
}

std::string kindle_faded_copy(EpubRun& run, const std::string& file, std::uint8_t opacity) {
  // Full opacity needs no copy, and a picture such as a GIF or SVG cannot have one; both keep the
  // original name.
  if (opacity >= 100 || !kindle_fadeable(file)) return file;
  const auto& copies = run.faded_copies;
  const auto copy = copies.find({file, opacity});
  // The copy's recorded name comes first, since it may differ from the computed one. Without a
  // record, "dawn.jpg" at 40 percent gives "dawn-fade40.jpg".
  return copy != copies.end() ? copy->second : kindle_faded_cover_name(file, opacity);
}

std::string svg_opacity_attr(std::uint8_t opacity) {
  if (opacity >= 100) return "";
  return " opacity=\"" + fixed_f64(opacity / 100.0, 2) + "\"";
}

std::string render_full_bleed_image_page_with(EpubRun& run, const Section& section, style::PageSize page_size,
                                              std::string_view epub_type, std::string_view cls,
                                              const std::optional<std::string>& file, std::uint8_t opacity) {
  // Both variants carry this id, so a link to the section finds its target with or without a
  // picture.
  const std::string id = " id=\"section-" + sanitize_id(section.id) + "\"";
  if (!file || file->empty()) {
    return xhtml_header(run, section.title, "body { margin: 0; padding: 0; }") + "<section epub:type=\"" +
           std::string(epub_type) + "\" class=\"" + std::string(cls) + "\"" + id + "></section>" + std::string(kCloseBody);
  }
  count_picture(run, section);
  const std::string type = epub_type == "titlepage" ? "cover" : std::string(epub_type);
  const auto box = style::ebook_box(page_size);
  const std::string w = std::to_string(box.width);
  const std::string h = std::to_string(box.height);
  return picture_document_head(run, xml_escape(section.title)) + "<body" + id + " epub:type=\"" + type +
         "\">\n  <svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n       "
         "version=\"1.1\" width=\"100%\" height=\"100%\"\n       viewBox=\"0 0 " +
         w + " " + h + "\"\n       preserveAspectRatio=\"xMidYMid meet\">\n    <image width=\"" + w + "\" height=\"" + h +
         "\"\n           xlink:href=\"../Images/" + xml_escape(*file) + "\"\n           preserveAspectRatio=\"xMidYMid meet\"" +
         svg_opacity_attr(opacity) + "/>\n  </svg>\n</body>\n</html>";
}

std::string render_full_page_picture(EpubRun& run, const Section& section, const style::ProjectStyleConfig& style) {
  const auto file = section_picture_file(run, section);
  if (!file) return "";
  count_picture(run, section);
  const auto size = style.print_specs.page_size;
  const bool spread = bookparts::FullPageImage::from_content(section.content).span == bookparts::FullPageImage::Span::spread;
  const double pages = spread ? 2.0 : 1.0;
  // The pages are multiplied in before rounding, so a half unit is not rounded twice: a trim 5.125
  // inches wide gives 513 units for one page (512.5 rounded) but 1025 for a spread, not 1026.
  const std::string w = std::to_string(std::lround(static_cast<double>(style::page_trim(size).width_in) * pages * 100.0));
  const std::string h = std::to_string(style::ebook_box(size).height);
  const std::string title = xml_escape(section.title);
  // Described, the picture is announced by what the author wrote; else it is decorative.
  const std::string description = xml_escape(page_description(section));
  // This text ends the opening svg tag that the markup below leaves unfinished, so both cases must
  // bring the closing bracket themselves.
  const std::string named = description.empty() ? "aria-hidden=\"true\">"
                                                : "role=\"img\" aria-label=\"" + description + "\">\n    <title>" +
                                                      description + "</title>";
  return picture_document_head(run, title) + "<body class=\"sp-full-page-image\" id=\"section-" + sanitize_id(section.id) +
         "\">\n  <svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n       "
         "version=\"1.1\" width=\"100%\" height=\"100%\"\n       viewBox=\"0 0 " +
         w + " " + h + "\"\n       preserveAspectRatio=\"xMidYMid meet\" " + named + "\n    <image width=\"" + w + "\" height=\"" + h +
         "\"\n           xlink:href=\"../Images/" + xml_escape(*file) +
         "\"\n           preserveAspectRatio=\"xMidYMid meet\"/>\n  </svg>\n</body>\n</html>";
}

}  // namespace tavlen::epub
