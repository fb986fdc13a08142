// Page estimates of the printed book and the Word file, on the worked books and their edges.
#include "compile/page_estimates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include <string>
#include <vector>

using namespace tavlen;
using tavlen::compile::Section;

namespace {

// Ten chapters of 6000 words each, with `breaks` scene breaks spread over them.
std::vector<Section> ten_chapters(int breaks = 0) {
  // Chapter i takes breaks i, i + 10, i + 20 and so on below `breaks`: 30 gives three to each
  // chapter, 12 gives two to the first two and one to the rest. The word count is set by hand and
  // doesn't match the single word in the content.
  std::vector<Section> sections;
  for (int i = 0; i < 10; ++i) {
    Section s;
    s.id = "c" + std::to_string(i);
    s.title = "Chapter " + std::to_string(i + 1);
    s.kind = "chapter";
    s.opens_chapter = true;
    s.word_count = 6000;
    std::string content = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Words."}]})";
    for (int b = i; b < breaks; b += 10) content += R"(,{"type":"sceneBreak"})";
    s.content = content + "]}";
    sections.push_back(s);
  }
  return sections;
}

// The side margins leave 6 - 0.75 - 0.625 = 4.625 inches of text width, the figure used in the
// title sum further down. One body line is 11 * 1.3 = 14.3 points high. Changing a value here
// shifts the exact page counts below.
style::ProjectStyleConfig worked_style() {
  style::ProjectStyleConfig style;
  style.print_specs.page_size = style::PageSize::us6x9;
  style.print_specs.margin_top_in = 0.875f;
  style.print_specs.margin_bottom_in = 0.75f;
  style.print_specs.margin_inner_in = 0.75f;
  style.print_specs.margin_outer_in = 0.625f;
  style.body_size_pt = 11.0f;
  style.body_text.line_height = 1.3f;
  style.body_text.hyphenate = true;
  style.body_text.text_align = "justify";
  style.body_text.para_style = style::ParaStyle::indented;
  style.chapter_header.sink_pct = 25;
  return style;
}

}  // namespace

TEST(PageEstimates, WorkedBooks) {
  auto justified = worked_style();
  EXPECT_EQ(compile::estimate_page_count(ten_chapters(), justified), 159u);

  auto left = worked_style();
  left.body_text.text_align = "left";
  // Only the alignment differs from the justified case, and it costs three pages over 60,000
  // words.
  EXPECT_EQ(compile::estimate_page_count(ten_chapters(), left), 162u);

  auto unhyphenated = left;
  unhyphenated.body_text.hyphenate = false;
  // Only a lower bound is held here: turning hyphenation off may add pages but must not save them.
  EXPECT_GE(compile::estimate_page_count(ten_chapters(), unhyphenated), 162u);

  // The Word estimate takes no style, so the print settings can't affect it; the 30 breaks put
  // three in each chapter.
  EXPECT_EQ(compile::estimate_docx_page_count(ten_chapters(30)), 194u);
}

TEST(PageEstimates, EmptyAndBrokenBooksStillHaveOnePage) {
  EXPECT_EQ(compile::estimate_page_count({}, worked_style()), 1u);
  EXPECT_EQ(compile::estimate_docx_page_count({}), 1u);

  // A style whose numbers make the sum no number still answers a page.
  auto broken = worked_style();
  // With both at zero a body line has no height, and dividing by it gives infinity or no number.
  // Converting such a float to an integer is undefined in C++, so it has to be caught before the
  // conversion.
  broken.body_text.line_height = 0.0f;
  broken.body_size_pt = 0.0f;
  Section s;
  // Content that can't be parsed must not throw out of the estimate either.
  s.content = "not json";
  s.opens_chapter = true;
  EXPECT_GE(compile::estimate_page_count({s}, broken), 1u);
}

