// "preview_section_proof" through tavlen-cmd: pages a browser parses and that stand alone (every
// address a data URL or a fragment), the pages of special sections, nested mode, soft hyphens in
// long chapter titles, a right-to-left book, the title picture argument, the window's page that
// names its font files by address, and the errors.
#include <gtest/gtest.h>

#include <gumbo.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/digest.h"
#include "common/json.h"
#include "epub/tests/epub_fixture.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// Gives a test its own sandbox and command session. The sandbox base stands first because bases
// are built in declaration order: the session takes a reference to the sandbox and needs it
// complete. A test calls open_book once, then add, then proof.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("proof"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}

  // Null until open_book fills it. proof_args hands a copy to the command as "config", so a test
  // changes the copy and leaves this one as the project gave it.
  Json style;
  // Id of the Draft folder, the parent that add uses when the caller names none.
  std::string draft;
  std::string picture_file;

  // The project comes first, since the folder ids and the style are asked of the open project. The
  // picture lies beside the project and not in it, so the upload commands have an outside source
  // to copy from. The stream is a temporary, closed at the end of its statement, so the file is
  // complete before an upload reads it.
  void open_book() {
    ok("create_project", {{"name", "Proofed"}, {"parentDir", books}});
    draft = ok("get_system_folder_ids")["draftId"].get<std::string>();
    style = ok("get_project_style");
    picture_file = (books / "harbour.png").string();
    std::ofstream(picture_file, std::ios::binary) << tavlen::epub::testing::tiny_png();
  }

  // Makes a document in two commands: the first yields the id, the second stores the blocks under
  // that id. The content goes as a string of JSON, the blocks being the children of a "doc" node.
  // An empty parent means the Draft, so open_book must have run before.
  std::string add(const std::string& name, const std::string& type, const Json& blocks, int position,
                  const std::string& parent = "") {
    Json doc = ok("create_document", {{"parentId", parent.empty() ? draft : parent},
                                      {"name", name},
                                      {"docType", type},
                                      {"position", position}});
    ok("update_document_content",
       {{"id", doc["id"]}, {"content", Json{{"type", "doc"}, {"content", blocks}}.dump()}});
    return doc["id"].get<std::string>();
  }

  // The smallest argument set the tests send. Tests for "nested", "meta", "linkFonts" and
  // "titleImagePath" add their key to the returned object.
  Json proof_args(const std::string& id) { return {{"docId", id}, {"config", style}, {"isPrint", false}}; }
  std::string proof(const Json& args) { return ok("preview_section_proof", args).get<std::string>(); }
  std::string proof(const std::string& id) { return proof(proof_args(id)); }
};

// Json::array keeps the content a list although it has one child.
Json paragraph(const std::string& text) {
  return {{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}};
}

// Only the language varies, so two pages made with different metas differ by nothing else in the
// book's data.
Json meta(const std::string& language) {
  return {{"title", "Book"}, {"subtitle", ""},     {"author", "A. Writer"},      {"publisher", ""},
          {"language", language}, {"year", "2026"}, {"is_fiction", true}, {"author_photo_path", ""},
          {"contact_info", ""}};
}

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa". The parts counted here cannot overlap themselves, so for them the result is the plain
// number of occurrences.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What a browser makes of the page: the attributes that address something, and the text of its
// style elements.
struct Parsed {
  bool has_html = false, has_body = false;
  std::vector<std::string> addresses;  // every src, href and xlink:href value
  std::string styles;
};

// Goes through the tree depth first. A text node returns at once, which is why the text of a style
// element is gathered from its parent below and not when the walk reaches it.
void walk(const GumboNode* node, Parsed& parsed) {
  if (node->type != GUMBO_NODE_ELEMENT) return;
  const GumboElement& element = node->v.element;
  if (element.tag == GUMBO_TAG_HTML) parsed.has_html = true;
  if (element.tag == GUMBO_TAG_BODY) parsed.has_body = true;
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    const std::string name = attribute->name;
    if (name == "src" || name == "href" || name == "xlink:href") parsed.addresses.push_back(attribute->value);
  }
  for (unsigned i = 0; i < element.children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
    // Several style elements end up joined in one string, in document order, so the later scans
    // see a single sheet.
    if (element.tag == GUMBO_TAG_STYLE && child->type == GUMBO_NODE_TEXT) parsed.styles += child->v.text.text;
    walk(child, parsed);
  }
}

