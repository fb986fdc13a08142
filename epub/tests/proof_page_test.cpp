// The proof page's own rules: soft hyphens in long heading words, the pages of the special kinds,
// pictures as data URIs, the right-to-left page, and a proof beside a package build on another
// thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/json.h"
#include "epub/build_state.h"
#include "epub/epub_package.h"
#include "epub/heading_hyphens.h"
#include "epub/proof_page.h"
#include "epub/tests/epub_fixture.h"

namespace tavlen::epub {
namespace proof_page_test {

// The run record the renderers under test read and fill.
EpubRun run;

namespace fs = std::filesystem;
using namespace testing;

// Runs the function under test with the pattern folder the build passes in as a macro. The default
// style gives the 20 pt headings and 11 pt body on which the thresholds in these tests rest.
std::string soften(const std::string& html, const std::string& language = "en",
                   const style::ProjectStyleConfig& style = {}) {
  return soften_long_heading_words(html, language, style, TAVLEN_HYPHEN_DIR);
}

// Looks for the numeric entity, the form the function writes. A raw soft hyphen character would
// not be noticed.
bool softened(const std::string& html) { return html.find("&#173;") != std::string::npos; }

// The limit falls as the heading grows against the body text: 20 pt on 11 pt allows 18 letters, h2
// at 20 * 0.78 = 15.6 pt allows 23, h3 at 13 pt allows 27, and 24 pt only 14. The sizes 200 and 1
// must still give the usable limits 8 and 30.
TEST(HeadingHyphens, ThresholdFollowsTheHeadingSize) {
  style::ProjectStyleConfig style;  // 20 pt headings on 11 pt body, h2 0.78, h3 0.65
  struct Case {
    float size;
    int threshold;
  };
  for (const Case& c : {Case{20, 18}, Case{20 * style.heading_scale.h2_scale, 23},
                        Case{20 * style.heading_scale.h3_scale, 27}, Case{24, 14}, Case{200, 8}, Case{1, 30}}) {
    EXPECT_EQ(heading_word_threshold(c.size, 11), c.threshold) << c.size;
  }
}

// A word is changed only when it is longer than the limit, not when it reaches it. At 24 pt, with
// the limit 14, "Incomprehension" has 15 letters and changes, while "Comprehensible" has 14 and
// does not.
TEST(HeadingHyphens, OnlyWordsLongerThanTheThresholdOfTheirHeading) {
  struct Case {
    std::string html;
    bool changed;
  };
  const std::string nineteen = "Incomprehensibility";  // 19 letters
  const std::string eighteen = "Uncharacteristical";   // 18 letters
  // The entity case shows how words are measured: "Incomprehens" has 12 letters and "ibility" 7,
  // together 19, yet each is counted alone and stays below 18. The long h3 word has 40 letters
  // against a limit of 27.
  for (const Case& c : {
           Case{"<h1>" + nineteen + "</h1>", true},
           Case{"<h1 class=\"chapter-title\">" + eighteen + "</h1>", false},
           // 24 pt inline: threshold 14
           Case{"<h1 style=\"font-size: 24pt;\">Incomprehension</h1>", true},
           Case{"<h1 style=\"font-size: 24pt;\">Comprehensible</h1>", false},
           // h2 has the threshold 23, h3 27
           Case{"<h2>" + nineteen + "</h2>", false},
           Case{"<h3>Incomprehensibilitiesincomprehensibility</h3>", true},
           // not headings: a header element, h4, text outside headings
           Case{"<header>" + nineteen + nineteen + "</header>", false},
           Case{"<h4>" + nineteen + nineteen + "</h4>", false},
           Case{"<p>" + nineteen + nineteen + "</p>", false},
           // an entity or a tag ends the word and passes unchanged
           Case{"<h1>Incomprehens&amp;ibility</h1>", false},
           Case{"<h1><em>" + nineteen + "</em></h1>", true},
           // a heading that never closes is left alone
           Case{"<h1>" + nineteen, false},
       }) {
    const std::string out = soften(c.html);
    EXPECT_EQ(softened(out), c.changed) << c.html << " -> " << out;
    std::string plain = out;
    // Taking the six characters of each entity out again must give back the input. This shows that
    // the function adds soft hyphens and alters neither tags, attributes nor other entities.
    for (auto at = plain.find("&#173;"); at != std::string::npos; at = plain.find("&#173;")) plain.erase(at, 6);
    EXPECT_EQ(plain, c.html);
  }
}

// A language without patterns returns the text unchanged, while a tag with a region, such as
// "en-GB", still finds its patterns. The body size matters as much as the heading size:
// "Comprehensible", with 14 letters, is under the default limit of 18 but over the 13 that an 8 pt
// body gives.
TEST(HeadingHyphens, LanguageWithoutPatternsAndTheBodySize) {
  const std::string html = "<h1>Incomprehensibility</h1>";
  EXPECT_EQ(soften(html, "xx"), html);
  EXPECT_EQ(soften(html, "ja-JP"), html);
  EXPECT_TRUE(softened(soften(html, "en-GB")));
  style::ProjectStyleConfig small_body;
  small_body.body_size_pt = 0;  // counts as 11
  EXPECT_TRUE(softened(soften(html, "en", small_body)));
  small_body.body_size_pt = 8;  // 20 / 8 gives the threshold 13
  EXPECT_TRUE(softened(soften("<h1>Comprehensible</h1>", "en", small_body)));
}

// A small book and the settings of one proof. Tests change the style, meta and sources in place
// between calls, and each render reads them as they are at that moment, so a setting made for one
// check stays on for the following ones.
struct Proof {
  Book book;  // project folder with ".tavlen-assets/cover.png"
  style::ProjectStyleConfig style;
  compile::CompileMeta meta;
  std::vector<citations::CitationSource> sources;

