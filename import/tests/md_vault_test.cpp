// Note-vault conventions: front matter, comments, block ids, wikilinks, callouts and the vault's
// line-break setting.
#include "import/md_vault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/ids.h"

namespace md_vault_test {

using namespace tavlen::import;
using tavlen::document::NodeKind;
namespace fs = std::filesystem;

// A block counts only when it opens the text and its lines look like front matter; otherwise the
// body comes back with the block still in it and no title.
TEST(StripFrontmatter, ReadsOnlyTheTitleOfAWellShapedBlock) {
  struct Case {
    std::string text, body;
    std::optional<std::string> title;
  };
  // One plain sentence between the fences keeps the whole block as text, while indented lines, #
  // comments and list items are accepted. A title that is empty or nothing but quotes gives
  // nullopt, and the key is case-sensitive. The byte order mark goes even when no block is found,
  // but CRLF becomes LF only when a block is removed.
  const Case cases[] = {
      {"---\ntitle: 'The Storm'\nauthor: Me\n...\nOne\nTwo\n", "One\nTwo", "The Storm"},
      {"\xEF\xBB\xBF---\r\ntitle: \"Q\"\r\n---\r\nA\r\nB", "A\nB", "Q"},
      {"---\nJust a sentence\n---\nBody", "---\nJust a sentence\n---\nBody", std::nullopt},
      {"---\n  indented line\n# comment\n- item\n---\nBody", "Body", std::nullopt},
      {"---\ntitle:\n---\nBody", "Body", std::nullopt},
      {"---\ntitle: ''\"\n---\nBody", "Body", std::nullopt},
      {"---\nTitle: Capital\n---\nBody", "Body", std::nullopt},
      {"Intro\n---\ntitle: x\n---\n", "Intro\n---\ntitle: x\n---\n", std::nullopt},
      {"---", "---", std::nullopt},
      {"\xEF\xBB\xBFNo block\r\n", "No block\r\n", std::nullopt},
      {"---\n" + std::string(250, 'a') + ":\n---\nBody", "Body", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = strip_frontmatter(c.text);
    EXPECT_EQ(got.body, c.body) << c.text;
    EXPECT_EQ(got.title, c.title) << c.text;
  }
  std::string far = "---\n";
  for (int i = 0; i < 200; ++i) far += "k: v\n";
  far += "---\nBody";
  EXPECT_EQ(strip_frontmatter(far).body, far);
}

TEST(TextPasses, CommentsBlockIdsAndWikilinks) {
  // Inline code and fences shield their %% marks, a pair may span lines, and an unclosed mark
  // stays. The last case holds bytes that are not valid UTF-8, which must pass through untouched
  // outside the comment.
  const std::pair<std::string, std::string> comments[] = {
      {"a %%hidden%% b", "a  b"},
      {"keep `%%code%%` here", "keep `%%code%%` here"},
      {"```\n%% fenced %%\n```\nx %%y%%", "```\n%% fenced %%\n```\nx "},
      {"one %%open\nclose%% two", "one  two"},
      {"start %%never closed\nrest", "start %%never closed\nrest"},
      {"\xff %%\xfe%%", "\xff "},
  };
  for (const auto& [in, out] : comments) EXPECT_EQ(strip_note_comments(in), out) << in;

  // An id needs a space or the line's start before it, and that space goes with it. The line
  // ending stays as it was, LF or CRLF.
  const std::pair<std::string, std::string> ids[] = {
      {"A line ^abc-12\nnext", "A line\nnext"},
      {"code `x ^abc\n", "code `x ^abc\n"},
      {"```\nfenced ^id\n```\n", "```\nfenced ^id\n```\n"},
      {"^only\r\n", "\r\n"},
      {"no^id", "no^id"},
  };
  for (const auto& [in, out] : ids) EXPECT_EQ(strip_block_ids(in), out) << in;

  // The heading is dropped from the destination. An embed becomes a picture by its extension, in
  // either case, and otherwise a link. After a lone backtick nothing more is rewritten, so [[One]]
  // changes and [[Two]] does not.
  const std::pair<std::string, std::string> links[] = {
      {"See [[Note]].", "See [Note](<wikilink:Note>)."},
      {"[[Note#Heading|shown]]", "[shown](<wikilink:Note>)"},
      {"![[Map.PNG]]", "![Map.PNG](<Map.PNG>)"},
      {"![[Other note]]", "[Other note](<wikilink:Other note>)"},
      {"[[A (b)]]", "[A (b)](<wikilink:A %28b%29>)"},
      {"[[a]b]]", "[[a]b]]"},
      {"```\n[[Note]]\n```", "```\n[[Note]]\n```"},
      {"`[[Note]]` [[Two]]", "`[[Note]]` [Two](<wikilink:Two>)"},
      {"[[One]] `lone [[Two]]", "[One](<wikilink:One>) `lone [[Two]]"},
  };
  for (const auto& [in, out] : links) EXPECT_EQ(rewrite_wikilinks(in), out) << in;
  EXPECT_EQ(wikilink_escape_alias("a\\[b]"), "a\\\\\\[b\\]");
  EXPECT_EQ(wikilink_unescape_dest(wikilink_escape_dest("(<x>)")), "(<x>)");
  // Only the upper-case escapes are undone: a lower-case %3c stays as typed.
  EXPECT_EQ(wikilink_unescape_dest("%28%3c"), "(%3c");
}

TiptapNode para(const std::string& text) { return TiptapNode::paragraph({TiptapNode::text_node(text)}); }

TEST(ConvertBlockquoteOrCallout, CalloutsByType) {
  auto warning = convert_blockquote_or_callout({para("[!WARNING] Careful"), para("body")});
  EXPECT_EQ(warning.type, NodeKind::InsetBlock);
  EXPECT_EQ(*warning.content[0].content[0].text, "Careful");
  // A marker with no title leaves one empty paragraph, not an empty note.
  auto tip = convert_blockquote_or_callout({para("[!tip]")});
  EXPECT_EQ(tip.type, NodeKind::WrittenNote);
  ASSERT_EQ(tip.content.size(), 1u);
  EXPECT_TRUE(tip.content[0].content.empty());
  auto quote = convert_blockquote_or_callout({para("[!quote] Said"), para("x")});
  EXPECT_EQ(quote.type, NodeKind::Blockquote);
  EXPECT_EQ(*quote.content[0].content[0].text, "Said");
  // The marker counts only in a leading paragraph; inside a list item it is ordinary text and the
  // list stays whole.
  auto list = TiptapNode::bullet_list(TiptapNode::list_items({{TiptapNode::text_node("[!tip] no")}}));
  auto plain = convert_blockquote_or_callout({list});
  EXPECT_EQ(plain.type, NodeKind::Blockquote);
  EXPECT_EQ(plain.content[0], list);
  // Each paragraph is trimmed before joining, with no separator: " a " and "b " give "ab", not "a
  // b".
  EXPECT_EQ(md_plain_text({TiptapNode::paragraph({TiptapNode::text_node(" a ")}),
                           TiptapNode::paragraph({TiptapNode::text_node("b ")})}),
            "ab");
}

TEST(ObsidianShowsLineBreaks, ReadsTheVaultSetting) {
  fs::path root = fs::temp_directory_path() / ("tavlen-vault-" + tavlen::new_uuid());
  fs::create_directories(root / "outside");
  fs::create_directories(root / "vault" / ".obsidian");
  fs::create_directories(root / "vault" / "notes" / "deep");
  // The temporary stream closes at the end of the statement, so the settings are on disk before
  // the next read; each call replaces the last text.
  auto settings = [&](const std::string& text) { std::ofstream(root / "vault" / ".obsidian" / "app.json") << text; };
  // Only a boolean true turns line breaks off. A missing key, a wrong type, broken JSON and
  // 100,000 nested arrays all fall back to showing them.
  const std::pair<std::string, bool> cases[] = {
      {R"({"strictLineBreaks": true})", false}, {R"({"strictLineBreaks": false})", true},
      {R"({"other": 1})", true}, {R"({"strictLineBreaks": "yes"})", true}, {"{broken", true},
      {std::string(100'000, '[') + std::string(100'000, ']'), true},
  };
  for (const auto& [text, shows] : cases) {
    settings(text);
    // The query starts two folders below the vault's root, so the setting must be found by
    // climbing.
    EXPECT_EQ(obsidian_shows_line_breaks(root / "vault" / "notes" / "deep"), shows) << text.substr(0, 40);
  }
  // With no .obsidian folder above it, a folder is no vault and the answer is false, unlike a
  // vault with unreadable settings.
  EXPECT_FALSE(obsidian_shows_line_breaks(root / "outside"));
  fs::remove_all(root);
}

}  // namespace md_vault_test
