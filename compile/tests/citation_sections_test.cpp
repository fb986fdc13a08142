// The citations of a build over its sections: when there is a plan at all, the references
// sections it settles, and the citations in front of a section.
#include "compile/citation_sections.h"

#include <gtest/gtest.h>

#include "common/json.h"
#include "compile/tests/section_fixture.h"

namespace tavlen::compile {
namespace {

using testing::section;

Json cite(const std::string& source) { return Json{{"type", "citationRef"}, {"attrs", {{"sourceId", source}}}}; }

// A document whose paragraphs hold the given citations, one paragraph each, the last one nested in
// a quotation.
std::string citing(std::vector<std::string> sources) {
  Json blocks = Json::array();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    Json para{{"type", "paragraph"}, {"content", Json::array({cite(sources[i])})}};
    blocks.push_back(i + 1 == sources.size() ? Json{{"type", "blockquote"}, {"content", Json::array({para})}} : para);
  }
  return Json{{"type", "doc"}, {"content", blocks}}.dump();
}

std::vector<std::string> ids_and_titles(const std::vector<Section>& sections) {
  std::vector<std::string> out;
  for (const Section& s : sections) out.push_back(s.id + ":" + s.title);
  return out;
}

TEST(CitationSections, ReferencesSectionsSettle) {
  const std::vector<Section> book = {section("r1", "references"), section("c", "chapter"), section("r2", "references"),
                                     section("i", "index")};
  struct Case {
    std::optional<std::string> title;
    std::vector<std::string> want;
  } cases[] = {
      {"Sources", {"r1:Sources", "c:c", "i:i"}},
      {std::nullopt, {"c:c", "i:i"}},
  };
  for (const auto& c : cases) {
    auto settled = book;
    settle_references_sections(settled, c.title);
    EXPECT_EQ(ids_and_titles(settled), c.want);
  }
}

TEST(CitationSections, CitationsBeforeASection) {
  const std::vector<Section> book = {section("a", "chapter", citing({"x", "y"})), section("b", "chapter", citing({"z"})),
                                     section("c", "chapter", "not json")};
  EXPECT_EQ(citations_before(book, "a"), 0u);
  EXPECT_EQ(citations_before(book, "b"), 2u);  // the nested one counts
  EXPECT_EQ(citations_before(book, "c"), 3u);
  EXPECT_EQ(citations_before(book, "nowhere"), 3u);  // no such section: every citation of the book

  // Only citations the plan collects count: none without a source id, none inside a note body.
  const Json bare = Json{{"type", "citationRef"}};
  const Json note = Json{{"type", "doc"}, {"content", Json::array({Json{{"type", "paragraph"},
                                                                        {"content", Json::array({cite("x")})}}})}};
  const Json footnote = Json{{"type", "footnoteRef"}, {"attrs", {{"noteContent", note.dump()}}}};
  const Json uncounted = Json{{"type", "doc"},
                              {"content", Json::array({Json{{"type", "paragraph"},
                                                            {"content", Json::array({cite(""), bare, footnote})}}})}};
  const std::vector<Section> odd = {section("a", "chapter", uncounted.dump()), section("b", "chapter", citing({"y"}))};
  EXPECT_EQ(citations_before(odd, "b"), 0u);
}

TEST(CitationSections, APreviewStartsAfterTheBooksCitationsOnlyForASectionOfTheBook) {
  const std::vector<Section> book = {section("a", "chapter", citing({"x", "y"})),
                                     section("b", "chapter", citing({"z"}))};
  const Section outside = section("research", "chapter", citing({"z"}));
  std::vector<citations::CitationSource> sources;
  for (const char* id : {"x", "y", "z"}) {
    citations::CitationSource source;
    source.id = id;
    source.title = std::string("Book ") + id;
    sources.push_back(source);
  }
  style::ProjectStyleConfig on;
  on.citations.enabled = true;
  const PreviewCitations in_book = preview_citations(book[1], &book, on, sources, engine::shared_host());
  ASSERT_TRUE(in_book.plan);
  EXPECT_EQ(in_book.before, 2u);
  EXPECT_EQ(preview_citations(outside, &book, on, sources, engine::shared_host()).before, 0u);
  EXPECT_EQ(preview_citations(book[1], nullptr, on, sources, engine::shared_host()).before, 0u);
  // Without a plan nothing is cited, so the book in front is not counted.
  style::ProjectStyleConfig off;
  const PreviewCitations unplanned = preview_citations(book[1], &book, off, sources, engine::shared_host());
  EXPECT_FALSE(unplanned.plan);
  EXPECT_EQ(unplanned.before, 0u);
}

TEST(CitationSections, NoPlanWithoutSomethingToCite) {
  citations::CitationSource source;
  source.id = "x";
  source.title = "A Book";
  citations::CitationSource uncited = source;
  uncited.include_uncited = true;
  style::ProjectStyleConfig on;
  on.citations.enabled = true;
  // A custom style without a file cannot be loaded: every case that gets as far as the builder fails.
  on.citations.style = style::CitationStyleId::custom;
  style::ProjectStyleConfig off = on;
  off.citations.enabled = false;
  const std::vector<Section> citing_book = {section("a", "chapter", citing({"x"}))};
  const std::vector<Section> silent_book = {section("a", "chapter")};

  struct Case {
    const char* what;
    const std::vector<Section>& book;
    const style::ProjectStyleConfig& style;
    std::vector<citations::CitationSource> sources;
    bool reaches_builder;
  } cases[] = {
      {"citations off", citing_book, off, {source}, false},
      {"no sources", citing_book, on, {}, false},
      {"nothing cited, nothing listed uncited", silent_book, on, {source}, false},
      {"nothing cited but a source listed uncited", silent_book, on, {uncited}, true},
      {"a citation", citing_book, on, {source}, true},
  };
  for (const auto& c : cases) {
    auto plan = try_citation_plan_for_sections(c.book, c.style, c.sources, engine::shared_host());
    if (c.reaches_builder) {
      ASSERT_FALSE(plan) << c.what;
      EXPECT_EQ(citation_fallback_message(plan.error()), "falling back to no citations \u2014 No custom .csl file selected.");
    } else {
      ASSERT_TRUE(plan) << c.what;
      EXPECT_FALSE(*plan) << c.what;
    }
    EXPECT_FALSE(build_citation_plan_for_sections(c.book, c.style, c.sources, engine::shared_host())) << c.what;
  }
}

}  // namespace
}  // namespace tavlen::compile
