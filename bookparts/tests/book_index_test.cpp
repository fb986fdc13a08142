// The book index plan: entries, groups, keys, ranges, anchors and a run's installation.
#include "bookparts/book_index.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace tavlen::bookparts::book_index;

namespace {

// A section's place in the vector is the position the plan records for it, so the tests expect {0,
// 1} for a term marked in both chapters of book().
struct Section {
  std::string kind;
  std::string content;
};

// The node is dumped from a Json value rather than pasted together, so an id such as bad"id is
// escaped and still reaches the code under test as valid JSON.
std::string mark(const char* id, const char* term, const char* sub = "", const char* see = "",
                 bool see_only = false) {
  tavlen::Json attrs = {{"id", id}, {"term", term}, {"sub", sub}, {"see", see},
                        {"seeOnly", see_only}};
  return tavlen::Json{{"type", "indexMark"}, {"attrs", attrs}}.dump();
}

// An end carries nothing but its id, and that id alone ties it to the mark that opens the range.
std::string end(const char* id) {
  return tavlen::Json{{"type", "indexEnd"}, {"attrs", {{"id", id}}}}.dump();
}

std::string text(const char* t) { return tavlen::Json{{"type", "text"}, {"text", t}}.dump(); }

// The blocks are spliced in as raw JSON, so a caller with several must put the commas between them
// itself; an empty string gives a document without blocks.
std::string doc(const std::string& blocks) {
  return R"({"type":"doc","content":[)" + blocks + "]}";
}

std::string paragraph(const std::vector<std::string>& inlines) {
  std::string joined;
  // The comma goes in front of every inline but the first, which is recognised by joined still
  // being empty.
  for (const auto& i : inlines) joined += (joined.empty() ? "" : ",") + i;
  return R"({"type":"paragraph","content":[)" + joined + "]}";
}

// Three sections: two chapters and the index page, whose own marks are never written.
std::vector<Section> book() {
  // The ids cover the edge cases: the end of "late" stands before its mark, "r1" closes after some
  // text, "zz" ends a range nobody opened, m5 occurs twice, m6 has a blank term, and m9 is
  // see-only without a target.
  return {
      {"chapter",
       doc(paragraph({text("One "), mark("m1", "apple"), mark("m2", " \u00C9lan "),
                      end("late"), mark("late", "banana"), mark("r1", "banana"), text("long"),
                      end("r1")}))},
      {"chapter",
       doc(R"({"type":"blockquote","content":[)" +
           paragraph({mark("m3", "elan", "Usage"), mark("m4", "Avocado", "", "apple", true),
                      mark("bad\"id", "1984"), mark("m5", "apple", "", "Fruit"),
                      mark("m8", "apple", "", "fruit"), mark("m6", "  "), end("zz"),
                      mark("m9", "Banana", "", "", true)}) +
           "]}," + paragraph({mark("m5", "apple")}))},
      {"index", doc(paragraph({mark("m7", "cherry")}))},
  };
}

// Compares the spelling the entry is shown with, not its folded form, so "elan" would not find
// "Élan". The pointer leads into the plan and is usable only while that plan lives.
const IndexEntry* find(const IndexPlan& plan, const std::string& term) {
  for (const auto& g : plan.groups) {
    for (const auto& e : g.entries) {
      if (e.term == term) return &e;
    }
  }
  return nullptr;
}

class BookIndex : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test begins with a run that has no
  // plan.
  IndexRun run;
};

TEST_F(BookIndex, PlanGroupsEntriesAndOrdersThem) {
  install(run, book(), "en");
  EXPECT_TRUE(run.active);
  // with_plan hands back the string its callback returns, so the whole plan is flattened into one
  // outline that a single comparison can check.
  std::string outline = with_plan(run, [](const IndexPlan& plan) {
    std::string out;
    for (const auto& g : plan.groups) {
      out += g.letter + ":";
      for (const auto& e : g.entries) {
        out += " " + e.term;
        for (const auto& s : e.subs) out += " >" + s.term;
      }
      out += "\n";
    }
    return out;
  });
  // Order ignores case, since "apple" comes before "Avocado"; a term starting with a digit goes
  // under "#", and "Élan" is grouped under plain E. The blank term m6 and the index page's
  // "cherry" leave no trace.
  EXPECT_EQ(outline, "#: 1984\nA: apple Avocado\nB: banana\nE: \u00C9lan >Usage\n");
}