  Proof() {
    meta.title = "The Small Book";
    meta.author = "A. Writer";
  }

  // Without the list of sections the page knows nothing of the rest of the book: citations count
  // from the section's own first, and the contents and references pages show their placeholders.
  // No font cache is passed, so the pages name no font files.
  std::string render(const compile::Section& section, const std::vector<compile::Section>* all = nullptr) {
    // The path names "Images", yet the cover that the fixture keeps in ".tavlen-assets" is found
    // from it too.
    const std::string pictures = (book.folder / "Images").string();
    // Worked out before the page, because a citation's number depends on the sections before it
    // and the renderer takes the finished plan.
    const compile::PreviewCitations citations =
        compile::preview_citations(section, all, style, sources, engine::shared_host());
    return render_proof_xhtml(ProofInput{section, style, pictures, pictures, meta, nullptr, std::nullopt, all, citations});
  }
};

TEST(ProofPage, PagesOfTheSpecialKinds) {
  Proof proof;
  auto full = section("f", "Harbour", "full_page_image");
  // Compared as a whole: this prompt page has a small style sheet of its own and nothing of the
  // project's.
  EXPECT_EQ(proof.render(full),
            "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"UTF-8\">\n<style>\nhtml, body { margin: 0; "
            "height: 100%; }\nbody { display: flex; align-items: center; justify-content: center; font: 1em "
            "sans-serif; color: #888; }\n</style></head>\n<body><p>Choose an image for this page.</p></body></html>");
  full.title_image_path = "cover.png";
  const std::string with_picture = proof.render(full);
  // A PNG file encoded in base64 begins with these letters, so the check shows that picture bytes
  // follow and not just the data prefix.
  EXPECT_NE(with_picture.find("<img src=\"data:image/png;base64,iVBOR"), std::string::npos) << with_picture;
  EXPECT_NE(with_picture.find("alt=\"Harbour\"/></body></html>"), std::string::npos);

  const std::string toc = proof.render(section("t", "Contents", "toc"));
  EXPECT_NE(toc.find("</style></head>\n<body>\n<h1>Contents</h1>\n<p style=\"font-style:italic;opacity:0.6;\">Table "
                     "of contents is generated automatically on export.</p>\n</body></html>"),
            std::string::npos);
  // An empty list is not the same as no list. With null above, the page says that the contents are
  // made on export; with a list, even one without sections, the real contents page is drawn.
  const std::vector<compile::Section> none;
  EXPECT_NE(proof.render(section("t", "Contents", "toc"), &none).find("<body><section"), std::string::npos);

  // The placeholder has its own heading, "References", and does not take the section's title
  // "Sources".
  const std::string references = proof.render(section("r", "Sources", "references"));
  EXPECT_NE(references.find("<h1>References</h1>\n<p style=\"font-style:italic;opacity:0.6;\">The reference list"),
            std::string::npos);

  // The heading is the book's title from the meta, not the section's title.
  auto title = section("tp", "Title", "title_page");
  const std::string title_page = proof.render(title);
  EXPECT_NE(title_page.find("<section class=\"sp-title-page\"><h1 style=\"font-size: 1.80em; font-weight: 400; "
                            "font-style: normal; text-align: center;\">The Small Book</h1><div style=\"text-align: "
                            "center;\">\n<p>A. Writer</p>\n</div>\n</section></body></html>"),
            std::string::npos)
      << title_page;
  // Once there is a picture, it is the last thing in the body.
  title.title_image_path = "cover.png";
  EXPECT_NE(proof.render(title).find("alt=\"Cover\"/></body></html>"), std::string::npos);
}

// The "marks" key is added for bold text only, so a plain node looks as it would without any
// formatting.
Json text_node(const std::string& text, bool bold = false) {
  Json node = {{"type", "text"}, {"text", text}};
  if (bold) node["marks"] = Json::array({{{"type", "bold"}}});
  return node;
}

// The lists are made with Json::array and filled by push_back, because a nested brace list may
// turn into an object or an array depending on what it holds. This way they stay arrays for one
// node as well as for several. The result is a string, the form in which a section keeps its
// content.
std::string paragraph_doc(const std::vector<Json>& inline_nodes) {
  Json paragraph = {{"type", "paragraph"}, {"content", Json::array()}};
  for (const Json& node : inline_nodes) paragraph["content"].push_back(node);
  Json doc = {{"type", "doc"}, {"content", Json::array()}};
  doc["content"].push_back(paragraph);
  return doc.dump();
}

TEST(ProofPage, SpecialPagesAreThePackagesOwnWithTheirNotes) {
  Proof proof;
  std::ofstream(proof.book.folder / ".tavlen-assets" / "author.png", std::ios::binary) << tiny_png();
  proof.meta.year = "2024";
  // The folder in this path does not exist in the book. The photo lies in ".tavlen-assets" and is
  // found by its file name alone.
  proof.meta.author_photo_path = "photos/author.png";
  proof.style.special_pages.copyright.preset = style::CopyrightPreset::full_legal;
  proof.style.special_pages.foreword.show_author_line = true;
  proof.style.special_pages.about_author.layout = style::AboutAuthorLayout::with_photo;
  // A note's document is kept as a string inside the attribute of its reference, so it is dumped
  // once here and escaped again when the outer document is dumped.
  const Json note_doc = {{"type", "doc"},
                         {"content", {{{"type", "paragraph"}, {"content", {text_node("A note.")}}}}}};
  const Json note = {{"type", "footnoteRef"}, {"attrs", {{"noteContent", note_doc.dump()}}}};
  struct Case {
    compile::Section section;
    std::vector<std::string> parts;  // in this order on the page
  };
  const std::vector<Case> cases = {
      {section("c", "Copyright", "copyright", paragraph_doc({text_node("Printed here.")})),
       {"<section epub:type=\"copyright-page\"", "<p>Copyright © 2024 A. Writer</p><p>All rights reserved.",
        "Printed here.</p></section></body></html>"}},
      {section("fw", "Foreword", "foreword", paragraph_doc({text_node("Hello"), note})),
       {"class=\"chapter sp-foreword\"", "<h1 style=", ">Foreword</h1>", "<p class=\"se-byline\"", "by A. Writer</p>",
        "<p class=\"se-first-paragraph", "href=\"#fn-1\"", "</section>\n<aside epub:type=\"footnote\"", "A note.", "</aside></body></html>"}},
      {section("ab", "Also by", "also_by", paragraph_doc({text_node("Other books")})),
       {"class=\"chapter sp-also-by\"", ">Also by</h1>", "Other books", "</section></body></html>"}},
      {section("gl", "Glossary", "glossary", paragraph_doc({text_node("apple", true), text_node(" a fruit")})),
       {"class=\"chapter sp-glossary\"", "<dl>\n<dt>apple</dt><dd>", " a fruit", "</dd>\n</dl>"}},
      {section("me", "About the Author", "about_author", paragraph_doc({text_node("Born.")})),
       {"<div class=\"sp-about-author-with-photo\"><img src=\"data:image/png;base64,", "alt=\"A. Writer\"/>",
        "<div class=\"sp-about-body\"", "Born."}},
  };
  for (const Case& c : cases) {
    const std::string page = proof.render(c.section);
    // Each search starts behind the end of the part before it, so the parts must follow one
    // another and no stretch of the page can satisfy two of them.
    std::size_t at = 0;
    for (const std::string& part : c.parts) {
      const auto found = page.find(part, at);
      // Stops at the first missing part: going on from npos would make the later searches
      // meaningless.
      ASSERT_NE(found, std::string::npos)
          << c.section.kind << ": " << part << "\n" << page.substr(page.find("<body"));
      at = found + part.size();
    }
  }
}

TEST(ProofPage, CitationsAreNumberedAsInTheBookAndTheReferencesListThem) {
  Proof proof;
  // The ids lead the names, giving "Adams, Zoe" with "Book A" and "Bdams, Zoe" with "Book B", so
  // either source can be recognised on the page.
  for (const char* id : {"A", "B"}) {
    citations::CitationSource source;
    source.id = id;
    source.source_type = "book";
    source.authors = {std::string(id) + "dams, Zoe"};
    source.title = std::string("Book ") + id;
    source.year = "2020";
    proof.sources.push_back(source);
  }
  const auto cite = [](const char* id) { return Json({{"type", "citationRef"}, {"attrs", {{"sourceId", id}}}}); };
  // The first chapter cites A and the second B, so in the whole book B has the number 2.
  std::vector<compile::Section> book = {
      section("c1", "One", "chapter", paragraph_doc({text_node("First"), cite("A")})),
      section("c2", "Two", "chapter", paragraph_doc({text_node("Second"), cite("B")})),
      section("r", "Sources", "references")};
  // A numbered style, so that the place of a citation in the book shows in the text as a bracketed
  // number.
  proof.style.citations.style = style::CitationStyleId::ieee;

  // Citations off: no plan, so the references page is the placeholder.
  EXPECT_NE(proof.render(book[2], &book).find("The reference list is generated"), std::string::npos);

  proof.style.citations.enabled = true;
  const std::string second = proof.render(book[1], &book);
  EXPECT_NE(second.find("[2]"), std::string::npos) << second.substr(second.find("<body"));
  // The number of the other chapter's source must not turn up here.
  EXPECT_EQ(second.find("[1]"), std::string::npos);
  // Alone, the section's citations count from the first.
  EXPECT_NE(proof.render(book[1]).find("[1]"), std::string::npos);

  // The list holds the sources that the two chapters cite, though the references section itself
  // has no content. They come from the sections passed as the second argument.
  const std::string references = proof.render(book[2], &book);
  EXPECT_NE(references.find("<section epub:type=\"bibliography\" role=\"doc-bibliography\">"), std::string::npos)
      << references;
  EXPECT_NE(references.find("Book A"), std::string::npos);
  EXPECT_LT(references.find("Book A"), references.find("Book B"));
  EXPECT_NE(references.find("se-ref-label"), std::string::npos);
}

// The entries come from marks in the other sections, so the index is rendered with the whole book.
// The mark sits behind the words it belongs to and brings its own term, "Lighthouse", which
// appears nowhere in the chapter's text.
TEST(ProofPage, IndexPageListsTheMarkedEntries) {
  Proof proof;
  const Json mark = {{"type", "indexMark"}, {"attrs", {{"id", "m1"}, {"term", "Lighthouse"}}}};
  const Json doc = {{"type", "doc"},
                    {"content", {{{"type", "paragraph"},
                                  {"content", {{{"type", "text"}, {"text", "The lamp"}}, mark}}}}}};
  std::vector<compile::Section> book = {section("c1", "The Lamp", "chapter", doc.dump()),
                                        section("ix", "Index", "index")};
  const std::string page = proof.render(book[1], &book);
  EXPECT_NE(page.find("<h2 class=\"index-letter\""), std::string::npos) << page;
  EXPECT_NE(page.find(">Lighthouse, <span class=\"index-ref\" style=\"text-decoration:underline;\">The "
                      "Lamp</span></p>"),
            std::string::npos)
      << page;
  // A book without marks gives a page that tells the writer how to make an entry.
  const std::vector<compile::Section> unmarked = {section("ix", "Index", "index")};
  EXPECT_NE(proof.render(unmarked[0], &unmarked).find("select a word and press Add to Index."), std::string::npos);
}

TEST(ProofPage, ChapterPicturesAreDataUrisAndTheOpenerFollowsTheSection) {
  Proof proof;
  const Json doc = {{"type", "doc"},
                    {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Dusk."}}}}}}}};
  auto chapter = section("c1", "The Lamp", "chapter", doc.dump());
  // Set by hand, because the number and the opener depend on these fields of the section and not
  // on its kind alone.
  chapter.opens_chapter = true;
  chapter.chapter_number = 3;
  chapter.title_image_path = "cover.png";
  const std::string page = proof.render(chapter);
  EXPECT_NE(page.find("<figure class=\"chapter-ornament\" style=\"text-align:center;margin:0 0 0.5em\"><img "
                      "src=\"data:image/png;base64,"),
            std::string::npos)
      << page;
  // Together with the next check this fixes the order of the opener: number, then picture, then
  // title.
  EXPECT_NE(page.find("\n  <div class=\"chapter-number\">3</div><figure"), std::string::npos) << page;
  EXPECT_NE(page.find("</figure>\n  <h1>The Lamp</h1>"), std::string::npos);
  EXPECT_NE(page.find("<div style=\"height:6em\" aria-hidden=\"true\"></div>"), std::string::npos);
  // This is the path by which a package names its pictures. It leads nowhere from a page that
  // stands alone.
  EXPECT_EQ(page.find("../Images/"), std::string::npos);

  // A body section that opens no chapter gets an h2 even without show_heading; a scene none.
  auto body = section("b", "Aside", "note_page", doc.dump());
  // Turned off to show that the flag does not remove the heading on a proof.
  body.show_heading = false;
  EXPECT_NE(proof.render(body).find("<body>\n<h2>Aside</h2>\n"), std::string::npos);
  EXPECT_NE(proof.render(section("s", "Scene", "scene", doc.dump())).find("<body>\n\n"), std::string::npos);
}

// The same proof is rendered with one setting after another. The style is never reset, so the
// order of the steps matters: the title scale set for the first part page still applies to the
// last.
TEST(ProofPage, OpenersAndPartPagesTakeThePackagesPieces) {
  Proof proof;
  auto chapter = section("c1", "The Lamp", "chapter");
  chapter.opens_chapter = true;
  // Twelve in roman figures is the XII expected below.
  chapter.chapter_number = 12;
  chapter.title_image_path = "cover.png";
  proof.style.chapter_header.chapter_label = "Chapter";
  proof.style.chapter_header.number_format = style::ChapterNumberFormat::roman;
  proof.style.chapter_header.chapter_image_position = "Background Cover";
  // Given in percent and written to the page as a fraction: 60 becomes 0.60.
  proof.style.chapter_header.bg_cover_image_opacity = 60;
  const std::string cover = proof.render(chapter);
  // The label and number over the picture in the cover's ink, the picture faded by it.
  EXPECT_NE(cover.find("<div class=\"chapter-label\" style=\"color:#FFFFFF;\">Chapter</div><div "
                       "class=\"chapter-number\" style=\"color:#FFFFFF;\">XII</div><h1 style=\"color:#FFFFFF;margin:0;\">"
                       "The Lamp</h1>"),
            std::string::npos)
      << cover.substr(cover.find("<body"));
  EXPECT_NE(cover.find("object-fit:cover;margin:0;opacity:0.60;\" alt=\"\"/>"), std::string::npos);

  auto part = section("p", "Book One", "part");
  // Twice the 20 pt heading size gives the 40.0pt that the three part pages carry.
  proof.style.special_pages.part.title_scale = 2.0f;
  proof.style.special_pages.part.title_position = style::PartTitlePosition::bottom;
  const std::string placed = proof.render(part);
  EXPECT_NE(placed.find("<section class=\"sp-part-page\">\n  <div style=\"position:absolute;bottom:10%;left:0;right:0;"
                        "padding:0 8%;\"><h1 style=\"font-size:40.0pt;\">Book One</h1></div></section>"),
            std::string::npos)
      << placed.substr(placed.find("<body"));
  // At the top the title stays in the normal flow below a spacer 6em high, whereas at the bottom
  // it sits in an absolutely placed box.
  proof.style.special_pages.part.title_position = style::PartTitlePosition::top;
  const std::string top = proof.render(part);
  EXPECT_NE(top.find("<section class=\"sp-part-page\">\n  <div style=\"height: 6em;\" aria-hidden=\"true\"></div>\n  "
                     "<h1 style=\"font-size:40.0pt;\">Book One</h1></section>"),
            std::string::npos)
      << top.substr(top.find("<body"));
  part.title_image_path = "cover.png";
  // Over the picture the title is placed absolutely again, at 25% from the top, and takes the
  // white ink of the cover opener, while the size from the style is kept.
  proof.style.special_pages.part.title_over_image = true;
  const std::string over = proof.render(part);
  EXPECT_NE(over.find("alt=\"Part divider\"/><div style=\"position:absolute;top:25%;left:0;right:0;padding:0 8%;"
                      "text-align:center;\"><h1 style=\"color:#FFFFFF;margin:0;font-size:40.0pt;\">Book One</h1></div>"),
            std::string::npos)
      << over.substr(over.find("<body"));
}

// A proof is a single page, so a link to the web or to the package's endnotes file has no target
// in it. The text of the link and the number of the note must stay; only the addresses go.
TEST(ProofPage, LinksLeadingOutOfThePageLoseTheirAddress) {
  Proof proof;
  // Endnotes are chosen because their references lead into another file of the package, while a
  // footnote's reference is a fragment on the same page.
  proof.style.notes.style = style::NoteStyle::endnote;
  const Json link = {{"type", "link"}, {"attrs", {{"href", "https://example.org/"}}}};
  const Json note_doc = {{"type", "doc"},
                         {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "A note."}}}}}}}};
  const Json note = {{"type", "footnoteRef"}, {"attrs", {{"noteContent", note_doc.dump()}}}};
  const Json doc = {{"type", "doc"},
                    {"content", {{{"type", "paragraph"},
                                  {"content", {{{"type", "text"}, {"text", "Web"}, {"marks", {link}}}, note}}}}}};
  const std::string page = proof.render(section("c", "Linked", "chapter", doc.dump()));
  EXPECT_NE(page.find(">Web</a>"), std::string::npos) << page.substr(page.find("<body"));
  EXPECT_EQ(page.find("https://example.org/"), std::string::npos);
  EXPECT_NE(page.find("<sup>1</sup>"), std::string::npos);
  EXPECT_EQ(page.find("endnotes.xhtml"), std::string::npos);
}