Parsed parse(const std::string& page) {
  // The same options serve parsing and destruction, because the tree must be freed by the
  // allocator that made it.
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
  Parsed parsed;
  // The walk copies attribute values and text into strings of its own. That lets the tree be
  // destroyed before the result is returned.
  walk(output->root, parsed);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return parsed;
}

// Every address in the page and every url() of its style sheet is a data URL or a fragment.
void expect_stands_alone(const std::string& page) {
  const Parsed parsed = parse(page);
  EXPECT_TRUE(parsed.has_html && parsed.has_body);
  // An empty address passes because it asks for nothing. The test rfind(prefix, 0) == 0 looks at
  // the start only, so "data:" further inside an address does not count.
  for (const std::string& address : parsed.addresses) {
    EXPECT_TRUE(address.empty() || address.rfind("data:", 0) == 0 || address.rfind("#", 0) == 0) << address;
  }
  // A plain scan: the style sheet holds whole fonts, too long for a regular expression.
  const std::string& styles = parsed.styles;
  for (auto at = styles.find("url("); at != std::string::npos; at = styles.find("url(", at + 4)) {
    std::size_t from = at + 4;
    while (from < styles.size() && (styles[from] == ' ' || styles[from] == '\'' || styles[from] == '"')) ++from;
    // Sixteen characters are enough to tell the two allowed starts and keep a failure message
    // short. When the sheet ends right after "url(", the target is empty and the check fails.
    const std::string target = styles.substr(from, 16);
    EXPECT_TRUE(target.rfind("data:", 0) == 0 || target.rfind("#", 0) == 0) << target;
  }
}

// The @font-face rules of the page's style sheet that name the family.
std::vector<std::string> faces_of(const std::string& page, const std::string& family) {
  const std::string styles = parse(page).styles;
  std::vector<std::string> faces;
  for (auto at = styles.find("@font-face"); at != std::string::npos; at = styles.find("@font-face", at + 1)) {
    // A face runs up to its first closing brace, which is left out of the text. A rule without one
    // would give the rest of the sheet, since substr clamps the length.
    const std::string face = styles.substr(at, styles.find('}', at) - at);
    if (face.find(family) != std::string::npos) faces.push_back(face);
  }
  return faces;
}

// The same picture enters by two ways: as an image node in the text, by the name upload_image
// returned, and as the title picture attached to the document.
TEST(ProofPreview, ChapterWithPicturesIsOneStandAlonePage) {
  Cmd cmd;
  cmd.open_book();
  const std::string stored = cmd.ok("upload_image", {{"sourcePath", cmd.picture_file}}).get<std::string>();
  Json picture = {{"type", "image"}, {"attrs", {{"src", stored}}}};
  const std::string id = cmd.add("The Lamp", "chapter", Json::array({paragraph("The lamp was lit at dusk."), picture}), 10);
  cmd.ok("upload_document_title_image", {{"documentId", id}, {"sourcePath", cmd.picture_file}});

  const std::string page = cmd.proof(id);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  expect_stands_alone(page);
  EXPECT_EQ(count(page, "<html"), 1u);
  // the title picture and the picture in the text, both inline
  EXPECT_EQ(count(page, "src=\"data:image/png;base64,"), 2u) << page.substr(page.find("<body"));
  EXPECT_NE(page.find("he lamp was lit at dusk."), std::string::npos);  // after its capital
  // the body family's faces carry their font files
  const auto faces = faces_of(page, "EB Garamond");
  // Asserted, since the loop below would pass without checking anything on an empty list.
  ASSERT_FALSE(faces.empty());
  for (const std::string& face : faces) EXPECT_NE(face.find("url('data:font/"), std::string::npos) << face.substr(0, 120);

  // "isPrint" changes nothing
  Json print = cmd.proof_args(id);
  print["isPrint"] = true;
  EXPECT_EQ(cmd.proof(print), page);
}

