// Drawings that hold scripts, put into a book by the author's roads through tavlen-cmd and
// exported for every e-book target: EPUBCheck fails a book whose drawings could run code it does
// not declare, and stores refuse one that declares it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "testing/cmd_session.h"
#include "testing/epubcheck.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// The bases are built in the order listed, so the sandbox is complete before the session is made
// from it. The cast names the sandbox half of this same object as the argument; swapping the bases
// would hand the session a sandbox that is not yet constructed.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("drawings"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

// The tag is left without its closing bracket so that drawing() can add root attributes, such as
// onload, before it closes the tag. The xlink prefix is declared here because some cases use
// xlink:href, and an undeclared prefix is a namespace error in XML.
const std::string kOpen =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="40" height="20")";

// A drawing whose own part is a rectangle of its own colour, which must reach the e-book.
std::string drawing(const std::string& colour, const std::string& root_attributes, const std::string& inside) {
  // The test below relies on this exact spelling: it cuts the colour out of the first fill
  // attribute and later looks for the whole rectangle in the exported file. The rectangle
  // therefore comes before the inner markup, and its attributes must change in both places
  // together.
  return kOpen + root_attributes + "><rect width=\"40\" height=\"20\" fill=\"" + colour + "\"/>" + inside + "</svg>";
}

// The flag picks the check made on the exported drawing: true means the rectangle survives and the
// script text is gone, false means the bytes are unchanged. The name appears only in failure
// messages.
struct Case {
  const char* name;
  std::string svg;
  bool scripted;
};

// A scripted case must hold no harmless text containing "script", "alert(" or a space followed by
// "on", because the export check searches the whole drawing for those strings. Each case has its
// own colour, so finding the rectangle also shows that the right drawing was carried.
std::vector<Case> cases() {
  return {
      {"script element", drawing("#a10001", "", "<script>alert(1)</script>"), true},
      {"script with CDATA", drawing("#a10002", "", "<script type=\"text/ecmascript\"><![CDATA[if (1 < 2) alert(1);]]></script>"),
       true},
      {"onload on the root", drawing("#a10003", " onload=\"alert(1)\"", ""), true},
      {"onclick on a shape", drawing("#a10004", "", "<circle r=\"4\" onclick=\"alert(1)\" ONMOUSEOVER=\"alert(2)\"/>"), true},
      {"javascript: link", drawing("#a10005", "", "<a href=\"javascript:alert(1)\"><title>Go</title><circle r=\"4\"/></a>"),
       true},
      {"xlink:href javascript, spaced and cased",
       drawing("#a10006", "", "<a xlink:href=\" JaVa&#x09;Script:alert(1)\"><title>Go</title><circle r=\"4\"/></a>"), true},
      {"set of an event handler", drawing("#a10007", "", "<circle r=\"4\"><set attributeName=\"onclick\" to=\"alert(1)\"/></circle>"),
       true},
      {"animate of a link to javascript",
       drawing("#a10008", "",
               "<a href=\"#top\"><title>Go</title><circle r=\"4\"/>"
               "<animate attributeName=\"href\" values=\"#top;javascript:alert(1)\" dur=\"2s\"/></a>"),
       true},
      {"foreignObject XHTML with a script and a handler",
       drawing("#a10009", "",
               "<foreignObject width=\"20\" height=\"10\"><div xmlns=\"http://www.w3.org/1999/xhtml\" onclick=\"alert(1)\">"
               "Hi<script>alert(2)</script></div></foreignObject>"),
       true},
      {"clean drawing with a comment and an entity",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- drawn by hand -->\n" +
           drawing("#a10010", "", "\n  <text x=\"1\" y=\"9\">Fish &amp; chips</text>\n"),
       false},
  };
}

// Reading each byte as unsigned keeps values from 128 up positive: 0xC3 goes into the list as 195,
// where a signed char would give -61.
Json byte_list(const std::string& bytes) {
  Json list = Json::array();
  for (unsigned char c : bytes) list.push_back(c);
  return list;
}

// The pictures follow the text paragraph as siblings and are not placed inside it. With an empty
// list the document still holds the "See" paragraph, which the chapter with only a title picture
// makes use of.
Json paragraph_with(const std::vector<std::string>& pictures) {
  Json content = Json::array({{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "See"}}}}}});
  for (const std::string& name : pictures) content.push_back({{"type", "image"}, {"attrs", {{"src", name}, {"alt", ""}}}});
  return {{"type", "doc"}, {"content", content}};
}

// Takes two commands, since the body can be stored only once the new document has an id. The body
// is sent as a string of JSON, not as a nested object. The id is returned for callers that attach
// something more to the chapter.
std::string chapter(Cmd& cmd, const std::string& parent, const std::string& name, const Json& body) {
  Json doc = cmd.ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", "chapter"}, {"position", 99}});
  const std::string id = doc["id"];
  cmd.ok("update_document_content", {{"id", id}, {"content", body.dump()}});
  return id;
}

}  // namespace

