// Markdown to document conversion over cmark-gfm: the parser's tree read as events, the block and
// inline converters, footnotes, links and pictures, and the picture index of a folder.
#include "import/md_convert.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <re2/re2.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <system_error>

#include "common/text.h"
#include "common/web_address.h"
#include "import/html_blocks.h"
#include "import/imported_docs.h"
#include "import/imported_pictures.h"
#include "import/internal/md_events.h"
#include "import/md_folder.h"
#include "import/md_vault.h"

// The extensions' node types, which their library exports without a header for them.
extern "C" cmark_node_type CMARK_NODE_STRIKETHROUGH, CMARK_NODE_TABLE, CMARK_NODE_TABLE_ROW, CMARK_NODE_TABLE_CELL;

namespace tavlen::import {

namespace fs = std::filesystem;
using document::NodeKind;

// --- Events

MdEvents::MdEvents(cmark_node* root) : iter_(cmark_iter_new(root)) {}
MdEvents::~MdEvents() { cmark_iter_free(iter_); }

const MdEvents::Event& MdEvents::peek() {
  if (!ahead_) {
    Event event;
    event.type = cmark_iter_next(iter_);
    if (event.type != CMARK_EVENT_DONE) event.node = cmark_iter_get_node(iter_);
    ahead_ = event;
  }
  return *ahead_;
}

MdEvents::Event MdEvents::take() {
  Event event = peek();
  // The stream stays at its end once there.
  if (event.type != CMARK_EVENT_DONE) ahead_.reset();
  return event;
}

void MdEvents::skip() {
  Event event = take();
  if (event.type != CMARK_EVENT_ENTER) return;
  switch (cmark_node_get_type(event.node)) {
    // Leaves have no exit event.
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_THEMATIC_BREAK:
    case CMARK_NODE_CODE_BLOCK:
    case CMARK_NODE_TEXT:
    case CMARK_NODE_SOFTBREAK:
    case CMARK_NODE_LINEBREAK:
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE: return;
    default: cmark_iter_reset(iter_, event.node, CMARK_EVENT_EXIT);
  }
}

namespace {

bool is_block(cmark_node* node) { return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK; }

std::string literal_of(cmark_node* node) {
  const char* text = cmark_node_get_literal(node);
  return text ? std::string(text) : std::string();
}
std::string url_of(cmark_node* node) {
  const char* url = cmark_node_get_url(node);
  return url ? std::string(url) : std::string();
}

// --- Table cutting

struct Line {
  std::string_view text;  // without its line end
  std::size_t next = 0;   // where the following line starts
};

std::size_t indent_of(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos;
}

// The fence a line opens or closes: its character and run length, at most three spaces in.
std::optional<std::pair<char, std::size_t>> fence_of(std::string_view line) {
  std::size_t at = indent_of(line);
  if (at > 3 || at >= line.size() || (line[at] != '`' && line[at] != '~')) return std::nullopt;
  char mark = line[at];
  std::size_t run = 0;
  while (at + run < line.size() && line[at + run] == mark) ++run;
  if (run < 3) return std::nullopt;
  return std::pair{mark, run};
}

// Whether a line may start a block other than a paragraph (or a table row): such a line ends the
// cut, so that whatever the parser makes of it stays.
bool may_start_block(std::string_view line) {
  if (line.starts_with('\t')) return true;
  std::size_t at = indent_of(line);
  if (at > 3) return true;
  std::string_view rest = line.substr(at);
  if (rest.empty()) return true;
  auto space_after = [&](std::size_t n) { return rest.size() == n || rest[n] == ' ' || rest[n] == '\t'; };
  switch (rest[0]) {
    case '>':
    case '<':
    case '`':
    case '~':
    case '=':
    case '_': return true;
    case '#': {
      std::size_t n = 0;
      while (n < rest.size() && rest[n] == '#') ++n;
      return n <= 6 && space_after(n);
    }
    case '-':
    case '*':
    case '+': {
      if (space_after(1)) return true;
      // A thematic break or setext underline: the character repeated, spaces between.
      return rest.find_first_not_of(std::string(1, rest[0]) + " \t") == std::string_view::npos;
    }
    default: break;
  }
  std::size_t digits = 0;
  while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  return digits >= 1 && digits <= 9 && digits < rest.size() && (rest[digits] == '.' || rest[digits] == ')') &&
         space_after(digits + 1);
}

// The cells of a row split at pipes that no backslash escapes, one leading and one trailing pipe
// dropped; answers whether the row held a pipe at all.
std::vector<std::string_view> cells_of(std::string_view row, bool& piped) {
  std::string_view t = tavlen::trim_white_space(row);
  piped = false;
  std::vector<std::size_t> pipes;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
      continue;
    }
    if (t[i] == '|') pipes.push_back(i);
  }
  piped = !pipes.empty();
  std::size_t begin = 0, end = t.size();
  if (!pipes.empty() && pipes.front() == 0) {
    begin = 1;
    pipes.erase(pipes.begin());
  }
  if (!pipes.empty() && pipes.back() + 1 == t.size() && t.size() > begin) {
    end = t.size() - 1;
    pipes.pop_back();
  }
  std::vector<std::string_view> cells;
  std::size_t from = begin;
  for (std::size_t pipe : pipes) {
    cells.push_back(t.substr(from, pipe - from));
    from = pipe + 1;
  }
  cells.push_back(t.substr(from, end > from ? end - from : 0));
  return cells;
}

bool is_delimiter_cell(std::string_view cell) {
  cell = tavlen::trim_white_space(cell);
  if (cell.starts_with(':')) cell.remove_prefix(1);
  if (cell.ends_with(':')) cell.remove_suffix(1);
  return !cell.empty() && cell.find_first_not_of('-') == std::string_view::npos;
}

// The number of cells when `header` and `delimiter` open a table, else 0.
std::size_t table_columns(std::string_view header, std::string_view delimiter) {
  if (may_start_block(header) || indent_of(delimiter) > 3 || delimiter.starts_with('\t')) return 0;
  bool header_piped = false, delimiter_piped = false;
  auto heads = cells_of(header, header_piped);
  auto delims = cells_of(delimiter, delimiter_piped);
  if (!header_piped || !delimiter_piped || heads.size() != delims.size()) return 0;
  for (auto cell : delims)
    if (!is_delimiter_cell(cell)) return 0;
  return heads.size();
}

