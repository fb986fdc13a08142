// Speed of the RTF reader: the benchmark novel written as RTF by pandoc, read into a document by
// the Scrivener paragraph mapping beside pandoc reading the same file into its own model, timed in
// turn; prints how many of the novel's words were read and the ratio of our time to pandoc's
// (target: at most 0.1). Then the novel as a zipped Scrivener project (40 chapter folders of three
// scene texts) imported into a fresh project, beside the same pandoc reading.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/fresh_books.h"
#include "bench/median_time.h"
#include "bench/novel_fixture.h"
#include "binder/document_record.h"
#include "common/atomic_file.h"
#include "common/ids.h"
#include "common/json.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "document/unicode_chars.h"
#include "import/ingest.h"
#include "import/scriv_paragraphs.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

std::size_t words_in(const std::vector<document::TiptapNode>& nodes) {
  std::size_t words = 0;
  for (const auto& node : nodes) {
    if (node.text) {
      bool in_word = false;
      for (std::size_t i = 0; i < node.text->size();) {
        bool space = tavlen::is_white_space(document::next_char(*node.text, i));
        if (!space && !in_word) ++words;
        in_word = !space;
      }
    }
    words += words_in(node.content);
  }
  return words;
}

// Inline runs as RTF: italics in a group, characters past ASCII as "\uN?".
std::string rtf_runs(const Json& inlines) {
  std::string out;
  for (const auto& node : inlines) {
    if (!node.contains("text")) continue;
    bool italic = node.contains("marks");
    if (italic) out += "{\\i ";
    const std::string text = node["text"];
    for (std::size_t i = 0; i < text.size();) {
      char32_t c = document::next_char(text, i);
      if (c == '\\' || c == '{' || c == '}') out += std::string("\\") + static_cast<char>(c);
      else if (c < 128) out += static_cast<char>(c);
      else out += "\\u" + std::to_string(c <= 0x7FFF ? static_cast<int>(c) : static_cast<int>(c) - 0x10000) + "?";
    }
    if (italic) out += "}";
  }
  return out;
}

// The novel as a zipped project: each chapter a folder of its scenes, each scene a text.
std::string novel_as_scriv_zip(const bench::Novel& novel) {
  const std::string root = "Novel.scriv/";
  std::string items;
  ZipWriter zip;
  int scene = 0;
  for (std::size_t c = 0; c < novel.chapters.size(); ++c) {
    const std::string chapter = "C" + std::to_string(c);
    items += "<BinderItem UUID=\"" + chapter + "\" Type=\"Folder\"><Title>" + novel.chapters[c].title + "</Title><Children>";
    std::vector<std::string> scenes(1);
    const Json body = Json::parse(novel.chapters[c].content);
    for (const auto& block : body["content"]) {
      if (block["type"] == "sceneBreak") scenes.emplace_back();
      else scenes.back() += rtf_runs(block["content"]) + "\\par\n";
    }
    for (const auto& text : scenes) {
      const std::string uuid = "S" + std::to_string(scene++);
      items += "<BinderItem UUID=\"" + uuid + "\" Type=\"Text\"><Title>Scene " + uuid + "</Title></BinderItem>";
      if (!zip.add_file(root + "Files/Data/" + uuid + "/content.rtf", "{\\rtf1\\ansi\\uc1 " + text + "}")) std::abort();
    }
    items += "</Children></BinderItem>";
  }
  const std::string binder = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ScrivenerProject><Binder>"
                             "<BinderItem UUID=\"D\" Type=\"DraftFolder\"><Title>Draft</Title><Children>" + items +
                             "</Children></BinderItem></Binder></ScrivenerProject>";
  if (!zip.add_file(root + "Novel.scrivx", binder)) std::abort();
  auto bytes = zip.to_bytes();
  if (!bytes) std::abort();
  return *bytes;
}

}  // namespace

int main() {
  const bench::Novel novel = bench::generate_novel();
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-rtf-" + new_uuid());
  fs::create_directories(dir);
  const fs::path md_file = dir / "novel.md", rtf_file = dir / "novel.rtf";
  if (!write_file_atomic(md_file, novel.markdown)) return 1;
  if (std::system(("pandoc -s -f markdown -t rtf -o '" + rtf_file.string() + "' '" + md_file.string() + "'").c_str()) != 0)
    return 1;
  auto rtf = read_file(rtf_file);
  if (!rtf) return 1;

  std::size_t read_words = 0;
  auto ours = [&] {
    auto doc = import::scriv_rtf_to_doc(*rtf, {}, {}, nullptr, nullptr);
    read_words = words_in(doc.content);
  };
  const std::string command = "pandoc -f rtf -t json -o /dev/null '" + rtf_file.string() + "'";
  auto theirs = [&] {
    if (std::system(command.c_str()) != 0) std::abort();
  };
  auto [ours_ms, theirs_ms] = bench::median_pair_ms(5, ours, theirs);
  std::printf("rtf reader: %.1f ms, %zu of %zu words; pandoc -f rtf -t json: %.1f ms; ratio %.3f (target <= 0.1)\n",
              ours_ms, read_words, novel.words, theirs_ms, ours_ms / theirs_ms);

  // The project import: a fresh book for each run, made outside the timing.
  const fs::path zip_file = dir / "novel.zip";
  if (!write_file_atomic(zip_file, novel_as_scriv_zip(novel))) return 1;
  const int runs = 5;
  bench::FreshBooks fresh;
  if (!bench::make_fresh_books(dir, runs, fresh)) return 1;
  fs::create_directories(dir / ".tavlen-assets");
  std::size_t run = 0, documents = 0, imported_words = 0;
  auto import = [&] {
    project::Database& db = fresh.books[run++];
    auto roots = binder::seed_system_folders(db);
    if (!roots) std::abort();
    const project::Services services{};
    import::IngestTarget target{db, services, roots->draft_id, roots->research_id, dir / ".tavlen-assets", dir};
    if (!import::ingest_file(zip_file, target)) std::abort();
  };
  auto [import_ms, pandoc_ms] = bench::median_pair_ms(runs, import, theirs);
  auto docs = binder::get_all_documents(fresh.books.back());
  documents = docs ? docs->size() : 0;
  for (const auto& doc : docs ? *docs : std::vector<binder::Document>{})
    if (!doc.content.empty()) imported_words += words_in(document::TiptapDoc::parse(doc.content).content);
  std::printf("project import: %.1f ms, 120 scene texts in 40 folders, %zu of %zu words (%zu documents in the book); "
              "pandoc -f rtf -t json on the whole novel: %.1f ms; ratio %.3f\n",
              import_ms, imported_words, novel.words, documents, pandoc_ms, import_ms / pandoc_ms);
  fs::remove_all(dir);
  return 0;
}