TEST(ProofPage, PicturesInTheTextBecomeDataUris) {
  Book book;
  // The file goes into ".tavlen-assets" while the function is given the "Images" folder, so
  // finding it shows that both places are searched.
  std::ofstream(book.folder / ".tavlen-assets" / (std::string(64, 'a') + ".png"), std::ios::binary) << tiny_png();
  const std::string name = std::string(64, 'a') + ".png";
  const std::string missing = std::string(64, 'b') + ".png";
  // Three cases in one paragraph: a stored picture named by the package's relative path, a bare
  // name without a file, and a web address.
  const std::string html = "<p><img src=\"../Images/" + name + "\" alt=\"\"/><img src=\"" + missing +
                           "\"/><img src=\"https://example.org/x.png\"/></p>";
  // The function swaps only what it can judge: the found picture becomes data, the missing one
  // keeps its element with an empty address, and the web address passes unchanged.
  const std::string out = embed_body_images_as_data_uris(html, book.folder / "Images");
  EXPECT_EQ(out, "<p><img src=\"data:image/png;base64," + base64_encode(tiny_png()) + "\" alt=\"\"/><img src=\"\"/><img "
                 "src=\"https://example.org/x.png\"/></p>");
}

// Every address of the page (src, href, xlink:href, url()) that is not a data URL or a fragment.
std::vector<std::string> outside_addresses(const std::string& page) {
  // The first group is a quoted attribute value, the second the inside of url(). Nothing has to
  // stand before "href", so xlink:href is caught as well. A regular expression will do here
  // because pages made without a font cache hold no fonts.
  static const std::regex address(R"re((?:src|href)="([^"]*)"|url\(([^)]*)\))re");
  std::vector<std::string> out;
  for (std::sregex_iterator it(page.begin(), page.end(), address), end; it != end; ++it) {
    std::string value = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
    // The attribute group has no quotes, but a url() may start with one, which would hide the
    // "data:" behind it.
    if (!value.empty() && (value.front() == '\'' || value.front() == '"')) value.erase(0, 1);
    // Cut to 80 characters to keep the failure message readable.
    if (!value.empty() && value.rfind("data:", 0) != 0 && value.front() != '#') out.push_back(value.substr(0, 80));
  }
  return out;
}

TEST(ProofPage, PicturesUnderAnyNameBecomeDataUris) {
  Proof proof;
  // The fixture's pictures are in ".tavlen-assets"; this test wants one in "Images", under a plain
  // name, and makes sure the folder exists.
  fs::create_directories(proof.book.folder / "Images");
  std::ofstream(proof.book.folder / "Images" / "cat.png", std::ios::binary) << tiny_png();
  const auto image = [](const std::string& src, const std::string& size) {
    return Json{{"type", "image"}, {"attrs", {{"src", src}, {"sizeVariant", size}}}};
  };
  // One picture by three ways: an img element for size "m", an SVG image with xlink:href for
  // "fpb", and the ornament of the scene break. A web picture and a name without a file stand
  // between them.
  const Json doc = {{"type", "doc"},
                    {"content",
                     {image("cat.png", "m"), image("cat.png", "fpb"), image("https://example.org/dog.png", "m"),
                      {{"type", "sceneBreak"}}, image("gone.png", "m")}}};
  proof.style.scene_break.style = style::SceneBreakStyle::custom;
  // As with the author's photo, the folder in this path is not looked for; the ornament is the
  // "cat.png" in "Images".
  proof.style.scene_break.custom_path = "ornaments/cat.png";
  auto chapter = section("c", "Cats", "chapter", doc.dump());
  chapter.opens_chapter = true;
  const std::string page = proof.render(chapter);
  // Comparing with an empty list, and not just testing for emptiness, prints the offending
  // addresses when it fails.
  EXPECT_EQ(outside_addresses(page), std::vector<std::string>{});
  const std::string cat = "data:image/png;base64," + base64_encode(tiny_png());
  EXPECT_NE(page.find("<img src=\"" + cat + "\" alt=\"\""), std::string::npos) << page.substr(page.find("<body"));
  EXPECT_NE(page.find("xlink:href=\"" + cat + "\""), std::string::npos);
  EXPECT_NE(page.find("<div class=\"scene-break\"><img src=\"" + cat + "\""), std::string::npos);
  // A web picture and a missing one have nothing to show.
  EXPECT_EQ(page.find("dog.png"), std::string::npos);
  EXPECT_EQ(page.find("gone.png"), std::string::npos);
}

TEST(ProofPage, RightToLeftBookMarksThePage) {
  Proof proof;
  // The direction follows from the language in the meta; no style setting asks for it.
  proof.meta.language = "ar";
  const Json doc = {{"type", "doc"},
                    {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "مرحبا"}}}}}}}};
  const std::string page = proof.render(section("a", "فصل", "chapter", doc.dump()));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html dir=\"rtl\" class=\"se-rtl\" lang=\"en\">", 0), 0u) << page.substr(0, 80);
  // Without a font cache the fallback face has no file to name, so the page names none.
  EXPECT_EQ(page.find("/fonts/"), std::string::npos);
}

