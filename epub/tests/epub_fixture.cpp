/*
 * Builds a small book project on disk with its matching sections and export request, and takes
 * finished packages apart to check them. A Book writes its cover into a folder of its own, points
 * the request at that folder and removes it when destroyed. On the checking side, entries_of
 * unpacks the archive in memory and link_faults works on the result, following each link to an
 * entry and an id. The EPUBCheck and XML checks go through temporary files, since outside tools
 * read them. Those files are named by process id alone, so the checks have to run one after
 * another within a process.
 */
#include "epub/tests/epub_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/zip_archive.h"
#include "testing/epubcheck.h"

namespace tavlen::epub::testing {

namespace fs = std::filesystem;

std::string tiny_png() {
  return *base64_decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

compile::Section section(std::string id, std::string title, std::string kind, std::string content) {
  // The remaining fields keep their defaults, so callers set the role, the part and the front or
  // back matter flags themselves.
  compile::Section s;
  s.id = std::move(id);
  s.title = std::move(title);
  s.kind = std::move(kind);
  s.content = std::move(content);
  return s;
}

std::string tiptap(const std::vector<std::string>& blocks) {
  Json content = Json::array();
  for (const std::string& block : blocks) {
    if (block == "---") {
      content.push_back({{"type", "sceneBreak"}});
    } else if (block.rfind("h:", 0) == 0) {
      content.push_back({{"type", "heading"}, {"attrs", {{"level", 2}}},
                         {"content", {{{"type", "text"}, {"text", block.substr(2)}}}}});
    } else {
      // Whatever is neither "---" nor "h:" becomes a paragraph, and its first two characters are
      // cut as the prefix: "p:The end." gives "The end.". A block shorter than two characters
      // makes substr throw.
      content.push_back({{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", block.substr(2)}}}}});
    }
  }
  return Json{{"type", "doc"}, {"content", content}}.dump();
}

Book::Book() {
  static int counter = 0;
  // The process id separates test programs running side by side, and the counter separates books
  // within one program, so no two of them share a folder.
  folder = fs::temp_directory_path() / ("tavlen-epub-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  fs::create_directories(folder / ".tavlen-assets");
  // The stream is a temporary that closes at the end of this statement, so the picture is fully
  // written before a test reads it.
  std::ofstream(folder / ".tavlen-assets" / "cover.png", std::ios::binary) << tiny_png();
  request.format = compile::ExportFormat::epub;
  request.target = compile::ExportTarget::generic;
  request.output_path = (folder / "book.epub").string();
  request.project_images_dir = folder.string();
  request.metadata.title = "The Small Book";
  request.metadata.author = "A. Writer";
  request.metadata.language = "en";
  request.metadata.year = "2026";

  auto title_page = section("title", "Title Page", "title_page");
  title_page.is_front_matter = true;
  title_page.role = compile::SectionRole::front_matter;
  auto copyright = section("copy", "Copyright", "copyright", tiptap({"p:Copyright 2026 A. Writer"}));
  copyright.is_front_matter = true;
  copyright.role = compile::SectionRole::front_matter;
  auto part = section("part-1", "Part One", "part");
  part.role = compile::SectionRole::part;
  // The space in this id is not allowed in an XML id, and the ampersand and angle brackets in its
  // text need escaping. A package that copied them unchanged would fail the checks.
  auto one = section("ch 1", "Chapter One", "chapter",
                     tiptap({"p:It began & went on.", "p:Second <para>.", "---", "h:Later", "p:After the break."}));
  // This has to equal the id of the part section above, which is how the chapter is tied to it.
  one.part_id = "part-1";
  one.opens_chapter = true;
  one.chapter_number = 1;
  auto two = section("ch-2", "Chapter Two", "chapter", tiptap({"p:The end.", "---"}));
  two.part_id = "part-1";
  two.opens_chapter = true;
  two.chapter_number = 2;
  sections = {title_page, copyright, part, one, two};
}

Book::~Book() {
  std::error_code ec;
  // The error_code form does not throw on a failed removal; an exception leaving a destructor
  // would end the test program.
  fs::remove_all(folder, ec);
}

std::vector<std::pair<std::string, std::string>> entries_of(const std::string& package) {
  std::vector<std::pair<std::string, std::string>> out;
  auto reader = ZipReader::open_memory(package);
  // An unreadable package gives an empty list, and an entry that cannot be read gives an empty
  // string, so callers see missing content rather than an error.
  if (!reader) return out;
  for (std::size_t i = 0; i < reader->entries().size(); ++i) {
    out.emplace_back(reader->entries()[i].name, reader->read(i).value_or(""));
  }
  return out;
}

std::string epubcheck_problems(const std::string& package) {
  const fs::path dir = fs::temp_directory_path() / ("tavlen-epubcheck-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path book = dir / "book.epub";
  std::ofstream(book, std::ios::binary) << package;
  std::string verdict = tavlen::testing::epubcheck_verdict(book);
  fs::remove_all(dir);
  return verdict;
}

namespace {

// The folder part of an entry name, with its "/".
std::string folder_of(const std::string& name) {
  const auto cut = name.rfind('/');
  return cut == std::string::npos ? "" : name.substr(0, cut + 1);
}

std::string normalise(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part == "..") {
      // A ".." removes the folder before it: "OEBPS/Text/../Images/cover.png" becomes
      // "OEBPS/Images/cover.png". At the root there is nothing left to remove and the ".." is
      // dropped.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

bool well_formed(const std::string& xml) {
  const fs::path file = fs::temp_directory_path() / ("tavlen-xml-" + std::to_string(::getpid()) + ".xhtml");
  std::ofstream(file, std::ios::binary) << xml;
  // Only exit status 0 counts as well-formed. Where xmllint is not installed the shell also
  // returns a failure, so every XHTML file would then be reported.
  const int status = std::system(("xmllint --noout '" + file.string() + "' >/dev/null 2>&1").c_str());
  fs::remove(file);
  return status == 0;
}

}  // namespace

std::vector<std::string> link_faults(const std::string& package) {
  std::map<std::string, std::string> files;
  for (auto& [name, bytes] : entries_of(package)) files[name] = bytes;
  std::map<std::string, std::set<std::string>> ids;
  static const std::regex id_pattern(R"re(\sid="([^"]*)")re");
  // The ids of all files are gathered before any link is followed, because a link may point to a
  // file that comes later in the map.
  for (const auto& [name, text] : files) {
    for (std::sregex_iterator it(text.begin(), text.end(), id_pattern), end; it != end; ++it) ids[name].insert((*it)[1]);
  }
  std::vector<std::string> faults;
  static const std::regex link_pattern(R"re(\s(?:href|src|full-path)="([^"]*)")re");
  for (const auto& [name, text] : files) {
    const bool markup = name.ends_with(".xhtml") || name.ends_with(".opf") || name.ends_with(".ncx") ||
                        name.ends_with(".xml");
    if (!markup) continue;
    if (name.ends_with(".xhtml") && !well_formed(text)) faults.push_back(name + " is not well-formed XML");
    // Paths in container.xml count from the root of the package, not from META-INF; other files'
    // links count from their own folder.
    const std::string base = name == "META-INF/container.xml" ? "" : folder_of(name);
    for (std::sregex_iterator it(text.begin(), text.end(), link_pattern), end; it != end; ++it) {
      std::string target = (*it)[1];
      if (target.find("://") != std::string::npos || target.starts_with("mailto:")) continue;
      std::string fragment;
      if (auto hash = target.find('#'); hash != std::string::npos) {
        fragment = target.substr(hash + 1);
        target = target.substr(0, hash);
      }
      // A link that is only a fragment, such as "#note", leaves an empty target and means the file
      // it stands in.
      const std::string entry = target.empty() ? name : normalise(base + target);
      if (!files.count(entry)) {
        faults.push_back(name + " names a missing entry: " + (*it)[1].str());
      } else if (!fragment.empty() && !ids[entry].count(fragment)) {
        faults.push_back(name + " names a missing fragment: " + (*it)[1].str());
      }
    }
  }
  return faults;
}

}  // namespace tavlen::epub::testing
