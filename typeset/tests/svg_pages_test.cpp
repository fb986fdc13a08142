// SVG pages for the preview pane: the engine's one SVG cut into pages that match the same source's
// PDF page for page, and the root size turned into device pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "compile/manuscript_walk.h"
#include "compile/section.h"
#include "compile/tests/walk_fixture.h"
#include "engine/engine_host.h"
#include "style/project_style.h"
#include "typeset/engine_world.h"
#include "typeset/pdf_output.h"
#include "typeset/section_preview.h"
#include "typeset/svg_pages.h"
#include "typeset/tests/pdf_tools.h"

namespace svg_pages_test {

// The run record the writer functions under test read and fill.
tavlen::typeset::TypstRun run;

using tavlen::typeset::split_svg_pages;
using tavlen::typeset::svg_at_screen_scale;
using tavlen::typeset::testing::run_on_pdf;
using tavlen::typeset::testing::run_tool;
namespace fs = std::filesystem;
using tavlen::typeset::testing::TempFolder;

// Pages of three sizes, each with letters of its own, a picture on the second and a clipped shape on
// the third, so each page needs definitions the others do not; the third links back to the first.
// Filled, as a book's pages are: the fill gives a page its exact size.
constexpr const char* kThreePages =
    "#set page(width: 432pt, height: 648pt, fill: white)\n"
    "= Opening <opening>\nAbc abc abc.\n"
    "#page(width: 300pt, height: 400pt)[Xyz #box(image(bytes(\"<svg xmlns='http://www.w3.org/2000/svg' "
    "width='10' height='10'><rect width='10' height='10' fill='red'/></svg>\"), width: 1cm))]\n"
    "#page(width: 612.5pt, height: 792pt)[#box(clip: true, radius: 4pt, width: 20pt, height: 20pt, "
    "fill: gradient.linear(red, blue))[Qqq] #link(<opening>)[Back]]\n";

tavlen::Result<tavlen::engine::CompileOutput> typeset(const std::string& source,
                                                      tavlen::engine::OutputFormat format) {
  tavlen::engine::CompileOptions options;
  options.world.source = source;
  options.format = format;
  return tavlen::engine::preview_host().compile(options);
}

// "Page    2 size: 300 x 400 pts" → "300 x 400".
std::string pdf_page_size(const std::string& info, int page) {
  std::string key = "Page " + std::string(page < 10 ? "   " : "  ") + std::to_string(page) + " size:";
  auto at = info.find(key);
  if (at == std::string::npos) return "";
  auto begin = info.find_first_not_of(' ', at + key.size());
  return info.substr(begin, info.find(" pts", at) - begin);
}

std::string svg_page_size(const pugi::xml_node& root) {
  std::string width = root.attribute("width").value(), height = root.attribute("height").value();
  auto points = [](std::string text) { return text.substr(0, text.size() - 2); };
  return points(width) + " x " + points(height);
}

// Every "#id" the page names, and every id it defines.
void references(const pugi::xml_node& node, std::set<std::string>& named, std::set<std::string>& defined) {
  for (pugi::xml_node element : node.children()) {
    if (element.type() != pugi::node_element) continue;
    if (auto id = element.attribute("id")) defined.insert(id.value());
    for (const char* link : {"xlink:href", "href"}) {
      std::string value = element.attribute(link).value();
      if (!value.empty() && value[0] == '#') named.insert(value.substr(1));
    }
    for (pugi::xml_attribute attribute : element.attributes()) {
      std::string value = attribute.value();
      for (auto at = value.find("url(#"); at != std::string::npos; at = value.find("url(#", at + 1)) {
        named.insert(value.substr(at + 5, value.find(')', at) - at - 5));
      }
    }
    references(element, named, defined);
  }
}

TEST(SvgPages, SplitPagesMatchThePdfOfTheSameSource) {
  auto svg = typeset(kThreePages, tavlen::engine::OutputFormat::svg);
  ASSERT_TRUE(svg) << svg.error();
  auto pdf = typeset(kThreePages, tavlen::engine::OutputFormat::pdf);
  ASSERT_TRUE(pdf) << pdf.error();
  TempFolder folder("svg-pages");
  std::string info = run_on_pdf("pdfinfo", "-f 1 -l 3", pdf->bytes, folder.path);
  ASSERT_NE(info.find("Pages:           3"), std::string::npos) << info;

  auto pages = split_svg_pages(svg->bytes, static_cast<std::size_t>(svg->page_count));
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 3u);
  // What the whole defines (it names a few ids it never defines: the outline of a space, "#").
  std::set<std::string> whole_named, whole_defined;
  {
    pugi::xml_document whole;
    ASSERT_TRUE(whole.load_string(svg->bytes.c_str()));
    references(whole.document_element(), whole_named, whole_defined);
  }
  std::vector<std::set<std::string>> defined_per_page;
  for (size_t i = 0; i < pages->size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string((*pages)[i].c_str())) << (*pages)[i].substr(0, 300);
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "svg");
    EXPECT_EQ(svg_page_size(root), pdf_page_size(info, static_cast<int>(i + 1)));
    std::string view_box = "0 0 " + svg_page_size(root).replace(svg_page_size(root).find(" x "), 3, " ");
    EXPECT_EQ(std::string(root.attribute("viewBox").value()), view_box);
    int groups = 0;
    for (pugi::xml_node child : root.children("g")) {
      ++groups;
      EXPECT_FALSE(child.attribute("transform")) << "the page sits at the origin";
    }
    EXPECT_EQ(groups, 1);
    // A picture of a page: no text layer for selecting, no script.
    EXPECT_FALSE(root.select_node(".//*[local-name()='foreignObject']")) << (*pages)[i].substr(0, 300);
    EXPECT_FALSE(root.select_node(".//*[@onclick]"));
    std::set<std::string> named, defined;
    references(root, named, defined);
    for (const auto& id : named) {
      EXPECT_TRUE(defined.count(id) || !whole_defined.count(id)) << "missing definition " << id;
    }
    defined_per_page.push_back(defined);
  }
  // Each page carries only what it shows: the glyphs of one page are not in the others.
  for (size_t i = 0; i < defined_per_page.size(); ++i) {
    for (size_t j = 0; j < defined_per_page.size(); ++j) {
      if (i == j) continue;
      std::set<std::string> own;
      for (const auto& id : defined_per_page[i]) {
        if (!defined_per_page[j].count(id)) own.insert(id);
      }
      EXPECT_FALSE(own.empty()) << "page " << i + 1 << " defines nothing page " << j + 1 << " lacks";
    }
  }
}

