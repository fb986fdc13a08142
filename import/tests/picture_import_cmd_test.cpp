// The pictures of imported files through the import commands, read back from the stored
// documents: their descriptions, photos of a type the store converts, pictures whose bytes cannot
// be read, and one picture shown many times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/zip_archive.h"
#include "import/tests/docx_fixtures.h"
#include "pictures/picture_convert.h"
#include "testing/cmd_session.h"
#include "testing/epubcheck.h"

using tavlen::Json;
namespace fs = std::filesystem;

namespace picture_import_cmd_test {

const fs::path kData = TAVLEN_TEST_DATA;

struct Session : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Session() : CmdSandbox("picture-import-cmd"), CmdSession(static_cast<const CmdSandbox&>(*this)) {
    ok("create_project", {{"name", "Book"}, {"parentDir", books.string()}});
  }
  ~Session() { EXPECT_EQ(finish(), 0); }

  fs::path assets() const { return books / "Book" / ".tavlen-assets"; }

  // The documents below `parent`, depth first in binder order.
  std::vector<Json> below(const std::string& parent) {
    Json all = ok("get_all_documents");
    std::vector<Json> out;
    std::function<void(const std::string&)> walk = [&](const std::string& id) {
      std::vector<Json> children;
      for (const auto& doc : all)
        if (doc["parent_id"] == id) children.push_back(doc);
      std::sort(children.begin(), children.end(), [](const Json& a, const Json& b) { return a["position"] < b["position"]; });
      for (auto& child : children) {
        out.push_back(child);
        walk(child["id"]);
      }
    };
    walk(parent);
    return out;
  }

  // The image nodes of every document below `parent`, in order.
  std::vector<Json> images(const std::string& parent) {
    std::vector<Json> out;
    std::function<void(const Json&)> gather = [&](const Json& node) {
      if (node.value("type", "") == "image") out.push_back(node);
      if (node.contains("content"))
        for (const auto& child : node["content"]) gather(child);
    };
    for (const auto& doc : below(parent))
      if (!doc["content"].get<std::string>().empty()) gather(Json::parse(doc["content"].get<std::string>()));
    return out;
  }

  Json folder(const std::string& id) {
    for (const auto& doc : ok("get_all_documents"))
      if (doc["id"] == id) return doc;
    return Json();
  }
};

std::string alt_of(const Json& image) {
  const Json& attrs = image["attrs"];
  return attrs.contains("alt") && attrs["alt"].is_string() ? attrs["alt"].get<std::string>() : "";
}