// The container markers at the start of a line (quote signs, list bullets and numbers with the
// white space after them); none past kMaxMdContainers survive. The parser would build a node for
// each, and the conversion lets none deeper than the limit add a level: a line of a million "> "
// would cost gigabytes for nothing.
void append_shallow(std::string_view line, std::string& out) {
  std::size_t at = 0, kept_until = 0, markers = 0;
  auto spaces = [&] {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  };
  spaces();
  while (at < line.size()) {
    if (line[at] == '>') {
      ++at;
    } else if ((line[at] == '-' || line[at] == '+' || line[at] == '*') && at + 1 < line.size() &&
               (line[at + 1] == ' ' || line[at + 1] == '\t')) {
      ++at;
    } else {
      std::size_t digits = 0;
      while (at + digits < line.size() && digits < 10 && line[at + digits] >= '0' && line[at + digits] <= '9') ++digits;
      if (digits == 0 || digits > 9 || at + digits + 1 >= line.size() ||
          (line[at + digits] != '.' && line[at + digits] != ')') ||
          (line[at + digits + 1] != ' ' && line[at + digits + 1] != '\t'))
        break;
      at += digits + 1;
    }
    spaces();
    if (++markers <= static_cast<std::size_t>(kMaxMdContainers)) kept_until = at;
  }
  if (markers <= static_cast<std::size_t>(kMaxMdContainers)) {
    out.append(line);
    return;
  }
  out.append(line.substr(0, kept_until));
  out.append(line.substr(at));
}

// A table row as a line of its own: its cells in order, each trimmed, set apart by kCellGap;
// empty when no cell holds anything. What would open another block at the line's start (a
// heading's "#", a quote's ">", a list's marker, a rule, a fence, a definition's label) is
// escaped, so that the line stays a paragraph of the row's text.
std::string row_line(std::string_view row) {
  bool piped = false;
  std::string line;
  bool any = false;
  auto cells = cells_of(row, piped);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    std::string_view cell = tavlen::trim_white_space(cells[i]);
    any |= !cell.empty();
    if (i > 0) line += kCellGap;
    line.append(cell);
  }
  if (!any) return {};
  auto space_after = [&](std::size_t n) { return line.size() == n || line[n] == ' ' || line[n] == '\t'; };
  auto run_of = [&](char c) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == c) ++n;
    return n;
  };
  const char first = line[0];
  bool escape = false;
  switch (first) {
    case '#': escape = run_of('#') <= 6 && space_after(run_of('#')); break;
    case '>': escape = true; break;
    case '-':
    case '*':
    case '+':
    case '_':
      escape = (first != '_' && space_after(1)) ||
               line.find_first_not_of(std::string(1, first) + " \t") == std::string::npos;
      break;
    case '`':
    case '~': escape = run_of(first) >= 3; break;
    case '[': escape = line.find("]:") != std::string::npos; break;
    default: break;
  }
  if (escape) {
    line.insert(0, 1, '\\');
  } else if (first >= '0' && first <= '9') {
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits <= 9 && digits < line.size() && (line[digits] == '.' || line[digits] == ')') && space_after(digits + 1))
      line.insert(digits, 1, '\\');
  }
  return line;
}

// Where a line may define a footnote: up to three spaces, quote markers, up to three spaces
// again, then "[^label]:"; the label's start and end, or none.
std::optional<std::pair<std::size_t, std::size_t>> footnote_label_at(std::string_view line) {
  std::size_t at = 0;
  auto spaces = [&] {
    std::size_t n = 0;
    while (at < line.size() && line[at] == ' ' && n < 3) ++at, ++n;
  };
  spaces();
  while (at < line.size() && line[at] == '>') {
    ++at;
    if (at < line.size() && line[at] == ' ') ++at;
  }
  spaces();
  if (!line.substr(at).starts_with("[^")) return std::nullopt;
  std::size_t begin = at + 2, end = begin;
  while (end < line.size() && line[end] != ']' && line[end] != ' ' && line[end] != '\t') ++end;
  if (end == begin || !line.substr(end).starts_with("]:")) return std::nullopt;
  return std::pair{begin, end};
}

}  // namespace

std::string prefer_later_footnotes(std::string_view text) {
  struct Definition {
    std::size_t label_end;  // in `text`
    std::string key;
  };
  std::vector<Definition> definitions;
  std::unordered_map<std::string, std::size_t> last;  // key -> index of its last definition
  char fence = 0;
  std::size_t fence_length = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (fence) {
      auto closing = fence_of(line);
      if (closing && closing->first == fence && closing->second >= fence_length) fence = 0;
    } else if (auto opening = fence_of(line)) {
      fence = opening->first;
      fence_length = opening->second;
    } else if (auto label = footnote_label_at(line)) {
      std::string key = tavlen::ascii_lower(line.substr(label->first, label->second - label->first));
      last[key] = definitions.size();
      definitions.push_back({at + label->second, std::move(key)});
    }
    at = end + 1;
  }
  if (last.size() == definitions.size()) return std::string(text);
  // The parser keeps the first definition of a label: every earlier one takes a label no
  // reference can name, and goes unreferenced.
  std::string out;
  out.reserve(text.size() + definitions.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (last[definitions[i].key] == i) continue;
    out.append(text.substr(copied, definitions[i].label_end - copied));
    out += kReplacedLabel;
    copied = definitions[i].label_end;
  }
  out.append(text.substr(copied));
  return out;
}

