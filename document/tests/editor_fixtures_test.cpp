// Documents written by the interface's editor (TipTap 3 with the interface's node and mark types,
// generated once by tests/fixture-generator) read back and are written in the back end's form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/contents_headings.h"
#include "document/markdown.h"
#include "document/pasted_text.h"
#include "document/plain_text.h"
#include "document/tiptap.h"

using namespace tavlen::document;
namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
  // Binary mode keeps the bytes as they are on disk, because the tests compare whole texts
  // exactly. A file that can't be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<fs::path> editor_documents() {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(fs::path(TAVLEN_TEST_DATA) / "editor")) {
    std::string name = entry.path().filename().string();
    // An expected output such as "blocks.backend.json" also ends in ".json", so it has to be
    // excluded by its longer ending.
    if (name.ends_with(".json") && !name.ends_with(".backend.json")) paths.push_back(entry.path());
  }
  // Directory order is unspecified. Sorting makes the runs and their failure traces come in the
  // same order everywhere.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

TEST(EditorFixtures, ReadAndWrittenBackInTheBackEndsStableForm) {
  auto paths = editor_documents();
  // Without this floor an empty or misplaced folder would let the loop pass with nothing checked.
  ASSERT_GE(paths.size(), 6u);
  for (const auto& path : paths) {
    SCOPED_TRACE(path.filename().string());
    std::string editor = read_text(path);
    // The extension is replaced on a copy of the path, turning "blocks.json" into
    // "blocks.backend.json". A new editor document therefore needs such a partner beside it.
    std::string expected = read_text(fs::path(path).replace_extension(".backend.json"));

    // The strict read comes first because the tolerant one can still return a document where the
    // strict one fails, which would hide a fixture that no longer fits.
    auto strict = TiptapDoc::parse_strict(editor);
    ASSERT_TRUE(strict.ok()) << strict.error();
    // The tolerant parse must have nothing to report about a document from the editor, so anything
    // it prints to standard error fails the test.
    testing::internal::CaptureStderr();
    TiptapDoc doc = TiptapDoc::parse(editor);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Texts typed in the editor already carry curly quotes: the parse's normalising changes nothing.
    EXPECT_EQ(doc, strict.value());

    std::string written = doc.to_json();
    EXPECT_EQ(written, expected);
    TiptapDoc again = TiptapDoc::parse(written);
    // Reading the written form and writing it again must change neither the document nor a byte of
    // the text, so repeated saves are stable.
    EXPECT_EQ(again, doc);
    EXPECT_EQ(again.to_json(), written);
  }
}

TEST(EditorFixtures, PastedMarksSurviveTheStoredForm) {
  for (const auto& path : editor_documents()) {
    SCOPED_TRACE(path.filename().string());
    std::string editor = read_text(path);
    std::string stored = tavlen::document::pasted_text::to_stored(editor);
    bool has_pasted = editor.find("\"pasted\"") != std::string::npos;
    // The quotes are part of the search, so the "pastedText" key of the stored form does not
    // match.
    EXPECT_EQ(stored.find("\"pasted\"") == std::string::npos, true);
    // A document without pasted marks must come back byte for byte, not merely equal in meaning.
    EXPECT_EQ(stored == editor, !has_pasted);
    // Reading the stored form back gives the editor's document again (pasted hard breaks aside,
    // which these documents do not hold).
    EXPECT_EQ(TiptapDoc::parse(tavlen::document::pasted_text::to_editor(stored)), TiptapDoc::parse(editor));
  }
}

TEST(EditorFixtures, TheEditorsDocumentsRender) {
  TiptapDoc blocks = TiptapDoc::parse(read_text(fs::path(TAVLEN_TEST_DATA) / "editor" / "blocks.json"));
  // The two trailing spaces before a line feed are Markdown's hard breaks and belong to the
  // expected text.
  EXPECT_EQ(to_markdown(blocks),
            "#### A subheading\n\n#### A deeper one\n\n> Quoted text.\n> Second paragraph.\n\n"
            "> \xE2\x80\x94 Someone\n\nRoses are red,  \nviolets are blue.  \n\n> Dear reader,\n> yours.\n\n"
            "> Inset.\n\nHi!\nHello.\n\n- onenested  \n- two\n\n1. three\n2. four\n\n---\n\n"
            "![Harbour](a1b2c3.png)\n\n![](d4e5f6.jpg)");
  // The same document as plain text: the two images at the end leave nothing behind, and the rule
  // becomes "* * *".
  EXPECT_EQ(to_plain_text(blocks),
            "A subheading\n\nA deeper one\n\nQuoted text.\nSecond paragraph.\n\n\xE2\x80\x94 Someone\n\n"
            "Roses are red,\nviolets are blue.\n\nDear reader,\nyours.\n\nInset.\n\nHi!\nHello.\n\n"
            "- one nested   \n- two \n\n1. three \n2. four \n\n* * *");
  auto headings = collect_headings(blocks);
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_EQ(headings[1].level, 3);
  // The indexes count top-level blocks, with the images at 11 and 12. A block inserted earlier in
  // the fixture shifts them.
  EXPECT_EQ(blocks.content[12].image_size_pct(), 100u);
  EXPECT_TRUE(blocks.content[12].is_full_page_bleed());
  EXPECT_TRUE(blocks.content[12].image_has_caption());
  EXPECT_EQ(blocks.content[11].image_native_dims(), std::make_pair(1200u, 800u));
}
