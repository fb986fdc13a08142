/*
 * Builds an EPUB archive from a book's sections: entries go into a ZipWriter one after another
 * while the manifest and spine grow beside them, and the package document, written last, lists
 * what was gathered. add_package does this work for both assemble_epub, which keeps the archive in
 * memory, and build_epub, which writes it to a file; write_epub calls build_epub and turns the
 * pictures noted during the run into warnings. The EpubRun is the shared state: add_package resets
 * its fields, rendering a section fills them, and the notes pages and the index read them
 * afterwards, so the steps cannot be freely reordered.
 */
#include "epub/epub_package.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "bookparts/book_index.h"
#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/digest.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "compile/citation_sections.h"
#include "compile/section_text.h"
#include "epub/build_state.h"
#include "epub/contents_pages.h"
#include "epub/index_page.h"
#include "epub/heading_hyphens.h"
#include "epub/note_refs.h"
#include "epub/package_docs.h"
#include "epub/package_fonts.h"
#include "epub/package_pictures.h"
#include "epub/package_sheet.h"
#include "epub/scene_pages.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

namespace fs = std::filesystem;
using compile::ExportTarget;
using compile::Section;

namespace {

// The full-path must stay equal to the name under which add_package adds the package document,
// because a reading system finds the book through this path.
constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>";

// Added for the Apple target alone; the specified-fonts option asks the reading app to show the
// book in the fonts its own style sheet names.
constexpr std::string_view kAppleDisplayOptions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<display_options>\n"
    "<platform name=\"*\">\n"
    "<option name=\"specified-fonts\">true</option>\n"
    "</platform>\n"
    "</display_options>";

// The licence line of the package: the creative-commons copyright page allows sharing, and the
// package's rights statement must not say otherwise.
std::string rights_text(const style::ProjectStyleConfig& style) {
  if (style.special_pages.copyright.preset == style::CopyrightPreset::creative_commons) {
    return "This work is licensed under a Creative Commons Attribution 4.0 International License.";
  }
  return "All rights reserved.";
}

// The book's sections: the cover first when the style names one.
std::vector<Section> book_sections(const PackageInput& input) {
  // The result holds clones, so package_pictures can change a section's title picture without
  // touching the caller's list. With a cover in front, every index here is one higher than in
  // input.sections, which is why add_package finds sections by id when it crosses from one list to
  // the other.
  std::vector<Section> out;
  const std::string cover = tavlen::trimmed(input.style.book_metadata.cover_image_path);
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
  return out;
}

// "1", "1 and 3", "1, 3 and 4".
std::string places_text(const std::vector<std::uint32_t>& places) {
  std::string out;
  for (std::size_t i = 0; i < places.size(); ++i) {
    // For {1, 3, 4}, i = 1 adds ", " and i = 2, where i + 1 equals the size, adds " and ", which
    // gives "1, 3 and 4".
    if (i > 0) out += i + 1 == places.size() ? " and " : ", ";
    out += std::to_string(places[i]);
  }
  return out;
}

// One note per section for the pictures it shows without a description, which the e-book can only
// mark as decorative: the author describes them or leaves them so knowingly.
std::vector<compile::ExportWarning> undescribed_picture_warnings(const std::vector<UndescribedPicture>& pictures) {
  // The map sorts by id, so this vector keeps the order in which the sections first turned up, and
  // the warnings come out in that order.
  std::vector<std::string> order;
  std::map<std::string, std::pair<std::string, std::vector<std::uint32_t>>> by_section;
  for (const UndescribedPicture& picture : pictures) {
    // try_emplace leaves an existing entry as it is: the title is taken from the section's first
    // picture, and later pictures add only their place.
    auto [at, added] = by_section.try_emplace(picture.section_id, picture.section_title, std::vector<std::uint32_t>{});
    if (added) order.push_back(picture.section_id);
    at->second.second.push_back(picture.place);
  }
  std::vector<compile::ExportWarning> warnings;
  for (const std::string& id : order) {
    const auto& [title, places] = by_section.at(id);
    const std::string named = tavlen::is_blank(title) ? "An untitled document" : "“" + title + "”";
    const std::string message =
        places.size() == 1
            ? named + " has a picture with no alt text or caption (picture " + places_text(places) +
                  " of its text), which the e-book marks as decorative: a reader who cannot see it learns nothing "
                  "of it. Describe it, or leave it decorative if it adds nothing to the text."
            : named + " has " + std::to_string(places.size()) + " pictures with no alt text or caption (pictures " +
                  places_text(places) +
                  " of its text), which the e-book marks as decorative: a reader who cannot see them learns "
                  "nothing of them. Describe them, or leave them decorative if they add nothing to the text.";
    warnings.push_back({"image", message, id.empty() ? std::nullopt : std::optional<std::string>(id)});
  }
  return warnings;
}

}  // namespace