// What `file` makes of a stored picture: its type by content, told by a tool of its own.
std::string file_type(const fs::path& picture) {
  std::string out;
  FILE* pipe = popen(("file -b '" + picture.string() + "'").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

// The members of a ZIP file, for a copy with some of them replaced.
std::map<std::string, std::string> members(const fs::path& zip_file) {
  auto zip = tavlen::ZipReader::open_file(zip_file);
  EXPECT_TRUE(zip) << zip.error();
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) out[zip->entries()[i].name] = *zip->read(i);
  return out;
}
std::string zipped(const std::map<std::string, std::string>& parts) {
  tavlen::ZipWriter zip;
  for (const auto& [name, bytes] : parts) EXPECT_TRUE(zip.add_file(name, bytes));
  return *zip.to_bytes();
}

// A description written for readers who cannot see the picture comes in as its "alt": Word's
// drawing description, a Markdown picture's bracketed text, in a vault also behind an address
// with a fragment. A display size or a repeated file name is no description.
TEST(PictureImport, DescriptionsComeInAsAlt) {
  Session cmd;
  std::string word = cmd.ok("import_manuscript", {{"path", (kData / "jpg.docx").string()}});
  auto pictures = cmd.images(word);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(alt_of(pictures[0]), "Harbour");
  EXPECT_EQ(pictures[0]["attrs"]["caption"], "Harbour");  // the caption paragraph under it

  // The forms of a vault's note, A to I: wikilink embeds with sizes and fragments, and Markdown
  // pictures beside the note, with a fragment, and up a folder.
  std::string vault = cmd.ok("import_markdown_folder", {{"path", (kData / "vault-picture-forms").string()}});
  pictures = cmd.images(vault);
  std::vector<std::string> alts;
  for (const auto& picture : pictures) alts.push_back(alt_of(picture));
  EXPECT_EQ(alts, (std::vector<std::string>{"", "", "", "", "alt e", "alt f", "alt g", "", ""}));
  for (const auto& picture : pictures) EXPECT_TRUE(fs::exists(cmd.assets() / picture["attrs"]["src"].get<std::string>()));
}

// A phone's HEIC photo inside a Word file or an EPUB comes in as a JPEG, beside a JPEG one; the
// EPUB made again of the imported book passes EPUBCheck.
TEST(PictureImport, AHeicPhotoComesInAsAJpeg) {
  Session cmd;
  std::string word = cmd.ok("import_manuscript", {{"path", (kData / "heic.docx").string()}});
  std::string book = cmd.ok("import_manuscript", {{"path", (kData / "heic.epub").string()}});
  auto from_word = cmd.images(word), from_book = cmd.images(book);
  ASSERT_EQ(from_word.size(), 1u);
  ASSERT_EQ(from_book.size(), 2u);
  EXPECT_EQ(alt_of(from_word[0]), "Harbour");
  for (const auto& picture : {from_word[0], from_book[0], from_book[1]}) {
    std::string src = picture["attrs"]["src"];
    EXPECT_TRUE(src.ends_with(".jpg")) << src;
    EXPECT_TRUE(file_type(cmd.assets() / src).starts_with("JPEG image data")) << src;
    EXPECT_TRUE(picture["attrs"]["nativeWidth"].is_number()) << src;
  }
  EXPECT_EQ(cmd.folder(word)["notes"], "");

  const fs::path out = cmd.books / "again.epub";
  Json ids = Json::array({book});
  for (const auto& doc : cmd.below(book)) ids.push_back(doc["id"]);
  cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", out.string()},
                                           {"metadata", {{"title", "Harbour"}, {"author", "Ann"}, {"language", "en"}}},
                                           {"include_ids", ids}}}});
  EXPECT_EQ(tavlen::testing::epubcheck_verdict(out), "");
}

// A picture whose bytes no reader can make sense of is left out, and the imported folder's notes
// say how many and where; the rest of the book comes in.
TEST(PictureImport, PicturesThatCannotBeReadAreCountedWhereTheyWere) {
  Session cmd;
  auto parts = members(kData / "jpg.docx");
  parts["word/media/rId20.jpg"] = "these bytes are no picture of any kind";
  docx_fixture::Folder work;
  docx_fixture::write_file(work / "spoiled.docx", zipped(parts));
  std::string word = cmd.ok("import_manuscript", {{"path", (work / "spoiled.docx").string()}});
  EXPECT_TRUE(cmd.images(word).empty());
  EXPECT_EQ(cmd.folder(word)["notes"],
            "1 picture of the imported file could not be read and was left out, in \u201CChapter One\u201D.");
  std::string text;
  for (const auto& doc : cmd.below(word)) text += doc["content"].get<std::string>();
  EXPECT_NE(text.find("After the photo."), std::string::npos);

  // A Markdown folder's picture files that cannot be read are named the same way, by their file,
  // and so are pictures whose file is missing or lies outside the imported folder.
  fs::create_directories(work / "Book");
  docx_fixture::write_file(work / "Book" / "01 One.md", "Before.\n\n![a map](map.png) ![a line](line.svg)\n\nAfter the map.\n");
  docx_fixture::write_file(work / "Book" / "map.png", "these bytes are no picture of any kind");
  // A drawing too long to be drawn in its proportions (the drawing library measures it 1 x 1000).
  docx_fixture::write_file(work / "Book" / "line.svg",
                           R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100000000 1000"><rect width="9" height="9"/></svg>)");
  docx_fixture::write_file(work / "Book" / "02 Two.md",
                           "![gone](gone.png) and ![outside](../outside.png), <img src=\"lost.jpg\">\n\n"
                           "![web](https://example.com/a.png)\n\nThe end.\n");
  docx_fixture::write_file(work / "outside.png", docx_fixture::png(4, 4));
  std::string folder = cmd.ok("import_markdown_manuscript", {{"path", (work / "Book").string()}});
  EXPECT_TRUE(cmd.images(folder).empty());
  EXPECT_EQ(cmd.folder(folder)["notes"],
            "1 piece of raw HTML was kept as its text and pictures only, in \u201C02 Two.md\u201D.\n\n"
            "1 picture could not be read and was left out, in \u201C01 One.md\u201D.\n\n"
            "1 drawing was too long and thin to draw in its proportions and was left out, in \u201C01 One.md\u201D.\n\n"
            "3 pictures were not found in the imported folder and were left out: 3 in \u201C02 Two.md\u201D.");
  text.clear();
  for (const auto& doc : cmd.below(folder)) text += doc["content"].get<std::string>();
  EXPECT_NE(text.find("The end."), std::string::npos);

  // In a Word file the same: a drawing too thin to draw is named as what it is, beside a picture
  // that cannot be read.
  parts = members(kData / "jpg.docx");
  parts["word/media/rId20.jpg"] = docx_fixture::read_file(work / "Book" / "line.svg");
  docx_fixture::write_file(work / "thin.docx", zipped(parts));
  word = cmd.ok("import_manuscript", {{"path", (work / "thin.docx").string()}});
  EXPECT_EQ(cmd.folder(word)["notes"],
            "1 drawing of the imported file was too long and thin to draw in its proportions and was left out, in "
            "\u201CChapter One\u201D.");
}

