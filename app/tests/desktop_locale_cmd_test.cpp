// The back end under the locale of a German or Turkish desktop (the German one also in Latin-1),
// which the window's toolkit takes from the environment: the sample book's print markup, EPUB and
// DOCX packages, previews and Markdown export through tavlen-cmd byte for byte the ones made under
// "C", whatever the decimal comma; the letters of a book in the case of its own language, never the
// machine's; file names compared in ASCII; names and the system's words kept letter for letter.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/zip_archive.h"
#include "testing/cmd_session.h"
#include "testing/outside_program.h"

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::testing::CmdSandbox;
using tavlen::testing::CmdSession;

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The application's executable in the sandbox's environment, under the "C" locale.
int run_tavlen(const CmdSandbox& box, const std::string& args) {
  std::string line = "env -i";
  for (const std::string& variable : box.environment()) line += " " + quoted(variable);
  line += " " + quoted(TAVLEN_EXE) + " " + args + " >" + quoted((box.root / "tool.log").string()) + " 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_bytes(const fs::path& path) {
  auto bytes = tavlen::read_file(path);
  EXPECT_TRUE(bytes.ok()) << path;
  return bytes.ok() ? *bytes : std::string();
}

Json paragraph(const Json& inlines) { return {{"type", "paragraph"}, {"content", inlines}}; }
Json text(const std::string& words, bool bold = false) {
  Json run = {{"type", "text"}, {"text", words}};
  if (bold) run["marks"] = Json::array({Json{{"type", "bold"}}});
  return run;
}

// What one session made: each output by a name of its own, its bytes.
using Outputs = std::map<std::string, std::string>;

// Every entry of a ZIP package under `prefix`; the times of the package's making, which two runs
// never share, left out.
void add_package(Outputs& out, const std::string& prefix, const fs::path& file) {
  auto zip = tavlen::ZipReader::open_file(file);
  ASSERT_TRUE(zip.ok()) << file << ": " << zip.error();
  static const std::regex made_at(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  for (std::size_t i = 0; i < zip->entries().size(); ++i) {
    const std::string& name = zip->entries()[i].name;
    auto bytes = zip->read(i);
    ASSERT_TRUE(bytes.ok()) << name;
    const bool dated = name.ends_with(".opf") || name == "docProps/core.xml";
    out[prefix + name] = dated ? std::regex_replace(*bytes, made_at, "(made at)") : *bytes;
  }
}

// The text with every piece from `open` up to the next `close` (both included) replaced by
// `open` + `put` + `close`.
std::string blanked(const std::string& text, const std::string& open, const std::string& close,
                    const std::string& put = "") {
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(open, at)) != std::string::npos;) {
    const std::size_t end = text.find(close, found + open.size());
    if (end == std::string::npos) break;
    out += text.substr(at, found - at) + open + put + close;
    at = end + close.size();
  }
  return out + text.substr(at);
}

// An SVG page without what the engine names differently from run to run: its groups' ids, and
// its glyphs' ids and the order of their outlines, in either quotes.
std::string without_engine_ids(const Json& page) {
  std::string svg = page.get<std::string>();
  for (const std::string quote : {"\"", "'"}) {
    svg = blanked(svg, " data-tid=" + quote, quote);
    svg = blanked(svg, "<defs class=" + quote + "glyph" + quote + ">", "</defs>");
    svg = blanked(svg, "href=" + quote + "#g", quote);
  }
  return svg;
}

struct Book {
  fs::path file;
  std::vector<std::string> previewed;  // the documents whose previews are compared
};