TEST(SvgPages, RefusesWhatItCannotSplit) {
  auto svg = typeset(kThreePages, tavlen::engine::OutputFormat::svg);
  ASSERT_TRUE(svg) << svg.error();
  auto miscounted = split_svg_pages(svg->bytes, 4);
  ASSERT_FALSE(miscounted);
  EXPECT_EQ(miscounted.error(), "The typesetting engine's SVG holds 3 pages where the document has 4.");
  EXPECT_FALSE(split_svg_pages("<svg width=\"10pt\" height=\"10pt\"><g>", 1));
  EXPECT_FALSE(split_svg_pages("<html/>", 0));
  EXPECT_FALSE(split_svg_pages("<svg width=\"10pt\" height=\"10pt\"><g transform=\"rotate(90)\"/></svg>", 1));
}

// A chapter's SVG runs to megabytes, and its pages are written side by side: each still comes out
// in its place with its own definitions only.
TEST(SvgPages, PagesOfALargeDocumentKeepTheirOrderAndDefinitions) {
  const int kPages = 24;
  std::string svg = "<svg viewBox=\"0 0 100 " + std::to_string(100 * kPages) + "\" width=\"100\" height=\"" +
                    std::to_string(100 * kPages) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><defs>";
  for (int page = 0; page < kPages; ++page) {
    svg += "<path id=\"g" + std::to_string(page) + "\" d=\"M 0 0 L " + std::to_string(page) + " 1\"/>";
  }
  svg += "</defs>";
  for (int page = 0; page < kPages; ++page) {
    svg += "<g class=\"typst-page\" transform=\"translate(0, " + std::to_string(100 * page) +
           ")\" data-page-width=\"100\" data-page-height=\"100\">";
    for (int use = 0; use < 1500; ++use) {
      svg += "<use href=\"#g" + std::to_string(page) + "\" x=\"" + std::to_string(use % 90) + "\" y=\"1\"/>";
    }
    svg += "</g>";
  }
  svg += "</svg>";
  ASSERT_GT(svg.size(), 1u << 20);

  auto pages = split_svg_pages(svg, kPages);
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), static_cast<std::size_t>(kPages));
  for (int page = 0; page < kPages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string((*pages)[page].c_str()));
    std::set<std::string> named, defined;
    references(doc.document_element(), named, defined);
    const std::set<std::string> own = {"g" + std::to_string(page)};
    EXPECT_EQ(named, own);
    EXPECT_EQ(defined, own);
    EXPECT_STREQ(doc.document_element().attribute("viewBox").value(), "0 0 100 100");
  }
}