// A note's pictures and links name the relationships of the note's own part, which Word numbers
// from rId1 as it numbers the main part's: a footnote's and an endnote's picture come in inside the
// note, its link goes where the note's part says, and a picture its part cannot give is left out
// and named where the note is referred to, as any picture left out is.
TEST(PictureImport, APictureInAWordNoteComesInThroughTheNotesOwnRelationships) {
  const std::string ns = std::string(" xmlns:w=\"") + docx_fixture::kW +
                         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const std::string drawing = "<w:r><w:drawing><wp:inline xmlns:wp=\"urn:wp\"><wp:docPr id=\"1\" name=\"p\" descr=\"Map\"/>"
                              "<a:blip xmlns:a=\"urn:a\" r:embed=\"rId1\"/></wp:inline></w:drawing></w:r>";
  const std::string vml = "<w:r><w:pict><v:shape xmlns:v=\"urn:v\"><v:imagedata r:id=\"rId1\"/></v:shape></w:pict></w:r>";
  const std::string link = "<w:hyperlink r:id=\"rId2\"><w:r><w:t>the chart</w:t></w:r></w:hyperlink>";
  const std::string note_png = docx_fixture::png(7, 3);
  struct Case {
    const char* what;
    const char* kind;  // "footnote" or "endnote"
    std::string note_runs;
    std::string note_rels;
    std::size_t pictures;
    std::string notes;
  };
  const std::string picture_rels = docx_fixture::relationship("rId1", "image", "media/note.png") +
                                   docx_fixture::relationship("rId2", "hyperlink", "https://example.com/chart", true);
  const Case cases[] = {
      {"a footnote's drawing and link", "footnote", drawing + link, picture_rels, 1, ""},
      {"an endnote's VML picture", "endnote", vml, picture_rels, 1, ""},
      {"a footnote's picture its part does not name", "footnote", drawing, "", 0,
       "1 picture of the imported file could not be read and was left out, in \u201CChapter One\u201D."},
  };
  for (const auto& c : cases) {
    Session cmd;
    const std::string kind = c.kind, part = kind + "s";
    const std::string note_xml = "<w:" + part + ns + "><w:" + kind + " w:id=\"1\"><w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r>" +
                                 c.note_runs + "</w:p></w:" + kind + "></w:" + part + ">";
    const std::string body = docx_fixture::para("Chapter One", "<w:pStyle w:val=\"Heading1\"/>") +
                             "<w:p><w:r><w:t>The coast.</w:t></w:r><w:r><w:" + kind + "Reference w:id=\"1\"/></w:r></w:p>";
    // The main part's rId1 is its styles, as Word writes it, and its rId2 no link at all.
    const std::string main_rels = docx_fixture::relationship("rId1", "styles", "styles.xml") +
                                  docx_fixture::relationship("rId3", part, part + ".xml");
    docx_fixture::Folder work;
    docx_fixture::write_file(work / "notes.docx",
                             docx_fixture::package(body, main_rels,
                                                   {{"word/styles.xml", "<w:styles" + ns + "/>"},
                                                    {"word/" + part + ".xml", note_xml},
                                                    {"word/_rels/" + part + ".xml.rels", docx_fixture::relationships(c.note_rels)},
                                                    {"word/media/note.png", note_png}}));
    const std::string word = cmd.ok("import_manuscript", {{"path", (work / "notes.docx").string()}});
    std::vector<Json> note_pictures;
    std::string note_text;
    for (const auto& doc : cmd.below(word)) {
      const std::string content = doc["content"];
      if (content.empty()) continue;
      std::function<void(const Json&)> gather = [&](const Json& node) {
        if (node.value("type", "") == "footnoteRef") {
          Json note = Json::parse(node["attrs"]["noteContent"].get<std::string>());
          note_text += note.dump();
          for (const auto& block : note["content"])
            if (block["type"] == "image") note_pictures.push_back(block);
        }
        if (node.contains("content"))
          for (const auto& child : node["content"]) gather(child);
      };
      gather(Json::parse(content));
    }
    EXPECT_NE(note_text.find("See"), std::string::npos) << c.what << ": " << note_text;
    ASSERT_EQ(note_pictures.size(), c.pictures) << c.what << ": " << note_text;
    if (c.pictures > 0) {
      const std::string src = note_pictures[0]["attrs"]["src"];
      EXPECT_TRUE(src.ends_with(".png")) << c.what;
      EXPECT_EQ(docx_fixture::read_file(cmd.assets() / src), note_png) << c.what;
      EXPECT_EQ(note_pictures[0]["attrs"]["nativeWidth"], 7) << c.what;
    }
    if (c.note_runs.find("hyperlink") != std::string::npos) {
      EXPECT_NE(note_text.find("https://example.com/chart"), std::string::npos) << c.what << ": " << note_text;
    }
    EXPECT_EQ(cmd.folder(word)["notes"], c.notes) << c.what;
  }
}

