// The citation plan on the real engine host and its CSL processor.
#include <gtest/gtest.h>

#include <regex>

#include "citations/builtin_styles.h"
#include "citations/citation_plan.h"

namespace tavlen::citations {
namespace {

using style::CitationStyleId;
using style::CitationsConfig;

// Authors are written "Family, Given". A test that needs another type or a container changes those
// fields on the returned source.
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

// The four sources cover the ways into a bibliography: A and B are cited by kUses, C is listed
// only because it is marked, and D is neither. Tests below edit elements by position (0 is A, 2 is
// C, 3 is D), so the order must stay.
std::vector<CitationSource> abc_sources() {
  CitationSource c = book("C", {"Cole, Ann"}, "Uncited Work", "2001");
  c.include_uncited = true;
  CitationSource b = book("B", {"Baker, Tom"}, "Second Book", "2010");
  b.source_type = "article-journal";
  b.container_title = "Journal of Things";
  b.doi = "10.1000/xyz";
  return {book("A", {"Adams, Zoe"}, "First Book", "2020"), b, c, book("D", {"Dunn, Al"}, "Never Listed", "1999")};
}

// An empty or blank title makes the plan fall back to the heading of the style, which the tests
// see as "References" or "Works Cited".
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

// The second use has a padded locator that must print trimmed, and "nobody" matches no source, so
// its citation must come out empty without shifting the ones after it.
const std::vector<CitationUse> kUses = {{"A", ""}, {"A", " 12 "}, {"nobody", ""}, {"B", ""}};

// --- The processor's own HTML read back into runs, to hold our output format against it.

struct HtmlRuns {
  // `margin` holds the label part of a bibliography entry. It stays unset when the HTML has no
  // left-margin element, which differs from an element that is there but empty.
  Runs main;
  std::optional<Runs> margin;
};

// Appends a span, joining it to the last run when only the text differs. The copy of the last run
// takes the new text before the comparison, so equality is decided by the formatting and the link
// alone. Empty spans are dropped.
void merge_into(Runs& runs, RichSpan span) {
  if (span.text.empty()) return;
  if (!runs.empty()) {
    RichSpan last = runs.back();
    last.text = span.text;
    if (last == span) {
      runs.back().text += span.text;
      return;
    }
  }
  runs.push_back(std::move(span));
}

// The two outputs may cut the same text into runs at different places. Joining equal neighbours on
// our side, as runs_of_html does on the other, leaves only real differences in text or format.
Runs merged(const Runs& runs) {
  Runs out;
  for (const auto& r : runs) merge_into(out, r);
  return out;
}

}  // namespace

// How a run shows in a failed expectation.
void PrintTo(const RichSpan& span, std::ostream* out) {
  *out << '"' << span.text << '"' << (span.link ? " link " + *span.link : "") << (span.italic ? " i" : "")
       << (span.bold ? " b" : "") << (span.small_caps ? " sc" : "") << (span.underline ? " u" : "")
       << (span.superscript ? " sup" : "") << (span.subscript ? " sub" : "");
}

namespace {

// Reads the HTML with a stack of formats: an opening tag pushes a copy of its parent's format with
// its own changes, a closing tag pops it, and text takes the format on top. Closing tags are not
// matched by name, so the markup must be well nested and have no elements without an end tag.
HtmlRuns runs_of_html(std::string_view html) {
  // The indent the processor writes before an entry's element.
  while (html.starts_with(' ')) html.remove_prefix(1);
  struct Level {
    RichSpan format;
    bool margin = false;
  };
  HtmlRuns out;
  std::vector<Level> stack = {{}};
  // A token is either a tag, with the slash, name and attributes in groups 1 to 3, or a stretch of
  // text up to the next "<". Group 2 takes part only in a tag, which is how the loop tells the two
  // apart.
  std::regex token("<(/?)([a-z]+)([^>]*)>|[^<]+");
  std::string text_of_html(html);
  for (auto it = std::sregex_iterator(text_of_html.begin(), text_of_html.end(), token); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (!m[2].matched) {
      std::string text = m.str();
      // White space that contains a line break is layout between elements and is skipped. A lone
      // space without a break is real text between two formatted parts and must stay.
      if (text.find('\n') != std::string::npos && text.find_first_not_of(" \n") == std::string::npos) continue;
      for (auto [entity, c] : {std::pair{"&#38;", "&"}, {"&#60;", "<"}, {"&#62;", ">"}}) {
        for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, 5, c);
      }
      RichSpan span = stack.back().format;
      span.text = text;
      merge_into(stack.back().margin ? *out.margin : out.main, span);
      continue;
    }
    if (m[1].length()) {
      // The bottom level is never popped, so `stack.back()` stays valid even after an unmatched
      // closing tag.
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    Level level = stack.back();
    std::string tag = m[2], attrs = m[3];
    RichSpan& f = level.format;
    if (tag == "i") f.italic = true;
    if (tag == "b") f.bold = true;
    // Superscript and subscript exclude each other, so the inner one of two nested tags wins over
    // the inherited one.
    if (tag == "sup") f.superscript = true, f.subscript = false;
    if (tag == "sub") f.subscript = true, f.superscript = false;
    // The link is whatever stands between the first and the last quotation mark of the tag, which
    // is right only while the address is the tag's sole quoted attribute.
    if (tag == "a") f.link = attrs.substr(attrs.find('"') + 1, attrs.rfind('"') - attrs.find('"') - 1);
    // The style checks come after the tag checks because they can undo what was inherited: a span
    // with "font-style:normal" inside an italic title turns the italics off for its own text, and
    // popping the level brings them back.
    if (attrs.find("font-style:normal") != std::string::npos) f.italic = false;
    if (attrs.find("font-variant:small-caps") != std::string::npos) f.small_caps = true;
    if (attrs.find("font-variant:normal") != std::string::npos) f.small_caps = false;
    if (attrs.find("font-weight:normal") != std::string::npos) f.bold = false;
    if (attrs.find("text-decoration:underline") != std::string::npos) f.underline = true;
    if (attrs.find("text-decoration:none") != std::string::npos) f.underline = false;
    if (attrs.find("\"baseline\"") != std::string::npos) f.superscript = f.subscript = false;
    // Nested levels copy the flag, so formatted text inside the label also lands in the margin.
    // `out.margin` is created in the same step that sets the flag, which keeps the dereference
    // above valid for any text that follows.
    if (attrs.find("csl-left-margin") != std::string::npos) {
      level.margin = true;
      if (!out.margin) out.margin = Runs{};
    }
    stack.push_back(level);
  }
  return out;
}

// Plans the same request twice per built-in style, once as runs and once as HTML, and expects
// equal text and formatting. The HTML serves as the reference, so a style feature our run format
// loses shows up here without a hand-written expectation.
TEST(CitationPlanOnHost, RunsMatchTheProcessorsOwnHtml) {
  CitationSource web;
  web.id = "W";
  web.source_type = "webpage";
  // The ampersand and angle brackets come back as entities in the HTML but as plain characters in
  // the runs, so this title exercises the decoding in runs_of_html.
  web.title = "Pages & <Things>";
  web.authors = {"World Health Organization"};
  web.container_title = "WHO Site";
  web.year = "2021";
  web.url = "https://example.org/who";
  web.accessed = "2022";
  CitationSource chapter = book("H", {}, "A Chapter: In Parts", "1999");
  chapter.source_type = "chapter";
  // Two commas make this name carry a suffix between family and given name, and with no author the
  // chapter depends on its title and editor.
  chapter.editors = {"King, Jr., Martin Luther"};
  chapter.container_title = "Collected Essays";
  chapter.pages = "10-20";
  std::vector<CitationSource> sources = abc_sources();
  sources.push_back(web);
  sources.push_back(chapter);
  std::vector<CitationUse> uses = {{"A", "3"}, {"B", ""}, {"W", ""}, {"H", "12"}, {"A", ""}};

  engine::EngineHost host;
  for (auto id : {CitationStyleId::apa, CitationStyleId::mla, CitationStyleId::chicago_notes,
                  CitationStyleId::chicago_author_date, CitationStyleId::harvard, CitationStyleId::ieee,
                  CitationStyleId::vancouver, CitationStyleId::ama}) {
    SCOPED_TRACE(std::string(builtin_style_file(id)));
    auto style = read_style_text(std::string(builtin_style_text(id)));
    ASSERT_TRUE(style.ok());
    // Only styles of the note class get note numbers in their request, so the class has to be read
    // from the style first.
    auto request = plan_request(uses, sources, style->style.style_class == StyleClass::note).request;
    // Nothing but the format changes between the two calls, so a difference in the results can
    // come only from the output side.
    request["format"] = "runs";
    auto runs = host.plan_csl(builtin_style_text(id), en_us_locale_text(), request);
    request["format"] = "html";
    auto html = host.plan_csl(builtin_style_text(id), en_us_locale_text(), request);
    ASSERT_TRUE(runs.ok()) << runs.error();
    ASSERT_TRUE(html.ok()) << html.error();

    ASSERT_EQ((*runs)["citations"].size(), (*html)["citations"].size());
    for (size_t i = 0; i < (*runs)["citations"].size(); ++i) {
      HtmlRuns expected = runs_of_html((*html)["citations"][i].get<std::string>());
      EXPECT_EQ(merged(runs_from_json((*runs)["citations"][i])), expected.main) << "citation " << i;
    }
    const Json& ours = (*runs)["bibliography"]["entries"];
    const Json& theirs = (*html)["bibliography"]["entries"];
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_EQ(ours.size(), 5u);  // D is neither cited nor marked
    for (size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(theirs[i]["html"].get<std::string>());
      EXPECT_EQ(ours[i]["id"], theirs[i]["id"]);
      HtmlRuns expected = runs_of_html(theirs[i]["html"].get<std::string>());
      EXPECT_EQ(merged(runs_from_json(ours[i]["content"])), expected.main);
      // Both sides must agree on whether there is a label before the labels are compared. This
      // also guards the dereference of the margin, which is unset for styles without labels.
      ASSERT_EQ(ours[i]["first_field"].is_array(), expected.margin.has_value());
      if (expected.margin) {
        EXPECT_EQ(merged(runs_from_json(ours[i]["first_field"])), *expected.margin);
      }
    }
  }
}

// Numbers are given in the order of first citing: A is 1 and keeps it on its second use, B is 2,
// and C, listed only through its mark, comes last as 3. The unresolved use takes no number but
// keeps its place, so `citations` still lines up with the uses.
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
  // The widest label "[1]" has three characters. The widths expected here and in the LabelColumn
  // test fit 0.55 em a character plus 0.6 em: 3 × 0.55 + 0.6 = 2.25.
  EXPECT_FLOAT_EQ(*label_column_em(*plan), 2.25f);

