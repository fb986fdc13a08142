// Note-vault conventions of imported Markdown: front matter, "%%" comments, block ids, wikilinks,
// callouts and the vault's line-break setting, with the plain text of converted nodes that the
// callouts are recognised by. The text passes take any bytes (invalid UTF-8 included) and never
// fail: text that does not fit a convention comes back unchanged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/tiptap.h"

namespace tavlen::import {

using document::TiptapNode;

// A front-matter block is looked for this far: its closing line must come within the 200 lines
// after the opening one, so that a "---" rule deep in a text is never taken for one.
inline constexpr std::size_t kMaxFrontMatterLines = 200;
// A vault's settings file larger than this counts as unreadable.
inline constexpr std::uintmax_t kMaxVaultSettingsBytes = 1u << 20;

struct FrontMatter {
  std::string body;                  // the text after the block (the whole text when none)
  std::optional<std::string> title;  // its "title:" value, quotes removed; none when empty
};

// Removes a leading byte-order mark always, and a front-matter block ("---" ... "---" or "...")
// when every line inside it reads as a key, comment, list item or indented continuation.
FrontMatter strip_frontmatter(std::string_view text);

// Removes "%%" comments outside code fences and inline code; an unclosed "%%" leaves the rest.
std::string strip_note_comments(std::string_view text);

// Removes a block id (" ^id") at the end of lines outside code fences and inline code.
std::string strip_block_ids(std::string_view text);

// Rewrites wikilinks and embeds outside code fences and inline code into Markdown links: a picture
// embed as "![alias](<target>)", anything else as "[alias](<wikilink:target>)".
std::string rewrite_wikilinks(std::string_view text);
// The same on a piece of one line that holds no code.
std::string rewrite_wikilinks_in_segment(std::string_view segment);

std::string wikilink_escape_alias(std::string_view text);   // "\" "[" "]" escaped with "\"
std::string wikilink_escape_dest(std::string_view text);    // "(" ")" "<" ">" as %28 %29 %3C %3E
std::string wikilink_unescape_dest(std::string_view text);  // the reverse, upper-case forms only

// The plain text of nodes: each node's text then its children's, trimmed at every level, with
// nothing between nodes.
std::string md_plain_text(const std::vector<TiptapNode>& nodes);

// Whether a line of plain text is a callout's marker line ("[!warning] Title").
bool is_callout_marker(std::string_view line);

// The blocks of one block quote as a block quote, or, when its first paragraph is a callout
// marker ("[!warning] Title"), as a written note, an inset block or a block quote by the type,
// the marker paragraph replaced by its title in bold (removed when there is none). The converter
// gives the marker line a paragraph of its own, so the title never runs into the body.
TiptapNode convert_blockquote_or_callout(std::vector<TiptapNode> blocks);

// The vault that holds `folder`: the folder itself or the nearest one above it that has a
// ".obsidian" folder; none outside any vault.
std::optional<std::filesystem::path> obsidian_vault_of(const std::filesystem::path& folder);

// Whether single line breaks show in the vault that holds `folder`: false outside any vault
// (no ".obsidian" in the folder or above it); otherwise the opposite of "strictLineBreaks" in its
// "app.json", true when that key is missing, not a boolean, or the file unreadable or broken.
bool obsidian_shows_line_breaks(const std::filesystem::path& folder);

}  // namespace tavlen::import
