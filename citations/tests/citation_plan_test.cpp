// The steps of the citation plan that need no processor: collection, runs, tidying, filing, labels.
#include "citations/citation_plan.h"

#include <gtest/gtest.h>

namespace tavlen::citations {
namespace {

RichSpan run(std::string text) {
  RichSpan span;
  span.text = std::move(text);
  return span;
}

// Drops the formatting, so the tidying cases compare only the text and the number of runs.
std::vector<std::string> texts(const Runs& runs) {
  std::vector<std::string> out;
  for (const auto& r : runs) out.push_back(r.text);
  return out;
}

TEST(CollectCitationUses, WalksInDocumentOrderAndSkipsNodesWithoutAnId) {
  // The skipped nodes have an empty, missing or non-string id, or no attributes. A locator that is
  // not a string reads as empty, and " 12 " stays untrimmed at this step. Node "c" has a citation
  // inside it, which is not collected, since the walk does not go below a citation.
  auto doc = document::TiptapDoc::parse_strict(R"({"type":"doc","content":[
    {"type":"paragraph","content":[
      {"type":"citationRef","attrs":{"sourceId":"a","locator":" 12 ","label":"x"}},
      {"type":"citationRef","attrs":{"sourceId":""}},
      {"type":"citationRef","attrs":{"locator":"3"}},
      {"type":"citationRef","attrs":{"sourceId":7}},
      {"type":"citationRef"},
      {"type":"text","text":"t"}]},
    {"type":"blockquote","content":[{"type":"paragraph","content":[
      {"type":"citationRef","attrs":{"sourceId":"b","locator":5}}]}]},
    {"type":"citationRef","attrs":{"sourceId":"c"},"content":[
      {"type":"citationRef","attrs":{"sourceId":"inner"}}]}]})");
  ASSERT_TRUE(doc.ok()) << doc.error();
  std::vector<CitationUse> uses;
  for (const auto& node : doc->content) collect_citation_uses(node, uses);
  EXPECT_EQ(uses, (std::vector<CitationUse>{{"a", " 12 "}, {"b", ""}, {"c", ""}}));
}

TEST(PlanRequest, NotesCountResolvedUsesAndUncitedComeLast) {
  auto source = [](std::string id, bool uncited) {
    CitationSource s;
    s.id = std::move(id);
    s.include_uncited = uncited;
    return s;
  };
  // The ids are compared trimmed, and the first source of a key decides its mark: "C" counts as
  // marked although its later duplicate is not.
  std::vector<CitationSource> sources = {source(" A ", false), source("A", true), source("B", true),
                                         source("C", true), source("D", false), source("C", false)};
  std::vector<CitationUse> uses = {{"A", " 12 "}, {"X", "1"}, {"A", "  "}, {"B", ""}};
  PlanRequest note = plan_request(uses, sources, true);
  // Position 1, the use of "X", matches no source and is left out. The list maps each citation in
  // the request back to its use, so the result for B, third in the request, belongs to use 3.
  EXPECT_EQ(note.positions, (std::vector<size_t>{0, 2, 3}));
  EXPECT_EQ(note.request["citations"], Json::parse(R"([{"id":"A","locator":"12","note":1},{"id":"A","note":2},
                                                       {"id":"B","note":3}])"));
  // "C" is marked and never cited; "B" is cited, so it is listed through its use only.
  EXPECT_EQ(note.request["uncited"], Json::parse(R"(["C"])"));
  // The first source of a key wins: " A " and "A" share the key "A".
  ASSERT_EQ(note.request["items"].size(), 4u);
  // Six sources become four items, A to D. D is sent although it is neither cited nor marked, and
  // the id is the trimmed one.
  EXPECT_EQ(note.request["items"][0]["id"], "A");

  PlanRequest in_text = plan_request(uses, sources, false);
  // Outside note styles the note number is absent altogether, not zero.
  EXPECT_EQ(in_text.request["citations"][0], Json::parse(R"({"id":"A","locator":"12"})"));
  EXPECT_TRUE(plan_request({}, {}, false).request["citations"].empty());
}

TEST(RunsFromJson, FlagsLinksAndEmptyRuns) {
  // An empty text, a bare number and an object without text each yield no run, so seven elements
  // give four.
  Runs runs = runs_from_json(Json::parse(R"([
    {"text": "A", "italic": true, "bold": true, "small_caps": true},
    {"text": ""}, {"text": "doi", "link": "https://doi.org/1", "underline": true},
    {"text": "2", "superscript": true}, {"text": "3", "subscript": true}, 4, {"no": "text"}])"));
  RichSpan a = run("A");
  a.italic = a.bold = a.small_caps = true;
  RichSpan doi = run("doi");
  doi.link = "https://doi.org/1";
  doi.underline = true;
  RichSpan sup = run("2");
  sup.superscript = true;
  RichSpan sub = run("3");
  sub.subscript = true;
  EXPECT_EQ(runs, (Runs{a, doi, sup, sub}));
}