  // The title is in italics and the DOI is a link.
  bool italic_title = false, doi_link = false;
  // The text is compared exactly, so the title must be a run of its own, and the DOI must show
  // without its resolver prefix while the link carries the full address.
  for (const auto& entry : plan->bibliography) {
    for (const auto& r : entry) {
      italic_title |= r.italic && r.text == "First Book";
      doi_link |= r.link == "https://doi.org/10.1000/xyz" && r.text == "10.1000/xyz";
    }
  }
  EXPECT_TRUE(italic_title);
  EXPECT_TRUE(doi_link);
}

// The unresolved second use must not consume a note number: the other three become notes 1, 2 and
// 3. Were "nobody" counted, the numbers sent to the processor would no longer match the notes that
// are printed. The padded heading must also come back trimmed.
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

// Nothing is cited here, so the marks alone list the sources. "The Zebra Manual" files under
// "zebra manual", after Young. Filed under "The" it would stand before Young.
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
  // Five characters are enough to tell the four entries apart and keep the expectation free of the
  // style's punctuation.
  for (const auto& entry : plan->bibliography) starts.push_back(plain(entry).substr(0, 5));
  EXPECT_EQ(starts, (std::vector<std::string>{"Brown", "Moore", "Young", "The Z"}));
  EXPECT_EQ(label_column_em(*plan), std::nullopt);
  for (const auto& label : plan->labels) EXPECT_FALSE(label);
  EXPECT_FALSE(plan->note_style);
}

