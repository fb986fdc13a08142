// The EPUB reader: the archive read member by member within its budget, the package, titles,
// spine files, notes and pictures gathered, every chapter converted into the plan.
#include "import/epub_import.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "common/clock.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "import/epub_html.h"
#include "import/imported_docs.h"
#include "import/internal/html_title.h"
#include "import/internal/package_reader.h"
#include "import/internal/text_encodings.h"
#include "import/internal/xml_walk.h"

namespace tavlen::import {

namespace {

namespace fs = std::filesystem;
using document::TiptapDoc;

constexpr const char* kTooLarge = "This EPUB is too large to import: it unpacks to more than 512 MB.";
constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

// A member's bytes, answering the sentence of a missing one as the EPUB reader words it.
Result<std::string> read_member(PackageReader& members, const std::string& name) {
  if (!members.has(name)) return tavlen::err("specified file not found in archive");
  return members.read(name);
}

// A member as text: its bytes when they are UTF-8.
Result<std::string> read_text(PackageReader& members, const std::string& name) {
  auto bytes = read_member(members, name);
  if (!bytes) return bytes;
  if (!tavlen::is_valid_utf8(*bytes)) return tavlen::err(kNotUtf8);
  return bytes;
}

std::string folder_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// An href of the package resolved against its folder: decoded once more, joined, "." and ".."
// resolved; none above the archive's top.
std::optional<std::string> resolve(std::string_view href, std::string_view package_folder) {
  std::string decoded = epub_percent_decode(href);
  return epub_normalize_path(package_folder.empty() ? decoded : std::string(package_folder) + "/" + decoded);
}

std::string cut_fragment(std::string text) {
  text.erase(std::min(text.find('#'), text.size()));
  return text;
}

// The package path: the first "full-path" of a "rootfile" of the container's namespace, written
// with any prefix or none.
std::optional<std::string> rootfile_path(std::string_view container) {
  constexpr std::string_view kContainerNamespace = "urn:oasis:names:tc:opendocument:xmlns:container";
  pugi::xml_document doc;
  (void)doc.load_buffer(container.data(), container.size(), pugi::parse_cdata | pugi::parse_eol, pugi::encoding_utf8);
  std::optional<std::string> found;
  xml::NamespaceScope names;
  xml::walk(
      doc,
      [&](pugi::xml_node node) {
        names.enter(node);
        if (found) return false;
        if (names.is(node, "rootfile", kContainerNamespace))
          for (auto a = node.first_attribute(); a && !found; a = a.next_attribute())
            if (std::string_view(a.name()) == "full-path") found = a.value();
        return true;
      },
      [&](pugi::xml_node node) { names.leave(node); });
  return found;
}

// The title a file's name gives: "chapter-one.xhtml" -> "Chapter one".
std::string file_name_title(std::string_view path) {
  std::string_view piece = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  auto last = piece.rfind('.');
  if (last != std::string_view::npos) {
    auto before = piece.substr(0, last).rfind('.');
    piece = piece.substr(before == std::string_view::npos ? 0 : before + 1, last - (before == std::string_view::npos ? 0 : before + 1));
  }
  std::string title(piece);
  for (char& c : title)
    if (c == '-' || c == '_') c = ' ';
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
  return title;
}

bool picture_member(std::string_view name) {
  auto dot = name.rfind('.');
  std::string extension = tavlen::ascii_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
  // AVIF and JPEG XL are gathered too, so that a picture of either type is named among the
  // pictures left out rather than dropped without a word.
  return extension == "jpg" || extension == "jpeg" || extension == "png" || extension == "gif" ||
         extension == "webp" || extension == "svg" || extension == "heic" || extension == "heif" ||
         extension == "bmp" || extension == "tif" || extension == "tiff" || extension == "avif" || extension == "jxl";
}

// Whether the import reads a spine item of this media type itself: a content document or a
// picture, or an item whose type is not given (read as a page, as before). Any other type is
// foreign, read only through its fallback.
bool readable_media_type(std::string_view type) {
  std::string t = tavlen::ascii_lower(tavlen::trim_white_space(type));
  return t.empty() || t == "application/xhtml+xml" || t == "text/html" || t == "image/svg+xml" ||
         t == "application/x-dtbook+xml" || t == "text/x-oeb1-document" || t.starts_with("image/");
}

// The manifest item a spine entry is read through: the entry itself, or for a foreign type the
// first item of its fallback chain the import reads; none when the chain holds no such item (a
// loop ends it).
std::optional<std::string> readable_item(const EpubPackage& package, const std::string& idref) {
  std::unordered_set<std::string> seen;
  for (std::string id = idref; seen.insert(id).second;) {
    auto type = package.media_types.find(id);
    if (type == package.media_types.end() || readable_media_type(type->second)) return id;
    auto fallback = package.fallbacks.find(id);
    if (fallback == package.fallbacks.end() || !package.manifest.count(fallback->second)) return std::nullopt;
    id = fallback->second;
  }
  return std::nullopt;
}

// A page whose content went to the notes at its references, leaving at most its headings, gives
// no document of its own.
bool only_headings(const std::vector<TiptapNode>& blocks) {
  for (const auto& block : blocks)
    if (block.type != document::NodeKind::Heading) return false;
  return true;
}

// Whether blocks hold a word or a picture, their notes included.
bool shows_anything(const std::vector<TiptapNode>& blocks) {
  for (const auto& block : blocks) {
    if (block.type == document::NodeKind::Image) return true;
    if (block.text && !tavlen::trim_white_space(*block.text).empty()) return true;
    if (const auto* note = block.attrs.find("noteContent"); note && note->is_string()) return true;
    if (shows_anything(block.content)) return true;
  }
  return false;
}

// A spine file left out: its path and why.
struct Unreadable {
  std::string path;
  std::string reason;
};

// Why a member could not be read, without the archive reader's opening that names the whole file:
// "the entry "c1.xhtml" is damaged: its CRC-32 checksum does not match".
std::string member_reason(std::string reason) {
  if (reason.starts_with("Could not read the ZIP archive")) {
    if (auto entry = reason.find(": the entry "); entry != std::string::npos) reason.erase(0, entry + 2);
    if (reason.ends_with('.')) reason.pop_back();
  }
  return reason;
}

// The chapters left out, each with its reason, at most the first 20 named: "The chapter “a.xhtml”
// could not be read and was left out (reason)."
std::string unreadable_list(const std::vector<Unreadable>& files) {
  constexpr std::size_t kNamed = 20;
  std::string out;
  for (std::size_t i = 0; i < files.size() && i < kNamed; ++i) {
    if (i) out += ", ";
    out += "\u201C" + tavlen::utf8_lossy(files[i].path) + "\u201D (" + tavlen::utf8_lossy(files[i].reason) + ")";
  }
  if (files.size() > kNamed) out += " and " + std::to_string(files.size() - kNamed) + " more";
  return out;
}

std::string unreadable_notice(const std::vector<Unreadable>& files) {
  if (files.empty()) return {};
  if (files.size() == 1)
    return "The chapter " + unreadable_list(files) + " of the imported file could not be read and was left out.";
  return std::to_string(files.size()) + " chapters of the imported file could not be read and were left out: " +
         unreadable_list(files) + ".";
}

std::string unreadable_refusal(const std::vector<Unreadable>& files) {
  return "No chapter of this EPUB could be read: " + unreadable_list(files) + "; nothing was imported.";
}

struct ReadBook {
  EpubPackage package;
  std::string folder;  // the package's folder
  std::vector<EpubSpineFile> spine;
  std::unordered_map<std::string, std::string> guide;  // by resolved path
  std::vector<Unreadable> unreadable;                    // spine files that could not be read, in order
};

Result<ReadBook> read_book(PackageReader& members) {
  if (!members.has("META-INF/container.xml")) return tavlen::err("No META-INF/container.xml in EPUB");
  auto container = read_text(members, "META-INF/container.xml");
  if (!container) {
    if (members.over_budget() || container.error() == kNotUtf8) return container.take_error();
    return tavlen::err("No META-INF/container.xml in EPUB");
  }
  auto package_path = rootfile_path(*container);
  if (!package_path) return tavlen::err("No rootfile/@full-path found in container.xml");
  ReadBook book;
  book.folder = folder_of(*package_path);
  auto opf = read_member(members, *package_path);
  if (!opf) {
    if (members.over_budget()) return opf.take_error();
    return tavlen::err("Cannot open OPF at " + *package_path + ": " + opf.error());
  }
  if (!tavlen::is_valid_utf8(*opf)) return tavlen::err(kNotUtf8);
  book.package = epub_parse_opf(*opf);
  const EpubPackage& package = book.package;

  for (const auto& [href, type] : package.guide)
    if (auto path = resolve(href, book.folder)) book.guide[*path] = type;

  auto navigation = [&](const std::optional<std::string>& id) -> std::optional<std::string> {
    if (!id) return std::nullopt;
    auto item = package.manifest.find(*id);
    if (item == package.manifest.end()) return std::nullopt;
    auto path = resolve(item->second, book.folder);
    if (!path || !members.has(*path)) return std::nullopt;
    auto text = members.read(*path);
    if (!text) return std::string();
    return decode_markup(*text);
  };
  EpubTitleMap titles;
  if (auto ncx = navigation(package.ncx_id)) titles = epub_parse_ncx_titles(*ncx, book.folder);
  if (members.over_budget()) return tavlen::err(kTooLarge);
  if (titles.empty())
    if (auto nav = navigation(package.nav_id)) titles = epub_parse_nav_doc_titles(*nav, book.folder);
  if (members.over_budget()) return tavlen::err(kTooLarge);

  if (package.manifest.empty()) return book;
  for (const auto& idref : package.spine) {
    auto item = package.manifest.find(idref);
    if (item == package.manifest.end()) {
      book.unreadable.push_back({idref, "the book's list of its files does not name it"});
      continue;
    }
    // The navigation names the spine's own item, whichever item of its chain is read.
    std::string spine_key = cut_fragment(item->second);
    auto read_through = readable_item(package, idref);
    if (!read_through) {
      book.unreadable.push_back({item->second, "it is of the type \u201C" + package.media_types.at(idref) +
                                                   "\u201D, which an import does not read, and names no fallback it can"});
      continue;
    }
    item = package.manifest.find(*read_through);
    auto path = resolve(cut_fragment(item->second), book.folder);
    if (!path) {
      book.unreadable.push_back({item->second, "it points outside the book"});
      continue;
    }
    if (!members.has(*path)) {
      book.unreadable.push_back({*path, "it is not in the archive"});
      continue;
    }
    std::string key = cut_fragment(item->second);
    auto title_of = [&](const std::string& html) {
      if (!titles.empty()) {
        auto found = titles.find(spine_key);
        if (found == titles.end()) found = titles.find(key);
        if (found == titles.end()) found = titles.find(*path);
        if (found != titles.end()) return found->second;
      }
      if (auto title = epub_extract_html_title(html)) return std::move(*title);
      return file_name_title(*path);
    };
    // A page that is a picture (a comic's, a picture book's) is read when it is stored.
    if (picture_member(*path)) {
      EpubSpineFile file{*path, title_of({}), {}, true};
      book.spine.push_back(std::move(file));
      continue;
    }
    auto bytes = members.read(*path);
    if (members.over_budget()) return tavlen::err(kTooLarge);
    // A chapter is never left out without a word: one too large refuses the book.
    if (!bytes && members.too_large() == *path)
      return tavlen::err("The EPUB chapter " + tavlen::utf8_lossy(*path) + " unpacks to more than " +
                         std::to_string(kMaxEpubEntrySize >> 20) + " MB, the most an import reads; nothing was imported.");
    if (!bytes) {
      book.unreadable.push_back({*path, member_reason(bytes.error())});
      continue;
    }
    EpubSpineFile file{*path, {}, decode_markup(*bytes)};
    file.title = title_of(file.html);
    book.spine.push_back(std::move(file));
  }
  return book;
}

}  // namespace

Result<std::string> plan_epub(const ZipReader& zip, const std::string& parent_id, const ReadOptions& options,
                              ImportPlan& plan) {
  PackageReader members(zip, kImportLimits.epub);
  auto book = read_book(members);
  if (!book) return book.take_error();
  if (book->spine.empty()) {
    if (!book->unreadable.empty()) return tavlen::err(unreadable_refusal(book->unreadable));
    return tavlen::err("EPUB contained no readable spine items");
  }

  EpubPictureMap pictures;
  for (const auto& entry : zip.entries())
    if (!entry.is_folder() && picture_member(entry.name)) pictures.names.insert(entry.name);
  pictures.read = [&](const std::string& name) -> std::optional<std::string> {
    auto bytes = members.read(name);
    return bytes ? std::optional<std::string>(std::move(*bytes)) : std::nullopt;
  };
  pictures.bag = options.pictures ? &plan.pictures : nullptr;

  std::vector<std::pair<std::string_view, std::string_view>> pages;
  for (const auto& file : book->spine) pages.emplace_back(file.path, file.html);
  EpubNotes notes = epub_find_notes(pages);

  std::vector<EpubChap> chapters;
  std::vector<std::pair<std::string, std::size_t>> left_out;
  EpubTitleNotes title_notes;
  for (const auto& file : book->spine) {
    std::size_t bodies = notes.bodies.size();
    std::size_t lost = plan.pictures.left_out();
    std::vector<TiptapNode> blocks;
    if (file.picture) {
      if (auto page = epub_resolve_image(file.path, {}, pictures)) blocks.push_back(std::move(*page));
    } else {
      blocks = epub_html_to_tiptap(file.html, file.path, pictures, notes);
    }
    if (plan.pictures.left_out() > lost) left_out.emplace_back(file.title, plan.pictures.left_out() - lost);
    if (members.over_budget()) break;
    if (notes.bodies.size() > bodies && only_headings(blocks)) continue;
    auto guide = book->guide.find(file.path);
    epub_chapters_of(file, std::move(blocks),
                     guide == book->guide.end() ? std::nullopt : std::make_optional(guide->second), chapters,
                     &title_notes);
  }
  if (members.over_budget()) return tavlen::err(kTooLarge);
  if (plan.pictures.over_budget()) return tavlen::err(kTooManyPictures);
  for (auto& chapter : chapters) epub_place_notes(chapter.content, notes, &plan.text);
  if (plan.text.over()) return tavlen::err(too_much_text());
  chapters = epub_merge_stubs(std::move(chapters));
  auto shows = [](const EpubChap& chapter) { return shows_anything(chapter.content); };
  if (std::none_of(chapters.begin(), chapters.end(), shows)) {
    if (!book->unreadable.empty()) return tavlen::err(unreadable_refusal(book->unreadable));
    return tavlen::err("This EPUB holds no text and no pictures to import; nothing was imported.");
  }
  if (chapters.size() > kMaxEpubDocuments)
    return tavlen::err("This EPUB has too many chapters to import (more than 100,000).");

  std::string name = book->package.title.empty()
                         ? "Imported " + tavlen::utc_format(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M")
                         : book->package.title;
  std::string left_out_notes = unreadable_notice(book->unreadable);
  if (std::string pictures_notice = pictures_left_out_notice(left_out, plan.pictures.too_thin());
      !pictures_notice.empty())
    left_out_notes += (left_out_notes.empty() ? "" : "\n\n") + pictures_notice;
  if (std::string notice = title_notes_notice(title_notes); !notice.empty())
    left_out_notes += (left_out_notes.empty() ? "" : "\n\n") + notice;
  PlannedDoc folder = planned(make_doc(new_id(), parent_id, name, "", "folder", 0, "", std::move(left_out_notes)));
  folder.append = true;
  std::string folder_id = folder.doc.id;
  plan.documents.reserve(plan.documents.size() + chapters.size() + 1);
  plan.documents.push_back(std::move(folder));
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    EpubChap& chapter = chapters[i];
    downgrade_headings(chapter.content);
    std::string json = chapter.content.empty() ? std::string() : TiptapDoc{"doc", std::move(chapter.content)}.to_json();
    PlannedDoc doc = planned(make_doc(new_id(), folder_id, chapter.title, std::move(json), chapter.doc_type,
                                      static_cast<std::int32_t>(i), chapter.synopsis, ""));
    if (!count_text(plan.text, doc)) return tavlen::err(too_much_text());
    plan.documents.push_back(std::move(doc));
  }
  return folder_id;
}

}  // namespace tavlen::import