// A page's own tags come out with their attributes in single quotes, which a JSON string carries
// without escapes, and read back as the engine wrote them: a "'" in a value, escaped quotes and a
// ">" keep their meaning, a text keeps its double quotes, and only the viewer's parts and the
// page's offset are gone.
TEST(SvgPages, PageTagsAreSingleQuotedAndReadAsTheEngineWroteThem) {
  const std::string svg =
      R"svg(<svg viewBox="0 0 100 200" width="100" height="200" xmlns="http://www.w3.org/2000/svg" )svg"
      R"svg(xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:h5="http://www.w3.org/1999/xhtml">)svg"
      R"svg(<defs class="glyph"><path id="g0" d="M 0 0 L 1 1" data-note="it's &quot;a&gt;b&quot; > c"/></defs>)svg"
      R"svg(<g class="typst-page" transform="translate(0, 0)" data-page-width="100" data-page-height="100">)svg"
      R"svg(<g transform="translate(2, 3)" class="typst-text"><use xlink:href="#g0" x="0" y="0"/>)svg"
      R"svg(<foreignObject x="0" y="0" width="9" height="9"><h5:div class="tsel">“Shown” "twice"</h5:div></foreignObject>)svg"
      R"svg(<path class="pseudo-link" d="M 1 1 L 2 2" onclick="handleTypstLocation(this, 2, 0, 0)"/>)svg"
      R"svg(<text x='1' y="2">say "hi" it's</text></g></g>)svg"
      R"svg(<g class="typst-page" transform="translate(0, 100)" data-page-width="100" data-page-height="100"><g/></g>)svg"
      "</svg>";
  auto pages = split_svg_pages(svg, 2);
  ASSERT_TRUE(pages) << pages.error();
  const std::string& page = pages->front();
  // The page's group, then its definitions, each from its first tag.
  for (const char* first : {"<g class=", "<path id="}) {
    const std::string own = page.substr(page.find(first), page.find("</", page.find(first)) - page.find(first));
    EXPECT_EQ(own.find("=\""), std::string::npos) << own;
  }

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(page.c_str())) << page;
  const pugi::xml_node root = doc.document_element();
  const pugi::xml_node group = root.child("g");
  EXPECT_FALSE(group.attribute("transform"));
  EXPECT_STREQ(group.attribute("data-page-width").value(), "100");
  const pugi::xml_node text = group.child("g");
  EXPECT_STREQ(text.attribute("transform").value(), "translate(2, 3)");
  EXPECT_STREQ(text.child("use").attribute("xlink:href").value(), "#g0");
  EXPECT_FALSE(text.child("foreignObject"));
  const pugi::xml_node link = text.child("path");
  EXPECT_STREQ(link.attribute("d").value(), "M 1 1 L 2 2");
  EXPECT_FALSE(link.attribute("onclick"));
  EXPECT_STREQ(text.child("text").attribute("x").value(), "1");
  EXPECT_STREQ(text.child("text").child_value(), R"(say "hi" it's)");
  const pugi::xml_node glyph = root.child("defs").child("path");
  EXPECT_STREQ(glyph.attribute("id").value(), "g0");
  EXPECT_STREQ(glyph.attribute("data-note").value(), R"(it's "a>b" > c)");
}

TEST(SvgPages, ScreenScaleRewritesOnlyTheRootSize) {
  struct Case {
    const char* svg;
    float scale;
    const char* expected;
  };
  const Case cases[] = {
      {R"(<svg viewBox="0 0 432 648" width="432pt" height="648pt"><rect width="5pt" height="6pt"/></svg>)", 1.0f,
       R"(<svg viewBox="0 0 432 648" width="576" height="864"><rect width="5pt" height="6pt"/></svg>)"},
      {R"(<svg width="432pt" height="648pt">)", 2.0f, R"(<svg width="1152" height="1728">)"},
      // 0.375 x 1.3333334 = 0.5000000 rounds away from zero.
      {R"(<svg width="0.375pt" height="1.125pt">)", 1.0f, R"(<svg width="1" height="2">)"},
      {R"(<svg width="100%" height="648pt">)", 2.0f, R"(<svg width="100%" height="648pt">)"},
      {R"(<svg width="432pt" height="100%">)", 1.0f, R"(<svg width="576" height="100%">)"},
      {R"(<svg width="pt" height="abcpt">)", 1.0f, R"(<svg width="0" height="0">)"},
      {R"(<svg viewBox="0 0 1 1">)", 2.0f, R"(<svg viewBox="0 0 1 1">)"},
  };
  for (const auto& c : cases) {
    std::string svg = c.svg;
    svg_at_screen_scale(svg, c.scale);
    EXPECT_EQ(svg, c.expected) << c.svg;
  }
}