// The exports and previews of the book under `locale`, as a desktop in it runs the back end.
Outputs made_under(CmdSandbox& box, const Book& book, const std::string& locale) {
  box.extra_environment = {"LANG=" + locale, "LC_ALL=" + locale};
  CmdSession cmd(box);
  Outputs out;
  cmd.ok("open_project", {{"path", book.file}});
  const Json style = cmd.ok("get_project_style");
  const Json meta = {{"title", "The Cartographer's Daughter"}, {"author", "Ann Author"}, {"language", "en-GB"}};
  const fs::path folder = box.root / ("out-" + locale);
  fs::create_directories(folder);

  const fs::path pdf = folder / "book.pdf";
  cmd.ok("compile_document", {{"request", {{"format", "pdf"}, {"target", "print"}, {"output_path", pdf}, {"metadata", meta}}}});
  const tavlen::testing::ProgramRun check = tavlen::testing::run_reader("qpdf --check " + quoted(pdf.string()));
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << locale << ": " << check.output;
  out["book.typ"] = read_bytes(box.data / "com.tavlen.app" / "typeset" / "tavlen_typst_debug.typ");

  for (const char* target : {"generic", "kindle"}) {
    const fs::path epub = folder / (std::string(target) + ".epub");
    cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", target}, {"output_path", epub}, {"metadata", meta}}}});
    add_package(out, std::string(target) + ".epub/", epub);
  }
  const fs::path docx = folder / "book.docx";
  cmd.ok("compile_document", {{"request", {{"format", "docx"}, {"target", "print"}, {"output_path", docx}, {"metadata", meta}}}});
  add_package(out, "book.docx/", docx);

  for (const std::string& id : book.previewed) {
    const Json pages = cmd.ok("preview_section_svg", {{"docId", id}, {"config", style}, {"meta", meta}});
    out["svg/" + id + ".typ"] = read_bytes(box.data / "com.tavlen.app" / "typeset" / "tavlen_typst_debug.typ");
    for (std::size_t i = 0; i < pages.size(); ++i) out["svg/" + id + "/" + std::to_string(i)] = without_engine_ids(pages[i]);
    for (bool print : {false, true}) {
      out["proof/" + id + (print ? "/print" : "/ebook")] =
          cmd.ok("preview_section_proof", {{"docId", id}, {"config", style}, {"isPrint", print}}).get<std::string>();
    }
  }

  const fs::path markdown = cmd.ok("export_project_markdown", {{"destDir", folder}})["folder"].get<std::string>();
  for (const auto& entry : fs::recursive_directory_iterator(markdown)) {
    if (entry.is_regular_file()) out["markdown/" + fs::relative(entry.path(), markdown).string()] = read_bytes(entry.path());
  }
  cmd.ok("close_project");
  EXPECT_EQ(cmd.finish(), 0);
  return out;
}

// The sample book, with a glossary and an index added so that their pages are written too.
Book sample_book(CmdSandbox& box) {
  EXPECT_EQ(run_tavlen(box, "--seed-demo-project " + quoted(box.books.string())), 0) << read_bytes(box.root / "tool.log");
  Book book;
  for (const auto& entry : fs::recursive_directory_iterator(box.books)) {
    if (entry.path().extension() == ".tavlen") book.file = entry.path();
  }
  CmdSession cmd(box);
  const Json opened = cmd.ok("open_project", {{"path", book.file}});
  const std::string draft = opened["draftId"].get<std::string>();
  const Json glossary = cmd.ok("create_special_page", {{"parentId", draft}, {"docType", "glossary"}, {"position", 900}});
  const Json entries = {{"type", "doc"},
                        {"content", Json::array({paragraph({text("Bearing", true), text(" the direction of a point.")}),
                                                 paragraph({text("Isobath", true), text(" a line of equal depth.")}),
                                                 paragraph({text("Rhumb line", true), text(" a course of one bearing.")})})}};
  cmd.ok("update_document_content", {{"id", glossary["id"]}, {"content", entries.dump()}});
  cmd.ok("create_special_page", {{"parentId", draft}, {"docType", "index"}, {"position", 901}});
  // The first chapter, with its opener and drop cap, and the glossary.
  for (const Json& doc : cmd.ok("get_all_documents")) {
    if (doc["doc_type"] == "chapter" && book.previewed.empty()) book.previewed.push_back(doc["id"].get<std::string>());
  }
  book.previewed.push_back(glossary["id"].get<std::string>());
  cmd.ok("close_project");
  EXPECT_EQ(cmd.finish(), 0);
  return book;
}