// An embedded workbook shows its preview picture, which Word keeps as an EMF or, newer, a PNG
// beside the workbook itself: a PNG preview comes in as a picture, and one that cannot be read, or
// that the package lacks, is named among the pictures left out.
TEST(PictureImport, AnEmbeddedObjectsPreviewComesInOrIsNamed) {
  // The first record of an EMF file and its signature, as Word writes a preview.
  std::string emf(88, '\0');
  emf[0] = 1;
  emf.replace(40, 4, " EMF");
  struct Case {
    const char* what;
    std::string preview;
    const char* part;
    std::size_t pictures;
    std::string notes;
  };
  const Case cases[] = {
      {"a PNG preview", docx_fixture::png(9, 5), "media/image1.png", 1, ""},
      {"an EMF preview", emf, "media/image1.emf", 0,
       "1 picture of the imported file could not be read and was left out, in \u201CChapter One\u201D."},
      {"a preview the package lacks", "", "media/image1.wmf", 0,
       "1 picture of the imported file could not be read and was left out, in \u201CChapter One\u201D."},
  };
  for (const auto& c : cases) {
    Session cmd;
    const std::string object =
        "<w:p><w:r><w:object w:dxaOrig=\"1440\" w:dyaOrig=\"800\"><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" "
        "id=\"_x0000_i1025\" type=\"#_x0000_t75\"><v:imagedata r:id=\"rId5\" o:title=\"\" "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\"/></v:shape><o:OLEObject "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" Type=\"Embed\" ProgID=\"Excel.Sheet.12\" "
        "ShapeID=\"_x0000_i1025\" DrawAspect=\"Content\" ObjectID=\"_1\" r:id=\"rId6\"/></w:object></w:r></w:p>";
    const std::string body = docx_fixture::para("Chapter One", "<w:pStyle w:val=\"Heading1\"/>") +
                             docx_fixture::para("The figures:") + object + docx_fixture::para("After them.");
    docx_fixture::Folder work;
    docx_fixture::write_file(
        work / "object.docx",
        docx_fixture::package(body,
                              docx_fixture::relationship("rId5", "image", c.part) +
                                  docx_fixture::relationship("rId6", "package", "embeddings/Sheet1.xlsx"),
                              c.preview.empty() ? std::map<std::string, std::string>{{"word/embeddings/Sheet1.xlsx", "PK not read"}}
                                                : std::map<std::string, std::string>{{"word/" + std::string(c.part), c.preview},
                                                                                     {"word/embeddings/Sheet1.xlsx", "PK not read"}}));
    const std::string word = cmd.ok("import_manuscript", {{"path", (work / "object.docx").string()}});
    EXPECT_EQ(cmd.images(word).size(), c.pictures) << c.what;
    EXPECT_EQ(cmd.folder(word)["notes"], c.notes) << c.what;
  }
}