std::string prepare_blocks(std::string_view text, std::size_t* table_rows) {
  std::vector<Line> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back({line, next});
    at = next;
  }
  std::string out;
  out.reserve(text.size());
  char fence = 0;  // '`' or '~' while a fence is open
  std::size_t fence_length = 0;
  bool after_blank = true;
  std::size_t start = 0;  // where the current line starts in `text`
  for (std::size_t i = 0; i < lines.size();) {
    std::string_view line = lines[i].text;
    auto copy = [&] {
      out.append(text.substr(start, lines[i].next - start));
      start = lines[i].next;
      ++i;
    };
    if (fence) {
      auto closing = fence_of(line);
      if (closing && closing->first == fence && closing->second >= fence_length &&
          is_blank(line.substr(indent_of(line) + closing->second)))
        fence = 0;
      copy();
      continue;
    }
    if (auto opening = fence_of(line)) {
      fence = opening->first;
      fence_length = opening->second;
      after_blank = false;
      copy();
      continue;
    }
    if (after_blank && i + 1 < lines.size() && table_columns(line, lines[i + 1].text) > 0) {
      std::size_t j = i + 2;
      while (j < lines.size() && !is_blank(lines[j].text) && !may_start_block(lines[j].text)) ++j;
      // The model has no table: each row becomes a paragraph of its own, the delimiter row gone.
      out += '\n';
      for (std::size_t row = i; row < j; ++row) {
        if (row == i + 1) continue;
        std::string kept = row_line(lines[row].text);
        if (kept.empty()) continue;
        out += kept;
        out += "\n\n";
        if (table_rows) ++*table_rows;
      }
      start = lines[j - 1].next;
      i = j;
      after_blank = true;
      continue;
    }
    after_blank = is_blank(line);
    append_shallow(line, out);
    out.append(text.substr(start + line.size(), lines[i].next - start - line.size()));
    start = lines[i].next;
    ++i;
  }
  return out;
}

// --- Texts and marks

void md_push_text(std::vector<TiptapNode>& out, const std::vector<TiptapMark>& marks,
                  const std::vector<LinkKind>& links, std::string text) {
  if (text.empty()) return;
  std::vector<TiptapMark> copied;
  // A mark type once: "*a **b *c* b** a*" opens italic twice, and a text is italic or not.
  for (const auto& mark : marks)
    if (std::none_of(copied.begin(), copied.end(), [&](const TiptapMark& m) { return m.type == mark.type; }))
      copied.push_back(mark);
  if (!links.empty()) {
    const LinkKind& link = links.back();
    TiptapMark mark{"link", {}};
    if (link.kind == LinkKind::Kind::external) {
      mark.attrs.set("href", link.address);
      mark.attrs.set("linkType", "external");
      copied.push_back(std::move(mark));
    } else if (link.doc_id) {
      mark.attrs.set("docId", *link.doc_id);
      mark.attrs.set("linkType", "internal");
      copied.push_back(std::move(mark));
    }
  }
  out.push_back(TiptapNode::text_with_marks(std::move(text), std::move(copied)));
}

void trim_trailing_space(std::vector<TiptapNode>& nodes) {
  if (nodes.empty() || !nodes.back().text) return;
  std::string& text = *nodes.back().text;
  while (text.ends_with(' ')) text.pop_back();
  if (text.empty()) nodes.pop_back();
}

