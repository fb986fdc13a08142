// Scene pages: where a chapter is cut, the anchors and offsets each piece keeps, and the pieces
// that would be blank pages.
#include <gtest/gtest.h>

#include "epub/scene_pages.h"
#include "epub/tests/epub_fixture.h"

namespace tavlen::epub {
namespace {

using testing::section;
using testing::tiptap;

compile::Section chapter(std::string id, const std::vector<std::string>& blocks) {
  auto s = section(std::move(id), "Chapter", "chapter", tiptap(blocks));
  s.opens_chapter = true;
  s.chapter_number = 3;
  return s;
}

TEST(ScenePages, ScenesBecomeFilesWithTheirAnchors) {
  const auto out = expand_sections_for_scene_pages({chapter("c", {"p:a", "p:b", "---", "h:H", "p:c"})}, true);
  ASSERT_EQ(out.sections.size(), 2u);
  EXPECT_EQ(out.heading_offsets, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(out.anchor_map, (std::map<std::string, std::uint32_t>{{"c#h-1", 1}, {"c#h-2", 1}, {"c#h-4", 2}, {"c#h-5", 2}}));
  EXPECT_EQ(out.section_map, (std::map<std::string, std::uint32_t>{{"c", 1}}));
  EXPECT_TRUE(out.sections[0].opens_chapter);
  EXPECT_EQ(out.sections[0].chapter_number, 3u);
  EXPECT_FALSE(out.sections[1].opens_chapter);
  EXPECT_EQ(out.sections[1].chapter_number, std::nullopt);
  EXPECT_EQ(out.sections[1].content, tiptap({"h:H", "p:c"}));
}

TEST(ScenePages, EmptyPiecesMakeNoFileButTheFirst) {
  struct Case {
    std::vector<std::string> blocks;
    std::vector<std::size_t> offsets;
  };
  const Case cases[] = {
      {{"p:a", "---"}, {0}},                   // a final break
      {{"p:a", "---", "---", "p:b"}, {0, 3}},  // two breaks in a row
      {{"---", "p:a"}, {0, 1}},                // the first piece stays: it opens the chapter
  };
  for (const Case& c : cases) {
    const auto out = expand_sections_for_scene_pages({chapter("c", c.blocks), section("n", "Next", "chapter")}, true);
    std::vector<std::size_t> want = c.offsets;
    want.push_back(0);  // the next chapter, kept whole
    EXPECT_EQ(out.heading_offsets, want);
    EXPECT_EQ(out.section_map.at("n"), out.sections.size());
  }
}

TEST(ScenePages, SectionsKeptWhole) {
  auto front = chapter("f", {"p:a", "---", "p:b"});
  front.is_front_matter = true;
  const std::vector<compile::Section> book = {front, section("bad", "Bad", "chapter", "{not json"),
                                              section("empty", "Empty", "chapter", tiptap({})),
                                              chapter("c", {"p:a", "---", "p:b"})};
  const auto on = expand_sections_for_scene_pages(book, true);
  EXPECT_EQ(on.sections.size(), 5u);  // only the last chapter is cut
  const auto off = expand_sections_for_scene_pages(book, false);
  EXPECT_EQ(off.sections.size(), 4u);
  EXPECT_TRUE(off.anchor_map.empty());
  EXPECT_EQ(off.section_map.at("c"), 4u);
}

}  // namespace
}  // namespace tavlen::epub
