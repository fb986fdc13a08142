// A book typeset in parts and joined is the book typeset whole: the same pages (texts, running
// heads, folios, contents page, footnote numbers), page labels, outline, links and tagged
// structure, read back with qpdf and poppler; and the join refuses what it cannot carry over.
#include "typeset/book_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "common/atomic_file.h"
#include "compile/book_facts.h"
#include "compile/manuscript_walk.h"
#include "compile/tests/walk_fixture.h"
#include "engine/engine_host.h"
#include "pictures/picture_convert.h"
#include "typeset/pdf_join.h"
#include "typeset/pdf_output.h"
#include "typeset/tests/pdf_tools.h"
#include "typeset/tests/tiptap_json.h"

using namespace tavlen;
using namespace tavlen::typeset::testing;
namespace fs = std::filesystem;

namespace {

std::string words(int count, int seed) {
  static const char* kWords[] = {"harbour", "lamp", "morning", "river", "quietly", "garden", "letter", "storm"};
  std::string out;
  for (int i = 0; i < count; ++i) out += std::string(i ? " " : "") + kWords[(i * 7 + seed) % 8];
  return out + ".";
}

Json footnote(const std::string& text) {
  return node("footnoteRef", {}, {{"noteContent", doc({para(text)}).dump()}});
}

// Front matter, the contents page (the automatic one, or one the author placed before a
// dedication) and chapters of one to three pages, each with a footnote, so that chapters end on
// either hand and recto starts leave blank pages between.
// With `cross_links`, the second chapter links to the eleventh and the eleventh back to the
// second, so that a link goes from one part into another both ways. With `index`, every chapter
// marks "Lamp", a range of "River" runs from the fifth chapter into the eighth, and an index page
// ends the book.
compile::testing::Book long_book(bool placed_contents, bool cross_links = false, bool index = false) {
  auto book = compile::testing::Book::make();
  book.add("", "A Book", "title_page", doc({para("")}).dump());
  if (placed_contents) {
    book.add("", "Contents", "toc", doc({para("")}).dump());
    book.add("", "Dedication", "dedication", doc({para("For the lighthouse keepers.")}).dump());
  }
  for (int c = 0; c < 12; ++c) {
    Json body = Json::array();
    const int paragraphs = 2 + (c * 5) % 9;
    for (int p = 0; p < paragraphs; ++p) body.push_back(para(words(60, c + p)));
    body.push_back(para({text(words(12, c)), footnote("A note on chapter " + std::to_string(c + 1) + ".")}));
    if (index) {
      const std::string n = std::to_string(c + 1);
      Json marks = Json::array({text("Marked. "), node("indexMark", {}, {{"id", "lamp-" + n}, {"term", "Lamp"}})});
      if (c == 4) marks.push_back(node("indexMark", {}, {{"id", "river"}, {"term", "River"}}));
      if (c == 7) marks.push_back(node("indexEnd", {}, {{"id", "river"}}));
      if (c % 3 == 0) marks.push_back(node("indexMark", {}, {{"id", "storm-" + n}, {"term", "Storm"}, {"sub", "at sea"}}));
      body.insert(body.begin() + 1, Json{{"type", "paragraph"}, {"content", marks}});
    }
    if (cross_links && (c == 1 || c == 10)) {
      const std::string to = c == 1 ? "Chapter 11" : "Chapter 2";
      const Json mark{{"type", "link"}, {"attrs", {{"linkType", "internal"}, {"docId", "id-" + to}}}};
      body.push_back(para({text("See "), text(to, Json::array({mark})), text(".")}));
    }
    book.add("", "Chapter " + std::to_string(c + 1), "chapter", Json{{"type", "doc"}, {"content", body}}.dump());
  }
  if (index) book.add("", "Index", "index");
  return book;
}

std::vector<std::string> pages_of(const std::string& text) {
  std::vector<std::string> out;
  std::string page;
  for (char c : text) {
    if (c == '\f') {
      out.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  return out;
}

// The page labels, and the outline's titles with their pages, as qpdf reads them.
std::string labels_and_outline(const fs::path& pdf) {
  Json read = Json::parse(run_tool("qpdf --json --json-key=pages --json-key=outlines '" + pdf.string() + "'"), nullptr, false);
  if (read.is_discarded()) return "unreadable";
  std::string out;
  for (const Json& page : read["pages"]) out += page["label"].dump() + "\n";
  std::function<void(const Json&, int)> walk = [&](const Json& items, int depth) {
    for (const Json& item : items) {
      out += std::string(depth, ' ') + item["title"].dump() + " " + item["destpageposfrom1"].dump() + "\n";
      walk(item["kids"], depth + 1);
    }
  };
  walk(read["outlines"], 0);
  return out;
}

// The structure tree with its text, as poppler reads it, without the numbers of the objects a
// link element points to (the joined file numbers its objects afresh).
std::string structure_of(const fs::path& pdf) {
  std::istringstream lines(run_tool("pdfinfo -struct-text '" + pdf.string() + "'"));
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find("Object ");
    out += (at == std::string::npos ? line : line.substr(0, at + 6)) + "\n";
  }
  return out;
}

// Every link of the file: the page it is on, the page it goes to and the point there (or its
// address), and the page its description names, from the objects as qpdf reads them.
std::string links_of(const fs::path& pdf) {
  Json read = Json::parse(run_tool("qpdf --json --json-key=pages --json-key=qpdf '" + pdf.string() + "'"), nullptr, false);
  if (read.is_discarded()) return "unreadable";
  const Json& objects = read["qpdf"][1];
  const auto value = [&](const Json& item) -> Json {
    if (item.is_string() && objects.contains("obj:" + item.get<std::string>())) return objects["obj:" + item.get<std::string>()]["value"];
    return item;
  };
  std::map<std::string, std::size_t> page_of;
  for (const Json& page : read["pages"]) page_of[page["object"].get<std::string>()] = page["pageposfrom1"].get<std::size_t>();
  std::string out;
  char place[64];
  for (const Json& page : read["pages"]) {
    const Json annotations = value(value(page["object"]).value("/Annots", Json::array()));
    for (const Json& item : annotations) {
      const Json link = value(item);
      out += std::to_string(page["pageposfrom1"].get<std::size_t>()) + " -> ";
      const Json destination = value(link.value("/Dest", Json()));
      if (destination.is_array() && destination.size() >= 4 && destination[0].is_string()) {
        std::snprintf(place, sizeof place, " %.1f %.1f", destination[2].get<double>(), destination[3].get<double>());
        out += std::to_string(page_of[destination[0].get<std::string>()]) + place;
      } else {
        out += value(link.value("/A", Json::object())).value("/URI", std::string("?"));
      }
      out += " " + link.value("/Contents", std::string()) + "\n";
    }
  }
  return out;
}

struct Typeset {
  typeset::BuiltPdf built;
  fs::path file;
};

Typeset typeset_book(compile::testing::Book& book, const style::ProjectStyleConfig& style, typeset::PdfStandard standard,
                     const fs::path& out, std::uint64_t part_words) {
  auto sections = compile::walk_draft_with_config(book.db);
  EXPECT_TRUE(sections) << sections.error();
  if (!sections) return {};
  compile::CompileRequest request = print_request(out, style);
  request.options.include_toc = true;
  compile::SectionBodies bodies;
  const compile::BookFacts facts = compile::decide_book(request.metadata, request.options, *sections, style, bodies);
  auto built = typeset::build_pdf_file(request, *sections, style, facts, &bodies, nullptr, standard, std::nullopt,
                                       engine::shared_host(), part_words);
  EXPECT_TRUE(built) << built.error();
  if (!built) return {};
  return {std::move(*built), out};
}

}  // namespace

// Each page's picture at a low resolution, as poppler draws it.
std::vector<std::string> drawn_pages(const fs::path& pdf, const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  run_tool("pdftoppm -r 12 '" + pdf.string() + "' '" + (folder / "page").string() + "'");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const fs::path& file : files) out.push_back(tavlen::read_file(file).value_or(""));
  return out;
}

