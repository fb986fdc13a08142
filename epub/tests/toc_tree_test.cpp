// The contents tree: which sections enter it, how parts hold chapters and sections hold headings,
// and where its links point.
#include <gtest/gtest.h>

#include "epub/build_state.h"
#include "epub/contents_pages.h"
#include "epub/toc_tree.h"
#include "epub/tests/epub_fixture.h"

namespace tavlen::epub {
namespace toc_tree_test {

// The run record the renderers under test read and fill.
EpubRun run;

using testing::section;

TEST(TocTree, Eligibility) {
  auto foreword = section("f", "Foreword", "foreword");
  foreword.is_front_matter = true;
  auto title = section("t", "Book Two", "title_page");
  title.is_front_matter = true;
  auto scoped = title;
  // A title page with a book scope is the exception: it gets a line on the contents page too.
  scoped.book_scope = "Book Two";
  auto copyright = section("c", "Copyright", "copyright");
  copyright.is_front_matter = true;
  auto contents = section("k", "Contents", "toc");
  contents.is_front_matter = true;
  struct Case {
    compile::Section section;
    bool flag, nav, page;
  };
  const Case cases[] = {
      {foreword, false, false, false}, {foreword, true, true, true},
      {section("s", "Scene", "scene"), false, true, true}, {section("x", "Note", "note"), false, false, false},
      {title, false, true, false},     {scoped, false, true, true},
      {copyright, false, true, false}, {contents, false, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toc_eligible(c.section, c.flag), c.nav) << c.section.kind;
    EXPECT_EQ(toc_page_eligible(c.section, c.flag), c.page) << c.section.kind;
  }
}

// The part takes its own headings first and then its chapters. "Lost" names a part that is not in
// the book and is left out of the tree, which is why four sections give two top-level nodes.
TEST(TocTree, PartsHoldChaptersAfterTheirHeadingsAndHeadingsNest) {
  auto part = section("P", "Part", "part", testing::tiptap({"h:Part heading"}));
  auto one = section("1", "One", "chapter");
  one.part_id = "P";
  auto lost = section("2", "Lost", "chapter");
  lost.part_id = "nowhere";
  // Headings 3, 2, 3.
  Json blocks = Json::array();
  // The first level 3 heading has no level 2 above it, so it stays at the top; the second goes
  // under the level 2 heading before it.
  for (int level : {3, 2, 3}) {
    blocks.push_back({{"type", "subheading"}, {"attrs", {{"level", level}}},
                      {"content", {{{"type", "text"}, {"text", "L" + std::to_string(level)}}}}});
  }
  auto three = section("3", "Three", "chapter", Json{{"type", "doc"}, {"content", blocks}}.dump());
  style::ProjectStyleConfig style;
  const std::vector<compile::Section> book = {part, one, lost, three};
  compile::SectionBodies bodies;
  const auto tree = build_toc_tree(book, style, toc_eligible, true, 3, bodies);
  ASSERT_EQ(tree.size(), 2u);
  ASSERT_EQ(tree[0].children.size(), 2u);
  EXPECT_EQ(tree[0].children[0].heading->first, "Part heading");
  EXPECT_EQ(tree[0].children[1].section->id, "1");
  const auto& headings = tree[1].children;
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_EQ(headings[0].heading->second, "h-1");
  EXPECT_EQ(headings[1].heading->second, "h-2");
  ASSERT_EQ(headings[1].children.size(), 1u);
  EXPECT_EQ(headings[1].children[0].heading->second, "h-3");
  // With the depth cut to 2 both level 3 headings drop out, leaving one child.
  EXPECT_EQ(build_toc_tree(book, style, toc_eligible, true, 2, bodies)[1].children.size(), 1u);
}

// Checks the order of lookup: with empty maps the position decides, then the section map overrides
// it, and the anchor map overrides both for a heading.
TEST(TocTree, LinksFollowTheBuildsFileMaps) {
  run = EpubRun{};
  auto chapter = section("c", "C", "chapter", testing::tiptap({"p:a", "h:H"}));
  const std::vector<compile::Section> book = {section("x", "X", "chapter"), chapter};
  compile::SectionBodies bodies;
  const auto tree = build_toc_tree(book, style::ProjectStyleConfig{}, toc_eligible, true, 2, bodies);
  EXPECT_EQ(file_number_for(run, tree[1]), 2u);  // no maps: position + 1
  run.file_number_of["c"] = 5;
  // A heading's key is its section id, "#" and its anchor. The anchor counts blocks, not headings:
  // H is the first heading but the second block, hence "h-2". File 6 differs from the section's
  // file 5, as when a long section is split.
  run.anchor_file_of["c#h-2"] = 6;
  EXPECT_EQ(file_number_for(run, tree[1]), 5u);
  EXPECT_EQ(file_number_for(run, tree[1].children[0]), 6u);
  std::string items;
  render_nav_items(run, tree, items, "");
  EXPECT_NE(items.find("<a href=\"section-0006.xhtml#h-2\">H</a>"), std::string::npos) << items;
  run = EpubRun{};
}

// The two renderers treat a blank title differently: the generated page falls back to "Contents",
// while the book's own contents page prints the blanks as given.
TEST(TocTree, ContentsTitles) {
  style::ProjectStyleConfig style;
  style.special_pages.toc.title_text = "  ";
  EXPECT_NE(render_generated_contents_page(run, {}, style).find("<h1>Contents</h1>"), std::string::npos);
  // The contents page's title takes the special pages' title attribute, its list the block one.
  EXPECT_EQ(render_toc_content(run, {}, style),
            "<section epub:type=\"toc\" role=\"doc-toc\">\n  <h1 style=\"font-size: 1.80em; font-weight: 400; "
            "font-style: normal; text-align: left;\">  </h1>\n  <nav>\n    <ol class=\"toc-list\">\n    </ol>\n  "
            "</nav>\n</section>");
  style.special_pages.toc.title_style.bold = true;
  // The multiplier scales the heading's base size: 1.80em times 1.5 gives the 2.70em expected
  // below.
  style.special_pages.toc.title_style.font_size_multiplier = 1.5f;
  style.special_pages.toc.body_style.italic = true;
  const std::string styled = render_toc_content(run, {}, style);
  EXPECT_NE(styled.find("<h1 style=\"font-size: 2.70em; font-weight: 700; font-style: normal; text-align: left;\">"),
            std::string::npos)
      << styled;
  EXPECT_NE(styled.find("<nav style=\"font-style: italic;\">"), std::string::npos) << styled;
}

}  // namespace toc_tree_test
}  // namespace tavlen::epub