// A drawing sized only by its viewBox (46296 x 40689 units, as CAD programs write it) has no
// pixels of its own: it comes in through an EPUB and a Markdown folder drawn at the drawing side,
// its proportions kept, and nothing is noted as left out.
TEST(PictureImport, ADrawingSizedByItsViewBoxComesIn) {
  Session cmd;
  const std::string from_book = cmd.ok("import_manuscript", {{"path", (kData / "epub-viewbox-drawing.epub").string()}});
  const std::string from_folder =
      cmd.ok("import_markdown_manuscript", {{"path", (kData / "md-viewbox-drawing").string()}});
  for (const auto& folder : {from_book, from_folder}) {
    auto pictures = cmd.images(folder);
    ASSERT_EQ(pictures.size(), 1u) << folder;
    const Json& attrs = pictures[0]["attrs"];
    EXPECT_EQ(attrs["nativeWidth"], tavlen::pictures::kDrawingSide);
    EXPECT_EQ(attrs["nativeHeight"], 2109);  // 2400 x 40689.13 / 46296.26
    EXPECT_TRUE(file_type(cmd.assets() / attrs["src"].get<std::string>()).starts_with("PNG image data, 2400 x 2109"));
    EXPECT_EQ(cmd.folder(folder)["notes"], "");
  }
}