TEST_F(BookIndex, EntriesCollectKeysPositionsAndTargets) {
  install(run, book(), "");
  with_plan(run, [](const IndexPlan& plan) {
    struct Case {
      const char* term;
      std::vector<std::string> keys;
      std::vector<size_t> sections;
      // For banana, the marks late and r1 come from section 0 and m9 from section 1, which gives
      // three keys but only two positions. The id of the 1984 mark holds a quote, so its key is a
      // hash instead.
      std::vector<std::string> targets;
    } cases[] = {
        // Book order, each key once; "fruit" is the same target as "Fruit".
        {"apple", {"ix-m1", "ix-m5", "ix-m8"}, {0, 1}, {"Fruit"}},
        // "Élan" and "elan" are one entry, shown as first spelled; the sub-entry takes m3.
        {"\u00C9lan", {"ix-m2"}, {0}, {}},
        // See-only with a target: no key, no position, one target.
        {"Avocado", {}, {}, {"apple"}},
        // See-only without a target counts as an ordinary mark.
        {"banana", {"ix-late", "ix-r1", "ix-m9"}, {0, 1}, {}},
        {"1984", {"ix-1048a6023dc1c58a"}, {1}, {}},
    };
    for (const auto& c : cases) {
      const IndexEntry* e = find(plan, c.term);
      if (!e) {
        // A fatal ASSERT can't be used here because it returns without a value and this lambda
        // must return a string; the failure is recorded and the case skipped before e is
        // dereferenced.
        ADD_FAILURE() << "no entry " << c.term;
        continue;
      }
      EXPECT_EQ(e->keys, c.keys) << c.term;
      EXPECT_EQ(e->sections, c.sections) << c.term;
      EXPECT_EQ(e->targets, c.targets) << c.term;
    }
    const IndexEntry* elan = find(plan, "\u00C9lan");
    EXPECT_EQ(elan->subs.at(0).keys, std::vector<std::string>{"ix-m3"});
    EXPECT_EQ(elan->subs.at(0).sections, std::vector<size_t>{1});
    EXPECT_EQ(find(plan, "cherry"), nullptr);  // marks of the index page itself are not read
    // Unlike the find helper above, has_entry folds its argument, so "ELAN" reaches the entry
    // shown as "Élan".
    EXPECT_TRUE(has_entry(plan, "ELAN"));
    // A see-only entry has neither keys nor positions but is still an entry.
    EXPECT_TRUE(has_entry(plan, "Avocado"));
    EXPECT_FALSE(has_entry(plan, "Usage"));  // a sub-entry is no entry of its own
    // "Fruit" is only named as a see target, and that makes no entry of it.
    EXPECT_FALSE(has_entry(plan, "Fruit"));
    return std::string();
  });
}

TEST_F(BookIndex, RangesNeedAnEndAfterTheirMark) {
  install(run, book(), "");
  EXPECT_TRUE(is_ranged(run, "ix-r1"));
  EXPECT_FALSE(is_ranged(run, "ix-late"));  // its end comes before it
  EXPECT_FALSE(is_ranged(run, "ix-zz"));    // an end without a mark
  EXPECT_FALSE(is_ranged(run, "ix-m1"));
  // Assigning a new IndexRun drops the installed plan, and the key that was ranged a moment ago is
  // no longer known.
  run = IndexRun{};
  EXPECT_FALSE(is_ranged(run, "ix-r1"));
}

