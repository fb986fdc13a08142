// The citation plan on the real engine host and its CSL processor.
#include <gtest/gtest.h>

#include "citations/citation_plan.h"

namespace tavlen::citations {
namespace {

using style::CitationStyleId;
using style::CitationsConfig;

CitationSource book(std::string id, std::vector<std::string> authors, std::string title, std::string year) {
  CitationSource s;
  s.id = std::move(id);
  s.source_type = "book";
  s.authors = std::move(authors);
  s.title = std::move(title);
  s.year = std::move(year);
  s.publisher = "Penguin";
  return s;
}

std::vector<CitationSource> abc_sources() {
  CitationSource c = book("C", {"Cole, Ann"}, "Uncited Work", "2001");
  c.include_uncited = true;
  CitationSource b = book("B", {"Baker, Tom"}, "Second Book", "2010");
  b.source_type = "article-journal";
  b.container_title = "Journal of Things";
  b.doi = "10.1000/xyz";
  return {book("A", {"Adams, Zoe"}, "First Book", "2020"), b, c, book("D", {"Dunn, Al"}, "Never Listed", "1999")};
}

CitationsConfig config(CitationStyleId id, std::string title = "") {
  CitationsConfig c;
  c.enabled = true;
  c.style = id;
  c.bibliography_title = std::move(title);
  return c;
}

std::string plain(const Runs& runs) {
  std::string out;
  for (const auto& r : runs) out += r.text;
  return out;
}

const std::vector<CitationUse> kUses = {{"A", ""}, {"A", " 12 "}, {"nobody", ""}, {"B", ""}};

TEST(CitationPlanOnHost, NumberedStyleLabelsEveryEntry) {
  engine::EngineHost host;
  auto plan = build_plan(kUses, abc_sources(), config(CitationStyleId::ieee), host);
  ASSERT_TRUE(plan.ok()) << plan.error();
  ASSERT_EQ(plan->citations.size(), 4u);
  EXPECT_EQ(plain(plan->citations[0]), "[1]");
  EXPECT_EQ(plain(plan->citations[1]), "[1, p. 12]");
  EXPECT_TRUE(plan->citations[2].empty());
  EXPECT_EQ(plain(plan->citations[3]), "[2]");
  EXPECT_FALSE(plan->note_style);
  EXPECT_EQ(plan->title, "References");

  ASSERT_EQ(plan->bibliography.size(), 3u);  // D is neither cited nor marked
  ASSERT_EQ(plan->labels.size(), 3u);
  std::vector<std::string> labels;
  for (const auto& label : plan->labels) labels.push_back(label ? plain(*label) : "(none)");
  EXPECT_EQ(labels, (std::vector<std::string>{"[1]", "[2]", "[3]"}));
  EXPECT_NE(plain(plan->bibliography[2]).find("Uncited Work"), std::string::npos);
  EXPECT_FALSE(plain(plan->bibliography[0]).starts_with(" "));
  ASSERT_TRUE(label_column_em(*plan));
  EXPECT_FLOAT_EQ(*label_column_em(*plan), 2.25f);

  // The title is in italics and the DOI is a link.
  bool italic_title = false, doi_link = false;
  for (const auto& entry : plan->bibliography) {
    for (const auto& r : entry) {
      italic_title |= r.italic && r.text == "First Book";
      doi_link |= r.link == "https://doi.org/10.1000/xyz" && r.text == "10.1000/xyz";
    }
  }
  EXPECT_TRUE(italic_title);
  EXPECT_TRUE(doi_link);
}

TEST(CitationPlanOnHost, NoteStyleNumbersOnlyResolvedUses) {
  engine::EngineHost host;
  std::vector<CitationUse> uses = {{"A", ""}, {"nobody", ""}, {"A", "5"}, {"B", ""}};
  auto plan = build_plan(uses, abc_sources(), config(CitationStyleId::chicago_notes, "  Sources  "), host);
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_TRUE(plan->note_style);
  EXPECT_EQ(plan->title, "Sources");
  ASSERT_EQ(plan->citations.size(), 4u);
  EXPECT_NE(plain(plan->citations[0]).find("First Book"), std::string::npos);
  EXPECT_TRUE(plan->citations[1].empty());
  // A later note on the same source takes the short form.
  EXPECT_EQ(plain(plan->citations[2]), "Adams, First Book, 5.");
  EXPECT_NE(plain(plan->citations[3]).find("Second Book"), std::string::npos);
  for (const auto& label : plan->labels) EXPECT_FALSE(label);
}

TEST(CitationPlanOnHost, AuthorlessEntriesFileByTitle) {
  engine::EngineHost host;
  std::vector<CitationSource> sources = {book("m", {"Moore, Al"}, "Later Things", "2000"),
                                         book("b", {"Brown, Bo"}, "Early Things", "2000"),
                                         book("z", {}, "The Zebra Manual", "2005"),
                                         book("x", {"Young, Kim"}, "Why", "2001")};
  for (auto& s : sources) s.include_uncited = true;
  auto plan = build_plan({}, sources, config(CitationStyleId::apa, " "), host);
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(plan->title, "References");
  ASSERT_EQ(plan->bibliography.size(), 4u);
  std::vector<std::string> starts;
  for (const auto& entry : plan->bibliography) starts.push_back(plain(entry).substr(0, 5));
  EXPECT_EQ(starts, (std::vector<std::string>{"Brown", "Moore", "Young", "The Z"}));
  EXPECT_EQ(label_column_em(*plan), std::nullopt);
  for (const auto& label : plan->labels) EXPECT_FALSE(label);
  EXPECT_FALSE(plan->note_style);
}

TEST(CitationPlanOnHost, KeptProcessorAnswersAsAFreshOne) {
  engine::EngineHost fresh;
  auto expected = build_plan(kUses, abc_sources(), config(CitationStyleId::chicago_author_date), fresh);
  ASSERT_TRUE(expected.ok()) << expected.error();

  engine::EngineHost reused;
  std::vector<CitationSource> other = abc_sources();
  other.push_back(book("E", {"Adams, Zoe"}, "Another Book", "2020"));
  other[3].include_uncited = true;
  ASSERT_TRUE(build_plan({{"E", "3"}, {"A", ""}, {"E", ""}, {"B", "9"}}, other,
                         config(CitationStyleId::chicago_author_date), reused)
                  .ok());
  auto again = build_plan(kUses, abc_sources(), config(CitationStyleId::chicago_author_date), reused);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, *expected);
}

TEST(CitationPlanOnHost, FailuresAreSentences) {
  engine::EngineHost host;
  CitationsConfig custom = config(CitationStyleId::custom);
  auto no_file = build_plan(kUses, abc_sources(), custom, host);
  ASSERT_FALSE(no_file.ok());
  EXPECT_EQ(no_file.error(), kNoCustomFile);

  engine::HostSettings settings;
  settings.host_script = TAVLEN_SOURCE_DIR "/engine/tests/data/exits_at_once.mjs";
  engine::EngineHost broken(settings);
  auto failed = build_plan(kUses, abc_sources(), config(CitationStyleId::ieee), broken);
  ASSERT_FALSE(failed.ok());
  EXPECT_FALSE(failed.error().empty());
}

TEST(CitationPlanOnHost, NoUsesAndNoMarkedSources) {
  engine::EngineHost host;
  auto plan = build_plan({}, abc_sources(), config(CitationStyleId::mla), host);
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_TRUE(plan->citations.empty());
  EXPECT_EQ(plan->bibliography.size(), 1u);  // C is marked
  EXPECT_EQ(plan->title, "Works Cited");
}

}  // namespace
}  // namespace tavlen::citations