std::optional<std::string> isbn_identifier(std::string_view isbn) {
  std::string digits;
  for (char c : isbn) {
    if ((c >= '0' && c <= '9') || c == 'X' || c == 'x') digits += static_cast<char>(c == 'x' ? 'X' : c);
  }
  // An X may stand only as the tenth character, at index 9. find gives npos, the largest size_t,
  // when there is no X, so the one comparison accepts both cases: "123456789X" passes at index 9,
  // "12345X7890" fails at index 5.
  const bool ten = digits.size() == 10 && digits.find('X') >= 9;
  const bool thirteen = digits.size() == 13 && digits.find('X') == std::string::npos;
  if (!ten && !thirteen) return std::nullopt;
  return "urn:isbn:" + digits;
}

std::string stable_book_uuid(std::string_view book_key) {
  // Without a key there is nothing to derive the id from, so each call gives a different one and
  // two builds of the same book would not share an identifier.
  if (book_key.empty()) return new_uuid();
  // Half of the 64 hex digits of the digest are kept. The groups are 8, 4, 4, 4 and 12 digits
  // long, so index 12 opens the third group, where the version stands, and index 16 opens the
  // fourth, where the variant stands.
  std::string hex = sha256_hex(book_key).substr(0, 32);
  hex[12] = '5';                                                        // version: name-based, SHA
  static const char kVariant[] = "89ab";
  // Only the low two bits of the digit survive, and they pick one of the four digits allowed here:
  // "e" is 14, 14 & 3 is 2, so it becomes "a".
  hex[16] = kVariant[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];  // variant: RFC 4122
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

namespace {

// Every entry of the package, in its order, added to `zip`.
Status add_package(EpubRun& run, const PackageInput& input, ZipWriter& zip) {
  // Set before decide_book below, which reads the bodies from the run.
  run.bodies = compile::SectionBodies(input.bodies);
  const compile::CompileRequest& request = input.request;
  const style::ProjectStyleConfig& style = input.style;
  const compile::CompileMeta& meta = request.metadata;
  const ExportTarget target = request.target;
  std::optional<fs::path> folder;
  if (request.project_images_dir && !request.project_images_dir->empty()) folder = fs::path(*request.project_images_dir);

  // The pictures first: a title picture the package cannot carry leaves its section before any
  // document is written, and the documents name only pictures the package carries.
  std::vector<Section> sections = book_sections(input);
  const PackagePictures pictures = package_pictures(sections, style, meta, target, folder);
  auto add = [&](std::string_view name, std::string_view bytes) { return zip.add_file(name, bytes); };

  const std::string title = meta.title.empty() ? "Untitled" : meta.title;
  const std::string author = meta.author.empty() ? "Unknown Author" : meta.author;
  const std::string language = meta.language.empty() ? "en" : meta.language;
  // A book the author gave no year is published now: the year of the export, as the author's
  // calendar reads it.
  const std::string year = meta.year.empty() ? local_format(std::chrono::system_clock::now(), "%Y") : meta.year;
  EpubRun& slots = run;
  // Escaped once here, for markup; the local `language` stays raw for the calls that take a plain
  // language code.
  slots.current_book_lang = xml_escape(language);
  // The facts are decided on input.sections, without the cover, so facts.contents_at is an index
  // into that list and not into `sections`.
  const compile::BookFacts facts =
      input.facts ? *input.facts : compile::decide_book(meta, request.options, input.sections, style, run.bodies);
  run.direction = facts.direction;
  // One identifier serves both toc.ncx and the package document, which must agree on it. An ISBN
  // of the right form wins over the id made from the book key.
  const std::string identifier = isbn_identifier(style.book_metadata.isbn).value_or(stable_book_uuid(input.book_key));

  // The EPUB container format wants "mimetype" as the first entry of the archive, uncompressed, so
  // that the file type can be read at a fixed place. No entry may be added before it.
  ZipAddOptions stored;
  stored.method = ZipMethod::stored;
  if (auto added = zip.add_file("mimetype", "application/epub+zip", stored); !added) return added.take_error();
  if (auto added = add("META-INF/container.xml", kContainer); !added) return added.take_error();
  if (target == ExportTarget::apple) {
    if (auto added = add("META-INF/com.apple.ibooks.display-options.xml", kAppleDisplayOptions); !added) {
      return added.take_error();
    }
  }

  // The text names only the pictures the package carries; the others are left out (and warned of).
  slots.packaged_pictures = pictures.packaged;
  slots.faded_copies = pictures.faded;
  // The run belongs to the caller and may have been used before, so lists and counters are emptied
  // here and further down before anything is rendered.
  slots.left_out_pictures.clear();
  slots.left_out_reasons.clear();
  for (const LeftOutPicture& picture : pictures.left_out) {
    slots.left_out_pictures.push_back(picture.name);
    slots.left_out_reasons[picture.name] = picture.reason;
  }
  // References the package cannot resolve go, and renamed pictures are named by their new names.
  const auto finished = [&](std::string xhtml) {
    // The removal runs first, on the names as the documents wrote them; only then are the
    // remaining names replaced by the package's own.
    return renamed_picture_refs(without_picture_refs(std::move(xhtml), pictures.unpackaged), pictures.renames);
  };

  std::optional<fs::path> custom_dir;
  if (request.custom_fonts_dir) custom_dir = fs::path(*request.custom_fonts_dir);
  // The fonts are settled before the style sheet is made, because package_style_sheet takes the
  // list of what was embedded.
  const PackageFonts fonts = embed_package_fonts(style, input.font_cache, custom_dir, run.direction.active);
  for (const EmbeddedFont& font : fonts.fonts) {
    if (auto added = add("OEBPS/fonts/" + font.file, font.bytes); !added) return added.take_error();
  }
  const std::string sheet = package_style_sheet(style, target, fonts, run.direction, folder);
  if (auto added = add("OEBPS/Styles/main.css", sheet); !added) return added.take_error();

  // A section can be split into several files here, so from now on file numbers follow
  // expanded.sections, and the two maps lead from ids back to those files.
  ExpandedSections expanded = expand_sections_for_scene_pages(sections, request.options.scenes_on_new_page);
  slots.file_number_of = expanded.section_map;
  slots.anchor_file_of = expanded.anchor_map;
  slots.current_link_map.clear();
  // The link map has to be complete before the first section is rendered, since a link may point
  // forward to a section whose file comes later.
  for (const auto& [id, number] : expanded.section_map) {
    slots.current_link_map[id] = section_file_name(number) + "#section-" + sanitize_id(id);
  }
  slots.endnote_counter = 0;
  slots.endnote_collector.clear();
  slots.image_alt_stats = {0, 0};
  slots.pictures_in_section.clear();
  slots.undescribed_pictures.clear();
  std::optional<citations::CitationPlan> own_plan;
  // The pointer is tested, not the optional behind it: a caller that passes an empty plan has
  // decided there is none, and no plan is built here. With neither a plan nor an engine, own_plan
  // stays empty.
  if (!input.citation_plan && input.engine) {
    own_plan = compile::build_citation_plan_for_sections(sections, style, request.citation_sources, *input.engine);
  }
  set_citation_plan(run, input.citation_plan ? *input.citation_plan : own_plan);
  bookparts::book_index::install(run.index, sections, language);
  // Footnotes of a Kindle book are gathered in one "notes" file; the other combinations of target
  // and note style leave this off.
  slots.notes_in_separate_file = target == ExportTarget::kindle && style.notes.style == style::NoteStyle::footnote;
  slots.separate_file_notes.clear();
  slots.separate_file_note_counter = 0;

  std::vector<ManifestItem> manifest;
  std::vector<SpineEntry> spine;
  // The finished sections wait here and are not added at once, because the index page among them
  // can be filled only after the last section has been rendered.
  std::vector<std::pair<std::string, std::string>> files;  // (entry name, XHTML)
  std::optional<std::size_t> references_at;                 // spine position of the first references file
  FileTitles file_titles;                                   // every section file's title, dropped ones too
  // The generated contents page stands before the first file of the section the export placed it
  // before, or after the last section file.
  std::optional<std::uint32_t> contents_before_file;
  if (facts.contents_at && *facts.contents_at < input.sections.size()) {
    // Looked up by id because the cover and split scene pages shift the numbers: with a cover, the
    // first input section is file 2, not file 1. When the id is not found, the contents page goes
    // after the last section file.
    const auto found = expanded.section_map.find(input.sections[*facts.contents_at].id);
    if (found != expanded.section_map.end()) contents_before_file = found->second;
  }
  std::optional<std::size_t> contents_at;  // its spine position
  for (std::size_t i = 0; i < expanded.sections.size(); ++i) {
    const Section& section = expanded.sections[i];
    const auto number = static_cast<std::uint32_t>(i + 1);
    // This check stands before the `continue` below, so the contents page keeps its place even
    // when the file it should precede is dropped.
    if (facts.contents_at && !contents_at && contents_before_file == number) contents_at = spine.size();
    const std::string file = section_file_name(number);
    file_titles[file] = section.title;
    slots.current_section_href = file;
    slots.current_section_id = section.id;
    slots.current_section_title = section.title;
    slots.heading_index_offset = i < expanded.heading_offsets.size() ? expanded.heading_offsets[i] : 0;
    slots.section_footnote_asides.clear();
    slots.section_footnote_counter = 0;
    std::string xhtml = render_section(run, section, sections, style, meta, target);
    // A picture page that rendered to nothing is left out of spine, manifest and archive alike.
    // Its number is not given to another file, so the names in the link map stay right.
    if (xhtml.empty() && section.kind == "full_page_image") continue;
    xhtml = soften_long_heading_words(xhtml, language, style);
    const std::string id = file.substr(0, file.size() - 6);
    if (!references_at && section.kind == "references") references_at = spine.size();
    spine.emplace_back(id, "Text/" + file);
    std::optional<std::string> properties;
    // EPUB 3 requires the manifest to mark each document that holds inline SVG.
    if (xhtml.find("<svg") != std::string::npos) properties = "svg";
    manifest.push_back({id, "Text/" + file, "application/xhtml+xml", properties});
    files.emplace_back("OEBPS/Text/" + file, std::move(xhtml));
  }
  if (facts.contents_at && !contents_at) contents_at = spine.size();
  // The collected notes files go before the first references file, else at the end of the spine.
  const auto add_notes_file = [&](const std::string& id, const std::string& xhtml) -> Status {
    if (auto added = add("OEBPS/Text/" + id + ".xhtml", finished(xhtml)); !added) return added;
    // With references at spine position 5, the notes file takes 5 and the references move to 6, so
    // an endnotes file added next lands between the two. The contents position moves only when the
    // insertion is before it; at an equal position the contents page stays ahead of the notes.
    const std::size_t at = references_at ? *references_at : spine.size();
    spine.insert(spine.begin() + static_cast<std::ptrdiff_t>(at), {id, "Text/" + id + ".xhtml"});
    manifest.push_back({id, "Text/" + id + ".xhtml", "application/xhtml+xml", std::nullopt});
    if (references_at) ++*references_at;
    if (contents_at && at < *contents_at) ++*contents_at;
    return {};
  };
  // The list is moved out of the run first, so the run's own collector is already empty while the
  // page is built from it.
  if (auto notes = std::exchange(slots.separate_file_notes, {}); !notes.empty()) {
    if (auto added = add_notes_file("notes", build_notes_page(run, notes)); !added) return added.take_error();
  }
  if (style.notes.style == style::NoteStyle::endnote) {
    if (auto notes = std::exchange(slots.endnote_collector, {}); !notes.empty()) {
      if (auto added = add_notes_file("endnotes", build_endnotes_page(run, notes, target, meta.language)); !added) {
        return added.take_error();
      }
    }
  }
  // The notes pages above are still built with the plan in place; it is withdrawn only after them.
  set_citation_plan(run, std::nullopt);
  // Every anchor is placed now: the index page links each entry to the files that mention it.
  if (run.index.active) {
    for (auto& [name, xhtml] : files) {
      // The marker tells which file holds the index page. file_titles also has the titles of
      // dropped files, so a lookup by file name does not depend on the spine.
      if (xhtml.find(kIndexStart) != std::string::npos) xhtml = fill_index_page(run, xhtml, file_titles);
    }
  }

  for (const auto& [name, xhtml] : files) {
    if (auto added = add(name, finished(xhtml)); !added) return added.take_error();
  }

  std::optional<std::string> cover_id;
  std::set<std::string> picture_ids;
  for (const DeliveredPicture& picture : pictures.delivered) {
    if (auto added = add(picture.package_path, picture.bytes); !added) return added.take_error();
    const fs::path name = fs::path(picture.package_path).filename();
    // Names that differ only in characters an id cannot hold give the same id: "-2", "-3" ... tell them apart.
    const std::string id = "img-" + (name.empty() ? std::string("img") : sanitize_id(name.string()));
    std::string unique = id;
    // insert fails while the id is taken, and the body then tries the next number: if "img-a" and
    // "img-a-2" are both in use, the loop ends with "img-a-3".
    for (int n = 2; !picture_ids.insert(unique).second; ++n) unique = id + "-" + std::to_string(n);
    // Manifest paths are relative to content.opf inside OEBPS, so the six characters of "OEBPS/"
    // are cut off.
    ManifestItem item{unique, picture.package_path.substr(6), picture.media_type, std::nullopt};
    // Only the first match becomes the cover, as EPUB 3 allows a single cover-image item.
    if (!cover_id && picture.package_path == pictures.cover_path) {
      item.properties = "cover-image";
      cover_id = item.id;
    }
    manifest.push_back(std::move(item));
  }
  for (const EmbeddedFont& font : fonts.fonts) manifest.push_back({font.id, "fonts/" + font.file, "font/ttf", std::nullopt});
  manifest.push_back({"main-css", "Styles/main.css", "text/css", std::nullopt});

  const bool generated_contents = contents_at.has_value();
  if (auto added = add("OEBPS/toc.ncx", render_ncx(run, title, identifier, sections, style)); !added) {
    return added.take_error();
  }
  manifest.push_back({"ncx", "toc.ncx", "application/x-dtbncx+xml", std::nullopt});
  if (auto added = add("OEBPS/Text/nav.xhtml", render_nav(run, sections, style, generated_contents)); !added) {
    return added.take_error();
  }
  manifest.push_back({"nav", "Text/nav.xhtml", "application/xhtml+xml", "nav"});
  if (generated_contents) {
    if (auto added = add("OEBPS/Text/contents.xhtml", render_generated_contents_page(run, sections, style)); !added) {
      return added.take_error();
    }
    manifest.push_back({"contents", "Text/contents.xhtml", "application/xhtml+xml", std::nullopt});
    // Inserted after the notes files, when contents_at has received its last shift; an earlier
    // insertion would have moved references_at without adjusting it.
    spine.insert(spine.begin() + static_cast<std::ptrdiff_t>(*contents_at), SpineEntry{"contents", "Text/contents.xhtml"});
  }

  // The values are given by position and several are plain strings, so two swapped ones would
  // still compile. Manifest and spine must be complete at this point.
  const OpfInput opf{title,  author, language, year, identifier, manifest, spine, target, meta.publisher,
                     rights_text(style), !fonts.fonts.empty(), cover_id, tavlen::utc_stamp_now()};
  if (auto added = add("OEBPS/content.opf", render_opf(run, opf)); !added) return added.take_error();
  return {};
}

}  // namespace

Result<std::string> assemble_epub(EpubRun& run, const PackageInput& input) {
  ZipWriter zip;
  if (Status added = add_package(run, input, zip); !added) return added.take_error();
  return zip.to_bytes();
}

Status build_epub(EpubRun& run, const PackageInput& input) {
  // Written to the file entry by entry: a book of many pictures is never held whole in memory.
  auto zip = ZipWriter::to_file(fs::path(input.request.output_path));
  if (!zip) return err("Failed to write EPUB: " + zip.error());
  if (Status added = add_package(run, input, *zip); !added) return added;
  // The archive is not complete until finish() succeeds, so its failure counts as a failed export
  // even though every entry was added.
  if (Status written = zip->finish(); !written) return err("Failed to write EPUB: " + written.error());
  return {};
}

Result<std::vector<compile::ExportWarning>> write_epub(const compile::WriterInput& input) {
  EpubRun run;
  // Plan and facts are passed as addresses and so are never null on this path: add_package takes
  // the export's own decisions and builds none itself. PackageInput keeps references to request,
  // sections and style, so `input` must outlive the call.
  auto built = build_epub(run, PackageInput{input.request, input.sections, input.style, input.font_cache.get(),
                                            input.draft_id, &input.citation_plan, &input.facts, input.bodies,
                                            input.engine});
  if (!built) return built.take_error();
  std::vector<compile::ExportWarning> warnings;
  // Each left-out picture is reported with the reason recorded under its name, or with the general
  // sentence when there is none. These warnings come before those about undescribed pictures.
  const auto reasons = std::exchange(run.left_out_reasons, {});
  for (const std::string& file : std::exchange(run.left_out_pictures, {})) {
    const auto reason = reasons.find(file);
    warnings.push_back({"image",
                        reason != reasons.end() ? reason->second : missing_picture_sentence(file),
                        std::nullopt});
  }
  for (compile::ExportWarning& warning : undescribed_picture_warnings(run.undescribed_pictures)) {
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

}  // namespace tavlen::epub