TEST(BookParts, ABookTypesetInPartsIsTheBookTypesetWhole) {
  TempFolder temp("book-parts");
  // Fore-edge art of many colours, so that each page's slice shows which page it was cut for.
  const fs::path edge = temp.path / "edge.png";
  std::string gradient;
  for (int x = 0; x < 64; ++x) gradient += {static_cast<char>(x * 4), static_cast<char>(255 - x * 4), static_cast<char>((x * 37) % 256), '\xff'};
  auto png = pictures::rgba_to_png(64, 1, gradient);
  ASSERT_TRUE(png);
  ASSERT_TRUE(tavlen::write_file_atomic(edge, *png));
  struct Case {
    const char* what;
    typeset::PdfStandard standard;
    std::function<void(style::ProjectStyleConfig&)> set;
    bool placed_contents = false;
    bool cross_links = false;
    bool index = false;
  } cases[] = {
      {"recto starts, roman front matter", typeset::PdfStandard::none, [](style::ProjectStyleConfig&) {}},
      {"PDF/A-2b", typeset::PdfStandard::a_2b, [](style::ProjectStyleConfig&) {}},
      {"any hand, one numbering, folios on openers", typeset::PdfStandard::none,
       [](style::ProjectStyleConfig& s) {
         s.print_specs.force_odd_chapter_start = false;
         s.print_specs.restart_numbering_at_chapter_one = false;
         s.print_specs.chapter_opener_page_numbers = true;
       }},
      {"contents placed before a dedication", typeset::PdfStandard::none, [](style::ProjectStyleConfig&) {}, true},
      {"endnotes, linked both ways across parts", typeset::PdfStandard::none,
       [](style::ProjectStyleConfig& s) { s.notes.style = style::NoteStyle::endnote; }},
      {"links from one chapter into another part and back", typeset::PdfStandard::none,
       [](style::ProjectStyleConfig&) {}, false, true},
      {"an index page, roman front matter", typeset::PdfStandard::none, [](style::ProjectStyleConfig&) {}, false, false,
       true},
      {"an index page, one numbering through the book", typeset::PdfStandard::none,
       [](style::ProjectStyleConfig& s) { s.print_specs.restart_numbering_at_chapter_one = false; }, false, false, true},
      {"fore-edge art sliced by page", typeset::PdfStandard::none,
       [&](style::ProjectStyleConfig& s) { s.forced_edge.image = edge.string(); }},
      {"a picture behind every page", typeset::PdfStandard::none,
       [&](style::ProjectStyleConfig& s) { s.page_background.image = edge.string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = long_book(c.placed_contents, c.cross_links, c.index);
    style::ProjectStyleConfig style;
    style.print_specs.page_size = style::PageSize::us5x8;
    style.print_specs.print_in_colour = false;
    style.colors.bg = "#ffffff";
    c.set(style);
    const Typeset whole = typeset_book(book, style, c.standard, temp.path / "whole.pdf", 1000000);
    const Typeset parts = typeset_book(book, style, c.standard, temp.path / "parts.pdf", 900);
    ASSERT_EQ(whole.built.parts, 1u);
    ASSERT_GE(parts.built.parts, 3u);
    EXPECT_EQ(parts.built.page_count, whole.built.page_count);

    const auto whole_pages = pages_of(run_tool("pdftotext '" + whole.file.string() + "' -"));
    const auto part_pages = pages_of(run_tool("pdftotext '" + parts.file.string() + "' -"));
    ASSERT_EQ(part_pages.size(), whole_pages.size());
    ASSERT_GT(whole_pages.size(), 20u);
    for (std::size_t i = 0; i < whole_pages.size(); ++i) EXPECT_EQ(part_pages[i], whole_pages[i]) << "page " << i + 1;
    // The contents page lists chapters of every part with their numbers.
    const auto contents = std::find_if(whole_pages.begin(), whole_pages.end(),
                                       [](const std::string& page) { return page.find("Contents") != std::string::npos; });
    ASSERT_NE(contents, whole_pages.end());
    EXPECT_NE(contents->find("Chapter 12"), std::string::npos) << *contents;
    EXPECT_EQ(contents->find("--"), std::string::npos) << *contents;
    if (c.index) {
      // The index lists the marks of every part, the range across parts as one span.
      const std::string& index = whole_pages.back();
      EXPECT_NE(index.find("Lamp, "), std::string::npos) << index;
      EXPECT_NE(index.find("River, "), std::string::npos) << index;
      EXPECT_NE(index.find("\u2013"), std::string::npos) << index;
      EXPECT_NE(index.find("at sea, "), std::string::npos) << index;
    }

    EXPECT_EQ(labels_and_outline(parts.file), labels_and_outline(whole.file));
    if (!style.forced_edge.image.empty() || !style.page_background.image.empty()) {
      // The art is drawn on the pages of every part.
      const std::string images = run_tool("pdfimages -list -f 30 -l 30 '" + parts.file.string() + "'");
      EXPECT_NE(images.find("image"), std::string::npos) << images;
      const auto whole_drawn = drawn_pages(whole.file, temp.path / "whole-drawn");
      const auto parts_drawn = drawn_pages(parts.file, temp.path / "parts-drawn");
      ASSERT_EQ(parts_drawn.size(), whole_drawn.size());
      for (std::size_t i = 0; i < whole_drawn.size(); ++i) EXPECT_TRUE(parts_drawn[i] == whole_drawn[i]) << "page " << i + 1;
    }
    const std::string links = links_of(whole.file);
    EXPECT_EQ(links_of(parts.file), links);
    // Links to labels (endnotes, links between chapters) describe the page they go to.
    if (c.cross_links || style.notes.style == style::NoteStyle::endnote) {
      EXPECT_NE(links.find("page"), std::string::npos) << links;
    }
    // The joined file gets its page boxes as the whole book's file does, on either hand.
    const auto boxes = [](const fs::path& pdf) {
      std::istringstream lines(run_tool("pdfinfo -box -f 1 -l 30 '" + pdf.string() + "'"));
      std::string out;
      for (std::string line; std::getline(lines, line);) {
        if (line.find("Box:") != std::string::npos) out += line + "\n";
      }
      return out;
    };
    EXPECT_NE(boxes(whole.file).find("TrimBox"), std::string::npos);
    EXPECT_EQ(boxes(parts.file), boxes(whole.file));
    const std::string structure = structure_of(whole.file);
    if (style.notes.style == style::NoteStyle::footnote) {
      EXPECT_NE(structure.find("Note"), std::string::npos);
    }
    EXPECT_EQ(structure_of(parts.file), structure);
    const std::string check = run_tool("qpdf --check '" + parts.file.string() + "'");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_EQ(run_tool("pdftoppm -r 10 -f 1 -l 40 '" + parts.file.string() + "' '" + (temp.path / "page").string() + "' 2>&1"), "");
    if (c.standard == typeset::PdfStandard::a_2b) {
      const std::string bytes = tavlen::read_file(parts.file).value_or("");
      EXPECT_NE(bytes.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos);
      EXPECT_NE(bytes.find("<xmpTPg:NPages>" + std::to_string(whole.built.page_count) + "</xmpTPg:NPages>"),
                std::string::npos);
    }
  }
}

// A book is cut by its words alone, whatever it holds. A link into another part is written as a
// link to the place that part reports, and a link to a label placed nowhere stays as it is.
TEST(BookParts, ALinkIntoAnotherPartIsCutAndNamesItsPlace) {
  style::ProjectStyleConfig style;
  compile::Section chapter;
  chapter.kind = "chapter";
  chapter.opens_chapter = true;
  chapter.word_count = 400;
  std::vector<compile::Section> book(3, chapter);
  EXPECT_TRUE(typeset::may_typeset_in_parts(book, 500));
  EXPECT_FALSE(typeset::may_typeset_in_parts(book, 1200));
  compile::Section index = chapter;
  index.kind = "index";
  auto with_index = book;
  with_index.push_back(index);
  EXPECT_TRUE(typeset::may_typeset_in_parts(with_index, 500));

  // Two chapters' markup, the second linking back to the first, and to a label placed nowhere.
  typeset::BuildState state;
  const std::string head = "#let x = 1\n";
  const std::string first = "#metadata(\"doc-anchor\") <sec-a>\nText.\n";
  const std::string second = "#pagebreak(to: \"odd\")\n#link(<sec-a>)[Back] #link(<sec-none>)[Gone]\n";
  const std::string source = head + first + second;
  state.body_start = head.size();
  state.section_starts = {{head.size(), "One"}, {head.size() + first.size(), "Two"}, {source.size(), ""}};
  std::vector<compile::Section> two(2, chapter);
  const std::vector<std::size_t> cuts = typeset::part_cuts(source, state, two, 100);
  ASSERT_EQ(cuts, std::vector<std::size_t>{head.size() + first.size()});
  const auto links = typeset::part_links(source, state, cuts);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].reported, std::set<std::string>{"sec-a"});
  EXPECT_TRUE(links[1].reported.empty());
  EXPECT_EQ(links[1].elsewhere, std::set<std::string>{"sec-a"});
  const typeset::PartSource part =
      typeset::part_source(source, state, cuts[0], std::string::npos, typeset::PartStart{}, {}, style, links[1]);
  EXPECT_NE(part.text.find("#link(\"tavlen-part:sec-a\")[Back] #link(<sec-none>)[Gone]"), std::string::npos) << part.text;
}