// The index needs a mark in some other section, so the chapter carries one. The full page image
// gets no picture on purpose and must show its prompt.
TEST(ProofPreview, PagesOfSpecialSections) {
  Cmd cmd;
  cmd.open_book();
  const Json mark = {{"type", "indexMark"}, {"attrs", {{"id", "m1"}, {"term", "Lighthouse"}}}};
  Json marked = {{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", "The light."}}, mark})}};
  cmd.add("The Lamp", "chapter", Json::array({marked}), 10);
  const std::string full = cmd.add("Harbour", "full_page_image", Json::array(), 11);
  const std::string toc = cmd.add("Contents", "toc", Json::array(), 1);
  const std::string index = cmd.add("Index", "index", Json::array(), 20);

  EXPECT_NE(cmd.proof(full).find("<body><p>Choose an image for this page.</p></body>"), std::string::npos);
  const std::string contents = cmd.proof(toc);
  expect_stands_alone(contents);
  const std::string entries = cmd.proof(index);
  expect_stands_alone(entries);
  EXPECT_NE(entries.find("<section class=\"backmatter sp-index\">\n<h1>Index</h1>\n"), std::string::npos);
  // The reference reads as the title of the chapter that holds the mark, in an underlined span and
  // not in a link.
  EXPECT_NE(entries.find(">Lighthouse, <span class=\"index-ref\" style=\"text-decoration:underline;\">The Lamp</span>"),
            std::string::npos)
      << entries;

  // The command always walks the Draft for a contents page, so the page lists the book.
  EXPECT_NE(contents.find("The Lamp"), std::string::npos) << contents.substr(contents.find("<body"));
}

// One part and two chapters make three bodies, hence two markers between them, inside a single
// body element. Positions 0 and 1 count within the part and fix the order of the chapters.
TEST(ProofPreview, NestedModeJoinsTheBodiesInOrder) {
  Cmd cmd;
  cmd.open_book();
  const std::string part = cmd.add("Part One", "part", Json::array(), 10);
  cmd.add("First Light", "chapter", Json::array({paragraph("Alpha text.")}), 0, part);
  cmd.add("Second Light", "chapter", Json::array({paragraph("Beta text.")}), 1, part);

  Json args = cmd.proof_args(part);
  args["nested"] = true;
  const std::string page = cmd.proof(args);
  expect_stands_alone(page);
  const std::string marker =
      "<div class=\"tavlen-preview-next\" style=\"break-before: column; -webkit-column-break-before: always;\"></div>";
  EXPECT_EQ(count(page, marker), 2u);
  EXPECT_EQ(count(page, "<body"), 1u);
  const auto close = page.rfind("</body>");
  // The first letter of each text is left out, because the page sets it apart as a capital. A
  // marker or text that is not found gives npos, the largest value, and so breaks the chain of
  // comparisons below.
  const auto first = page.find(marker), alpha = page.find("lpha text."), second = page.find(marker, first + 1),
             beta = page.find("eta text.");
  EXPECT_TRUE(first < alpha && alpha < second && second < beta && beta < close) << page.substr(page.find("<body"));

  // Without "nested" the part page alone.
  EXPECT_EQ(cmd.proof(part).find("lpha text."), std::string::npos);
}

// The two titles stand on either side of the limit of 18 letters: the first has 19 and is broken
// after "In", the second has exactly 18 and stays whole.
TEST(ProofPreview, LongChapterTitleWordsGetSoftHyphens) {
  Cmd cmd;
  cmd.open_book();
  const std::string nineteen = cmd.add("Incomprehensibility", "chapter", Json::array({paragraph("x")}), 10);
  const std::string eighteen = cmd.add("Uncharacteristical", "chapter", Json::array({paragraph("x")}), 11);
  EXPECT_NE(cmd.proof(nineteen).find("<h1>In&#173;"), std::string::npos);
  EXPECT_NE(cmd.proof(eighteen).find("<h1>Uncharacteristical</h1>"), std::string::npos);
}

TEST(ProofPreview, RightToLeftBookEmbedsItsArabicFace) {
  Cmd cmd;
  cmd.open_book();
  const std::string id = cmd.add("فصل", "chapter", Json::array({paragraph("مرحبا بالعالم")}), 10);
  Json args = cmd.proof_args(id);
  // The language comes with the arguments, so the open project itself is not changed.
  args["meta"] = meta("ar");
  const std::string page = cmd.proof(args);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html dir=\"rtl\" class=\"se-rtl\" lang=\"en\">", 0), 0u) << page.substr(0, 80);
  expect_stands_alone(page);
  // The quotes belong to the search and exclude a family whose name merely begins the same way.
  const auto faces = faces_of(page, "'Amiri'");
  ASSERT_FALSE(faces.empty());
  EXPECT_NE(faces.front().find("url('data:font/"), std::string::npos) << faces.front().substr(0, 120);
}

