// The first paragraph of a chapter: the token split and the capital call compared exactly, the
// paragraphs gathered beside a drop capital, the small-capital lead-in, and the generated capital
// functions compiled by the engine into a PDF read back with pdftotext and qpdf.
#include "typeset/first_para_markup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bookparts/rtl.h"
#include "common/json.h"
#include "citations/citation_source.h"
#include "compile/run_compile.h"
#include "compile/tests/walk_fixture.h"
#include "document/tiptap.h"
#include "typeset/block_markup.h"
#include "typeset/markup_state.h"
#include "typeset/pdf_output.h"
#include "typeset/tests/pdf_tools.h"
#include "typeset/tests/tiptap_json.h"

using namespace tavlen;
using tavlen::Json;
using namespace tavlen::typeset::testing;
namespace fs = std::filesystem;

namespace first_para_markup_test {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

struct FreshBuild {
  FreshBuild() {
    typeset::begin_markup(run.markup, {}, style::ProjectStyleConfig{});
    bookparts::rtl::set_book(run.direction, "en", false);
    run.direction.digits = bookparts::rtl::digit_style(style::NumberDigits::western, "en");
  }
  ~FreshBuild() { typeset::end_markup(run.markup); }
};

std::string first(std::initializer_list<Json> blocks, const style::ProjectStyleConfig& style = {}) {
  auto parsed = document::TiptapDoc::parse(doc(blocks).dump());
  return typeset::doc_to_typst(run, parsed.content, style, true, false, std::nullopt, false);
}

Json marks(std::initializer_list<const char*> names) {
  Json out = Json::array();
  for (const char* name : names) out.push_back(Json{{"type", name}});
  return out;
}

Json centred(const std::string& t) {
  Json p = para(t);
  p["attrs"] = Json{{"textAlign", "center"}};
  return p;
}

std::string words(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(i);
  return out;
}

style::ProjectStyleConfig with_first(style::FirstPara kind) {
  style::ProjectStyleConfig style;
  style.first_para = kind;
  return style;
}

// A line of a printed page as pdftotext -bbox-layout reads it: its box and its words.
struct PrintedLine {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::vector<std::string> words;
  std::vector<double> word_heights;
};

double attribute(const std::string& tag, const std::string& name) {
  const auto at = tag.find(name + "=\"");
  return at == std::string::npos ? 0 : std::stod(tag.substr(at + name.size() + 2));
}

std::vector<PrintedLine> printed_lines(const fs::path& pdf) {
  const std::string xml = run_tool("pdftotext -bbox-layout '" + pdf.string() + "' -");
  std::vector<PrintedLine> lines;
  for (auto at = xml.find("<line "); at != std::string::npos; at = xml.find("<line ", at + 1)) {
    PrintedLine line;
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    line.x_min = attribute(tag, "xMin");
    line.y_min = attribute(tag, "yMin");
    line.x_max = attribute(tag, "xMax");
    line.y_max = attribute(tag, "yMax");
    const auto end = xml.find("</line>", at);
    for (auto w = xml.find("<word ", at); w < end; w = xml.find("<word ", w + 1)) {
      const std::string word_tag = xml.substr(w, xml.find('>', w) - w);
      const auto open = xml.find('>', w) + 1;
      line.words.push_back(xml.substr(open, xml.find("</word>", open) - open));
      line.word_heights.push_back(attribute(word_tag, "yMax") - attribute(word_tag, "yMin"));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The first line whose first word is `word`.
const PrintedLine* line_starting(const std::vector<PrintedLine>& lines, const std::string& word) {
  for (const PrintedLine& line : lines) {
    if (!line.words.empty() && line.words.front() == word) return &line;
  }
  return nullptr;
}

TEST(FirstParaMarkup, WordTokensKeepTheirSpaces) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"one", {"#text(\"one\")"}},
      {"a b ", {"#text(\"a \")", "#text(\"b \")"}},
      {"a  b", {"#text(\"a \")", "#text(\" \")", "#text(\"b\")"}},
      {"say \"hi\"", {"#text(\"say \")", "#text(\"\\\"hi\\\"\")"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typeset::text_to_word_tokens(run, c.text, {}), c.tokens) << c.text;
  }
  document::TiptapMark italic{"italic", {}};
  EXPECT_EQ(typeset::text_to_word_tokens(run, "x y", {italic}),
            (std::vector<std::string>{"#emph[#text(\"x \")]", "#emph[#text(\"y\")]"}));
}

TEST(FirstParaMarkup, TheCapitalCallOrTheFlushForm) {
  FreshBuild build;
  style::ProjectStyleConfig style;  // drop capitals, three lines
  struct Case {
    const char* name;
    Json paragraph;
    std::string expected;
  } cases[] = {
      {"quote mark as prefix", para("\u201CIt was"),
       "\n#drop-cap(prefix: \"\u201C\", \"I\", (\"t \", \"was\",))\n"},
      {"a digit takes the capital", para("1984 came"),
       "\n#drop-cap(prefix: \"\", \"1\", (\"984 \", \"came\",))\n"},
      {"an opening bracket falls back", para("(so) it"), "\n#text(\"(so) it\")\n"},
      {"only prefix characters fall back", para("\u2014\u2014"), "\n#text(\"\u2014\u2014\")\n"},
      {"a bold first run falls back", para({text("Bold", marks({"bold"})), text(" rest")}),
       "\n#strong[#text(\"Bold\")]#text(\" rest\")\n"},
      {"a code first run falls back", para({text("x = 1", marks({"code"}))}), "\n#raw(\"x = 1\")\n"},
      {"a single letter falls back", para("A"), "\n#text(\"A\")\n"},
      {"an italic run sets the letter's style", para({text("Once more", marks({"italic"}))}),
       "\n#drop-cap(prefix: \"\", \"O\", ([#emph[#text(\"nce \")]], [#emph[#text(\"more\")]],), letter-style: "
       "\"italic\")\n"},
      {"later children become tokens", para({text("He "), text("ran", marks({"bold"})), node("hardBreak")}),
       "\n#drop-cap(prefix: \"\", \"H\", (\"e \", [#strong[#text(\"ran\")]], [#linebreak()],))\n"},
      {"a double space gives a space token", para("Ab  c"),
       "\n#drop-cap(prefix: \"\", \"A\", (\"b \", \" \", \"c\",))\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first({c.paragraph}, style), c.expected) << c.name;
  }
}

TEST(FirstParaMarkup, RaisedCapitalsSmallCapitalsAndRightToLeft) {
  FreshBuild build;
  style::ProjectStyleConfig raised = with_first(style::FirstPara::raised_cap);
  EXPECT_EQ(first({para("Go on"), para("next")}, raised),
            "\n#raise-cap(prefix: \"\", \"G\", (\"o \", \"on\",))\n\n#h(1.5em)#text(\"next\")\n");

  style::ProjectStyleConfig lead = with_first(style::FirstPara::small_caps);
  lead.small_caps.word_count = 2;
  EXPECT_EQ(first({para("one two three")}, lead),
            "\n#lead-smallcaps[#text(\"one \")]#lead-smallcaps[#text(\"two \")]#text(\"three\")\n");
  lead.small_caps.word_count = 0;  // counts as one
  EXPECT_EQ(first({para("one two")}, lead), "\n#lead-smallcaps[#text(\"one \")]#text(\"two\")\n");

  style::ProjectStyleConfig plain = with_first(style::FirstPara::plain);
  EXPECT_EQ(first({para("one two")}, plain), "\n#text(\"one two\")\n");

  style::ProjectStyleConfig both;  // drop capital with small capitals after it
  both.small_caps.enabled = true;
  both.small_caps.word_count = 4;
  EXPECT_EQ(first({para("Abc d e f g h")}, both),
            "\n#drop-cap(prefix: \"\", \"A\", ([#lead-smallcaps[#text(\"bc \")]], [#lead-smallcaps[#text(\"d \")]], "
            "[#lead-smallcaps[#text(\"e \")]], [#lead-smallcaps[#text(\"f \")]], \"g \", \"h\",))\n");
  EXPECT_EQ(first({para("Abc d")}).find("#lead-smallcaps["), std::string::npos);

  bookparts::rtl::set_book(run.direction, "he", true);
  EXPECT_EQ(first({para("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD")}),
            "\n#[#set text(dir: rtl)\n\n#text(\"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\")\n\n]\n");
  bookparts::rtl::set_book(run.direction, "en", false);
}

TEST(FirstParaMarkup, LeadInWordsAreCountedInVisibleText) {
  // Tokens without text are wrapped while the count is short; punctuation makes no word.
  EXPECT_EQ(typeset::wrap_lead_in({"#footnote[x]", "#text(\"-- \")", "#text(\"a \")", "#text(\"b \")"}, 1),
            (std::vector<std::string>{"#lead-smallcaps[#footnote[x]]", "#lead-smallcaps[#text(\"-- \")]",
                                      "#lead-smallcaps[#text(\"a \")]", "#text(\"b \")"}));
}

TEST(FirstParaMarkup, ShortParagraphsGatherBesideADropCapital) {
  FreshBuild build;
  style::ProjectStyleConfig style;  // three lines: a budget of 90 words
  const std::string p1 = "\n#drop-cap(prefix: \"\", \"A\", (\"b\",), next-paras: (";
  // Up to four paragraphs are gathered.
  EXPECT_EQ(first({para("Ab"), para("c"), para("d"), para("e"), para("f"), para("g")}, style),
            p1 + "([#h(1.5em)], \"c\",), ([#h(1.5em)], \"d\",), ([#h(1.5em)], \"e\",), "
                 "([#h(1.5em)], \"f\",),))\n\n#h(1.5em)#text(\"g\")\n");
  // The first paragraph's words stay apart to be measured; a gathered paragraph's run together.
  EXPECT_EQ(first({para("Ab c"), para("d e")}, style),
            "\n#drop-cap(prefix: \"\", \"A\", (\"b \", \"c\",), next-paras: (([#h(1.5em)], \"d e\",),))\n");
  // A centred paragraph stops the gathering and is written normally.
  EXPECT_EQ(first({para("Ab"), para("c"), centred("mid")}, style),
            p1 + "([#h(1.5em)], \"c\",),))\n\n#align(center)[\n#text(\"mid\")\n]\n");
  // A picture stops it too (it writes nothing without a folder).
  std::string with_picture = first({para("Ab"), node("image", {}, {{"src", "x.png"}}), para("c")}, style);
  EXPECT_EQ(with_picture.find("next-paras"), std::string::npos) << with_picture;
  // The budget: 89 words gather the next paragraph, 90 do not.
  EXPECT_NE(first({para(words(89)), para("c")}, style).find("next-paras"), std::string::npos);
  EXPECT_EQ(first({para(words(90)), para("c")}, style).find("next-paras"), std::string::npos);
  // A paragraph that falls back writes the following ones normally, and walks them once only: a
  // citation in them is counted once. "A" with a citation (which writes nothing without a plan)
  // is offered the next paragraph and still falls back.
  Json cite = node("citationRef", {}, {{"sourceId", "s1"}});
  struct Fallback {
    Json opening;
    std::size_t citations;
  } fallbacks[] = {{para("(x)"), 1}, {para("A"), 1}, {para({text("A"), cite}), 2}};
  for (const auto& c : fallbacks) {
    run.markup.citation_cursor = 0;
    std::string got = first({c.opening, para({text("c"), cite})}, style);
    EXPECT_EQ(got.find("#drop-cap("), std::string::npos) << got;
    EXPECT_NE(got.find("\n#h(1.5em)#text(\"c\")\n"), std::string::npos) << got;
    EXPECT_EQ(run.markup.citation_cursor, c.citations) << got;
  }
}

// The first paragraph's notes and citations come before those of the paragraphs beside its
// capital, in the markup and in the PDF: note markers 1 then 2, the endnotes page in that order,
// each citation where it was written.
TEST(FirstParaMarkup, NotesAndCitationsBesideTheCapitalKeepTheirOrder) {
  TempFolder temp("first-para-order");
  auto endnote = [](const std::string& t) { return node("footnoteRef", {}, {{"noteContent", doc({para(t)}).dump()}}); };
  auto cite = [](const std::string& id) { return node("citationRef", {}, {{"sourceId", id}}); };
  auto source = [](std::string id, std::string author, std::string title, std::string year) {
    citations::CitationSource s;
    s.id = std::move(id);
    s.source_type = "book";
    s.authors = {std::move(author)};
    s.title = std::move(title);
    s.year = std::move(year);
    s.publisher = "Press";
    return s;
  };
  style::ProjectStyleConfig style;
  style.notes.style = style::NoteStyle::endnote;
  style.print_specs.print_in_colour = false;
  fs::path out = temp.path / "book.pdf";
  auto compile = [&](const Json& body, bool citing) {
    auto book = compile::testing::Book::make();
    book.add("", "One", "chapter", body.dump());
    style.citations.enabled = citing;
    auto request = print_request(out, style);
    request.citation_sources = {source("A", "Adams, Zoe", "Alpha", "2001"), source("B", "Brown, Yan", "Beta", "2002")};
    return compile::run_compile(request, book.db, nullptr, print_writers());
  };

  auto answer = compile(doc({para({text("Once FIRSTWORDS"), endnote("NOTEALPHA"), text(" "), cite("A")}),
                             para({text("SECONDWORDS"), endnote("NOTEBETA"), text(" "), cite("B")})}),
                        true);
  ASSERT_TRUE(answer) << answer.error();
  std::string shown = run_tool("pdftotext -raw '" + out.string() + "' -");
  auto first_words = shown.find("FIRSTWORDS");
  auto second_words = shown.find("SECONDWORDS");
  ASSERT_NE(first_words, std::string::npos) << shown;
  ASSERT_NE(second_words, std::string::npos) << shown;
  auto adams = shown.find("Adams", first_words);
  auto brown = shown.find("Brown", first_words);
  EXPECT_LT(adams, second_words) << shown;
  EXPECT_GT(brown, second_words) << shown;
  EXPECT_NE(shown.find("FIRSTWORDS1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("SECONDWORDS2"), std::string::npos) << shown;
  auto notes_page = shown.find("Endnotes");
  ASSERT_NE(notes_page, std::string::npos) << shown;
  auto alpha = shown.find("NOTEALPHA", notes_page);
  auto beta = shown.find("NOTEBETA", notes_page);
  ASSERT_NE(alpha, std::string::npos) << shown;
  EXPECT_LT(alpha, beta) << shown;
  EXPECT_NE(run_tool("qpdf --check '" + out.string() + "'").find("No syntax or stream encoding errors"),
            std::string::npos);

  // A first paragraph that cannot take the capital, citations off: every note once, and it exports.
  answer = compile(doc({para({text("A"), cite("A")}), para({text("SECONDWORDS"), endnote("NOTEBETA")})}), false);
  ASSERT_TRUE(answer) << answer.error();
  shown = run_tool("pdftotext -raw '" + out.string() + "' -");
  EXPECT_NE(shown.find("SECONDWORDS1"), std::string::npos) << shown;
  notes_page = shown.find("Endnotes");
  ASSERT_NE(notes_page, std::string::npos) << shown;
  beta = shown.find("NOTEBETA", notes_page);
  ASSERT_NE(beta, std::string::npos) << shown;
  EXPECT_EQ(shown.find("NOTEBETA", beta + 1), std::string::npos) << shown;
}

TEST(FirstParaMarkup, FunctionsCarryTheStyle) {
  style::ProjectStyleConfig style;
  style.drop_cap.color = "#";
  style.colors.accent = "#123456";
  style.drop_cap.lines = 1;  // at least two lines
  std::string drop = typeset::build_drop_cap_function(style);
  EXPECT_NE(drop.find("#let drop-cap(prefix: \"\", letter, words, next-paras: (), letter-style: \"normal\") = "
                      "context {"),
            std::string::npos);
  EXPECT_NE(drop.find("fill: rgb(\"#123456\")"), std::string::npos) << drop;
  EXPECT_NE(drop.find("let target-h = 2 * body-cap-h + 1 * leading + 0.5pt"), std::string::npos) << drop;
  EXPECT_NE(drop.find("let leading = 0.720 * text.size"), std::string::npos) << drop;
  style.drop_cap.color = "not a colour\")";
  EXPECT_NE(typeset::build_drop_cap_function(style).find("fill: rgb(\"#FFFFFF\")"), std::string::npos);
  std::string raise = typeset::build_raise_cap_function(style);
  EXPECT_NE(raise.find("#let raise-cap(prefix: \"\", letter, words, next-words: (), letter-style: \"normal\") = "
                       "context {"),
            std::string::npos);
}

TEST(FirstParaMarkup, CapitalsCompileToPdf) {
  TempFolder temp("first-para");
  std::string long_text =
      "Once the rain had stopped the town came out to look at the river, which had climbed the steps of the "
      "quay and stood in the square as if it meant to stay for the summer and see the fair.";
  struct Case {
    style::FirstPara kind;
    bool small_caps;
  } cases[] = {{style::FirstPara::drop_cap, false},
               {style::FirstPara::drop_cap, true},
               {style::FirstPara::raised_cap, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto book = compile::testing::Book::make();
    book.add("", "One", "chapter",
             compile::testing::body({compile::testing::para(long_text), compile::testing::para("Short one."),
                                     compile::testing::para("Then the bells rang.")}));
    style::ProjectStyleConfig style;
    style.first_para = c.kind;
    style.small_caps.enabled = c.small_caps;
    style.print_specs.print_in_colour = false;
    fs::path out = temp.path / "book.pdf";
    auto answer = compile_pdf(book.db, style, out);
    ASSERT_TRUE(answer) << answer.error();
    std::string text = run_tool("pdftotext -raw '" + out.string() + "' -");
    for (const char* piece : {"nce the rain", "fair.", "Short one.", "Then the bells rang."}) {
      EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    }
    EXPECT_NE(run_tool("qpdf --check '" + out.string() + "'").find("No syntax or stream encoding errors"),
              std::string::npos);
  }
}

// The printed capital, read back from the PDF: an opening quotation mark keeps the text's size and
// stands before the letter; every line beside the letter reaches the measure of the justified
// text; a first paragraph shorter than the capital stands beside it as beside a raised capital.
TEST(FirstParaMarkup, PrintedCapitalIsTheLetterAndItsLinesAreJustified) {
  TempFolder temp("first-para-capital");
  auto book = compile::testing::Book::make();
  book.add("", "One", "chapter",
           compile::testing::body(
               {compile::testing::para("\u201cIt was a bright cold day in April, and the clocks were striking "
                                       "thirteen,\u201d she said, and the harbour lights came on one by one along "
                                       "the quay while the gulls circled over the boats and the fishermen mended "
                                       "their nets in the last of the light before the rain came in from the west."),
                compile::testing::para("Then the bells rang.")}));
  book.add("", "Two", "chapter",
           compile::testing::body({compile::testing::para("Short first one."),
                                   compile::testing::para("Below the capital the next paragraph starts.")}));
  style::ProjectStyleConfig style;
  style.first_para = style::FirstPara::drop_cap;
  style.drop_cap.lines = 3;
  style.body_text.text_align = "justify";
  style.print_specs.print_in_colour = false;
  const fs::path out = temp.path / "book.pdf";
  auto answer = compile_pdf(book.db, style, out);
  ASSERT_TRUE(answer) << answer.error();
  const std::vector<PrintedLine> lines = printed_lines(out);

  const PrintedLine* letter = line_starting(lines, "I");
  const PrintedLine* quote = line_starting(lines, "\u201c");
  const PrintedLine* first = line_starting(lines, "t");
  ASSERT_TRUE(letter && quote && first) << run_tool("pdftotext -layout '" + out.string() + "' -");
  EXPECT_LT(quote->word_heights.front(), 1.5 * first->word_heights.back());
  EXPECT_GT(letter->word_heights.front(), 2.5 * first->word_heights.back());
  EXPECT_LE(quote->x_max, letter->x_min + 0.5);

  // The lines beside the letter start at its right; the widest line of the text is the measure.
  double measure = 0;
  for (const PrintedLine& line : lines) measure = std::max(measure, line.x_max);
  int beside = 0;
  for (const PrintedLine& line : lines) {
    if (std::abs(line.x_min - first->x_min) > 0.5 || line.y_min > letter->y_max) continue;
    ++beside;
    EXPECT_NEAR(line.x_max, measure, 0.5) << line.words.front() << " ... " << line.words.back();
  }
  EXPECT_EQ(beside, 3);

  // A first paragraph of one line leaves no hole under it: its line stands on the letter's
  // baseline (a raised capital), and the next paragraph starts right below the letter, left of its
  // right edge.
  const PrintedLine* short_letter = line_starting(lines, "S");
  const PrintedLine* short_line = line_starting(lines, "hort");
  const PrintedLine* next = line_starting(lines, "Below");
  ASSERT_TRUE(short_letter && short_line && next);
  const double line_height = short_line->y_max - short_line->y_min;
  EXPECT_LT(next->x_min, short_letter->x_max);
  EXPECT_GT(short_line->y_min, short_letter->y_min + line_height);
  EXPECT_GT(next->y_min, short_line->y_max - 0.5 * line_height);
  EXPECT_LT(next->y_min, short_line->y_max + line_height);
}

}  // namespace first_para_markup_test