namespace {

// --- Links

LinkKind resolve_link(std::string_view destination, const MdImportCtx& ctx) {
  auto lookup = [&](const std::string& key) {
    if (ctx.note_ids) {
      auto found = ctx.note_ids->find(key);
      if (found != ctx.note_ids->end()) return LinkKind::internal(found->second);
    }
    return LinkKind::internal(std::nullopt);
  };
  if (destination.starts_with("wikilink:")) {
    std::string target = wikilink_unescape_dest(destination.substr(9));
    target = target.substr(0, target.find_first_of("#^"));
    return lookup(tavlen::ascii_lower(tavlen::trim_white_space(target)));
  }
  if (tavlen::is_absolute_url(destination)) {
    // Only addresses an export may write become links: "javascript:" or "file:" would reach the
    // editor's web view and every exported book.
    if (auto href = tavlen::href_for_output(destination)) return LinkKind::external(std::move(*href));
    return LinkKind::internal(std::nullopt);
  }
  fs::path target(percent_decode_path(destination.substr(0, destination.find('#'))));
  std::string extension = tavlen::ascii_lower(target.extension().native());
  if (extension == ".md" || extension == ".markdown") return lookup(tavlen::ascii_lower(target.stem().native()));
  return LinkKind::internal(std::nullopt);
}

// --- Pictures

bool within(const fs::path& inner, const fs::path& outer) {
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

// The file a candidate path names when it may be read: a regular file inside the root (links
// followed) and not too large.
std::optional<fs::path> readable_picture(const fs::path& candidate, const fs::path& root) {
  std::error_code ec;
  if (!fs::is_regular_file(candidate, ec)) return std::nullopt;
  fs::path real = fs::canonical(candidate, ec);
  if (ec) return std::nullopt;
  fs::path limit = fs::canonical(root, ec);
  if (ec || !within(real, limit)) return std::nullopt;
  auto size = fs::file_size(real, ec);
  if (ec || size > kMaxMdPictureBytes) return std::nullopt;
  return real;
}

// The file a picture address names: as written, percent-decoded, or by its file name among the
// folder's pictures.
std::optional<fs::path> picture_file(const std::string& written, MdImportCtx& ctx) {
  const fs::path& root = ctx.picture_root ? *ctx.picture_root : ctx.base_dir;
  std::string decoded = percent_decode_path(written);
  std::optional<fs::path> file = readable_picture(ctx.base_dir / written, root);
  if (!file) file = readable_picture(ctx.base_dir / decoded, root);
  if (!file && ctx.image_index) {
    auto found = ctx.image_index->find(tavlen::ascii_lower(fs::path(decoded).filename().native()));
    if (found != ctx.image_index->end()) file = readable_picture(found->second, root);
  }
  return file;
}

// What a picture's bracketed text says to a reader who cannot see it. A note vault writes a
// picture's display size there ("100", "100x145", "text|100"), and an embed without text repeats
// the file's name: neither describes the picture.
std::string picture_description(std::string text, const std::string& address) {
  static const RE2 size("\\s*\\d+(?:\\s*x\\s*\\d+)?\\s*");
  if (auto bar = text.rfind('|'); bar != std::string::npos && RE2::FullMatch(text.substr(bar + 1), size))
    text.erase(bar);
  text = std::string(tavlen::trim_white_space(text));
  if (RE2::FullMatch(text, size) || text == address || text == fs::path(address).filename().native()) return {};
  return text;
}

std::optional<TiptapNode> picture(const std::string& address, const std::string& alt, MdImportCtx& ctx) {
  if (!ctx.pictures) return std::nullopt;
  std::string written = wikilink_unescape_dest(address);
  if (written.starts_with("http://") || written.starts_with("https://") || written.starts_with("data:"))
    return std::nullopt;
  if (written.empty()) return std::nullopt;
  std::optional<fs::path> file = picture_file(written, ctx);
  // A fragment or a query (a vault's "pic.png#interface") names a part of the picture, not
  // another file.
  if (auto cut = written.find_first_of("#?"); !file && cut != std::string::npos && cut > 0)
    file = picture_file(written.substr(0, cut), ctx);
  if (!file) {
    ++ctx.reshaped.pictures_missing;
    return std::nullopt;
  }
  auto saved = ctx.pictures->add_file(*file);
  if (!saved) {
    // A book's pictures past the import's limit refuse the whole import, which says so itself.
    if (!ctx.pictures->over_budget()) {
      if (ctx.pictures->last_was_too_thin()) ++ctx.reshaped.pictures_too_thin;
      else ++ctx.reshaped.pictures_left_out;
    }
    return std::nullopt;
  }
  TiptapNode image = saved->size ? TiptapNode::image_with_dims(saved->name, saved->size->first, saved->size->second)
                                 : TiptapNode::image(saved->name);
  if (std::string description = picture_description(alt, written); !description.empty())
    image.attrs.set("alt", description);
  return image;
}

// The words inside an inline node (a picture's bracketed text), line breaks as spaces.
std::string inline_words(cmark_node* node) {
  std::string words;
  cmark_iter* iter = cmark_iter_new(node);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* inner = cmark_iter_get_node(iter);
    auto kind = cmark_node_get_type(inner);
    if (event != CMARK_EVENT_ENTER) continue;
    if (kind == CMARK_NODE_TEXT || kind == CMARK_NODE_CODE) words += literal_of(inner);
    else if (kind == CMARK_NODE_SOFTBREAK || kind == CMARK_NODE_LINEBREAK) words += ' ';
  }
  cmark_iter_free(iter);
  return words;
}

// --- Clean-up of inline content

std::vector<TiptapNode> clean_inline(std::vector<TiptapNode> nodes) {
  std::vector<TiptapNode> out;
  out.reserve(nodes.size());
  bool after_space = true;
  for (auto& node : nodes) {
    if (node.text) {
      std::string rebuilt;
      rebuilt.reserve(node.text->size());
      for (char c : *node.text) {
        if (c == kCellGap) {
          // Cells stand a tab apart; the spaces around the gap go.
          while (rebuilt.ends_with(' ')) rebuilt.pop_back();
          rebuilt += '\t';
          after_space = true;
        } else if (c == ' ' || c == '\t') {
          if (after_space) continue;
          rebuilt += ' ';
          after_space = true;
        } else {
          rebuilt += c;
          after_space = false;
        }
      }
      if (rebuilt.empty()) continue;
      node.text = std::move(rebuilt);
      out.push_back(std::move(node));
    } else if (node.type == NodeKind::HardBreak) {
      trim_trailing_space(out);
      out.push_back(std::move(node));
      after_space = true;
    } else {
      out.push_back(std::move(node));
      after_space = false;
    }
  }
  trim_trailing_space(out);
  return out;
}

TiptapNode with_content(NodeKind kind, std::vector<TiptapNode> content) {
  TiptapNode node;
  node.type = kind;
  node.content = std::move(content);
  return node;
}

// Pictures are blocks of the document, never part of a paragraph's line: a paragraph that holds
// some is cut around them, each picture standing between the text before and after it.
void push_paragraphs(std::vector<TiptapNode>& out, std::vector<TiptapNode> inlines) {
  std::vector<TiptapNode> line;
  auto end_line = [&] {
    trim_trailing_space(line);
    if (!line.empty()) out.push_back(TiptapNode::paragraph(std::move(line)));
    line.clear();
  };
  for (auto& node : inlines) {
    if (node.type == NodeKind::Image) {
      end_line();
      out.push_back(std::move(node));
      continue;
    }
    if (line.empty() && node.text) {
      std::string_view rest = *node.text;
      while (rest.starts_with(' ')) rest.remove_prefix(1);
      if (rest.empty()) continue;
      node.text = std::string(rest);
    }
    line.push_back(std::move(node));
  }
  end_line();
}

// A heading keeps its words; its pictures follow it.
void push_heading(std::vector<TiptapNode>& out, int level, std::vector<TiptapNode> inlines) {
  std::vector<TiptapNode> words, pictures;
  for (auto& node : inlines) (node.type == NodeKind::Image ? pictures : words).push_back(std::move(node));
  out.push_back(TiptapNode::heading(static_cast<std::uint8_t>(level), std::move(words)));
  for (auto& picture : pictures) out.push_back(std::move(picture));
}

// The plain text of the inline nodes of a paragraph up to its first line break, and that break.
std::pair<std::string, cmark_node*> first_line(cmark_node* paragraph) {
  std::string line;
  for (cmark_node* child = cmark_node_first_child(paragraph); child; child = cmark_node_next(child)) {
    cmark_node_type type = cmark_node_get_type(child);
    if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) return {std::move(line), child};
    cmark_iter* iter = cmark_iter_new(child);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
      cmark_node* node = cmark_iter_get_node(iter);
      auto kind = cmark_node_get_type(node);
      if (event == CMARK_EVENT_ENTER && (kind == CMARK_NODE_TEXT || kind == CMARK_NODE_CODE)) line += literal_of(node);
    }
    cmark_iter_free(iter);
  }
  return {std::move(line), nullptr};
}

// A callout's marker line is its title alone: the lines after it in the same paragraph ("> [!note]
// Title" then "> Body") become a paragraph of their own, the callout's first, instead of running
// into the title. Done on the parser's tree before the quote's blocks are read.
void split_callout_marker_line(cmark_node* quote) {
  cmark_node* first = cmark_node_first_child(quote);
  if (!first || cmark_node_get_type(first) != CMARK_NODE_PARAGRAPH) return;
  auto [line, line_break] = first_line(first);
  if (!line_break || !cmark_node_next(line_break) || !is_callout_marker(tavlen::trimmed(line))) return;
  cmark_node* body = cmark_node_new(CMARK_NODE_PARAGRAPH);
  while (cmark_node* rest = cmark_node_next(line_break)) {
    cmark_node_unlink(rest);
    cmark_node_append_child(body, rest);
  }
  cmark_node_free(line_break);
  cmark_node_insert_after(first, body);
}