// One picture of a few megabytes that twenty thousand drawings show comes in as one stored file
// that every drawing names.
TEST(PictureImport, OnePictureShownManyTimesIsStoredOnce) {
  Session cmd;
  std::string noise(1400 * 1400 * 4, '\0');
  unsigned seed = 7;
  for (auto& byte : noise) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  std::string jpeg = *tavlen::pictures::cover_jpeg(*tavlen::pictures::rgba_to_png(1400, 1400, noise), 1400, 1400, 100);
  ASSERT_GT(jpeg.size(), 3u << 20);
  std::string drawing =
      "<w:r><w:drawing><wp:inline xmlns:wp=\"urn:wp\"><wp:docPr id=\"1\" name=\"p\" descr=\"Static\"/>"
      "<a:blip xmlns:a=\"urn:a\" r:embed=\"rIdPic\"/></wp:inline></w:drawing></w:r>";
  std::string body = docx_fixture::para("Chapter One", "<w:pStyle w:val=\"Heading1\"/>");
  for (int i = 0; i < 20'000; ++i) body += "<w:p>" + drawing + "</w:p>";
  docx_fixture::Folder work;
  docx_fixture::write_file(work / "repeated.docx",
                           docx_fixture::package(body, docx_fixture::relationship("rIdPic", "image", "media/noise.jpeg"),
                                                 {{"word/media/noise.jpeg", jpeg}}));
  std::string word = cmd.ok("import_manuscript", {{"path", (work / "repeated.docx").string()}});
  auto pictures = cmd.images(word);
  ASSERT_EQ(pictures.size(), 20'000u);
  std::string src = pictures[0]["attrs"]["src"];
  EXPECT_TRUE(std::all_of(pictures.begin(), pictures.end(), [&](const Json& p) {
    return p["attrs"]["src"] == src && alt_of(p) == "Static";
  }));
  std::size_t stored = 0;
  for (const auto& entry : fs::directory_iterator(cmd.assets())) stored += entry.is_regular_file();
  EXPECT_EQ(stored, 1u);
  EXPECT_EQ(docx_fixture::read_file(cmd.assets() / src), jpeg);
}

// The bytes a process has read from files so far (rchar), 0 when it cannot be told.
std::uint64_t bytes_read(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string line; std::getline(io, line);)
    if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}

// One picture file of a megabyte that a Markdown manuscript shows 300 times, and a note vault
// embeds 300 times, is read once for the import and stored once; every picture names it.
TEST(PictureImport, OnePictureFileShownManyTimesIsReadOnce) {
  std::string noise(600 * 600 * 4, '\0');
  unsigned seed = 11;
  for (auto& byte : noise) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  const std::string png = *tavlen::pictures::rgba_to_png(600, 600, noise);
  ASSERT_GT(png.size(), 1u << 20);
  struct Case {
    const char* command;
    const char* folder;
    const char* shown;  // one showing of the picture
    const char* vault_marker;  // a file that makes the folder a note vault, or none
  };
  const Case cases[] = {{"import_markdown_manuscript", "Novel", "![a](p.png)\n", nullptr},
                        {"import_markdown_folder", "Vault", "![[p.png]]\n", ".obsidian/app.json"}};
  for (const auto& c : cases) {
    Session cmd;
    docx_fixture::Folder work;
    const fs::path folder = work / c.folder;
    fs::create_directories(folder);
    if (c.vault_marker) {
      fs::create_directories((folder / c.vault_marker).parent_path());
      docx_fixture::write_file(folder / c.vault_marker, "{}");
    }
    docx_fixture::write_file(folder / "p.png", png);
    std::string text = "# Pictures\n\n";
    for (int i = 0; i < 300; ++i) text += c.shown;
    docx_fixture::write_file(folder / "chapter.md", text);
    const std::uint64_t before = bytes_read(cmd.pid());
    std::string imported = cmd.ok(c.command, {{"path", folder.string()}});
    const std::uint64_t read = bytes_read(cmd.pid()) - before;
    auto pictures = cmd.images(imported);
    ASSERT_EQ(pictures.size(), 300u) << c.command;
    std::string src = pictures[0]["attrs"]["src"];
    EXPECT_TRUE(std::all_of(pictures.begin(), pictures.end(), [&](const Json& p) { return p["attrs"]["src"] == src; }))
        << c.command;
    EXPECT_EQ(docx_fixture::read_file(cmd.assets() / src), png) << c.command;
    // The picture once, the notes and the book's own pages: far below two copies of the picture
    // for every showing.
    EXPECT_GT(before, 0u);
    EXPECT_LT(read, 20u * png.size()) << c.command << ": " << read << " bytes read";
  }
}

// A file where the book keeps its picture folder: an import that brings pictures is refused with a
// sentence naming the place and changes nothing; an import without pictures goes in.
TEST(PictureImport, APictureFolderThatIsAFileRefusesImportsWithPictures) {
  Session cmd;
  fs::remove_all(cmd.assets());
  docx_fixture::write_file(cmd.assets(), "not a folder");
  const std::string refused = "The book's picture folder " + cmd.assets().string() +
                              " cannot be made: a file of that name is in its place; move or rename it. The pictures "
                              "of this import have nowhere to go, so nothing was imported.";
  const std::size_t documents = cmd.ok("get_all_documents").size();
  for (const auto& [command, source] : {std::pair{"import_manuscript", "jpg.docx"}, std::pair{"import_manuscript", "heic.epub"},
                                        std::pair{"import_markdown_folder", "vault-picture-forms"}}) {
    EXPECT_EQ(cmd.error(command, {{"path", (kData / source).string()}}), refused) << source;
  }
  EXPECT_EQ(cmd.ok("get_all_documents").size(), documents);
  EXPECT_EQ(docx_fixture::read_file(cmd.assets()), "not a folder");
  EXPECT_FALSE(cmd.below(cmd.ok("import_manuscript", {{"path", (kData / "rtf-deep-groups-levels.scriv.zip").string()}})).empty());
}

}  // namespace picture_import_cmd_test