// Both results are made once with nothing beside them and serve as the measure. Then 20 proofs run
// against 5 package builds, and each result must equal its measure byte for byte. State shared
// between the two would show up as a difference.
TEST(ProofPage, ProofAndPackageOnTwoThreadsKeepTheirOwnState) {
  Book book;
  style::ProjectStyleConfig style;
  EpubRun alone;
  const auto alone_package = assemble_epub(alone, PackageInput{book.request, book.sections, style, nullptr, "draft-1"});
  // Checked before a thread starts: leaving the test while a thread is still joinable would end
  // the program.
  ASSERT_TRUE(alone_package) << alone_package.error();
  Proof proof;
  const compile::Section& chapter = book.sections.back();
  const std::string alone_proof = proof.render(chapter, &book.sections);

  // Every file of a package but the package document, which carries its build time.
  const auto files_of = [](const Result<std::string>& bytes) {
    std::string out;
    // A failed build yields its error text, which differs from the expected files, so the failure
    // shows in the comparison after the joins.
    if (!bytes) return bytes.error();
    for (const auto& [name, data] : entries_of(*bytes)) {
      if (name != "OEBPS/content.opf") out += name + "\n" + data + "\n";
    }
    return out;
  };
  const std::string alone_files = files_of(alone_package);

  // Each list is filled by one thread only and read after both joins, so neither needs a lock.
  std::vector<std::string> proofs;
  std::vector<std::string> packages;
  std::thread proofs_thread([&] {
    // A value that no build would set by itself. If a proof worked on this shared record, the name
    // would be overwritten by the time of the check after the loop.
    run.current_section_href = "before.xhtml";
    for (int i = 0; i < 20; ++i) proofs.push_back(proof.render(chapter, &book.sections));
    // Each proof ran in a run record of its own; the other thread's build never reached this one.
    EXPECT_EQ(run.current_section_href, "before.xhtml");
  });
  std::thread package_thread([&] {
    for (int i = 0; i < 5; ++i) {
      // A new record for each build, as for the one made alone, so nothing carries over from the
      // build before.
      EpubRun own;
      packages.push_back(files_of(assemble_epub(own, PackageInput{book.request, book.sections, style, nullptr, "draft-1"})));
    }
  });
  // Both threads use locals of this test by reference, so they must end before the comparison and
  // before the test returns.
  proofs_thread.join();
  package_thread.join();
  for (const std::string& page : proofs) EXPECT_EQ(page, alone_proof);
  for (const std::string& files : packages) EXPECT_EQ(files, alone_files);
}