TiptapNode list(MdEvents& events, MdImportCtx& ctx, bool ordered) {
  std::vector<TiptapNode> items;
  ++events.containers;
  for (;;) {
    const auto& event = events.peek();
    if (event.type == CMARK_EVENT_DONE) break;
    if (event.type == CMARK_EVENT_EXIT) {
      events.take();
      break;
    }
    if (cmark_node_get_type(event.node) != CMARK_NODE_ITEM) {
      events.skip();
      continue;
    }
    events.take();
    ++events.containers;
    std::vector<TiptapNode> blocks = md_blocks_until_end(events, ctx);
    --events.containers;
    if (blocks.empty()) blocks.push_back(TiptapNode::paragraph({}));
    items.push_back(with_content(NodeKind::ListItem, std::move(blocks)));
  }
  --events.containers;
  return ordered ? TiptapNode::ordered_list(std::move(items)) : TiptapNode::bullet_list(std::move(items));
}

// A table the parser read (one inside a quote or list): each row a paragraph of its cells in
// order, a tab apart.
void table(MdEvents& events, MdImportCtx& ctx, std::vector<TiptapNode>& out) {
  for (;;) {
    const auto& event = events.peek();
    if (event.type == CMARK_EVENT_DONE) return;
    if (event.type == CMARK_EVENT_EXIT) {
      events.take();
      return;
    }
    if (cmark_node_get_type(event.node) != CMARK_NODE_TABLE_ROW) {
      events.skip();
      continue;
    }
    events.take();
    std::vector<TiptapNode> row;
    bool any = false, first = true;
    for (;;) {
      const auto& cell = events.peek();
      if (cell.type == CMARK_EVENT_DONE) break;
      if (cell.type == CMARK_EVENT_EXIT) {
        events.take();
        break;
      }
      if (cmark_node_get_type(cell.node) != CMARK_NODE_TABLE_CELL) {
        events.skip();
        continue;
      }
      events.take();
      if (!first) row.push_back(TiptapNode::text_node("\t"));
      first = false;
      for (auto& node : md_inline_until_end(events, ctx, false)) {
        any = true;
        row.push_back(std::move(node));
      }
    }
    if (!any) continue;
    ++ctx.reshaped.table_rows;
    push_paragraphs(out, std::move(row));
  }
}

// Pictures of raw HTML, found as those of the Markdown text are.
HtmlPictures html_pictures(MdImportCtx& ctx) {
  return [&ctx](std::string_view reference) { return picture(std::string(reference), "", ctx); };
}

bool html_comment(std::string_view html) { return tavlen::trim_start_white_space(html).starts_with("<!--"); }

// A block of raw HTML: its text and pictures, read as a book's page is (a figure's caption the
// caption of its picture); the markup itself is not kept.
void raw_html_block(const std::string& html, MdImportCtx& ctx, std::vector<TiptapNode>& out) {
  // A block opened by a comment holds the rest of the comment's last line too ("<!-- x -->*y*"):
  // the comments go, what follows them is read.
  std::string_view rest = html;
  while (html_comment(rest)) {
    rest = tavlen::trim_start_white_space(rest);
    // "<!-->" and "<!--->" are whole comments, as "<!--" ... "-->" is.
    auto end = rest.find("-->", 2);
    if (end == std::string_view::npos) return;
    rest.remove_prefix(end + 3);
  }
  if (tavlen::is_blank(rest)) return;
  auto blocks = html_fragment_to_tiptap(std::string(rest), html_pictures(ctx));
  // A block of tags alone (a wrapper's "<div>" or "</div>") leaves nothing to name.
  if (blocks.empty()) return;
  ++ctx.reshaped.html;
  for (auto& block : blocks) out.push_back(std::move(block));
}

// A tag of raw HTML among the text, whose words stand around it: a picture is read, a line
// break kept; any other tag is left out.
void raw_html_inline(const std::string& tag, MdImportCtx& ctx, std::vector<TiptapNode>& out) {
  std::string name = tavlen::ascii_lower(std::string_view(tag).substr(0, std::min<std::size_t>(tag.size(), 4)));
  if (name.starts_with("<br") && (name.size() < 4 || name[3] == '>' || name[3] == '/' || name[3] == ' ')) {
    out.push_back(TiptapNode::hard_break());
    return;
  }
  if (html_comment(tag) || tag.starts_with("</")) return;
  ++ctx.reshaped.html;
  if (!name.starts_with("<img")) return;
  for (auto& block : html_fragment_to_tiptap(tag, html_pictures(ctx)))
    if (block.type == NodeKind::Image) out.push_back(std::move(block));
}

// A text without the footnote references the parser left as text ("[^x]" with no note of that
// label): a reference without a note is left out.
std::string without_unmatched_notes(std::string text, MdImportCtx& ctx) {
  static const RE2 reference("\\[\\^[^\\]\\s]+\\]");
  ctx.reshaped.unmatched_notes += static_cast<std::size_t>(RE2::GlobalReplace(&text, reference, ""));
  return text;
}

}  // namespace

// --- Converters