// The first place where two texts differ, with a little of each around it.
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at < 60 ? 0 : at - 60;
  return "at byte " + std::to_string(at) + ":\n  C:      " + a.substr(from, 140) + "\n  locale: " + b.substr(from, 140);
}

// Whether the machine has the locale; the set-up (scripts/install-deps.sh) generates those named
// here, and without them every comparison would hold for nothing.
bool locale_generated(const char* name) {
  locale_t made = ::newlocale(LC_ALL_MASK, name, nullptr);
  if (made) ::freelocale(made);
  return made != nullptr;
}

TEST(desktop_locale, EveryWriterWritesTheSameBytesAsUnderC) {
  for (const char* locale : {"de_DE.UTF-8", "tr_TR.UTF-8", "de_DE.ISO-8859-1"}) {
    ASSERT_TRUE(locale_generated(locale)) << locale << " is not generated: run scripts/install-deps.sh";
  }
  CmdSandbox box("desktop-locale");
  const Book book = sample_book(box);
  ASSERT_FALSE(book.file.empty());
  ASSERT_EQ(book.previewed.size(), 2u);

  const Outputs plain = made_under(box, book, "C");
  ASSERT_TRUE(plain.contains("book.typ"));
  ASSERT_TRUE(plain.contains("generic.epub/OEBPS/Styles/main.css"));
  // The print markup's lengths and the sheet's numbers are written with a point.
  EXPECT_NE(plain.at("book.typ").find("em"), std::string::npos);
  for (const char* locale : {"de_DE.UTF-8", "tr_TR.UTF-8", "de_DE.ISO-8859-1"}) {
    SCOPED_TRACE(locale);
    const Outputs made = made_under(box, book, locale);
    std::vector<std::string> names, made_names;
    for (const auto& [name, bytes] : plain) names.push_back(name);
    for (const auto& [name, bytes] : made) made_names.push_back(name);
    EXPECT_EQ(made_names, names);
    for (const auto& [name, bytes] : plain) {
      auto other = made.find(name);
      if (other == made.end()) continue;
      EXPECT_TRUE(other->second == bytes) << name << " differs " << first_difference(bytes, other->second);
    }
  }
}

// The glossary as it reads: each letter heading in brackets, then the terms filed under it, in
// the order the text has them. A heading is the text between `open` and `close`.
std::string filed(const std::string& text, const std::string& open, const std::string& close,
                  const std::vector<std::string>& terms) {
  std::map<std::size_t, std::string> at;
  for (std::size_t found = 0; (found = text.find(open, found)) != std::string::npos; found += open.size()) {
    const std::size_t start = found + open.size();
    at[found] = "[" + text.substr(start, text.find(close, start) - start) + "]";
  }
  for (const std::string& term : terms) {
    if (const std::size_t found = text.find(term); found != std::string::npos) at[found] = term;
  }
  std::string out;
  for (const auto& [place, token] : at) out += (out.empty() ? "" : " ") + token;
  return out;
}