TEST_F(BookIndex, KeysAreSafeAsLabelsAndIds) {
  // A trimmed id of plain letters, digits, hyphens and underscores is kept behind "ix-". Otherwise
  // the key hashes the trimmed term and sub: bad"id, a>b and é all share the key of "1984", while
  // the sub "x" gives another one. An empty id takes the same path.
  struct Case {
    std::string node;
    const char* key;
  } cases[] = {
      {mark("m-1_A", "x"), "ix-m-1_A"},
      {mark(" m1 ", "x"), "ix-m1"},
      // An id that would break a Typst label or an XHTML attribute is replaced by the hash.
      {mark("bad\"id", "1984"), "ix-1048a6023dc1c58a"},
      {mark("a>b", "1984"), "ix-1048a6023dc1c58a"},
      {mark("a b", "1984", "x"), "ix-0564dfc82acc1ee2"},
      {mark("", " 1984 ", " x "), "ix-0564dfc82acc1ee2"},
      {mark("\u00E9", "1984"), "ix-1048a6023dc1c58a"},
      {end("r1"), "ix-r1"},
  };
  for (const auto& c : cases) {
    // The strict parser wants a whole document, so the node is wrapped in a paragraph and then
    // copied out of it, which lets it outlive the temporary document.
    auto node = tavlen::document::TiptapDoc::parse_strict(doc(paragraph({c.node})))->content[0].content[0];
    EXPECT_EQ(marker_key(node), c.key) << c.node;
  }
  auto parsed = tavlen::document::TiptapDoc::parse_strict(
      doc(paragraph({mark("a", " Term ", " Sub "), mark("b", " "),
                     R"({"type":"indexMark","attrs":{"term":7}})"})));
  const auto& inlines = parsed->content[0].content;
  // Term and sub come back trimmed. A blank term and the number 7 as a term both give no entry.
  EXPECT_EQ(marker_entry(inlines[0]), (std::pair<std::string, std::string>{"Term", "Sub"}));
  EXPECT_EQ(marker_entry(inlines[1]), std::nullopt);
  EXPECT_EQ(marker_entry(inlines[2]), std::nullopt);
  EXPECT_EQ(attr(inlines[0], "term"), "Term");
  EXPECT_EQ(attr(inlines[0], "missing"), "");
  // An attribute that isn't a string reads as empty, just like a missing one.
  EXPECT_EQ(attr(inlines[2], "term"), "");
}

TEST_F(BookIndex, EntryAnchorsAreFoldedAndUniqueInAPlan) {
  // "C++" and "C#" both reduce to "c-", because a run of other characters becomes one hyphen;
  // "c++" folds to the same entry as "C++".
  std::vector<Section> sections = {
      {"chapter", doc(paragraph({mark("a", "C++"), mark("b", "C#"), mark("c", "c 2"),
                                 mark("d", "\u00C9cole Normale"), mark("e", "c++")}))}};
  EXPECT_EQ(entry_anchor(run, "C#"), "ixe-c-");  // no plan: the plain form
  install(run, sections, "");
  // The run is inactive without an index section, yet the plan is built all the same, as the
  // numbered anchor of "C#" below shows.
  EXPECT_FALSE(run.active);  // no index page in this book
  EXPECT_EQ(entry_anchor(run, "C++"), "ixe-c-");
  EXPECT_EQ(entry_anchor(run, "c++"), "ixe-c-");
  // The second entry on "ixe-c-" gets "-2" appended, giving "ixe-c--2", which stays apart from the
  // "ixe-c-2" that "c 2" produces by itself.
  EXPECT_EQ(entry_anchor(run, "C#"), "ixe-c--2");
  EXPECT_EQ(entry_anchor(run, "c 2"), "ixe-c-2");
  EXPECT_EQ(entry_anchor(run, "\u00C9cole Normale"), "ixe-ecole-normale");
  // A term the plan does not hold falls back to the plain form.
  EXPECT_EQ(entry_anchor(run, "(Other)"), "ixe--other-");
}

TEST_F(BookIndex, AnchorsArePlacedOncePerFile) {
  install(run, book(), "");
  EXPECT_TRUE(place_anchor(run, "ix-m1", "section-0001.xhtml"));
  // The answer is true only for the first placing of a key in a given file, which keeps an id from
  // appearing twice in one XHTML file.
  EXPECT_FALSE(place_anchor(run, "ix-m1", "section-0001.xhtml"));
  EXPECT_TRUE(place_anchor(run, "ix-m1", "section-0002.xhtml"));
  EXPECT_TRUE(place_anchor(run, "ix-m5", "section-0002.xhtml"));
  // m1 was placed in two files; the first one is remembered as its file.
  EXPECT_EQ(anchor_file(run, "ix-m1"), "section-0001.xhtml");
  EXPECT_EQ(anchor_file(run, "ix-m5"), "section-0002.xhtml");
  EXPECT_EQ(anchor_file(run, "ix-m2"), std::nullopt);
  install(run, book(), "");  // a new run starts with empty records
  EXPECT_EQ(anchor_file(run, "ix-m1"), std::nullopt);
}

TEST_F(BookIndex, ClearRemovesThePlan) {
  auto count = [](const IndexPlan& plan) { return std::to_string(plan.groups.size()); };
  // On an empty plan the callback would answer "0", so the empty string shows that there is no
  // plan at all.
  EXPECT_EQ(with_plan(run, count), "");
  install(run, book(), "");
  // The four groups are #, A, B and E.
  EXPECT_EQ(with_plan(run, count), "4");
  run = IndexRun{};
  EXPECT_EQ(with_plan(run, count), "");
  EXPECT_FALSE(run.active);
}