// A host that has already served another plan in the same style must answer as a new one does. The
// comparison covers the whole plan, not only its text.
TEST(CitationPlanOnHost, KeptProcessorAnswersAsAFreshOne) {
  engine::EngineHost fresh;
  auto expected = build_plan(kUses, abc_sources(), config(CitationStyleId::chicago_author_date), fresh);
  ASSERT_TRUE(expected.ok()) << expected.error();

  engine::EngineHost reused;
  std::vector<CitationSource> other = abc_sources();
  // E shares its author and year with A, so an author-date style has to tell the two apart. If
  // that state outlived the first plan, A could keep a mark it no longer needs. D is marked as
  // well, so the first list holds entries the second must not show.
  other.push_back(book("E", {"Adams, Zoe"}, "Another Book", "2020"));
  other[3].include_uncited = true;
  ASSERT_TRUE(build_plan({{"E", "3"}, {"A", ""}, {"E", ""}, {"B", "9"}}, other,
                         config(CitationStyleId::chicago_author_date), reused)
                  .ok());
  auto again = build_plan(kUses, abc_sources(), config(CitationStyleId::chicago_author_date), reused);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, *expected);
}

// Two failures are covered: a custom style with no file chosen, which has a fixed message, and a
// host whose script cannot serve the plan, where only the presence of a message is required.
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