// Every case by a file upload, and the one that holds all at once by the other roads that store
// a drawing as it came (dropped or pasted bytes, a chapter's title picture); each e-book target
// then carries every drawing whole but for what could run, and a clean drawing to the letter.
TEST(ScriptedDrawings, EveryEBookTargetCarriesThemWithoutScriptsAndPassesEpubcheck) {
  Cmd cmd;
  Json book = cmd.ok("create_project", {{"name", "Drawings"}, {"parentDir", cmd.books}});
  const std::string draft = book["draftId"];
  const fs::path in = cmd.root / "in";
  fs::create_directories(in);

  // One record per stored drawing, whichever road it came by, so a single loop can check them all
  // in each e-book. The name is the bare file name looked up in the archive.
  struct Stored {
    std::string road, name, svg, colour;
    bool scripted;
  };
  std::vector<Stored> stored;
  std::vector<std::string> uploaded;
  for (const Case& c : cases()) {
    const fs::path file = in / (std::to_string(stored.size()) + ".svg");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the upload reads the file. Binary mode keeps line ends as written, which the byte
    // comparisons need.
    std::ofstream(file, std::ios::binary) << c.svg;
    const std::string name = cmd.ok("upload_image", {{"sourcePath", file.string()}});
    ASSERT_TRUE(name.ends_with(".svg")) << c.name << ": " << name;
    // The searched text is 6 characters long and a colour such as #a10001 is 7, so this takes the
    // colour without its quotes.
    const std::string colour = c.svg.substr(c.svg.find("fill=\"") + 6, 7);
    stored.push_back({std::string("upload_image: ") + c.name, name, c.svg, colour, c.scripted});
    uploaded.push_back(name);
  }
  chapter(cmd, draft, "Uploaded", paragraph_with(uploaded));

  const std::string everything =
      drawing("#b20001", " onload=\"alert(1)\"",
              "<script>alert(2)</script><a xlink:href=\"javascript:alert(3)\"><title>Go</title><circle r=\"4\"/></a>"
              "<set attributeName=\"onmouseover\" to=\"alert(4)\"/>");
  const std::string dropped = cmd.ok("upload_image_bytes", {{"bytes", byte_list(everything)}, {"extension", "svg"}});
  stored.push_back({"upload_image_bytes", dropped, everything, "#b20001", true});
  chapter(cmd, draft, "Dropped", paragraph_with({dropped}));

  const std::string titled = drawing("#b20002", "", "<script>alert(5)</script><circle r=\"4\" onclick=\"alert(6)\"/>");
  const fs::path title_file = in / "title.svg";
  std::ofstream(title_file, std::ios::binary) << titled;
  // No pictures in the body, so the title picture is this chapter's only use of the drawing.
  const std::string titled_chapter = chapter(cmd, draft, "Titled", paragraph_with({}));
  const std::string title_name =
      cmd.ok("upload_document_title_image", {{"documentId", titled_chapter}, {"sourcePath", title_file.string()}});
  // Only the last path component is kept, because the archive lookup adds its own folder:
  // "a/b.svg" would become "b.svg".
  stored.push_back({"upload_document_title_image", fs::path(title_name).filename().string(), titled, "#b20002", true});

  for (const char* target : {"generic", "apple", "kindle", "kobo"}) {
    const fs::path out = cmd.books / (std::string(target) + ".epub");
    cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", target}, {"output_path", out.string()},
                                             {"metadata", {{"title", "Drawings"}, {"author", "Ann"}, {"language", "en"}}}}}});
    EXPECT_EQ(tavlen::testing::epubcheck_verdict(out), "") << target;

    auto reader = tavlen::ZipReader::open_file(out);
    ASSERT_TRUE(reader) << target << ": " << reader.error();
    for (const Stored& s : stored) {
      const auto carried = reader->read("OEBPS/Images/" + s.name);
      ASSERT_TRUE(carried) << target << ", " << s.road << ": " << carried.error();
      // The declaration, comment, line breaks and entity must all come through, so even a harmless
      // rewrite of a clean drawing fails here.
      if (!s.scripted) {
        EXPECT_EQ(*carried, s.svg) << target << ", " << s.road;
        continue;
      }
      // Lower case lets one search catch spellings such as ONMOUSEOVER and JaVa&#x09;Script. The
      // rectangle is looked for in the text as carried.
      const std::string lower = tavlen::ascii_lower(*carried);
      EXPECT_NE(carried->find("<rect width=\"40\" height=\"20\" fill=\"" + s.colour + "\"/>"), std::string::npos)
          << target << ", " << s.road << ": " << *carried;
      // The leading space finds handler attributes but not attributeName="onclick", where a quote
      // comes before the name; there it is "alert(" in the animation's value that gives a leftover
      // away.
      for (const char* gone : {"script", "alert(", " on"}) {
        EXPECT_EQ(lower.find(gone), std::string::npos) << target << ", " << s.road << ": " << *carried;
      }
    }
  }
  // The book keeps the drawings as the author gave them; only the e-book goes without the scripts.
  const fs::path assets = fs::path(book["dbPath"].get<std::string>()).parent_path() / ".tavlen-assets";
  for (const Stored& s : stored) {
    // The colon and space keep out upload_image_bytes, which shares the beginning of the name. A
    // file that cannot be read compares as empty text and so fails, since no case is empty.
    if (s.road.starts_with("upload_image: ")) {
      EXPECT_EQ(tavlen::read_file(assets / s.name).value_or(""), s.svg) << s.road;
    }
  }
}
