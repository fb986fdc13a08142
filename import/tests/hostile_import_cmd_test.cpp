// Hostile files and folders handed to the import commands as a window hands them: each either
// imports what the author chose and nothing else, or is refused with a sentence that names the
// file and the limit and leaves the book byte for byte as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "common/digest.h"
#include "common/json.h"
#include "common/zip_archive.h"
#include "import/tests/docx_fixtures.h"
#include "testing/cmd_session.h"

using tavlen::Json;
namespace fs = std::filesystem;

namespace {

// Writes a file, making its folders first.
void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  docx_fixture::write_file(file, text);
}

}  // namespace

namespace {

struct Session : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Session() : CmdSandbox("hostile-import"), CmdSession(static_cast<const CmdSandbox&>(*this)) {
    ok("create_project", {{"name", "Book"}, {"parentDir", books.string()}});
    roots = ok("get_system_folder_ids");
  }
  ~Session() { EXPECT_EQ(finish(), 0); }

  // Every file of the book's folder with the digest of its bytes; the database's journal files,
  // which a reader may open, are left out.
  std::map<std::string, std::string> book_bytes() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(books / "Book")) {
      if (!entry.is_regular_file()) continue;
      std::string name = fs::relative(entry.path(), books / "Book").string();
      if (name.ends_with("-wal") || name.ends_with("-shm")) continue;
      out[name] = tavlen::sha256_hex(docx_fixture::read_file(entry.path()));
    }
    return out;
  }
  std::vector<Json> children(const std::string& parent) {
    std::vector<Json> out;
    for (const auto& doc : ok("get_all_documents"))
      if (doc["parent_id"] == parent) out.push_back(doc);
    std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return a["position"] < b["position"]; });
    return out;
  }
  // The names below `parent`, depth first.
  std::vector<std::string> tree(const std::string& parent) {
    std::vector<std::string> out;
    for (const auto& doc : children(parent)) {
      out.push_back(doc["name"]);
      for (auto& name : tree(doc["id"])) out.push_back(doc["name"].get<std::string>() + "/" + name);
    }
    return out;
  }
  Json roots;
};

std::string page(const std::string& body) {
  return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>" + body + "</body></html>";
}

// An EPUB whose spine is `chapters` in order, each member written as given.
std::string epub(const std::vector<std::pair<std::string, std::string>>& chapters) {
  tavlen::ZipWriter zip;
  EXPECT_TRUE(zip.add_file("mimetype", "application/epub+zip", {tavlen::ZipMethod::stored}));
  EXPECT_TRUE(zip.add_file("META-INF/container.xml",
                           "<container><rootfiles><rootfile full-path=\"b.opf\"/></rootfiles></container>"));
  std::string manifest, spine;
  for (const auto& [name, body] : chapters) {
    manifest += "<item id=\"" + name + "\" href=\"" + name + "\"/>";
    spine += "<itemref idref=\"" + name + "\"/>";
    EXPECT_TRUE(zip.add_file(name, body));
  }
  EXPECT_TRUE(zip.add_file("b.opf", "<package><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>"));
  return *zip.to_bytes();
}

// Sets the size that the central directory records for `name`, as a ZIP bomb claims it.
void claim_size(std::string& zip, const std::string& name, std::uint32_t size) {
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
    std::size_t length = static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
    if (zip.compare(at + 46, length, name) != 0) continue;
    for (int i = 0; i < 4; ++i) zip[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  }
}

