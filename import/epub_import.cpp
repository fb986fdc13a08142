// The EPUB import: the archive read member by member within its budget, the package, titles,
// spine files, notes and pictures gathered, every chapter converted, then the folder and its
// documents written in one transaction.
#include "import/epub_import.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>

#include "binder/document_create.h"
#include "common/clock.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "import/epub_html.h"
#include "import/imported_docs.h"
#include "import/internal/xml_walk.h"

namespace tavlen::import {

namespace {

namespace fs = std::filesystem;
using document::TiptapDoc;

constexpr const char* kTooLarge = "This EPUB is too large to import: it unpacks to more than 512 MB.";
constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

// Reads members while the sizes the directory records stay within kMaxEpubUnpacked; a member
// past kMaxEpubEntrySize counts as unreadable.
class MemberReader {
 public:
  explicit MemberReader(const ZipReader& zip) : zip_(zip) {}

  bool has(const std::string& name) const { return zip_.index_of(name).has_value(); }

  Result<std::string> read(const std::string& name) {
    auto index = zip_.index_of(name);
    if (!index) return tavlen::err("specified file not found in archive");
    std::uint64_t size = zip_.entries()[*index].size;
    if (size > kMaxEpubEntrySize)
      return tavlen::err("the entry " + name + " unpacks to more than " + std::to_string(kMaxEpubEntrySize) + " bytes");
    if (size > left_) {
      over_budget_ = true;
      return tavlen::err(kTooLarge);
    }
    left_ -= size;
    return zip_.read(*index);
  }
  // A member as text: its bytes when they are UTF-8.
  Result<std::string> read_text(const std::string& name) {
    auto bytes = read(name);
    if (!bytes) return bytes;
    if (!tavlen::is_valid_utf8(*bytes)) return tavlen::err(kNotUtf8);
    return bytes;
  }
  bool over_budget() const { return over_budget_; }

 private:
  const ZipReader& zip_;
  std::uint64_t left_ = kMaxEpubUnpacked;
  bool over_budget_ = false;
};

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

// The package path: the first "full-path" of a "rootfile", names compared as written.
std::optional<std::string> rootfile_path(std::string_view container) {
  pugi::xml_document doc;
  (void)doc.load_buffer(container.data(), container.size(), pugi::parse_cdata | pugi::parse_eol, pugi::encoding_utf8);
  std::optional<std::string> found;
  xml::walk(
      doc,
      [&](pugi::xml_node node) {
        if (found) return false;
        if (std::string_view(node.name()) == "rootfile")
          for (auto a = node.first_attribute(); a && !found; a = a.next_attribute())
            if (std::string_view(a.name()) == "full-path") found = a.value();
        return true;
      },
      [](pugi::xml_node) {});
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
  return extension == "jpg" || extension == "jpeg" || extension == "png" || extension == "gif" ||
         extension == "webp" || extension == "svg";
}

// A page whose content went to the notes at its references, leaving at most its headings, gives
// no document of its own.
bool only_headings(const std::vector<TiptapNode>& blocks) {
  for (const auto& block : blocks)
    if (block.type != document::NodeKind::Heading) return false;
  return true;
}

struct ReadBook {
  EpubPackage package;
  std::string folder;  // the package's folder
  std::vector<EpubSpineFile> spine;
  std::unordered_map<std::string, std::string> guide;  // by resolved path
};

Result<ReadBook> read_book(MemberReader& members) {
  if (!members.has("META-INF/container.xml")) return tavlen::err("No META-INF/container.xml in EPUB");
  auto container = members.read_text("META-INF/container.xml");
  if (!container) {
    if (members.over_budget() || container.error() == kNotUtf8) return container.take_error();
    return tavlen::err("No META-INF/container.xml in EPUB");
  }
  auto package_path = rootfile_path(*container);
  if (!package_path) return tavlen::err("No rootfile/@full-path found in container.xml");
  ReadBook book;
  book.folder = folder_of(*package_path);
  auto opf = members.read(*package_path);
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
    return tavlen::is_valid_utf8(*text) ? std::move(*text) : std::string();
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
    if (item == package.manifest.end()) continue;
    auto path = resolve(cut_fragment(item->second), book.folder);
    if (!path || !members.has(*path)) continue;
    auto bytes = members.read(*path);
    if (members.over_budget()) return tavlen::err(kTooLarge);
    if (!bytes) continue;
    EpubSpineFile file{*path, {}, tavlen::is_valid_utf8(*bytes) ? std::move(*bytes) : std::string()};
    std::string key = cut_fragment(item->second);
    std::optional<std::string> title;
    if (!titles.empty()) {
      auto found = titles.find(key);
      if (found == titles.end()) found = titles.find(file.path);
      if (found != titles.end()) title = found->second;
    }
    if (!title) title = epub_extract_html_title(file.html);
    file.title = title ? std::move(*title) : file_name_title(file.path);
    book.spine.push_back(std::move(file));
  }
  return book;
}

// Writes the folder and its documents in one transaction.
Status write_book(project::Database& db, const binder::Document& folder, const std::vector<binder::Document>& docs) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  if (Status made = binder::create_document(db, folder); !made) return made;
  for (const auto& doc : docs)
    if (Status made = binder::create_document(db, doc); !made) return made;
  return transaction->commit();
}

}  // namespace