TEST(desktop_locale, TheLettersOfABookFollowItsLanguage) {
  ASSERT_TRUE(locale_generated("tr_TR.UTF-8")) << "tr_TR.UTF-8 is not generated: run scripts/install-deps.sh";
  const std::vector<std::string> english = {"Ice", "idea", "Iron"};
  const std::vector<std::string> turkish = {"\u0131l\u0131k", "Irmak", "i\u011fne", "\u0130zmir"};  // ılık Irmak iğne İzmir
  struct Case {
    const char* machine;   // the desktop's locale
    const char* language;  // the book's
    std::vector<std::string> terms;
    std::string glossary;  // as filed
    std::string initials;  // of the codex sheet of "ilhan ırmak"
  } cases[] = {
      {"tr_TR.UTF-8", "en", english, "[I] Ice idea Iron", "II"},
      {"tr_TR.UTF-8", "en-GB", turkish, "[I] \u0131l\u0131k Irmak i\u011fne [\u0130] \u0130zmir", "II"},
      {"en_US.UTF-8", "tr", turkish, "[I] \u0131l\u0131k Irmak [\u0130] i\u011fne \u0130zmir", "\u0130I"},
      {"tr_TR.UTF-8", "tr-TR", turkish, "[I] \u0131l\u0131k Irmak [\u0130] i\u011fne \u0130zmir", "\u0130I"},
      {"C", "tr", english, "[I] Ice [\u0130] idea [I] Iron", "\u0130I"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + ", a book in " + c.language);
    CmdSandbox box("book-letters");
    box.extra_environment = {std::string("LANG=") + c.machine, std::string("LC_ALL=") + c.machine};
    CmdSession cmd(box);
    const Json made = cmd.ok("create_project", {{"name", "Letters"}, {"parentDir", box.books}});
    const std::string draft = made["draftId"].get<std::string>();
    const Json chapter = cmd.ok("create_document", {{"parentId", draft}, {"name", "One"}, {"docType", "chapter"}, {"position", 0}});
    cmd.ok("update_document_content", {{"id", chapter["id"]}, {"content", Json{{"type", "doc"}, {"content", {paragraph({text("Plain words.")})}}}.dump()}});
    const Json glossary = cmd.ok("create_special_page", {{"parentId", draft}, {"docType", "glossary"}, {"position", 1}});
    Json entries = Json::array();
    for (const std::string& term : c.terms) entries.push_back(paragraph({text(term, true), text(" a word.")}));
    cmd.ok("update_document_content", {{"id", glossary["id"]}, {"content", Json{{"type", "doc"}, {"content", entries}}.dump()}});
    Json style = cmd.ok("get_project_style");
    style["book_metadata"]["language"] = c.language;
    style["special_pages"]["glossary"]["alphabetical_headers"] = true;
    cmd.ok("save_project_style", {{"config", style}});
    const Json meta = {{"title", "Letters"}, {"author", "Ann Author"}, {"language", c.language}};

    const fs::path epub = box.root / "letters.epub";
    cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", epub}, {"metadata", meta}}}});
    auto zip = tavlen::ZipReader::open_file(epub);
    ASSERT_TRUE(zip.ok()) << zip.error();
    std::string page;
    for (std::size_t i = 0; i < zip->entries().size(); ++i) {
      auto bytes = zip->read(i);
      if (bytes.ok() && bytes->find("sp-glossary-alpha\">") != std::string::npos) page = *bytes;
    }
    EXPECT_EQ(filed(page, "sp-glossary-alpha\">", "<", c.terms), c.glossary) << "EPUB";

    const fs::path pdf = box.root / "letters.pdf";
    cmd.ok("compile_document", {{"request", {{"format", "pdf"}, {"target", "print"}, {"output_path", pdf}, {"metadata", meta}}}});
    const std::string markup = read_bytes(box.data / "com.tavlen.app" / "typeset" / "tavlen_typst_debug.typ");
    EXPECT_EQ(filed(markup, "tracking: 0.1em)[", "]", c.terms), c.glossary) << "PDF";

    const fs::path codex = box.root / "codex.pdf";
    cmd.ok("export_codex_pdf", {{"outputPath", codex}, {"book", {{"title", "People"}, {"entries", {{{"name", "ilhan \u0131rmak"}}}}}}});
    const std::string sheets = tavlen::testing::run_reader("pdftotext " + quoted(codex.string()) + " -").output;
    EXPECT_NE(sheets.find(c.initials + "\n"), std::string::npos) << "codex: " << sheets;
    cmd.ok("close_project");
    EXPECT_EQ(cmd.finish(), 0);
  }
}