// Refused imports: the command, what the test makes for it (answering the path handed over), and
// the sentence expected.
TEST(HostileImports, RefusedWithASentenceAndTheBookUntouched) {
  struct Case {
    const char* name;
    const char* command;
    std::function<fs::path(const fs::path& work)> make;
    std::function<std::string(const fs::path& path)> sentence;
  };
  const std::vector<Case> cases = {
      {"a Markdown file over 64 MB", "import_markdown_manuscript",
       [](const fs::path& work) {
         write_file(work / "Novel" / "01 Small.md", "A small chapter.");
         write_file(work / "Novel" / "02 Huge.md", "");
         fs::resize_file(work / "Novel" / "02 Huge.md", (64ull << 20) + 1);
         return work / "Novel";
       },
       [](const fs::path& path) {
         return "The Markdown file " + (path / "02 Huge.md").string() +
                " is larger than 64 MB, the most an import reads; nothing was imported.";
       }},
      {"the same among notes", "import_markdown_folder",
       [](const fs::path& work) {
         write_file(work / "Notes" / "huge.md", "");
         fs::resize_file(work / "Notes" / "huge.md", (64ull << 20) + 1);
         return work / "Notes";
       },
       [](const fs::path& path) {
         return "The Markdown file " + (path / "huge.md").string() +
                " is larger than 64 MB, the most an import reads; nothing was imported.";
       }},
      {"folders nested past 64", "import_markdown_manuscript",
       [](const fs::path& work) {
         fs::path deep = work / "Deep";
         for (int i = 0; i < 70; ++i) deep /= "d";
         write_file(deep / "scene.md", "Far down.");
         return work / "Deep";
       },
       [](const fs::path& path) {
         return "The folder " + path.string() + " nests folders more than 64 deep, the most one import walks; nothing was imported.";
       }},
      {"an EPUB chapter that unpacks past 128 MB", "import_manuscript",
       [](const fs::path& work) {
         std::string book = epub({{"one.xhtml", page("<p>One</p>")}, {"bomb.xhtml", page("<p>Bomb</p>")}});
         claim_size(book, "bomb.xhtml", (128u << 20) + 1);
         write_file(work / "bomb.epub", book);
         return work / "bomb.epub";
       },
       [](const fs::path& path) {
         return path.string() + ": The EPUB chapter bomb.xhtml unpacks to more than 128 MB, the most an import reads; nothing was imported.";
       }},
      {"a file chosen as a note folder", "import_markdown_folder",
       [](const fs::path& work) {
         write_file(work / "note.md", "Just a file.");
         return work / "note.md";
       },
       [](const fs::path& path) { return "Not a folder: " + path.string(); }},
  };
  Session cmd;
  for (const auto& c : cases) {
    docx_fixture::Folder work;
    fs::path path = c.make(work.path);
    auto before = cmd.book_bytes();
    EXPECT_EQ(cmd.error(c.command, {{"path", path.string()}}), c.sentence(path)) << c.name;
    EXPECT_EQ(cmd.book_bytes(), before) << c.name;
  }
}