// The file a local-file address names: the address's path, before any query, percent-decoded.
fs::path file_of_address(const std::string& address) {
  const std::string prefix = "tavlen-asset://localhost/";
  // Any other address gives an empty path. Opening that fails, so the caller's assertion stops the
  // test.
  if (address.rfind(prefix, 0) != 0) return {};
  std::string path;
  for (std::size_t i = prefix.size(); i < address.size() && address[i] != '?'; ++i) {
    // Two digits must follow the sign. For "%41" stoi reads 41 as hexadecimal 65, the letter A,
    // and the index skips both digits. So "%2Ftmp%2Fa.ttf?v=1" after the prefix becomes
    // "/tmp/a.ttf".
    if (address[i] == '%' && i + 2 < address.size()) {
      path += static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += address[i];
    }
  }
  return path;
}

// With "linkFonts" the page is the stand-alone page with each font file named by its local-file
// address in place of its data address: nothing else changes, and every address names the font's
// file (the built-in folder's, the custom fonts folder's) with those very bytes.
TEST(ProofPreview, WindowsPageNamesItsFontFilesByAddress) {
  Cmd cmd;
  cmd.open_book();
  // The test needs the DejaVu fonts installed under this path. The stem "dejavuserif" used below
  // is the file's name in lower case.
  cmd.ok("upload_custom_fonts", {{"paths", {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"}}});
  const std::string chapter = cmd.add("The Lamp", "chapter", Json::array({paragraph("The lamp was lit.")}), 10);
  const std::string arabic = cmd.add("فصل", "chapter", Json::array({paragraph("مرحبا بالعالم")}), 11);
  Json custom = cmd.style;
  custom["custom_body_font"] = {{"stem", "dejavuserif"}, {"display", "DejaVu Serif"}};
  struct Case {
    std::string id;
    Json style;
    std::string language;
    std::string family;
  } cases[] = {{chapter, cmd.style, "en", "EB Garamond"},
               {arabic, cmd.style, "ar", "'Amiri'"},
               {chapter, custom, "en", "DejaVu Serif"}};
  // The first and third case render the same chapter and differ in the style alone, so a
  // difference between them comes from the chosen body font.
  for (const Case& c : cases) {
    Json args = cmd.proof_args(c.id);
    args["config"] = c.style;
    args["meta"] = meta(c.language);
    const std::string alone = cmd.proof(args);
    args["linkFonts"] = true;
    const std::string linked = cmd.proof(args);
    EXPECT_FALSE(faces_of(linked, c.family).empty()) << c.family;
    EXPECT_EQ(linked.find("data:font/"), std::string::npos) << c.family;
    // Whole fonts make up most of the stand-alone page, so naming them instead must shrink it more
    // than tenfold.
    EXPECT_LT(linked.size() * 10, alone.size()) << c.family;

    // Each address is turned back into the data address of the file it names. If the result equals
    // the stand-alone page, the two differ in nothing but the font addresses.
    std::string inlined = linked;
    std::size_t named = 0;
    for (auto at = inlined.find("url('tavlen-asset:"); at != std::string::npos;
         at = inlined.find("url('tavlen-asset:", at + 1)) {
      // Five characters, "url('", stand before the address, and the next quote ends it. The
      // replacement starts with "data:", so the search that goes on from at + 1 does not meet it
      // again.
      const std::size_t from = at + 5, end = inlined.find('\'', from);
      const fs::path file = file_of_address(inlined.substr(from, end - from));
      std::ifstream in(file, std::ios::binary);
      ASSERT_TRUE(in) << c.family << ": " << file;
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      inlined.replace(from, end - from, "data:font/truetype;base64," + tavlen::base64_encode(bytes));
      ++named;
    }
    EXPECT_GT(named, 0u) << c.family;
    // Compared as a bool, so a failure does not print two pages, one of them with whole fonts in
    // it.
    EXPECT_TRUE(inlined == alone) << c.family;
  }

  // A custom file replaced under its name gets a new address, so the window does not show the
  // copy it keeps of the old one.
  Json args = cmd.proof_args(chapter);
  args["config"] = custom;
  args["linkFonts"] = true;
  // Renders the page anew on each call, with args held by reference, and cuts from the file name
  // to the closing quote, so the query is part of the result. When the file is not named the
  // result is empty, and the "?v=" check below fails.
  const auto regular_address = [&] {
    const std::string page = cmd.proof(args);
    const auto at = page.find("dejavuserif-regular.ttf");
    return at == std::string::npos ? std::string() : page.substr(at, page.find('\'', at) - at);
  };
  const std::string before = regular_address();
  // The bold file goes in as the regular variant: the name stays, the bytes change.
  cmd.ok("upload_custom_font_variant", {{"stem", "dejavuserif"}, {"display", "DejaVu Serif"}, {"variant", "regular"},
                                        {"srcPath", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"}});
  const std::string after = regular_address();
  EXPECT_NE(before.find("?v="), std::string::npos) << before;
  EXPECT_NE(after, before);
}

TEST(ProofPreview, TitlePictureArgument) {
  Cmd cmd;
  cmd.open_book();
  const std::string with = cmd.add("With", "chapter", Json::array({paragraph("x")}), 10);
  const std::string without = cmd.add("Without", "chapter", Json::array({paragraph("x")}), 11);
  cmd.ok("upload_document_title_image", {{"documentId", with}, {"sourcePath", cmd.picture_file}});
  const std::string stored = cmd.ok("upload_image", {{"sourcePath", cmd.picture_file}}).get<std::string>();
  const std::string figure = "<figure class=\"chapter-ornament\"";

  Json keep = cmd.proof_args(with);
  // Null counts as no argument: the document's own picture stays.
  keep["titleImagePath"] = nullptr;
  EXPECT_NE(cmd.proof(keep).find(figure), std::string::npos);
  EXPECT_EQ(cmd.proof(without).find(figure), std::string::npos);
  Json given = cmd.proof_args(without);
  // A given picture appears although this document has none of its own.
  given["titleImagePath"] = stored;
  EXPECT_NE(cmd.proof(given).find(figure), std::string::npos);
  Json missing = cmd.proof_args(with);
  // A name that leads to no file also hides the document's own picture; there is no falling back
  // to it.
  missing["titleImagePath"] = "no-such-picture.png";
  EXPECT_EQ(cmd.proof(missing).find(figure), std::string::npos);
}

TEST(ProofPreview, Errors) {
  Cmd cmd;
  Json args = {{"docId", "nope"}, {"config", Json::object()}, {"isPrint", false}};
  cmd.open_book();
  // With the project's real style in place, the id is the only thing wrong in the request.
  args["config"] = cmd.style;
  EXPECT_EQ(cmd.error("preview_section_proof", args), "Document nope not found");
  // With no project open the command answers with the same message, so a caller cannot tell the
  // two cases apart by it.
  cmd.ok("close_project");
  EXPECT_EQ(cmd.error("preview_section_proof", args), "Document nope not found");
}

}  // namespace