TEST_F(BookIndex, UnreadableSectionsAddNothing) {
  std::vector<Section> sections = {{"chapter", "{not json"},
                                   {"chapter", doc(paragraph({mark("m1", "apple")}))}};
  // The broken section still takes up position 0, so the mark for apple must be reported at
  // position 1.
  IndexPlan plan = build_plan({{sections[0].kind, sections[0].content},
                               {sections[1].kind, sections[1].content}});
  // A fatal check, because the next line indexes groups[0].
  ASSERT_EQ(plan.groups.size(), 1u);
  EXPECT_EQ(plan.groups[0].entries.at(0).sections, std::vector<size_t>{1});
}

// Sections are passed over unparsed only when their text cannot name a mark: a mark whose type
// is spelt with an escaped letter still counts.
TEST_F(BookIndex, MarksSpeltWithEscapesCount) {
  std::string escaped = doc(paragraph({mark("m1", "apple")}));
  // Only the first letter of the type is replaced, by the six characters of its JSON escape. A
  // plain search for indexMark now misses it, while the JSON parser decodes it back to the same
  // name.
  escaped.replace(escaped.find("indexMark"), 1, "\\u0069");
  const std::vector<Section> sections = {{"chapter", doc(paragraph({text("No marks here.")}))},
                                         {"chapter", escaped}};
  IndexPlan plan = build_plan({{sections[0].kind, sections[0].content},
                               {sections[1].kind, sections[1].content}});
  ASSERT_EQ(plan.groups.size(), 1u);
  EXPECT_EQ(plan.groups[0].entries.at(0).term, "apple");
  EXPECT_EQ(plan.groups[0].entries.at(0).sections, std::vector<size_t>{1});
}

TEST_F(BookIndex, RunsKeepTheirOwnPlans) {
  std::vector<Section> first = {{"chapter", doc(paragraph({mark("a", "apple")}))},
                                {"index", doc("")}};
  std::vector<Section> second = {{"chapter", doc(paragraph({mark("b", "banana")}))}};
  // The first latch lets neither thread read before both plans are installed, so state shared
  // between runs would already be overwritten; the second keeps both threads alive until both have
  // read.
  std::latch installed(2), checked(2);
  std::string seen[2];
  // Each thread writes only its own element of these arrays, so no lock is needed.
  bool active[2], placed[2];
  IndexRun runs[2];
  auto write = [&](int n, const std::vector<Section>& sections, const char* key) {
    IndexRun& own = runs[n];
    install(own, sections, "");
    placed[n] = place_anchor(own, key, "f.xhtml");
    installed.arrive_and_wait();
    seen[n] = with_plan(own, [](const IndexPlan& p) { return p.groups.at(0).entries.at(0).term; });
    seen[n] += is_ranged(own, "ix-a") ? "+" : "";
    // Each run is asked for the other's key. Separate records add nothing, whereas a leak would
    // append "f.xhtml" and break the comparisons below.
    seen[n] += anchor_file(own, n == 0 ? "ix-b" : "ix-a").value_or("");
    active[n] = own.active;
    checked.arrive_and_wait();
  };
  // std::thread copies its arguments, so std::cref passes the sections by reference; both vectors
  // outlive the joins.
  std::thread a(write, 0, std::cref(first), "ix-a");
  std::thread b(write, 1, std::cref(second), "ix-b");
  a.join();
  b.join();
  EXPECT_EQ(seen[0], "apple");
  EXPECT_EQ(seen[1], "banana");
  EXPECT_TRUE(active[0]);
  EXPECT_FALSE(active[1]);
  EXPECT_TRUE(placed[0] && placed[1]);
  EXPECT_EQ(with_plan(run, [](const IndexPlan&) { return std::string("x"); }), "");  // a third, new run
}

TEST(Fold, RemovesAccentsAndCase) {
  // Accents go whether they are part of the letter or follow it as a combining mark. Lower-casing
  // U+0130 yields an i with a combining dot, and that dot has to go too.
  struct Case {
    const char* term;
    const char* folded;
  } cases[] = {
      {"\u00C9lan", "elan"},
      {"E\u0301LAN", "elan"},
      {"\uFB01ne", "fine"},  // compatibility ligature
      {"\u0130stanbul", "istanbul"},
      {"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD", "\u05E9\u05DC\u05D5\u05DD"},  // points
  };
  for (const auto& c : cases) EXPECT_EQ(fold(c.term), c.folded) << c.term;
}

}  // namespace