// A Word document saved with a password as Word writes it: no ZIP package but a compound file
// (its header, one sector of its allocation table and one of its directory) whose streams hold the
// encryption's description and the encrypted package.
std::string password_protected_docx() {
  auto put16 = [](std::string& at, std::size_t offset, std::uint16_t value) {
    at[offset] = static_cast<char>(value & 0xFF);
    at[offset + 1] = static_cast<char>(value >> 8);
  };
  auto put32 = [&](std::string& at, std::size_t offset, std::uint32_t value) {
    put16(at, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(at, offset + 2, static_cast<std::uint16_t>(value >> 16));
  };
  std::string header(512, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  put16(header, 0x18, 0x3E);    // minor version
  put16(header, 0x1A, 3);       // major version: 512-byte sectors
  put16(header, 0x1C, 0xFFFE);  // byte order
  put16(header, 0x1E, 9);
  put16(header, 0x20, 6);
  put32(header, 0x2C, 1);  // one sector of the allocation table
  put32(header, 0x30, 1);  // the directory in sector 1
  put32(header, 0x38, 4096);
  put32(header, 0x3C, 0xFFFFFFFE);
  put32(header, 0x44, 0xFFFFFFFE);
  for (std::size_t i = 0; i < 109; ++i) put32(header, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  std::string fat(512, '\xFF');
  put32(fat, 0, 0xFFFFFFFD);
  put32(fat, 4, 0xFFFFFFFE);
  std::string directory(512, '\0');
  const char* names[] = {"Root Entry", "EncryptionInfo", "EncryptedPackage"};
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t entry = 128 * i, length = 0;
    for (const char* c = names[i]; *c; ++c, ++length) put16(directory, entry + 2 * length, static_cast<unsigned char>(*c));
    put16(directory, entry + 64, static_cast<std::uint16_t>(2 * (length + 1)));
    directory[entry + 66] = i == 0 ? 5 : 2;
    directory[entry + 67] = 1;  // black
    // The root's child is the first stream, whose right sibling is the second.
    put32(directory, entry + 0x44, 0xFFFFFFFF);
    put32(directory, entry + 0x48, i == 1 ? 2 : 0xFFFFFFFF);
    put32(directory, entry + 0x4C, i == 0 ? 1 : 0xFFFFFFFF);
    put32(directory, entry + 0x74, 0xFFFFFFFE);
  }
  return header + fat + directory;
}

// Refusals that name the file and say what is wrong, and leave no picture folder behind that the
// import made for nothing.
TEST(HostileImports, RefusalsNameTheFileAndLeaveNoEmptyPictureFolder) {
  Session cmd;
  docx_fixture::Folder work;
  tavlen::ZipWriter project;
  EXPECT_TRUE(project.add_file("P.scriv/P.scrivx",
                               "<?xml version=\"1.0\"?><ScrivenerProject><Binder><BinderItem UUID=\"A\" "
                               "Type=\"DraftFolder\"><Title>Draft</Title></Binder></ScrivenerProject>"));
  write_file(work / "damaged.zip", *project.to_bytes());
  write_file(work / "noise.docx", std::string(3000, '\x17'));
  write_file(work / "locked.docx", password_protected_docx());
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {work / "damaged.zip", "The Scrivener project " + (work / "damaged.zip").string() +
                                 " cannot be imported: its binder file (.scrivx) is damaged (Start-end tags mismatch). "
                                 "Nothing was imported."},
      {work / "noise.docx", "docx parse error: " + (work / "noise.docx").string() +
                                ": Could not read the ZIP archive: it is not a ZIP archive."},
      {work / "locked.docx", "The Word document " + (work / "locked.docx").string() +
                                 " cannot be imported: it is protected with a password. Open it in Word, remove the "
                                 "password and save it, then import it again. Nothing was imported."},
  };
  const fs::path assets = cmd.books / "Book" / ".tavlen-assets";
  fs::remove_all(assets);
  for (const auto& [path, sentence] : cases) {
    EXPECT_EQ(cmd.error("import_manuscript", {{"path", path.string()}}), sentence);
    EXPECT_FALSE(fs::exists(assets)) << path;
  }
}

// A book whose file was spoiled while it was open: the import says which book it could not open.
TEST(HostileImports, ASpoiledBookIsNamed) {
  Session cmd;
  docx_fixture::Folder work;
  write_file(work / "Notes" / "note.md", "A note.");
  fs::path file = cmd.books / "Book" / "Book.tavlen";
  std::string bytes = docx_fixture::read_file(file);
  bytes.replace(0, 16, "not a database!!");
  docx_fixture::write_file(file, bytes);
  EXPECT_EQ(cmd.error("import_markdown_folder", {{"path", (work / "Notes").string()}}),
            "The import could not open the book " + file.string() + ": file is not a database.");
}

// A book file emptied while it was open (a failed sync): the import names the book, says what
// mends it, and writes nothing into the file.
TEST(HostileImports, AnEmptiedBookIsNamedAndLeftEmpty) {
  Session cmd;
  fs::path file = cmd.books / "Book" / "Book.tavlen";
  std::ofstream{file, std::ios::trunc};
  EXPECT_EQ(cmd.error("import_manuscript", {{"path", (fs::path(TAVLEN_TEST_DATA) / "jpg.docx").string()}}),
            "The import could not open the book " + file.string() +
                ": the file is empty (0 bytes) and holds no book; nothing was written to it. Close the book and open "
                "it again to repair it from a backup.");
  EXPECT_EQ(fs::file_size(file), 0u);
}

// Links in a chosen folder: one to "/" and one to a file outside are not followed, and folders
// that links reach many times over are walked once each.
TEST(HostileImports, FolderWalksStayInsideTheChosenFolder) {
  Session cmd;
  docx_fixture::Folder work;
  write_file(work / "outside" / "secret.txt", "not the author's to import");
  write_file(work / "outside" / "Stray.md", "Outside words.");
  fs::path notes = work / "Notes";
  write_file(notes / "Inside.md", "Inside words.");
  write_file(notes / "sub" / "kept.txt", "a research file");
  fs::create_directory_symlink("/", notes / "root");
  fs::create_symlink(work / "outside" / "secret.txt", notes / "secret.txt");
  fs::create_directory_symlink(work / "outside", notes / "away");
  fs::create_directory_symlink(notes / "sub", notes / "again");  // inside: walked once

  std::string id = cmd.ok("import_markdown_folder", {{"path", notes.string()}});
  EXPECT_EQ(cmd.tree(id), (std::vector<std::string>{"again", "again/kept", "Inside"}));
  fs::path research = cmd.books / "Book" / "research";
  std::size_t copied = 0;
  if (fs::exists(research))
    for (const auto& entry : fs::recursive_directory_iterator(research)) {
      if (!entry.is_regular_file()) continue;
      ++copied;
      EXPECT_EQ(docx_fixture::read_file(entry.path()), "a research file");
    }
  EXPECT_EQ(copied, 1u);

  // A manuscript whose folders link to the next one twice, twenty deep: 2^20 paths, 20 folders.
  fs::path novel = work / "Novel";
  write_file(novel / "Opening.md", "Start.");
  fs::path level = novel / "l0";
  for (int i = 0; i < 20; ++i) {
    fs::path next = novel / ("l" + std::to_string(i + 1));
    write_file(level / "scene.md", "Level " + std::to_string(i));
    fs::create_directories(next);
    fs::create_directory_symlink(next, level / "a");
    fs::create_directory_symlink(next, level / "b");
    level = next;
  }
  write_file(level / "scene.md", "Bottom.");
  fs::create_directory_symlink("/", novel / "root");
  std::string book = cmd.ok("import_markdown_manuscript", {{"path", novel.string()}});
  std::size_t scenes = 0;
  for (const auto& doc : cmd.ok("get_all_documents"))
    if (doc["name"] == "scene") ++scenes;
  EXPECT_EQ(scenes, 21u);
  EXPECT_FALSE(cmd.tree(book).empty());
}

// An XHTML chapter that declares its own entities keeps none of the declaration as text.
TEST(HostileImports, AnInternalDocumentTypeSubsetIsNoParagraph) {
  Session cmd;
  docx_fixture::Folder work;
  std::string chapter = "<?xml version=\"1.0\"?><!DOCTYPE html [ <!ENTITY c \"cee\"> <!ENTITY d \"]>\"> ]>" +
                        page("<h1>Chapter</h1><p>First &c; paragraph.</p><p>Second&nbsp;one.</p>");
  write_file(work / "dtd.epub", epub({{"a.xhtml", chapter}}));
  std::string id = cmd.ok("import_manuscript", {{"path", (work / "dtd.epub").string()}});
  auto chapters = cmd.children(id);
  ASSERT_EQ(chapters.size(), 1u);
  std::string content = chapters[0]["content"];
  EXPECT_EQ(content.find("]>"), std::string::npos) << content;
  EXPECT_NE(content.find("First"), std::string::npos) << content;
}

// The peak resident memory of a process in megabytes (VmHWM), 0 when it cannot be read.
long peak_megabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  return 0;
}