std::vector<TiptapNode> md_blocks_until_end(MdEvents& events, MdImportCtx& ctx) {
  std::vector<TiptapNode> out;
  // Containers past the nesting limit whose start was taken without a level of their own: their
  // exits belong to them, not to the element this call stands in.
  int flattened = 0;
  for (;;) {
    const MdEvents::Event& event = events.peek();
    if (event.type == CMARK_EVENT_DONE) return out;
    if (event.type == CMARK_EVENT_EXIT) {
      events.take();
      if (flattened > 0) {
        --flattened;
        continue;
      }
      return out;
    }
    cmark_node* node = event.node;
    cmark_node_type type = cmark_node_get_type(node);
    if (type == CMARK_NODE_PARAGRAPH) {
      events.take();
      push_paragraphs(out, md_inline_until_end(events, ctx, false));
    } else if (type == CMARK_NODE_HEADING) {
      events.take();
      push_heading(out, std::clamp(cmark_node_get_heading_level(node), 1, 6), md_inline_until_end(events, ctx, false));
    } else if (type == CMARK_NODE_BLOCK_QUOTE) {
      events.take();
      if (events.containers >= kMaxMdContainers) {
        ++flattened;
        continue;
      }
      split_callout_marker_line(node);
      ++events.containers;
      auto blocks = md_blocks_until_end(events, ctx);
      --events.containers;
      out.push_back(convert_blockquote_or_callout(std::move(blocks)));
    } else if (type == CMARK_NODE_LIST) {
      events.take();
      // A list needs a level for itself and one for its items.
      if (events.containers + 2 > kMaxMdContainers) {
        ++flattened;
        continue;
      }
      out.push_back(list(events, ctx, cmark_node_get_list_type(node) == CMARK_ORDERED_LIST));
    } else if (type == CMARK_NODE_ITEM) {
      // An item outside a list only comes from a list past the nesting limit.
      if (flattened == 0 && events.containers < kMaxMdContainers) {
        events.skip();
        continue;
      }
      events.take();
      ++flattened;
    } else if (type == CMARK_NODE_CODE_BLOCK) {
      events.take();
      std::string code = literal_of(node);
      while (code.ends_with('\n')) code.pop_back();
      if (!code.empty()) out.push_back(TiptapNode::paragraph({TiptapNode::text_node(std::move(code))}));
    } else if (type == CMARK_NODE_THEMATIC_BREAK) {
      events.take();
      out.push_back(TiptapNode::horizontal_rule());
    } else if (type == CMARK_NODE_TABLE) {
      events.take();
      table(events, ctx, out);
    } else if (type == CMARK_NODE_HTML_BLOCK) {
      events.take();
      raw_html_block(literal_of(node), ctx, out);
    } else if (is_block(node)) {
      // Raw HTML, tables, footnote definitions (gathered before) and anything else.
      events.skip();
    } else {
      push_paragraphs(out, md_inline_until_end(events, ctx, true));
    }
  }
}

std::vector<TiptapNode> md_inline_until_end(MdEvents& events, MdImportCtx& ctx, bool loose) {
  std::vector<TiptapNode> out;
  std::vector<TiptapMark> marks;
  std::vector<LinkKind> links;
  // Every text inside a link carries a copy of its address, and one reference definition may
  // give its address to thousands of links: the copies count.
  auto link_copy_fits = [&] { return links.empty() || !ctx.text || ctx.text->take(links.back().address.size()); };
  for (;;) {
    const MdEvents::Event& event = events.peek();
    if (event.type == CMARK_EVENT_DONE) break;
    cmark_node* node = event.node;
    cmark_node_type type = cmark_node_get_type(node);
    bool styled = type == CMARK_NODE_EMPH || type == CMARK_NODE_STRONG || type == CMARK_NODE_STRIKETHROUGH;
    if (event.type == CMARK_EVENT_EXIT) {
      if (styled && !marks.empty()) {
        events.take();
        marks.pop_back();
        continue;
      }
      if (type == CMARK_NODE_LINK && !links.empty()) {
        events.take();
        links.pop_back();
        continue;
      }
      if (!loose) events.take();
      break;
    }
    if (is_block(node)) {
      if (loose) break;
      events.skip();
      continue;
    }
    if (styled) {
      events.take();
      marks.push_back({type == CMARK_NODE_EMPH ? "italic" : type == CMARK_NODE_STRONG ? "bold" : "strike", {}});
    } else if (type == CMARK_NODE_LINK) {
      events.take();
      links.push_back(resolve_link(url_of(node), ctx));
    } else if (type == CMARK_NODE_IMAGE) {
      std::string address = url_of(node);
      std::string alt = inline_words(node);
      events.skip();
      if (auto image = picture(address, alt, ctx)) out.push_back(std::move(*image));
    } else if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE) {
      events.take();
      std::string text = literal_of(node);
      if (type == CMARK_NODE_TEXT && text.find("[^") != std::string::npos) text = without_unmatched_notes(text, ctx);
      if (link_copy_fits()) md_push_text(out, marks, links, std::move(text));
    } else if (type == CMARK_NODE_HTML_INLINE) {
      events.take();
      raw_html_inline(literal_of(node), ctx, out);
    } else if (type == CMARK_NODE_FOOTNOTE_REFERENCE) {
      // The parser numbers the notes it found a definition for; an undefined "[^x]" stays text,
      // which the text's own step takes out.
      std::string number = literal_of(node);
      events.skip();
      auto note = ctx.footnotes.find(number);
      // Each reference holds a copy of its note, counted as it is made.
      if (note != ctx.footnotes.end() && (!ctx.text || ctx.text->take(note->second.size()))) {
        TiptapNode ref;
        ref.type = NodeKind::FootnoteRef;
        ref.attrs.set("noteContent", note->second);
        out.push_back(std::move(ref));
      }
    } else if (type == CMARK_NODE_SOFTBREAK) {
      events.take();
      if (ctx.line_breaks) out.push_back(TiptapNode::hard_break());
      else if (link_copy_fits()) md_push_text(out, marks, links, " ");
    } else if (type == CMARK_NODE_LINEBREAK) {
      events.take();
      out.push_back(TiptapNode::hard_break());
    } else {
      // Task-list markers and anything else inline.
      events.skip();
    }
  }
  return clean_inline(std::move(out));
}

namespace {

struct ParserDeleter {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};

std::unique_ptr<cmark_node, NodeDeleter> parse(const std::string& text) {
  static std::once_flag registered;
  std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
  std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8));
  for (const char* name : {"table", "strikethrough", "tasklist"})
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser.get(), extension);
  cmark_parser_feed(parser.get(), text.data(), text.size());
  return std::unique_ptr<cmark_node, NodeDeleter>(cmark_parser_finish(parser.get()));
}

// --- Comments among the text
//
// The parser knows the older rule of HTML comments, under which "<!-->" and "<!--->" open no
// comment and a comment may hold no "--"; today's rule takes "<!-->", "<!--->" and "<!--" up to
// the first "-->" as a comment, whatever it holds. The parser leaves those as text; they are
// taken out here, before the conversion. Only text read as written counts: a run whose source
// holds escapes or entities ("\<!--", "&lt;!--") opens and closes none.

// The text of the source's line `line` (1-based).
std::string_view source_line(std::string_view text, const std::vector<std::size_t>& starts, int line) {
  if (line < 1 || static_cast<std::size_t>(line) > starts.size()) return {};
  std::size_t from = starts[static_cast<std::size_t>(line) - 1];
  std::size_t to = text.find('\n', from);
  return text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
}