TEST(TidyOrphanedDelimiters, Cases) {
  struct Case {
    std::vector<std::string> in, out;
  };
  // Each string is one run, so the cases with several check tidying across a boundary. "Title   "
  // loses its spaces because the next run starts with a comma, even past an empty run, while "end
  // " keeps them because nothing follows. A run left empty is removed, so the output can have
  // fewer runs than the input.
  const std::vector<Case> cases = {
      {{"Smith ; Jones , 2020 : 12 ."}, {"Smith; Jones, 2020: 12."}},
      {{"a  ,"}, {"a ,"}},  // one replacement removes one space
      {{"(ed., )", "(ed.,)"}, {"(ed.)", "(ed.)"}},
      {{"Title   ", ", 2020"}, {"Title", ", 2020"}},
      {{"Title  ", "", "."}, {"Title", "."}},
      {{"Smith, ", ")"}, {"Smith", ")"}},
      {{"Smith ", ")"}, {"Smith ", ")"}},
      {{"   ", ", x"}, {", x"}},
      {{"   ", "x"}, {"   ", "x"}},
      {{"a", ""}, {"a"}},
      {{"end  "}, {"end  "}},
      // A space after a delimiter stands between two of the style's own.
      {{"Title (n.d.). . Penguin ."}, {"Title (n.d.). . Penguin."}},
      {{"(n.d.). ", ". x"}, {"(n.d.). ", ". x"}},
  };
  for (const auto& c : cases) {
    Runs runs;
    for (const auto& t : c.in) runs.push_back(run(t));
    tidy_orphaned_delimiters(runs);
    EXPECT_EQ(texts(runs), c.out) << c.in.front();
  }
}

TEST(FilingKey, Cases) {
  // Leading spaces and punctuation go first, then one article, but only when a word follows it:
  // "A" stays "a", and "Theory" does not lose its "The". Closing punctuation stays in the key, and
  // lower-casing reaches beyond ASCII.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"The Zebra Manual", "zebra manual"}, {"\u201CA Tale\u201D", "tale\u201D"}, {"An Apple", "apple"},
      {"Theory", "theory"}, {"  ... Ærø", "ærø"}, {"A", "a"}, {"", ""},
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(filing_key(text), key) << text;
}

TEST(FileAuthorlessByTitle, InsertsByTitleAmongTheAuthored) {
  auto source = [](std::string id, std::vector<std::string> authors, std::vector<std::string> editors,
                   std::string title) {
    CitationSource s;
    s.id = std::move(id);
    s.authors = std::move(authors);
    s.editors = std::move(editors);
    s.title = std::move(title);
    return s;
  };
  // Blank names count as none, so "zebra" is authorless, while "young" files by its second author,
  // the first being blank. "eds" has no authors but has an editor, so it stays where the processor
  // put it.
  std::vector<CitationSource> sources = {
      source("adams", {"Adams, D."}, {}, "H"),        source("young", {" ", "Young, K."}, {}, "Y"),
      source("eds", {}, {"Brown, E."}, "Edited"),     source("zebra", {"  "}, {" "}, "The Zebra Manual"),
      source("apple", {}, {}, "\u201CA Pear\u201D"),  source("zz", {}, {}, "Zz Top"),
      source("zebra2", {}, {}, "Zebra manual"),
  };
  std::vector<KeptEntry> entries;
  for (std::string key : {"adams", "eds", "young", "zebra", "unknown", "apple", "zebra2", "zz"}) {
    entries.push_back({key, std::nullopt, {}});
  }
  // The authorless entries are taken out and each is put before the first entry whose key is
  // greater.
  file_authorless_by_title(entries, sources);
  std::vector<std::string> keys;
  for (const auto& e : entries) keys.push_back(e.key);
  // The rest keep the processor's order: adams, eds (brown), young, unknown (""). No key is greater
  // than "zebra manual", so it goes last; "pear" goes before "young"; an equal key goes after.
  EXPECT_EQ(keys, (std::vector<std::string>{"adams", "eds", "apple", "young", "unknown", "zebra", "zebra2", "zz"}));
}

TEST(LabelColumn, WidestLabelInCharacters) {
  CitationPlan plan;
  EXPECT_EQ(label_column_em(plan), std::nullopt);
  plan.labels = {std::nullopt};
  EXPECT_EQ(label_column_em(plan), std::nullopt);
  // An empty label counts as a label of no width, and a missing one is passed over.
  plan.labels = {Runs{run("[1]")}, Runs{}, std::nullopt};
  ASSERT_TRUE(label_column_em(plan));
  EXPECT_FLOAT_EQ(*label_column_em(plan), 2.25f);
  // The label is measured across its runs and without the outer spaces: "[10]" has four
  // characters, giving 4 × 0.55 + 0.6 = 2.8.
  plan.labels.push_back(Runs{run(" [1"), run("0] ")});
  EXPECT_FLOAT_EQ(*label_column_em(plan), 2.8f);
  plan.labels = {Runs{}};
  // With a label present but empty, the column keeps its fixed 0.6 em. Only a plan without any
  // label has no column.
  EXPECT_FLOAT_EQ(*label_column_em(plan), 0.6f);
}

}  // namespace
}  // namespace tavlen::citations