// Small files whose one part every reference stores again (a note cited 100,000 times, a comment
// anchored 20,000 times, a link address given to 100,000 links, a binder listing one text 5,000
// times or one file 200 times): each is refused with a sentence
// naming the file and the limit, the book untouched, and the import's process stays far below a
// gigabyte. The process runs capped at 3 GB, so that a file that does blow up fails here alone.
TEST(HostileImports, PartsStoredAtEveryReferenceAreHeldToTheTextBudget) {
  struct Case {
    const char* name;
    const char* command;
    std::function<fs::path(const fs::path& work)> make;
  };
  auto copied = [](const char* file) {
    return [file](const fs::path& work) {
      fs::copy_file(fs::path(TAVLEN_TEST_DATA) / file, work / file);
      return work / file;
    };
  };
  // One note of 920 KB cited 100,000 times in one paragraph.
  auto amplifier = [](const fs::path& file) {
    std::string text = "# A\n\nStart ";
    for (int i = 0; i < 100'000; ++i) text += "[^n] ";
    text += "\n\n[^n]: ";
    for (int i = 0; i < 40'000; ++i) text += "The long note goes on. ";
    write_file(file, text + "\n");
  };
  // One 1 MB link definition named 100,000 times, in each way a link or picture names one: the
  // Markdown parser itself copies it into every link.
  auto references = [](const fs::path& file) {
    const char* uses[] = {"[a][x] ", "[x] ", "[x][] ", "![a][X] "};
    std::string text = "# A\n\n";
    for (int i = 0; i < 100'000; ++i) text += uses[i % 4];
    write_file(file, text + "\n\n[x]: <https://example.com/" + std::string(1u << 20, 'p') + ">\n");
  };
  const std::vector<Case> cases = {
      {"a Word footnote", "import_manuscript", copied("docx-footnote-amplify.docx")},
      {"a Word comment", "import_manuscript", copied("docx-comment-amplify.docx")},
      {"a Word link", "import_manuscript",
       [](const fs::path& work) {
         // One relationship's 1 MB address given to 100,000 links.
         std::string body;
         for (int i = 0; i < 100'000; ++i) body += "<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>";
         std::string address = "https://example.com/" + std::string(1u << 20, 'p');
         write_file(work / "links.docx",
                    docx_fixture::package(body, docx_fixture::relationship("rId9", "hyperlink", address, true)));
         return work / "links.docx";
       }},
      {"an EPUB note", "import_manuscript", copied("epub-note-amplify.epub")},
      {"a Scrivener binder", "import_manuscript", copied("scriv-binder-repeat.scriv.zip")},
      {"a Scrivener research file", "import_manuscript",
       [](const fs::path& work) {
         // One 2 MB file listed 200 times: each listing copies it.
         std::string listings;
         for (int i = 0; i < 200; ++i) listings += "<BinderItem UUID=\"P\" Type=\"PDF\"><Title>Paper</Title></BinderItem>";
         tavlen::ZipWriter zip;
         EXPECT_TRUE(zip.add_file("R.scriv/R.scrivx", "<ScrivenerProject><Binder><BinderItem UUID=\"D\" Type=\"DraftFolder\">"
                                                      "<Title>Draft</Title></BinderItem><BinderItem UUID=\"F\" "
                                                      "Type=\"ResearchFolder\"><Title>Research</Title><Children>" +
                                                          listings + "</Children></BinderItem></Binder></ScrivenerProject>"));
         EXPECT_TRUE(zip.add_file("R.scriv/Files/Data/P/content.pdf", std::string(2u << 20, '%')));
         write_file(work / "research.zip", *zip.to_bytes());
         return work / "research.zip";
       }},
      {"a Markdown note in a manuscript", "import_markdown_manuscript",
       [&](const fs::path& work) {
         amplifier(work / "Novel" / "a.md");
         return work / "Novel" / "a.md";
       }},
      {"a Markdown note among notes", "import_markdown_folder",
       [&](const fs::path& work) {
         amplifier(work / "Notes" / "a.md");
         return work / "Notes" / "a.md";
       }},
      {"a Markdown link definition in a manuscript", "import_markdown_manuscript",
       [&](const fs::path& work) {
         references(work / "Novel" / "links.md");
         return work / "Novel" / "links.md";
       }},
      {"a Markdown link definition among notes", "import_markdown_folder",
       [&](const fs::path& work) {
         references(work / "Notes" / "links.md");
         return work / "Notes" / "links.md";
       }},
  };
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  rlimit capped = before;
  capped.rlim_cur = std::min<rlim_t>(before.rlim_max, 3'000'000'000ull);
  for (const auto& c : cases) {
    docx_fixture::Folder work;
    fs::path file = c.make(work.path);
    // Markdown is chosen as its folder.
    fs::path chosen = c.command == std::string("import_manuscript") ? file : file.parent_path();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    Session cmd;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
    auto book = cmd.book_bytes();
    EXPECT_EQ(cmd.error(c.command, {{"path", chosen.string()}}),
              "The import of " + file.string() +
                  " would make more than 256 MB of text, the most one import makes (a note, comment, text or file "
                  "repeated at each of its references counts each time); nothing was imported.")
        << c.name;
    EXPECT_EQ(cmd.book_bytes(), book) << c.name;
    const long peak = peak_megabytes(cmd.pid());
    EXPECT_GT(peak, 0) << c.name;
    EXPECT_LT(peak, 1000) << c.name;
  }
}

}  // namespace