// With no uses the plan still succeeds and lists the marked source under the style's own heading,
// here "Works Cited" instead of the "References" of the other styles.
TEST(CitationPlanOnHost, NoUsesAndNoMarkedSources) {
  engine::EngineHost host;
  auto plan = build_plan({}, abc_sources(), config(CitationStyleId::mla), host);
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_TRUE(plan->citations.empty());
  EXPECT_EQ(plan->bibliography.size(), 1u);  // C is marked
  EXPECT_EQ(plan->title, "Works Cited");
}

// A source edited between two plans of one processor prints as it is now, cited or not.
TEST(CitationPlanOnHost, EditedSourcesPrintAsTheyAreNow) {
  engine::EngineHost host;
  // The first plan gives the host the original items. Without it the second would have nothing
  // outdated to print, and the test would prove nothing.
  ASSERT_TRUE(build_plan(kUses, abc_sources(), config(CitationStyleId::apa), host).ok());
  std::vector<CitationSource> edited = abc_sources();
  // The ids stay the same while the content changes, so an item remembered by its id alone would
  // print its old text. A is cited and C only marked, and the two reach the processor by different
  // parts of the request.
  edited[0].title = "First Book Revised";
  edited[2].authors = {"Coleridge, Sam"};
  edited[2].title = "Uncited Work Revised";
  auto plan = build_plan(kUses, edited, config(CitationStyleId::apa), host);
  ASSERT_TRUE(plan.ok()) << plan.error();
  std::string all;
  for (const auto& entry : plan->bibliography) all += plain(entry) + "\n";
  EXPECT_NE(all.find("Coleridge, S. (2001). Uncited Work Revised"), std::string::npos) << all;
  EXPECT_NE(all.find("First Book Revised"), std::string::npos) << all;
  // The comma makes this search specific: "Coleridge, S." does not contain "Cole, A.", so a match
  // could come only from the old author.
  EXPECT_EQ(all.find("Cole, A."), std::string::npos) << all;
}