// The contents page is typeset again once the later parts have reported their page numbers: it
// ends a part of its own, so that the chapters after it are not typeset again with it.
TEST(BookParts, TheContentsPageEndsAPartOfItsOwn) {
  compile::Section dedication;
  dedication.kind = "dedication";
  compile::Section chapter;
  chapter.kind = "chapter";
  chapter.opens_chapter = true;
  chapter.word_count = 400;
  const std::vector<compile::Section> sections = {dedication, chapter, chapter};
  const std::string head = "#let x = 1\n";
  const std::string contents = "#page[Contents]\n";
  const std::vector<std::string> markup = {"#pagebreak()\nFor M.\n", "#pagebreak(to: \"odd\")\nOne.\n",
                                           "#pagebreak(to: \"odd\")\nTwo.\n"};
  typeset::BuildState state;
  state.body_start = head.size();
  std::string source = head + contents;
  state.contents_ends = {source.size()};
  for (std::size_t i = 0; i < markup.size(); ++i) {
    state.section_starts.emplace_back(source.size(), "Section");
    source += markup[i];
  }
  state.section_starts.emplace_back(source.size(), "");
  const std::size_t after_contents = state.section_starts[0].first, second_chapter = state.section_starts[2].first;
  EXPECT_EQ(typeset::part_cuts(source, state, sections, 300), (std::vector<std::size_t>{after_contents, second_chapter}));
  // A book typeset whole is not cut at its contents page.
  EXPECT_TRUE(typeset::part_cuts(source, state, sections, 1000).empty());
}