// File extensions compare in ASCII: under Turkish, "I" is not the capital of "i" for std::tolower.
TEST(desktop_locale, DictionaryFileNamesCompareInAscii) {
  ASSERT_TRUE(locale_generated("tr_TR.UTF-8")) << "tr_TR.UTF-8 is not generated: run scripts/install-deps.sh";
  CmdSandbox box("dictionary-letters");
  box.extra_environment = {"LANG=tr_TR.UTF-8", "LC_ALL=tr_TR.UTF-8"};
  CmdSession cmd(box);
  const std::string refusal = "A dictionary is saved as a plain word list \u2014 .txt or .dic, not .";
  const std::pair<const char*, std::string> cases[] = {
      {"words.DIC", ""}, {"words.Dic", ""}, {"WORDS.TXT", ""}, {"words.dic", ""},
      {"words.DOC", refusal + "doc."}, {"words.d\u0130c", refusal + "d\u0130c."},
  };
  for (const auto& [name, refused] : cases) {
    const fs::path file = box.root / name;
    const Json answer = cmd.call("write_dictionary_file", {{"path", file}, {"contents", "Kaleth\n"}});
    if (refused.empty()) {
      EXPECT_TRUE(answer.contains("ok")) << name << ": " << answer;
      EXPECT_EQ(read_bytes(file), "Kaleth\n") << name;
    } else {
      EXPECT_EQ(answer.value("error", ""), refused) << name;
      EXPECT_FALSE(fs::exists(file)) << name;
    }
  }
  EXPECT_EQ(cmd.finish(), 0);
}

// A German desktop of the older kind, whose characters are Latin-1: names are UTF-8 to the back
// end whatever the locale says, so a book named in letters outside Latin-1 keeps them in its folder
// on disk, in Save As, in the file names of its Markdown export, and in what its EPUB, Word and
// Markdown files bring back in: the imported folder, the title page and the chapter.
TEST(desktop_locale, NamesKeepTheirLettersOnALatin1Desktop) {
  const char* latin1 = "de_DE.ISO-8859-1";
  ASSERT_TRUE(locale_generated(latin1)) << latin1 << " is not generated: run scripts/install-deps.sh";
  const std::string titles[] = {"Gr\u00f6\u00dfe \u2013 \u00c5ngstr\u00f6m", "\u041c\u0438\u0440 \u0438 \u0432\u043e\u0439\u043d\u0430",
                                "\u6771\u4eac\u7269\u8a9e", "\u0130stanbul \u0131l\u0131k \u00fc\u00e7"};
  for (const std::string& title : titles) {
    SCOPED_TRACE(title);
    CmdSandbox box("latin1-names");
    box.extra_environment = {std::string("LANG=") + latin1, std::string("LC_ALL=") + latin1};
    CmdSession cmd(box);
    const Json made = cmd.ok("create_project", {{"name", title}, {"parentDir", box.books}});
    EXPECT_EQ(made["dbPath"], (box.books / title / (title + ".tavlen")).string());
    EXPECT_TRUE(fs::exists(box.books / title / (title + ".tavlen")));
    const Json chapter = cmd.ok("create_document", {{"parentId", made["draftId"]}, {"name", title}, {"docType", "chapter"}, {"position", 0}});
    cmd.ok("update_document_content", {{"id", chapter["id"]}, {"content", Json{{"type", "doc"}, {"content", Json::array({paragraph(Json::array({text("Der Nebel lag still.")}))})}}.dump()}});
    const Json meta = {{"title", title}, {"author", "J\u00fcrgen \u00d6\u00df"}, {"language", "de"}};
    const fs::path epub = box.books / (title + ".epub"), docx = box.books / (title + ".docx");
    cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", epub}, {"metadata", meta}}}});
    cmd.ok("compile_document", {{"request", {{"format", "docx"}, {"target", "print"}, {"output_path", docx}, {"metadata", meta}}}});
    const fs::path markdown = cmd.ok("export_project_markdown", {{"destDir", box.root / "markdown"}})["folder"].get<std::string>();
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(markdown)) written.push_back(entry.path().filename().string());
    EXPECT_TRUE(std::any_of(written.begin(), written.end(), [&](const std::string& name) { return name.ends_with(" " + title + ".md"); }))
        << ::testing::PrintToString(written);

    const std::string copy = "Kopie " + title;
    EXPECT_EQ(cmd.ok("save_project_as", {{"name", copy}, {"parentDir", box.books}})["dbPath"],
              (box.books / copy / (copy + ".tavlen")).string());
    EXPECT_TRUE(fs::exists(box.books / copy / (copy + ".tavlen")));

    // Each import's folder, and the names of the documents inside it by their type.
    const auto imported = [&](const std::string& command, const fs::path& path) {
      const std::string folder = cmd.ok(command, {{"path", path}}).get<std::string>();
      const Json docs = cmd.ok("get_all_documents");
      std::map<std::string, std::string> parents;
      for (const Json& d : docs) parents[d["id"].get<std::string>()] = d["parent_id"].is_string() ? d["parent_id"].get<std::string>() : "";
      std::string name;
      std::multimap<std::string, std::string> inside;
      for (const Json& d : docs) {
        const std::string id = d["id"].get<std::string>();
        if (id == folder) name = d["name"].get<std::string>();
        for (std::string up = parents[id]; !up.empty(); up = parents[up]) {
          if (up == folder) inside.emplace(d["doc_type"].get<std::string>(), d["name"].get<std::string>());
        }
      }
      return std::make_pair(name, inside);
    };
    const auto has = [](const std::multimap<std::string, std::string>& inside, const std::string& type, const std::string& name) {
      auto [from, to] = inside.equal_range(type);
      return std::any_of(from, to, [&](const auto& entry) { return entry.second == name; });
    };
    const auto [epub_folder, from_epub] = imported("import_manuscript", epub);
    EXPECT_EQ(epub_folder, title);
    EXPECT_TRUE(has(from_epub, "title_page", title)) << "EPUB: " << ::testing::PrintToString(from_epub);
    EXPECT_TRUE(has(from_epub, "chapter", title)) << "EPUB: " << ::testing::PrintToString(from_epub);
    const auto [docx_folder, from_docx] = imported("import_manuscript", docx);
    EXPECT_TRUE(has(from_docx, "chapter", title)) << "Word: " << ::testing::PrintToString(from_docx);
    const auto [markdown_folder, from_markdown] = imported("import_markdown_manuscript", markdown);
    EXPECT_EQ(markdown_folder, title);
    EXPECT_TRUE(has(from_markdown, "chapter", title)) << "Markdown: " << ::testing::PrintToString(from_markdown);
    cmd.ok("close_project");
    EXPECT_EQ(cmd.finish(), 0);
  }
}