// Translators travel to the processor, which prints them where the style asks.
TEST(CitationPlanOnHost, TranslatorsArePrinted) {
  engine::EngineHost host;
  CitationSource novel = book("G", {"García Márquez, Gabriel"}, "One Hundred Years of Solitude", "1970");
  // This is the sole name besides the author, and the phrase checked below gives it in natural
  // order although it is stored family name first.
  novel.translators = {"Rabassa, Gregory"};
  auto plan = build_plan({{"G", ""}}, {novel}, config(CitationStyleId::chicago_author_date), host);
  ASSERT_TRUE(plan.ok()) << plan.error();
  ASSERT_EQ(plan->bibliography.size(), 1u);
  EXPECT_NE(plain(plan->bibliography[0]).find("Translated by Gregory Rabassa"), std::string::npos)
      << plain(plan->bibliography[0]);
}

// A numbered list whose style files by a macro keeps its numbers in the order it prints them: the
// authorless entry is not moved away from the number the processor gave it.
TEST(CitationPlanOnHost, NumbersFollowThePrintedOrder) {
  engine::EngineHost host;
  CitationsConfig numbered = config(CitationStyleId::custom);
  numbered.custom_csl_path = TAVLEN_SOURCE_DIR "/citations/tests/data/numbered-by-author.csl";
  // The sources are cited in the order x, c, a, b, which is not their order by name, and "c" has
  // no author. If it were moved by title after numbering, the labels would no longer run from 1 to
  // 4.
  std::vector<CitationSource> sources = {book("x", {"Xxxx, X."}, "Late", "2000"), book("c", {}, "Cccc", "2000"),
                                         book("a", {"Aaaa, A."}, "Early", "2000"),
                                         book("b", {"Bbbb, B."}, "Middle", "2000")};
  auto plan = build_plan({{"x", ""}, {"c", ""}, {"a", ""}, {"b", ""}}, sources, numbered, host);
  ASSERT_TRUE(plan.ok()) << plan.error();
  std::vector<std::string> labels;
  for (const auto& label : plan->labels) labels.push_back(label ? plain(*label) : "(none)");
  EXPECT_EQ(labels, (std::vector<std::string>{"[1]", "[2]", "[3]", "[4]"}));
}

// A numbered list filed by a macro of the number itself, with its numbers in the text rather than in
// a label: the entries stand in the order of their numbers, which is the order of citing.
TEST(CitationPlanOnHost, NumbersInTheTextFollowTheOrderOfCiting) {
  engine::EngineHost host;
  CitationsConfig numbered = config(CitationStyleId::custom);
  numbered.custom_csl_path = TAVLEN_SOURCE_DIR "/citations/tests/data/numbered-by-macro.csl";
  // None of the four has an author, so all would be open to filing by title. The third title sorts
  // after the fourth, so filing by title would swap them and put [4] before [3].
  std::vector<CitationSource> sources = {book("1", {}, "Aaaa (first-cited)", ""), book("2", {}, "Bbbb (second-cited)", ""),
                                         book("3", {}, "Zzzz (third-cited)", ""), book("4", {}, "Xxxx (fourth-cited)", "")};
  auto plan = build_plan({{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}}, sources, numbered, host);
  ASSERT_TRUE(plan.ok()) << plan.error();
  std::vector<std::string> entries;
  // The number is part of the entry's text here, so comparing whole strings checks the number and
  // the entry it belongs to together.
  for (const auto& entry : plan->bibliography) entries.push_back(plain(entry));
  EXPECT_EQ(entries, (std::vector<std::string>{"[1] Aaaa (first-cited)", "[2] Bbbb (second-cited)",
                                               "[3] Zzzz (third-cited)", "[4] Xxxx (fourth-cited)"}));
}

}  // namespace
}  // namespace tavlen::citations
