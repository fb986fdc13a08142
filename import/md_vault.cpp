// Note-vault conventions: the text passes run before Markdown is parsed, callouts, and the
// vault's line-break setting. Patterns are RE2 (linear time on any text), compiled once per
// process; RE2's \s is ASCII, so Unicode white space is written out as a class.
#include "import/md_vault.h"

#include <re2/re2.h>

#include <array>
#include <fstream>
#include <system_error>

#include "common/json_read.h"
#include "common/text.h"
#include "import/internal/text_lines.h"

namespace tavlen::import {

using document::NodeKind;

namespace {

using text::lines_of;
using text::strip_quotes;

#define TAVLEN_SPACE "[\\p{Z}\\t\\n\\v\\f\\r\\x{85}]"

// The captured group takes in the blank before the caret as well, so cutting it from "Some text
// ^abc-1" leaves "Some text". Because the caret must open the line or follow a blank, "x^2" does
// not match.
const RE2& block_id_re() {
  static const RE2 re("((?:^|[ \\t])\\^[A-Za-z0-9-]+[ \\t]*)$");
  return re;
}
const RE2& fence_re() {
  static const RE2 re("^" TAVLEN_SPACE "*(`{3,}|~{3,})");
  return re;
}
// Group 1 is the "!" of an embed, group 2 the target and group 3 the alias. A "#" or "^" part
// after the target is matched but not captured, so "[[Note#Part|see]]" gives "Note" and "see".
const RE2& wikilink_re() {
  static const RE2 re("(!)?\\[\\[([^\\]|#^]+)(?:[#^][^\\]|]*)?(?:\\|([^\\]]+))?\\]\\]");
  return re;
}
// Group 1 is the callout's type and group 2 its title: "[!note]- Plan" gives "note" and "Plan".
// Callers use it with `FullMatch`, and the title may be empty.
const RE2& callout_re() {
  // A "+" or "-" right after the bracket folds the callout open or shut: no part of its title.
  static const RE2 re("(?i)^\\[!([a-zA-Z][a-zA-Z0-9_-]*)\\][+-]?" TAVLEN_SPACE "*(.*)$");
  return re;
}

#undef TAVLEN_SPACE

// The lines of a text each with its own line end.
std::vector<std::string_view> lines_with_ends(std::string_view text) {
  // Joining the pieces gives the text back exactly: "a\nb" yields "a\n" and "b", and a final
  // newline adds no empty line. The views point into `text`, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::size_t run_of(std::string_view text, std::size_t at, char c) {
  std::size_t n = 0;
  while (at + n < text.size() && text[at + n] == c) ++n;
  return n;
}

// The code fence state shared by the comment and block-id passes.
struct Fence {
  char mark = 0;          // '`' or '~' while a fence is open
  // Run length of the opening line, which is the shortest run that can close the fence.
  std::size_t length = 0;