TEST(PageEstimates, LongTitlesAndFullPagePicturesAddPages) {
  auto style = worked_style();
  // One chapter of nothing but a title: ct = max(0.7 * 4.625 * 72 / (0.4704 * 20), 5) = 24.78...
  auto with_title = [&](std::string title) {
    Section s;
    s.opens_chapter = true;
    s.title = std::move(title);
    return std::vector<Section>{s};
  };
  std::uint32_t short_title = compile::estimate_page_count(with_title("Short"), style);
  // 3 lines of heading: 2 extra lines of 20 * 1.15 / (11 * 1.3) body lines each.
  std::uint32_t three_lines = compile::estimate_page_count(with_title(std::string(60, 'x')), style);
  EXPECT_EQ(short_title, 1u);
  EXPECT_EQ(three_lines, 1u);  // the extra lines are a fraction of a page
  auto many = with_title(std::string(60, 'x'));
  // The vector may grow while it copies its own first element, which push_back allows. With 41
  // chapters the extra heading lines come to about 132 body lines, enough to show as whole pages.
  for (int i = 0; i < 40; ++i) many.push_back(many.front());
  auto many_short = with_title("Short");
  for (int i = 0; i < 40; ++i) many_short.push_back(many_short.front());
  EXPECT_GT(compile::estimate_page_count(many, style), compile::estimate_page_count(many_short, style));

  struct Case {
    const char* content;
    std::optional<std::string> picture;
    // Average pages for one picture, with halves for the blank page that may be needed before it.
    // An unset path and an empty one both mean no picture and add nothing.
    float pages;
  } cases[] = {
      {R"({"type":"doc","fullPageImage":{"span":"spread"}})", "a.png", 2.5f},
      {R"({"type":"doc","fullPageImage":{"beginOn":"next"}})", "a.png", 1.0f},
      {R"({"type":"doc","fullPageImage":{"beginOn":"left"}})", "a.png", 1.5f},
      {R"({"type":"doc"})", "a.png", 1.5f},
      {R"({"type":"doc","fullPageImage":{"span":"spread"}})", std::nullopt, 0.0f},
      {R"({"type":"doc","fullPageImage":{"span":"spread"}})", "", 0.0f},
  };
  for (const auto& c : cases) {
    // Four picture pages next to a book whose own sum is a whole number of pages apart.
    std::vector<Section> book;
    // Four pictures turn the halves into whole pages: 4 * 1.5 = 6 and 4 * 2.5 = 10. Rounding each
    // picture up by itself would give 8 and 12 and fail.
    for (int i = 0; i < 4; ++i) {
      Section picture;
      picture.kind = "full_page_image";
      picture.content = c.content;
      picture.title_image_path = c.picture;
      book.push_back(picture);
    }
    // The cases without a picture sum to 0 and are lifted to the minimum of one page.
    auto expected = static_cast<std::uint32_t>(std::max(1.0f, std::ceil(4 * c.pages)));
    EXPECT_EQ(compile::estimate_page_count(book, style), expected) << c.content;
  }
}

TEST(PageEstimates, NodesAreCountedAtEveryDepth) {
  auto doc = document::TiptapDoc::parse(
      R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph"},)"
      R"({"type":"blockquote","content":[{"type":"paragraph"}]}]},{"type":"horizontalRule"},{"type":"sceneBreak"}]})");
  // walk adds to the counter it is given, so both start at zero and gather over the top-level
  // nodes.
  std::uint32_t paragraphs = 0, breaks = 0;
  for (const auto& node : doc.content) {
    compile::count_node_types::walk(node, {"paragraph"}, paragraphs);
    // The rule and the scene break are top-level nodes themselves, so walk has to count the node
    // it starts from as well as those inside it.
    compile::count_node_types::walk(node, {"horizontalRule", "sceneBreak"}, breaks);
  }
  EXPECT_EQ(paragraphs, 2u);
  EXPECT_EQ(breaks, 2u);
}

TEST(PageEstimates, WordsOfInlineNodes) {
  using document::TiptapNode;
  struct Case {
    std::vector<TiptapNode> nodes;
    std::uint32_t words;
  } cases[] = {
      {{TiptapNode::text_node("two  words")}, 2},
      {{TiptapNode::text_node(" \t\u00a0\u3000 ")}, 0},
      {{TiptapNode::text_node("spl"), TiptapNode::text_node("it")}, 2},  // counted per node
      {{TiptapNode::text_node("one"), TiptapNode::hard_break(), TiptapNode::text_node("\u2003two three")}, 3},
      {{}, 0},
  };
  // The no-break, ideographic and em spaces separate words just as a plain space does, and a hard
  // break adds no word of its own.
  for (const auto& c : cases) EXPECT_EQ(compile::para_word_count(c.nodes), c.words);
}