TEST(BookParts, TheJoinRefusesWhatItCannotCarryOver) {
  TempFolder temp("book-parts-join");
  const fs::path out = temp.path / "joined.pdf";
  const fs::path junk = temp.path / "junk.pdf";
  ASSERT_TRUE(tavlen::write_scratch_file(junk, "not a pdf"));
  // No parts, files that are not PDF or not there, and a part shorter than its stand-ins.
  EXPECT_FALSE(typeset::join_pdf_parts({}, out));
  EXPECT_FALSE(typeset::join_pdf_parts({{junk, 0}, {junk, 1}}, out));
  EXPECT_FALSE(typeset::join_pdf_parts({{temp.path / "none.pdf", 0}}, out));
  auto one = typeset::compile_world_to_pdf(typeset::ProofWorld::make("#set page(width: 2in, height: 2in)\nOne", {}, nullptr),
                                           engine::shared_host());
  ASSERT_TRUE(one) << one.error();
  const fs::path part = temp.path / "one.pdf";
  ASSERT_TRUE(tavlen::write_scratch_file(part, one->bytes));
  auto refused = typeset::join_pdf_parts({{part, 0}, {part, 2}}, out);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("stand-ins"), std::string::npos) << refused.error();
  auto joined = typeset::join_pdf_parts({{part, 0}, {part, 0}}, out);
  ASSERT_TRUE(joined) << joined.error();
  EXPECT_NE(run_tool("qpdf --show-npages '" + out.string() + "'").find("2"), std::string::npos);
}