// The system's own words in a sentence (here a full disk's, in German) come as UTF-8 on a Latin-1
// desktop too, not as Latin-1 bytes that the answer would turn into U+FFFD.
TEST(desktop_locale, TheSystemsWordsAreUtf8OnALatin1Desktop) {
  const char* latin1 = "de_DE.ISO-8859-1";
  ASSERT_TRUE(locale_generated(latin1)) << latin1 << " is not generated: run scripts/install-deps.sh";
  ASSERT_TRUE(locale_generated("de_DE.UTF-8")) << "de_DE.UTF-8 is not generated: run scripts/install-deps.sh";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const std::string full = std::strerror(ENOSPC);
  std::setlocale(LC_ALL, "C");
  ASSERT_NE(full, "No space left on device") << "the C library's German messages are not installed";
  if (::geteuid() != 0) GTEST_SKIP() << "a full disk needs a small mount, which only root may make";
  CmdSandbox box("latin1-words");
  const fs::path disk = box.root / "stick";
  fs::create_directories(disk);
  ASSERT_EQ(std::system(("mount -t tmpfs -o size=64k tmpfs " + quoted(disk.string()) + " 2>/dev/null").c_str()), 0);
  box.extra_environment = {std::string("LANG=") + latin1, std::string("LC_ALL=") + latin1};
  {
    CmdSession cmd(box);
    cmd.ok("create_project", {{"name", "Buch"}, {"parentDir", box.books}});
    const fs::path epub = disk / "Buch.epub";
    const Json meta = {{"title", "Buch"}, {"author", "Ann Author"}, {"language", "de"}};
    EXPECT_EQ(cmd.error("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", epub}, {"metadata", meta}}}}),
              "Failed to write EPUB: Could not write " + epub.string() + ": " + full + ".");
    EXPECT_FALSE(fs::exists(epub));
    cmd.ok("close_project");
    EXPECT_EQ(cmd.finish(), 0);
  }
  std::system(("umount " + quoted(disk.string())).c_str());
}

}  // namespace