  // Whether the line belongs to a fence (opening, inside or closing it); updates the state.
  bool takes(std::string_view line) {
    std::string_view t = tavlen::trim_start_white_space(line);
    // A fence closes on a run of the same mark at least as long as the opener, with only white
    // space after it. One opened with four backticks therefore stays open across "```", and
    // "```js" inside a fence does not close it. The state carries from line to line, so lines must
    // be passed once each and in order.
    if (mark) {
      std::size_t n = run_of(t, 0, mark);
      if (n >= length && tavlen::trim_white_space(t.substr(n)).empty()) mark = 0;
      return true;
    }
    for (char c : {'`', '~'}) {
      std::size_t n = run_of(t, 0, c);
      if (n >= 3) {
        mark = c;
        length = n;
        return true;
      }
    }
    return false;
  }
};

void replace_every(std::string& text, std::string_view from, std::string_view to) { tavlen::replace_all(text, from, to); }

// Only the part after the last dot counts, in lower case, so "plan.v2.PNG" is a picture.
bool is_picture_target(std::string_view target) {
  auto dot = target.rfind('.');
  std::string extension = tavlen::ascii_lower(dot == std::string_view::npos ? target : target.substr(dot + 1));
  static constexpr std::array<std::string_view, 9> kPictures{"png", "jpg", "jpeg", "gif", "bmp", "svg", "tif", "tiff", "webp"};
  for (auto picture : kPictures)
    if (extension == picture) return true;
  return false;
}

// Calls `md_plain_text` for the children, which calls back here for each of them, so the text of
// the whole subtree is gathered depth first.
std::string plain_of(const TiptapNode& node) {
  std::string text = node.text.value_or("");
  text += md_plain_text(node.content);
  return text;
}

}  // namespace

FrontMatter strip_frontmatter(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Built after the byte order mark is dropped, so the mark is gone from the body even when no
  // front matter is found.
  FrontMatter unchanged{std::string(text), std::nullopt};
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.empty() || tavlen::trim_white_space(lines[0]) != "---") return unchanged;
  std::size_t closing = 0;
  for (std::size_t i = 1; i < lines.size() && i <= kMaxFrontMatterLines; ++i) {
    std::string_view t = tavlen::trim_white_space(lines[i]);
    if (t == "---" || t == "...") {
      closing = i;
      break;
    }
  }
  if (closing == 0) return unchanged;
  std::optional<std::string> title;
  bool title_seen = false;
  for (std::size_t i = 1; i < closing; ++i) {
    std::string_view t = tavlen::trim_white_space(lines[i]);
    // A note may simply begin with a horizontal rule. In "---", "Some prose", "---" the middle
    // line has no colon, indent, "#" or "- ", so the whole text is kept as body.
    bool shaped = t.empty() || t.starts_with('#') || t.starts_with("- ") || t.find(':') != std::string_view::npos ||
                  lines[i].starts_with(' ') || lines[i].starts_with('\t');
    if (!shaped) return unchanged;
    if (!title_seen && t.starts_with("title:")) {
      // Set even when the value turns out empty, so a later "title:" line cannot replace the first
      // one.
      title_seen = true;
      std::string_view value = strip_quotes(tavlen::trim_white_space(t.substr(6)));
      if (!value.empty()) title = std::string(value);
    }
  }
  std::string body;
  for (std::size_t i = closing + 1; i < lines.size(); ++i) {
    // The separator goes between lines only, so the body starts directly with the line after the
    // closing marker, and is empty when nothing follows it.
    if (i > closing + 1) body += '\n';
    body += lines[i];
  }
  return FrontMatter{std::move(body), std::move(title)};
}