TEST(SvgPages, SectionPreviewIsSizedForTheWindowsScale) {
  tavlen::style::ProjectStyleConfig style = tavlen::style::default_project_style();
  style.print_specs.page_size = tavlen::style::PageSize::us6x9;
  tavlen::compile::Section section;
  section.id = "c1";
  section.title = "The Harbour";
  section.kind = "chapter";
  section.opens_chapter = true;
  section.chapter_number = 1;
  section.content =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"The lamp was lit."}]}]})";
  tavlen::compile::CompileMeta meta;
  const tavlen::compile::PreviewCitations citations;
  tavlen::typeset::SectionPreviewInput input{section, style, meta, "/nonexistent", nullptr, citations};

  for (float scale : {2.0f, 0.5f}) {
    auto pages = tavlen::typeset::build_section_svg_pages(input, nullptr, std::nullopt, scale, tavlen::engine::preview_host());
    ASSERT_TRUE(pages) << pages.error();
    ASSERT_FALSE(pages->empty());
    const char* expected = scale == 2.0f ? R"(width="1152" height="1728")" : R"(width="576" height="864")";
    for (const auto& svg : *pages) EXPECT_NE(svg.find(expected), std::string::npos) << svg.substr(0, 300);
  }
}

// The lines of `text` (pdftotext -layout's output) from the one that holds `first` to the one that
// holds `last`, each with its runs of spaces made one and trimmed.
std::vector<std::string> lines_between(const std::string& text, const std::string& first, const std::string& last) {
  std::vector<std::string> lines;
  bool inside = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line;
    for (char c : text.substr(at, end - at)) {
      if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
      line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // A hyphen the line breaker added reads as a soft hyphen in one file and "-" in the other.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\u00AD") == 0) line.replace(line.size() - 2, 2, "-");
    at = end + 1;
    inside = inside || line.find(first) != std::string::npos;
    if (!inside || line.empty()) continue;
    lines.push_back(line);
    if (line.find(last) != std::string::npos) break;
  }
  return lines;
}

// The preview shows the lines the export prints: both sources open with the same head, so both
// break lines first-fit.
TEST(SvgPages, SectionPreviewBreaksLinesAsTheExportPrints) {
  TempFolder temp("preview-lines");
  // Words of many lengths, so that a line breaker that looks ahead would choose other breaks.
  const char* kWords[] = {"Harbour", "a", "lanterns", "of", "the", "unremarkable", "quay", "stood", "in",
                          "rain", "extraordinarily", "long", "while", "gulls", "circled", "overhead"};
  std::string text = "Opening";
  for (int i = 0; i < 160; ++i) text += std::string(" ") + kWords[(i * 7 + i / 3) % 16];
  text += " Closing.";
  auto book = tavlen::compile::testing::Book::make();
  book.add("", "One", "chapter", tavlen::compile::testing::body({tavlen::compile::testing::para(text)}));
  tavlen::style::ProjectStyleConfig style;
  style.print_specs.page_size = tavlen::style::PageSize::us6x9;
  style.print_specs.has_bleed = false;
  style.first_para = tavlen::style::FirstPara::plain;
  const fs::path out = temp.path / "book.pdf";
  auto exported = tavlen::typeset::testing::compile_pdf(book.db, style, out);
  ASSERT_TRUE(exported) << exported.error();

  auto sections = tavlen::compile::walk_draft_with_config(book.db);
  ASSERT_TRUE(sections) << sections.error();
  tavlen::compile::CompileMeta meta;
  meta.title = "A Book";
  meta.language = "en";
  const tavlen::compile::PreviewCitations no_citations;
  const std::string source = tavlen::typeset::section_preview_source(run,
      {sections->front(), style, meta, temp.path.string(), &*sections, no_citations});
  auto preview = tavlen::typeset::compile_world_to_pdf(tavlen::typeset::ProofWorld::make(source, run.build, nullptr), tavlen::engine::shared_host());
  ASSERT_TRUE(preview) << preview.error();

  const auto printed = lines_between(run_tool("pdftotext -layout '" + out.string() + "' -"), "Opening", "Closing.");
  const auto previewed =
      lines_between(run_on_pdf("pdftotext", "-layout", preview->bytes, temp.path, "-"), "Opening", "Closing.");
  ASSERT_GT(printed.size(), 10u);
  EXPECT_EQ(previewed, printed);
}

}  // namespace svg_pages_test