// A paragraph with two footnotes, as the editor stores it.
std::string with_two_footnotes() {
  // The text is pasted in unescaped, so it must hold no quotes or backslashes. The finished note
  // document is then wrapped by Json(doc).dump(), which escapes it into a JSON string, as the
  // attribute expects.
  const auto note = [](const std::string& text) {
    const std::string doc = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" +
                            text + R"("}]}]})";
    return R"({"type":"footnoteRef","attrs":{"noteContent":)" + Json(doc).dump() + "}}";
  };
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Words"},)" +
         note("First note.") + R"(,{"type":"text","text":" and more"},)" + note("Second note.") + "]}]}";
}

// A Kindle package keeps its notes in a file of their own; a proof on the same thread afterwards
// is the page a new thread renders, every note in it with its link and its text, however often.
TEST(ProofPage, AProofAfterAKindleExportKeepsEveryFootnote) {
  Book book;
  book.request.target = compile::ExportTarget::kindle;
  // The notes go into the chapters of the book itself, so the Kindle package and the proofs work
  // on the same content.
  for (compile::Section& section : book.sections) {
    if (section.kind == "chapter") section.content = with_two_footnotes();
  }
  Proof proof;
  const compile::Section& chapter = book.sections.back();
  // The page's body: the sheet before it is the same whatever the notes do.
  const auto body = [&] {
    const std::string page = proof.render(chapter, &book.sections);
    return page.substr(page.find("<body>"));
  };
  std::string fresh;
  // A new thread has no export or proof behind it, so its page shows what a proof gives without
  // leftover per-thread state. Joining at once makes the result ready for the next lines.
  std::thread([&] { fresh = body(); }).join();
  for (const char* expected : {"href=\"#fn-1\"", "href=\"#fn-2\"", "First note.", "Second note."}) {
    EXPECT_NE(fresh.find(expected), std::string::npos) << expected;
  }

  const style::ProjectStyleConfig style;
  const std::shared_ptr<const fonts::FontCache> no_fonts;
  const std::string draft = "draft-1";
  // This runs on the test's own thread, the one that renders the later proofs. Anything the export
  // left behind on it would reach them.
  const auto written = write_epub(compile::WriterInput{book.request, book.sections, style, no_fonts, draft});
  ASSERT_TRUE(written) << written.error();
  // The writer leaves its result in the file the request names, so the package is read back from
  // there.
  const auto bytes = read_file(book.request.output_path);
  ASSERT_TRUE(bytes) << bytes.error();
  const auto package = entries_of(*bytes);
  // Some file whose name lacks "section-" must hold the second note. This confirms that the export
  // took the path with separate notes; otherwise the comparison below would prove little.
  EXPECT_TRUE(std::any_of(package.begin(), package.end(), [](const auto& entry) {
    return entry.second.find("Second note.") != std::string::npos && entry.first.find("section-") == std::string::npos;
  })) << "the Kindle package keeps its notes apart";
  // Checked twice, because the first proof could itself leave something behind that changes the
  // second.
  EXPECT_EQ(body(), fresh);
  EXPECT_EQ(body(), fresh);
}

}  // namespace proof_page_test
}  // namespace tavlen::epub