std::string strip_note_comments(std::string_view text) {
  if (text.find("%%") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  Fence fence;
  bool in_comment = false;
  // Text of the comment being skipped, kept in case it never closes.
  std::string held;
  for (std::string_view line : lines_with_ends(text)) {
    // Fences are not tracked inside a comment, so a "```" within one cannot open a fence that
    // would hide the closing "%%".
    if (!in_comment && fence.takes(line)) {
      out += line;
      continue;
    }
    std::size_t at = 0;
    while (at < line.size()) {
      std::string_view rest = line.substr(at);
      if (in_comment) {
        auto close = rest.find("%%");
        if (close == std::string_view::npos) {
          held += rest;
          break;
        }
        in_comment = false;
        held.clear();
        at += close + 2;
        continue;
      }
      auto tick = rest.find('`');
      auto open = rest.find("%%");
      // Whichever comes first wins. In "`%%` x" the backtick leads, so the code span is copied
      // whole and its "%%" does not start a comment.
      if (open != std::string_view::npos && (tick == std::string_view::npos || open < tick)) {
        out += rest.substr(0, open);
        in_comment = true;
        at += open + 2;
      } else if (tick != std::string_view::npos) {
        out += rest.substr(0, tick);
        std::size_t n = run_of(rest, tick, '`');
        std::string_view ticks = rest.substr(tick, n);
        auto closing = rest.find(ticks, tick + n);
        // With no matching run later on the line only the backticks are copied, and scanning goes
        // on right after them, so a "%%" further along still opens a comment.
        std::size_t end = closing == std::string_view::npos ? tick + n : closing + n;
        out += rest.substr(tick, end - tick);
        at += end;
      } else {
        out += rest;
        break;
      }
    }
  }
  // An unclosed "%%" is no comment: the marker and all that followed go back in, so the rest of
  // the note is not lost.
  if (in_comment) {
    out += "%%";
    out += held;
  }
  return out;
}

std::string strip_block_ids(std::string_view text) {
  if (text.find('^') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  Fence fence;
  for (std::string_view line : lines_with_ends(text)) {
    if (fence.takes(line)) {
      out += line;
      continue;
    }
    std::string_view content = line;
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
    re2::StringPiece match;
    if (!RE2::PartialMatch(content, block_id_re(), &match)) {
      out += line;
      continue;
    }
    // The match is a view into `content`, so the pointer difference is its offset in the line.
    std::size_t start = static_cast<std::size_t>(match.data() - content.data());
    std::size_t ticks = 0;
    for (std::size_t i = 0; i < start; ++i) ticks += content[i] == '`';
    // An odd count of backticks before the match means it lies in a code span that is still open,
    // so the line is kept as it is.
    if (ticks % 2 == 1) {
      out += line;
      continue;
    }
    out += content.substr(0, start);
    // Puts back the line end that was taken off for matching, whether "\n" or "\r\n".
    out += line.substr(content.size());
  }
  return out;
}

std::string wikilink_escape_alias(std::string_view text) {
  std::string out(text);
  // Backslashes must be doubled first; done later, this would also double the ones added before
  // the brackets.
  replace_every(out, "\\", "\\\\");
  replace_every(out, "[", "\\[");
  replace_every(out, "]", "\\]");
  return out;
}

// The characters a link address escapes, in the order they are replaced.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kDestEscapes{
    {{"(", "%28"}, {")", "%29"}, {"<", "%3C"}, {">", "%3E"}}};

// The result is written between "<" and ">", where a bare ">" would end the address early.
std::string wikilink_escape_dest(std::string_view text) {
  std::string out(text);
  for (const auto& [plain, escaped] : kDestEscapes) replace_every(out, plain, escaped);
  return out;
}

std::string wikilink_unescape_dest(std::string_view text) {
  std::string out(text);
  for (const auto& [plain, escaped] : kDestEscapes) replace_every(out, escaped, plain);
  return out;
}

std::string rewrite_wikilinks_in_segment(std::string_view segment) {
  std::string out;
  std::size_t at = 0;
  re2::StringPiece groups[4];
  while (at <= segment.size() &&
         wikilink_re().Match(segment, at, segment.size(), RE2::UNANCHORED, groups, 4)) {
    std::size_t start = static_cast<std::size_t>(groups[0].data() - segment.data());
    out += segment.substr(at, start - at);
    std::string target(tavlen::trim_white_space(std::string_view(groups[2].data(), groups[2].size())));
    // A null group means no alias was written, so the target is shown instead: "[[Note#Part]]"
    // becomes "[Note](<wikilink:Note>)".
    std::string alias = groups[3].data() ? tavlen::trimmed(std::string_view(groups[3].data(), groups[3].size())) : target;
    bool embed = groups[1].data() != nullptr && !groups[1].empty();
    // Only an embed of a picture becomes an image. "![[Other note]]" turns into an ordinary link,
    // and so does "[[photo.png]]" without the "!".
    if (embed && is_picture_target(target)) {
      out += "![" + wikilink_escape_alias(alias) + "](<" + wikilink_escape_dest(target) + ">)";
    } else {
      out += "[" + wikilink_escape_alias(alias) + "](<wikilink:" + wikilink_escape_dest(target) + ">)";
    }
    // A match holds at least the brackets and one character, so the loop always moves forward.
    at = start + groups[0].size();
  }
  if (at < segment.size()) out += segment.substr(at);
  return out;
}

std::string rewrite_wikilinks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_fence = false;
  std::size_t begin = 0;
  for (;;) {
    auto end = text.find('\n', begin);
    std::string_view line = text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    if (RE2::PartialMatch(line, fence_re())) {
      in_fence = !in_fence;
      out += line;
    } else if (in_fence) {
      out += line;
    } else {
      std::size_t at = 0;
      while (at < line.size()) {
        auto tick = line.find('`', at);
        if (tick == std::string_view::npos) {
          out += rewrite_wikilinks_in_segment(line.substr(at));
          break;
        }
        out += rewrite_wikilinks_in_segment(line.substr(at, tick - at));
        auto close = line.find('`', tick + 1);
        // A backtick with no partner protects the rest of its line from rewriting.
        std::size_t stop = close == std::string_view::npos ? line.size() : close + 1;
        out += line.substr(tick, stop - tick);
        at = stop;
      }
    }
    // Tested before the newline is added, so the output ends with a newline only if the input did.
    if (end == std::string_view::npos) break;
    out += '\n';
    begin = end + 1;
  }
  return out;
}