Result<std::string> ingest_epub(const fs::path& path, project::Database& db, const project::Services& services,
                                const std::string& parent_id, const std::optional<fs::path>& images_dir) {
  ZipReadOptions options;
  options.max_entry_size = kMaxEpubEntrySize;
  auto zip = ZipReader::open_file(path, options);
  if (!zip) return zip.take_error();
  MemberReader members(*zip);
  auto book = read_book(members);
  if (!book) return book.take_error();
  if (book->spine.empty()) return tavlen::err("EPUB contained no readable spine items");

  EpubPictureMap pictures;
  for (const auto& entry : zip->entries())
    if (!entry.is_folder() && picture_member(entry.name)) pictures.names.insert(entry.name);
  pictures.read = [&](const std::string& name) -> std::optional<std::string> {
    auto bytes = members.read(name);
    return bytes ? std::optional<std::string>(std::move(*bytes)) : std::nullopt;
  };
  pictures.images_dir = images_dir;

  std::vector<std::pair<std::string_view, std::string_view>> pages;
  for (const auto& file : book->spine) pages.emplace_back(file.path, file.html);
  EpubNotes notes = epub_find_notes(pages);

  std::vector<EpubChap> chapters;
  for (const auto& file : book->spine) {
    std::size_t bodies = notes.bodies.size();
    std::vector<TiptapNode> blocks = epub_html_to_tiptap(file.html, file.path, pictures, notes);
    if (members.over_budget()) break;
    if (notes.bodies.size() > bodies && only_headings(blocks)) continue;
    auto guide = book->guide.find(file.path);
    epub_chapters_of(file, std::move(blocks),
                     guide == book->guide.end() ? std::nullopt : std::make_optional(guide->second), chapters);
  }
  auto fail = [&](Error error) -> Result<std::string> {
    cleanup_images(db, services, pictures.created);
    return error;
  };
  if (members.over_budget()) return fail(tavlen::err(kTooLarge));
  for (auto& chapter : chapters) epub_place_notes(chapter.content, notes);
  chapters = epub_merge_stubs(std::move(chapters));
  if (chapters.size() > kMaxEpubDocuments)
    return fail(tavlen::err("This EPUB has too many chapters to import (more than 100,000)."));

  std::string name = book->package.title.empty()
                         ? "Imported " + tavlen::utc_format(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M")
                         : book->package.title;
  auto position = binder::next_child_position(db, parent_id);
  binder::Document folder = make_doc(new_id(), parent_id, name, "", "folder", position ? *position : 0, "", "");
  std::vector<binder::Document> docs;
  docs.reserve(chapters.size());
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    EpubChap& chapter = chapters[i];
    downgrade_headings(chapter.content);
    std::string json = chapter.content.empty() ? std::string() : TiptapDoc{"doc", std::move(chapter.content)}.to_json();
    docs.push_back(make_doc(new_id(), folder.id, chapter.title, std::move(json), chapter.doc_type,
                            static_cast<std::int32_t>(i), chapter.synopsis, ""));
  }
  if (Status written = write_book(db, folder, docs); !written) return fail(written.take_error());
  return folder.id;
}

}  // namespace tavlen::import