// Whether a text run reads in the source as it stands.
bool written_as_is(cmark_node* node, std::string_view text, const std::vector<std::size_t>& starts) {
  const char* literal = cmark_node_get_literal(node);
  if (!literal) return false;
  int line = cmark_node_get_start_line(node), first = cmark_node_get_start_column(node);
  int last = cmark_node_get_end_column(node);
  if (line != cmark_node_get_end_line(node) || first < 1 || last < first) return false;
  std::string_view source = source_line(text, starts, line);
  if (static_cast<std::size_t>(last) > source.size()) return false;
  return source.substr(static_cast<std::size_t>(first) - 1, static_cast<std::size_t>(last - first + 1)) == literal;
}

void take_out_comments(cmark_node* block, std::string_view text, const std::vector<std::size_t>& starts) {
  // The leaves in order, and the characters of the text they stand for: a run read as written is
  // itself, a line break is "\n", anything else (an escaped run, code, a tag) a character that
  // opens and closes nothing.
  constexpr char kOpaque = '\x01';
  struct Leaf {
    cmark_node* node;
    std::size_t from, to;  // in `joined`
    bool text;
  };
  std::vector<Leaf> leaves;
  std::string joined;
  cmark_iter* iter = cmark_iter_new(block);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (event != CMARK_EVENT_ENTER || node == block || cmark_node_first_child(node)) continue;
    cmark_node_type type = cmark_node_get_type(node);
    std::size_t from = joined.size();
    bool as_text = type == CMARK_NODE_TEXT && written_as_is(node, text, starts);
    if (as_text) joined += cmark_node_get_literal(node);
    else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) joined += '\n';
    else joined += kOpaque;
    leaves.push_back({node, from, joined.size(), as_text});
  }
  cmark_iter_free(iter);
  if (joined.find("<!--") == std::string::npos) return;

  std::vector<std::pair<std::size_t, std::size_t>> comments;
  for (std::size_t at = joined.find("<!--"); at != std::string::npos; at = joined.find("<!--", at)) {
    std::size_t end = joined.find("-->", at + 2);
    if (end == std::string::npos) break;  // never closed: no comment, and none after it either
    comments.emplace_back(at, end + 3);
    at = end + 3;
  }
  if (comments.empty()) return;

  std::size_t next = 0;
  for (const Leaf& leaf : leaves) {
    while (next < comments.size() && comments[next].second <= leaf.from) ++next;
    std::string kept;
    bool touched = false;
    for (std::size_t at = leaf.from, c = next; at < leaf.to; ++at) {
      while (c < comments.size() && comments[c].second <= at) ++c;
      bool inside = c < comments.size() && comments[c].first <= at && at < comments[c].second;
      touched |= inside;
      if (!inside && leaf.text) kept += joined[at];
    }
    if (!touched) continue;
    if (leaf.text && !kept.empty()) {
      cmark_node_set_literal(leaf.node, kept.c_str());
    } else {
      cmark_node_unlink(leaf.node);
      cmark_node_free(leaf.node);
    }
  }
}

void take_out_comments(cmark_node* root, std::string_view text) {
  if (text.find("<!--") == std::string_view::npos) return;
  std::vector<std::size_t> starts{0};
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) starts.push_back(at + 1);
  // The blocks whose content is text, gathered first: their leaves change as they are read.
  std::vector<cmark_node*> blocks;
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    cmark_node* first = event == CMARK_EVENT_ENTER ? cmark_node_first_child(node) : nullptr;
    if (first && is_block(node) && !is_block(first)) blocks.push_back(node);
  }
  cmark_iter_free(iter);
  for (cmark_node* block : blocks) take_out_comments(block, text, starts);
}

// --- Reference copies
//
// The parser copies a reference definition's destination and title into every link and picture
// that names its label, before the conversion (and the import's text budget) sees any of them:
// a 1 MB definition named 100,000 times would make 100 GB inside the parser. What those copies
// can come to is bounded from the text beforehand, erring high: every bracket pair followed by
// ":" counts as a definition, and every bracket pair holding no other bracket as a use of the
// label it holds.

bool is_md_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Calls `visit(inside, end)` for each bracket pair holding no other unescaped bracket, `end`
// just past its "]". A label may hold no unescaped bracket, so every definition and every use
// of one is such a pair.
template <class Visit>
void each_inner_bracket_pair(std::string_view text, Visit visit) {
  std::size_t open = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '[') {
      open = i;
    } else if (text[i] == ']' && open != std::string_view::npos) {
      visit(text.substr(open + 1, i - open - 1), i + 1);
      open = std::string_view::npos;
    }
  }
}

// A label's key, coarser than the parser's matching so that labels it takes as one share it: ASCII
// letters in one case, without white space or the quote signs of a label running on over lines
// in a quote. False when the label holds other than ASCII, which case folding may match with
// ASCII ("ſ" with "s").
bool label_key(std::string_view label, std::string& key) {
  key.clear();
  for (char c : label) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (!is_md_space(c) && c != '>') key += tavlen::ascii_lower(c);
  }
  return true;
}

// Where scans of one kind ended: a scan starting inside the last one's stretch ends where it
// did, so that definitions written inside one another ("[a]:x[a]:x...") cost one pass, not one
// each.
struct ScanEnd {
  std::size_t from = 0, to = 0;
  template <class Scan>
  std::size_t operator()(std::size_t start, Scan scan) {
    if (start < from || start >= to) {
      from = start;
      to = scan(start);
    }
    return to;
  }
};

struct DefinitionScans {
  ScanEnd space, run, closing[4];  // closing by ">", '"', "'", ")"
  std::uint64_t ampersands = 0, nuls = 0;  // in the whole text
};