std::string md_plain_text(const std::vector<TiptapNode>& nodes) {
  std::string text;
  for (const auto& node : nodes) text += plain_of(node);
  return tavlen::trimmed(text);
}

bool is_callout_marker(std::string_view line) { return RE2::FullMatch(line, callout_re()); }

TiptapNode convert_blockquote_or_callout(std::vector<TiptapNode> blocks) {
  if (blocks.empty() || blocks.front().type != NodeKind::Paragraph) return TiptapNode::blockquote(std::move(blocks));
  // Strings, not views: the text they are matched from is a temporary that ends with the
  // statement.
  std::string type, title;
  if (!RE2::FullMatch(md_plain_text(blocks.front().content), callout_re(), &type, &title))
    return TiptapNode::blockquote(std::move(blocks));
  type = tavlen::ascii_lower(type);
  std::string_view trimmed = tavlen::trim_white_space(title);
  if (!trimmed.empty()) {
    blocks.front() = TiptapNode::paragraph({TiptapNode::text_with_marks(std::string(trimmed), {{"bold", {}}})});
  } else {
    blocks.erase(blocks.begin());
    // A callout that was only its marker line still gets one empty paragraph, so the block is
    // never without content.
    if (blocks.empty()) blocks.push_back(TiptapNode::paragraph({}));
  }
  static constexpr std::array<std::string_view, 11> kNotes{"note", "info", "hint", "todo", "help", "tip",
                                                          "faq", "summary", "example", "abstract", "question"};
  static constexpr std::array<std::string_view, 10> kInsets{"bug", "fail", "error", "danger", "warning",
                                                           "caution", "failure", "missing", "important", "attention"};
  for (auto note : kNotes)
    if (type == note) return TiptapNode::written_note(std::move(blocks));
  for (auto inset : kInsets)
    if (type == inset) return TiptapNode::inset_block(std::move(blocks));
  // An unlisted type becomes a plain quote, but its marker is already gone, replaced by the bold
  // title or removed.
  return TiptapNode::blockquote(std::move(blocks));
}

std::optional<std::filesystem::path> obsidian_vault_of(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A relative path is made absolute so that the climb can reach folders above the working
  // directory.
  fs::path at = fs::absolute(folder, ec);
  if (ec) at = folder;
  for (;;) {
    if (fs::is_directory(at / ".obsidian", ec)) return at;
    // The root is its own parent, so without this test the climb would never end.
    if (!at.has_parent_path() || at.parent_path() == at) return std::nullopt;
    at = at.parent_path();
  }
}

bool obsidian_shows_line_breaks(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  auto vault = obsidian_vault_of(folder);
  if (!vault) return false;
  std::error_code ec;
  fs::path settings = *vault / ".obsidian" / "app.json";
  auto size = fs::file_size(settings, ec);
  // Inside a vault, settings that are missing, too large, unreadable or without a boolean value
  // count as line breaks shown. Checking the size first keeps a huge file from being read into
  // memory.
  if (ec || size > kMaxVaultSettingsBytes) return true;
  std::ifstream in(settings, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return true;
  auto json = tavlen::parse_json_text(text);
  if (!json || !json->is_object()) return true;
  auto value = json->find("strictLineBreaks");
  if (value == json->end() || !value->is_boolean()) return true;
  // Strict mode is the opposite of showing breaks, so a stored true answers false.
  return !value->get<bool>();
}

}  // namespace tavlen::import
