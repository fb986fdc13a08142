// The carried CSL styles and loading a style: the table of built-ins, and every refusal.
#include "citations/csl_style.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "citations/builtin_styles.h"

namespace tavlen::citations {
namespace {

namespace fs = std::filesystem;
using style::CitationStyleId;
using style::CitationsConfig;

// Takes the first `open` and the first `close` after it. Without `open` the result is empty;
// without `close` it runs to the end of the text, since substr cuts an overlong count short.
std::string between(std::string_view text, std::string_view open, std::string_view close) {
  auto from = text.find(open);
  if (from == std::string_view::npos) return {};
  from += open.size();
  return std::string(text.substr(from, text.find(close, from) - from));
}

// What one carried style must look like. The rows of kBuiltins fill it by position, so a new
// member needs a value at the same place in every row.
struct Builtin {
  CitationStyleId id;
  std::size_t size;
  const char* title;
  const char* updated;
  StyleClass style_class;
  // In the table this is the opposite of `labels`: the styles that sort their bibliography by a
  // macro have no labels, and IEEE, Vancouver and AMA have labels and no such sort.
  bool sorted_by_macro;
  bool labels;
  const char* default_title;
};

// Sizes are in bytes and exact. When a carried style is replaced, its size, title and date here
// have to be brought along with it.
const std::vector<Builtin> kBuiltins = {
    {CitationStyleId::apa, 85658, "APA Style 7th edition", "2026-02-07T00:00:00+00:00", StyleClass::in_text, true,
     false, "References"},
    {CitationStyleId::mla, 44381, "MLA Handbook 9th edition (in-text citations)", "2026-02-03T00:00:00+00:00",
     StyleClass::in_text, true, false, "Works Cited"},
    {CitationStyleId::chicago_notes, 242663, "Chicago Manual of Style 18th edition (notes and bibliography)",
     "2025-02-09T00:00:00+00:00", StyleClass::note, true, false, "Bibliography"},
    {CitationStyleId::chicago_author_date, 167761, "Chicago Manual of Style 18th edition (author-date)",
     "2025-02-09T00:00:00+00:00", StyleClass::in_text, true, false, "Bibliography"},
    {CitationStyleId::harvard, 10569, "Cite Them Right 12th edition (author-date/Harvard)",
     "2026-02-12T10:08:06+00:00", StyleClass::in_text, true, false, "Bibliography"},
    {CitationStyleId::ieee, 17587, "IEEE Reference Guide version 11.29.2023", "2024-03-27T11:41:27+00:00",
     StyleClass::in_text, false, true, "References"},
    // The published file is 18126 bytes; the carried one has the empty <name/> added (below).
    {CitationStyleId::vancouver, 18140, "NLM/Vancouver: Citing Medicine 2nd edition (citation-sequence)",
     "2026-01-07T00:00:00+00:00", StyleClass::in_text, false, true, "References"},
    {CitationStyleId::ama, 11575, "AMA Manual of Style 11th edition", "2026-02-06T00:00:00+00:00", StyleClass::in_text,
     false, true, "References"},
};

TEST(BuiltinStyles, TextsAndTheirProperties) {
  for (const auto& b : kBuiltins) {
    std::string_view text = builtin_style_text(b.id);
    SCOPED_TRACE(std::string(builtin_style_file(b.id)));
    // Any change to a file shows here, even converted line endings, which would add a byte per
    // line.
    EXPECT_EQ(text.size(), b.size);
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
    EXPECT_TRUE(text.ends_with("</style>\n"));
    // The first match is enough, because `between` stops at the first closing tag after it.
    EXPECT_EQ(between(text, "<updated>", "</updated>"), b.updated);
    EXPECT_NE(text.find("<rights license=\"http://creativecommons.org/licenses/by-sa/3.0/\">"), std::string::npos);

    auto read = read_style_text(std::string(text));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->kind, StyleRead::Kind::independent);
    EXPECT_EQ(read->style.title, b.title);
    EXPECT_EQ(read->style.style_class, b.style_class);
    EXPECT_TRUE(read->style.has_bibliography);
    EXPECT_EQ(read->style.bibliography_sorted_by_macro, b.sorted_by_macro);
    EXPECT_EQ(read->style.bibliography_labels, b.labels);
    EXPECT_EQ(default_bibliography_title(b.id), b.default_title);
  }
  // A custom style has no carried text, so the answer is an empty view; its bibliography still has
  // a title to fall back on.
  EXPECT_TRUE(builtin_style_text(CitationStyleId::custom).empty());
  EXPECT_EQ(default_bibliography_title(CitationStyleId::custom), "Bibliography");
  EXPECT_EQ(en_us_locale_text().size(), 32649u);
  // Only the first ten characters are compared, which is the date without the time of day.
  EXPECT_EQ(between(en_us_locale_text(), "<updated>", "</updated>").substr(0, 10), "2026-01-10");
}

TEST(BuiltinStyles, VancouverNamesItsAuthorsWithAnEmptyNameElement) {
  std::string_view text = builtin_style_text(CitationStyleId::vancouver);
  // The added line is six spaces, seven characters of element and a line break: 14 bytes, the
  // difference between 18126 and 18140.
  EXPECT_NE(text.find("  <macro name=\"author\">\n    <names variable=\"author\">\n      <name/>\n"
                      "      <label prefix=\", \"/>\n      <substitute>\n"),
            std::string_view::npos);
  // The first and the last match are at the same place, so there is exactly one. The check above
  // has already shown that there is at least one; without it, two failed searches would also
  // compare equal.
  EXPECT_EQ(text.find("<name/>"), text.rfind("<name/>"));  // the one change
}

// White space includes Unicode's, here the ideographic space U+3000. A title with words in it is
// trimmed at both ends and used in place of the default.
TEST(BibliographyTitle, BlankTakesTheStylesDefault) {
  EXPECT_EQ(bibliography_title({true, CitationStyleId::mla, "", " \t\u3000"}), "Works Cited");
  EXPECT_EQ(bibliography_title({true, CitationStyleId::custom, "x.csl", ""}), "Bibliography");
  EXPECT_EQ(bibliography_title({true, CitationStyleId::apa, "", "  Sources "}), "Sources");
}

TEST(LocaleFiles, TheFirstElementNamesThem) {
  struct Case {
    std::string text;
    bool locale;
  };
  // The declaration, comments and the DOCTYPE are passed over to reach the first element, and only
  // that element counts: a <locale> inside a <style> does not. The text need not be well formed,
  // so an unfinished "<locale" is still recognised. A prefix or a longer name is a different name.
  const std::vector<Case> cases = {
      {"<locale xmlns=\"x\">", true},
      {"<?xml version=\"1.0\"?>\n<!-- terms -->\n<!DOCTYPE x>\n<locale>", true},
      {"<locale\u2003lang=\"en\">", true},  // ends at Unicode white space
      {"<locale", true},
      {"<locale<x>", true},
      {"<cs:locale>", false},
      {"<locale/>", false},  // the name runs to white space, ">" or "<"
      {"<localee>", false},
      {"<style><locale>", false},
      {"no element at all", false},
      {"", false},
      {"<!-- only a comment -->", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_locale_file(c.text), c.locale) << c.text;
}

// A folder of files for the custom-file cases.
struct Files {
  // The process id keeps test processes that run at the same time out of each other's folder.
  // Tests in one process get the same path, so each needs the folder removed before the next one
  // starts.
  fs::path root = fs::temp_directory_path() / ("tavlen-csl-" + std::to_string(::getpid()));
  Files() { fs::create_directories(root); }
  // Removes the folder with everything in it, so a path from `put` is good only while the Files
  // object lives.
  ~Files() { fs::remove_all(root); }
  // Writing an existing name replaces the file and answers the same path, which the test of a
  // changed file relies on.
  std::string put(const std::string& name, std::string_view text) const {
    std::ofstream(root / name, std::ios::binary) << text;
    return (root / name).string();
  }
};

CitationsConfig custom(const std::string& path) { return {true, CitationStyleId::custom, path, ""}; }

// The least that loads: a class, a title and a citation, with no bibliography. The title holds an
// escaped ampersand, so the name reported for it shows that the XML is decoded.
const char* kMinimal =
    "<?xml version=\"1.0\"?>\n<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"note\" version=\"1.0\">"
    "<info><title>Tiny &amp; Plain</title><id>x</id><updated>2020-01-01T00:00:00+00:00</updated></info>"
    "<citation><layout><text variable=\"title\"/></layout></citation></style>\n";

TEST(LoadStyle, RefusalsBeforeTheProcessor) {
  Files files;
  const std::string dependent = files.put(
      "dependent.csl",
      "<?xml version=\"1.0\"?><style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\">"
      "<info><title>Some Journal</title><link href=\"http://www.zotero.org/styles/apa\" rel=\"independent-parent\"/>"
      "</info></style>");
  const std::string locale = files.put("locales-en-GB.xml", "<?xml version=\"1.0\"?>\n<!-- x -->\n<locale xml:lang=\"en-GB\"><terms/></locale>\n");
  const std::string html = files.put("page.csl", "<!DOCTYPE html>\n<html><head><title>Styles</title></head></html>");
  // In UTF-8 the byte E9 must be followed by two continuation bytes, and here a "<" follows, so
  // the text is refused before it is parsed.
  const std::string latin1 = files.put("latin1.csl", "<style>\xe9</style>");
  struct Case {
    std::string path;
    std::string error;
  };
  // Paths are trimmed first, the no-break space included, and messages show the trimmed path.
  // "just words" is ten characters, so its error is at column 11, just past the end. <cs:locale>
  // is not taken for a locale file and falls through to the root element's message. The last four
  // files each lack or spoil one thing only, the class, the title or the citation, so each reaches
  // its own message.
  const std::vector<Case> cases = {
      {"", "No custom .csl file selected."},
      {" \t\n\u00a0", "No custom .csl file selected."},
      {"  " + (files.root / "missing.csl").string() + " ",
       "Could not read " + (files.root / "missing.csl").string() + ": No such file or directory"},
      {files.root.string(), "Could not read " + files.root.string() + ": Is a directory"},
      {latin1, "Could not read " + latin1 + ": the file is not UTF-8 text"},
      {locale, std::string(kLocaleFile)},
      {"\t" + dependent, std::string(kDependentStyle)},
      {html, "That file is not a CSL citation style Tavlen can read (the root element is <html>, not <style>)."},
      {files.put("text.csl", "just words"),
       "That file is not a CSL citation style Tavlen can read (No document element found at line 1, column 11)."},
      {files.put("broken.csl", "<style class=\"in-text\">\n  <info>\n</style>"),
       "That file is not a CSL citation style Tavlen can read (Start-end tags mismatch at line 3, column 3)."},
      {files.put("prefixed.csl", "<cs:locale xmlns:cs=\"http://purl.org/net/xbiblio/csl\"/>"),
       "That file is not a CSL citation style Tavlen can read (the root element is <cs:locale>, not <style>)."},
      {files.put("noclass.csl", "<style><info><title>T</title></info><citation/></style>"),
       "That file is not a CSL citation style Tavlen can read (the style has no class)."},
      {files.put("badclass.csl", "<style class=\"footnote\"><info><title>T</title></info><citation/></style>"),
       "That file is not a CSL citation style Tavlen can read (the class \"footnote\" is neither \"in-text\" nor "
       "\"note\")."},
      {files.put("notitle.csl", "<style class=\"note\"><info/><citation/></style>"),
       "That file is not a CSL citation style Tavlen can read (the style has no title in its info block)."},
      {files.put("nocitation.csl", "<style class=\"note\"><info><title>T</title></info></style>"),
       "That file is not a CSL citation style Tavlen can read (the style has no citation element)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto loaded = load_style(custom(c.path), engine::shared_host());
    // An assertion and not an expectation, because the error may only be asked for when the load
    // has failed.
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), c.error);
  }
}

TEST(LoadStyle, TheProcessorHasTheLastWord) {
  Files files;
  // The spaces around the path are trimmed here as well, and success answers the style's title.
  auto tiny = validate_csl_file(" " + files.put("tiny.csl", kMinimal) + " ", engine::shared_host());
  ASSERT_TRUE(tiny.ok()) << tiny.error();
  EXPECT_EQ(*tiny, "Tiny & Plain");

  // Well-formed, with a class, a title and a citation, but an element the processor does not know.
  auto refused = validate_csl_file(files.put(
      "bogus.csl", "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\">"
                   "<info><title>T</title></info><citation><layout><bogus/></layout></citation></style>"),
      engine::shared_host());
  ASSERT_FALSE(refused.ok());
  // The processor's own message, full stop included, is set inside the usual sentence, hence the
  // two full stops at the end.
  EXPECT_EQ(refused.error(),
            "That file is not a CSL citation style Tavlen can read (citeproc-js error: Undefined node name \"bogus\".).");

  // The processor kept for a text is not used for a changed file at the same path.
  const std::string changing = files.put("changing.csl", kMinimal);
  // This first success is needed: it makes the processor keep something for the path, so the next
  // call would wrongly succeed if the path alone were the key.
  ASSERT_TRUE(validate_csl_file(changing, engine::shared_host()).ok());
  std::string broken(kMinimal);
  // 24 is the length of the replaced element, <text variable="title"/>. The rest of the style
  // stays the same, so only the unknown element can cause the refusal.
  broken.replace(broken.find("<text variable=\"title\"/>"), 24, "<bogus/>");
  files.put("changing.csl", broken);
  EXPECT_EQ(validate_csl_file(changing, engine::shared_host()).error(),
            "That file is not a CSL citation style Tavlen can read (citeproc-js error: Undefined node name \"bogus\".).");

  // A path is ignored unless the style is custom.
  auto ieee = load_style({true, CitationStyleId::ieee, files.put("elsewhere.csl", "junk"), ""}, engine::shared_host());
  ASSERT_TRUE(ieee.ok()) << ieee.error();
  EXPECT_EQ(ieee->title, "IEEE Reference Guide version 11.29.2023");
  // The file at the given path holds "junk", so getting the carried text shows that it was not
  // used.
  EXPECT_EQ(ieee->text, builtin_style_text(CitationStyleId::ieee));
}

TEST(LoadStyle, EveryBuiltinLoads) {
  for (const auto& b : kBuiltins) {
    // The first member is false here and true in the other tests; the style loads either way.
    auto loaded = load_style({false, b.id, "", ""}, engine::shared_host());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->title, b.title);
  }
}

}  // namespace
}  // namespace tavlen::citations