// The most a definition whose "label]:" ends at `at` can put in each link: its destination and
// title as written, with what lies between them. Unescaping only shortens them, except that a
// character reference may be one byte longer than itself and a NUL becomes a three-byte
// replacement character: those are bounded by the whole text's, as counting them in each span
// would cost a pass per definition.
std::uint64_t definition_size(std::string_view text, std::size_t at, DefinitionScans& scans) {
  auto skip_space = [&](std::size_t i) {
    return scans.space(i, [&](std::size_t j) {
      while (j < text.size() && (is_md_space(text[j]) || text[j] == '>')) ++j;
      return j;
    });
  };
  // Past the first unescaped `close` after the opening sign at `i`; else up to a line end when
  // `line`, or a blank line.
  auto to_closing = [&](std::size_t i, std::size_t kind, char close, bool line) {
    return scans.closing[kind](i + 1, [&](std::size_t j) {
      for (; j < text.size(); ++j) {
        if (text[j] == '\\') {
          ++j;
        } else if (text[j] == close) {
          return j + 1;
        } else if (text[j] == '\n') {
          if (line) return j;
          std::size_t next = text.find_first_not_of(" \t\r", j + 1);
          if (next == std::string_view::npos || text[next] == '\n') return j;
        }
      }
      return text.size();
    });
  };
  std::size_t i = skip_space(at);
  if (i < text.size() && text[i] == '<') {
    i = to_closing(i, 0, '>', true);
  } else {
    i = scans.run(i, [&](std::size_t j) {
      while (j < text.size() && !is_md_space(text[j])) ++j;
      return j;
    });
  }
  std::size_t end = std::min(i, text.size());
  i = skip_space(i);
  if (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '(')) {
    char open = text[i];
    end = std::min(to_closing(i, open == '"' ? 1 : open == '\'' ? 2 : 3, open == '(' ? ')' : open, false), text.size());
  }
  std::uint64_t span = end - at;
  return span + std::min(span, scans.ampersands) + 2 * std::min(span, scans.nuls);
}

// At least what the parser's copies of reference definitions come to, or more than `most`.
std::uint64_t reference_copies(std::string_view text, std::uint64_t most) {
  std::unordered_map<std::string, std::uint64_t> sizes;  // by key
  std::uint64_t largest = 0, largest_unkeyed = 0;
  std::string key;
  DefinitionScans scans;
  scans.ampersands = std::count(text.begin(), text.end(), '&');
  scans.nuls = std::count(text.begin(), text.end(), '\0');
  each_inner_bracket_pair(text, [&](std::string_view label, std::size_t end) {
    if (end >= text.size() || text[end] != ':') return;
    std::uint64_t size = definition_size(text, end + 1, scans);
    largest = std::max(largest, size);
    if (label_key(label, key)) sizes[key] = std::max(sizes[key], size);
    else largest_unkeyed = std::max(largest_unkeyed, size);
  });
  if (largest == 0) return 0;
  std::uint64_t copies = 0;
  each_inner_bracket_pair(text, [&](std::string_view label, std::size_t) {
    if (copies > most) return;
    std::uint64_t size = largest;
    if (label_key(label, key)) {
      auto found = sizes.find(key);
      size = std::max(found == sizes.end() ? 0 : found->second, largest_unkeyed);
    }
    copies += size;
  });
  return copies;
}

}  // namespace

TiptapDoc markdown_to_tiptap_doc(std::string_view raw, MdImportCtx& ctx) {
  std::string text = tavlen::utf8_lossy(raw);
  if (text.find("%%") != std::string::npos) text = strip_note_comments(text);
  if (text.find('^') != std::string::npos) text = strip_block_ids(text);
  text = rewrite_wikilinks(text);
  if (text.find("[^") != std::string::npos) text = prefer_later_footnotes(text);
  text = prepare_blocks(text, &ctx.reshaped.table_rows);
  TiptapDoc doc;
  ctx.footnotes.clear();
  // Refused before parsing when the parser's copies of reference definitions could pass the text
  // budget; a conversion outside an import holds to the same limit.
  TextBudget alone;
  TextBudget& budget = ctx.text ? *ctx.text : alone;
  if (!budget.room_for(text.size() + reference_copies(text, budget.left()))) return doc;
  auto root = parse(text);
  if (!root) return doc;
  take_out_comments(root.get(), text);

  // The parser gathers the definitions it found a reference for at the end of the document, in
  // the order of their numbers; the references carry those numbers.
  std::map<std::string, std::string> notes;
  int number = 0;
  for (cmark_node* child = cmark_node_first_child(root.get()); child; child = cmark_node_next(child)) {
    if (cmark_node_get_type(child) != CMARK_NODE_FOOTNOTE_DEFINITION) continue;
    MdEvents events(child);
    events.take();
    auto blocks = md_blocks_until_end(events, ctx);
    if (blocks.empty()) blocks.push_back(TiptapNode::paragraph({}));
    notes[std::to_string(++number)] = TiptapDoc{"doc", std::move(blocks)}.to_json();
  }
  ctx.footnotes = std::move(notes);

  MdEvents events(root.get());
  events.take();
  doc.content = md_blocks_until_end(events, ctx);
  return doc;
}

std::string markdown_to_tiptap_json(std::string_view text) {
  MdImportCtx ctx;
  TiptapDoc doc = markdown_to_tiptap_doc(text, ctx);
  downgrade_headings(doc.content);
  return doc.to_json();
}

// --- Picture index

namespace md_image_index {

bool is_picture_extension(std::string_view extension) {
  static constexpr std::string_view kExtensions[] = {"png", "jpg", "jpeg", "gif", "bmp", "svg", "tif", "tiff", "webp"};
  std::string lower = tavlen::ascii_lower(extension);
  return std::find(std::begin(kExtensions), std::end(kExtensions), lower) != std::end(kExtensions);
}

namespace {

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

void walk_guarded(const fs::path& folder, MdImageIndex& index, FolderWalk& guard) {
  if (!guard.enter(folder)) return;
  for (const auto& entry : guard.entries(folder)) {
    if (is_folder(entry)) {
      walk_guarded(entry, index, guard);
      continue;
    }
    if (!guard.take_file()) break;
    std::string name = entry.filename().native();
    std::string extension = entry.extension().native();
    if (extension.empty() || !tavlen::is_valid_utf8(name)) continue;
    if (!is_picture_extension(std::string_view(extension).substr(1))) continue;
    index.emplace(tavlen::ascii_lower(name), entry);
  }
  guard.leave();
}

}  // namespace

void walk(const fs::path& folder, MdImageIndex& index) {
  FolderWalk guard(folder);
  walk_guarded(folder, index, guard);
}

}  // namespace md_image_index

}  // namespace tavlen::import
