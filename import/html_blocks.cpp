// The HTML content converter: the markup's events drive a small state machine per flow of text
// (the page, and each note taken out of it), which gathers runs into blocks.
#include "import/html_blocks.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "common/text.h"
#include "document/plain_text.h"
#include "import/imported_docs.h"
#include "import/internal/import_limits.h"
#include "import/internal/markup_events.h"
#include "import/internal/percent_escapes.h"

namespace tavlen::import {

namespace {

using document::NodeKind;
using document::TiptapMark;
using Inlines = std::vector<TiptapNode>;

// Typed blocks by class token, compared exactly.
constexpr std::pair<std::string_view, std::string_view> kClassKinds[] = {
    {"poem", "verseBlock"},        {"verse", "verseBlock"},          {"poetry", "verseBlock"},
    {"se-verse", "verseBlock"},    {"inset", "insetBlock"},          {"se-inset", "insetBlock"},
    {"indented", "insetBlock"},    {"inset-block", "insetBlock"},    {"sidebar", "writtenNote"},
    {"written-note", "writtenNote"}, {"se-written-note", "writtenNote"}, {"caption", "attributionBlock"},
    {"epigraph", "attributionBlock"}, {"attribution", "attributionBlock"}, {"se-attribution", "attributionBlock"},
    {"extract", "blockquote"},     {"pullquote", "blockquote"},      {"block-quote", "blockquote"},
    {"dialogue", "conversation"},  {"conversation", "conversation"}, {"se-conversation", "conversation"},
    {"subheading", "subheading"},  {"se-subheading", "subheading"},
};

// Typed blocks by epub:type token, compared exactly.
constexpr std::pair<std::string_view, std::string_view> kTypeKinds[] = {
    {"verse", "verseBlock"},           {"z3998:poem", "verseBlock"},     {"z3998:song", "verseBlock"},
    {"z3998:verse", "verseBlock"},     {"z3998:lyrics", "verseBlock"},   {"note", "writtenNote"},
    {"aside", "writtenNote"},          {"footnote", "writtenNote"},      {"rearnote", "writtenNote"},
    {"z3998:annotation", "writtenNote"}, {"epigraph", "attributionBlock"}, {"z3998:epigraph", "attributionBlock"},
    {"z3998:blockquote", "blockquote"},
};

// Lists nested deeper than this are flattened into the list at this depth, their text kept: a
// list and its item each take a level of the nesting an import keeps.
constexpr std::size_t kMaxListDepth = static_cast<std::size_t>(kImportLimits.nested_blocks) / 2;

// The class our own EPUB writer gives a scene break.
constexpr std::string_view kSceneBreakClass = "scene-break";
// What our own EPUB writer sets above a chapter's title: its label, number and ornament, which
// the chapter's settings make again on export.
constexpr std::string_view kOpenerClasses[] = {"chapter-label", "chapter-number", "chapter-ornament", "chapter-rule"};

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The white-space separated tokens of an attribute value.
std::vector<std::string_view> tokens(std::string_view value) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && ascii_space(value[i])) ++i;
    std::size_t start = i;
    while (i < value.size() && !ascii_space(value[i])) ++i;
    if (i > start) out.push_back(value.substr(start, i - start));
  }
  return out;
}

bool has_token(std::string_view value, std::string_view wanted) {
  for (auto token : tokens(value))
    if (token == wanted) return true;
  return false;
}

template <std::size_t N>
std::optional<std::string_view> kind_of(std::string_view value, const std::pair<std::string_view, std::string_view> (&table)[N]) {
  for (auto token : tokens(value))
    for (const auto& [name, kind] : table)
      if (token == name) return kind;
  return std::nullopt;
}

std::string folder_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// The "path#id" an href points at from the document at `path`; none without a fragment or for
// an address outside the book.
std::optional<std::string> link_key(std::string_view href, std::string_view path) {
  std::string decoded = percent_decode_path(href);
  auto hash = decoded.find('#');
  if (hash == std::string::npos || hash + 1 == decoded.size()) return std::nullopt;
  std::string_view file = std::string_view(decoded).substr(0, hash);
  if (file.find(':') != std::string_view::npos) return std::nullopt;
  std::string target;
  if (file.empty()) {
    target = path;
  } else {
    std::string folder = folder_of(path);
    auto normal = normal_archive_path(folder.empty() ? std::string(file) : folder + "/" + std::string(file), true);
    if (!normal) return std::nullopt;
    target = std::move(*normal);
  }
  return target + decoded.substr(hash);
}

std::string element_key(std::string_view path, std::string_view id) { return std::string(path) + "#" + std::string(id); }

// The attributes the converter reads, by local name: the last "class", "type", "id", "role" and
// "alt", and the first "href" or "src".
struct TagAttrs {
  std::string cls, type, id, role, alt;
  std::optional<std::string> href;
};

TagAttrs read_attrs(const std::vector<MarkupAttr>& attrs) {
  TagAttrs out;
  for (const auto& attr : attrs) {
    std::string name = epub_tag_name(attr.name);
    if (name == "class") out.cls = tavlen::utf8_lossy(attr.value);
    else if (name == "type") out.type = tavlen::utf8_lossy(attr.value);
    else if (name == "id") out.id = tavlen::utf8_lossy(attr.value);
    else if (name == "role") out.role = tavlen::utf8_lossy(attr.value);
    else if (name == "alt") out.alt = tavlen::utf8_lossy(attr.value);
    else if ((name == "href" || name == "src") && !out.href) out.href = tavlen::utf8_lossy(attr.value);
  }
  return out;
}

bool skipped_element(std::string_view name) {
  return name == "head" || name == "meta" || name == "link" || name == "script" || name == "style";
}

bool container_element(std::string_view name) {
  // Table parts are containers too: each cell's text becomes paragraphs, row by row.
  static constexpr std::string_view kNames[] = {"div",     "main",    "aside",  "figure", "section", "article",
                                                "figcaption", "table", "thead", "tbody", "tfoot", "tr",
                                                "td",      "th",      "caption", "dl",    "dt",      "dd",
                                                "header",  "footer",  "hgroup",  "address", "nav", "details",
                                                "summary"};
  for (auto known : kNames)
    if (name == known) return true;
  return false;
}

bool note_type(std::string_view type) {
  return has_token(type, "footnote") || has_token(type, "endnote") || has_token(type, "rearnote");
}
bool notes_section_type(std::string_view type) {
  return has_token(type, "footnotes") || has_token(type, "endnotes") || has_token(type, "rearnotes");
}

// --- One flow of text: the blocks it finished and the block being gathered.

enum class Ctx : std::uint8_t { Paragraph, Heading, Blockquote, Pre, Container, ListItem, Typed };

struct BlockCtx {
  Ctx kind;
  std::uint8_t level = 0;  // of a heading
  // Whether the nearest entry at or below this one, passing over paragraphs and containers, is a
  // list item: kept as the stack grows, so no flush walks it.
  bool in_item = false;
};

struct ListCtx {
  std::vector<TiptapNode> items;
  std::vector<TiptapNode> item_blocks;  // the paragraphs and lists of the open item
  bool item_open = false;
  bool ordered = false;
  bool held_notes = false;  // an item went to the notes
};

// What pending inline content becomes when its block is flushed.
enum class Token : std::uint8_t { paragraph, h1, h2, h3, blockquote, pre, li, typed };

struct Flow {
  std::vector<TiptapNode> out_blocks;
  Inlines pending_inlines;
  std::string pending_text;
  std::vector<BlockCtx> block_stack;
  std::size_t pre_open = 0;  // entries of block_stack that are Pre
  std::vector<ListCtx> list_stack;
  std::size_t flattened_lists = 0;  // open lists past the nesting limit
  std::optional<std::pair<std::string, std::vector<Inlines>>> open_typed;  // kind and lines
  bool bold = false, italic = false, underline = false, strike = false;

  void push(BlockCtx ctx) {
    if (ctx.kind == Ctx::Pre) ++pre_open;
    bool passed_over = ctx.kind == Ctx::Container || ctx.kind == Ctx::Paragraph;
    ctx.in_item = ctx.kind == Ctx::ListItem || (passed_over && !block_stack.empty() && block_stack.back().in_item);
    block_stack.push_back(ctx);
  }
  void pop() {
    if (block_stack.empty()) return;
    if (block_stack.back().kind == Ctx::Pre) --pre_open;
    block_stack.pop_back();
  }

  Token current_token() const {
    if (block_stack.empty()) return Token::paragraph;
    const BlockCtx& top = block_stack.back();
    switch (top.kind) {
      case Ctx::Heading: return top.level == 1 ? Token::h1 : top.level == 2 ? Token::h2 : Token::h3;
      case Ctx::Blockquote: return Token::blockquote;
      case Ctx::Pre: return Token::pre;
      case Ctx::ListItem: return Token::li;
      case Ctx::Typed: return Token::typed;
      default: return Token::paragraph;
    }
  }

  // Whether a paragraph flushed now belongs to the open item of the innermost list: the nearest
  // entry of the stack, passing over paragraphs and containers, is a list item.
  bool in_list_item() const {
    return !list_stack.empty() && list_stack.back().item_open && !block_stack.empty() && block_stack.back().in_item;
  }

  void flush_text() {
    if (pending_text.empty()) return;
    std::string raw = std::move(pending_text);
    pending_text.clear();
    std::string text;
    if (pre_open > 0) {
      text = std::move(raw);
    } else {
      bool space = false;
      for (char c : raw) {
        if (ascii_space(c)) {
          space = true;
          continue;
        }
        if (space && (!text.empty() || !pending_inlines.empty())) text += ' ';
        space = false;
        text += c;
      }
      if (space && (!text.empty() || !pending_inlines.empty())) text += ' ';
    }
    if (text.empty()) return;
    std::vector<TiptapMark> marks;
    if (bold) marks.push_back({"bold", {}});
    if (italic) marks.push_back({"italic", {}});
    if (underline) marks.push_back({"underline", {}});
    if (strike) marks.push_back({"strike", {}});
    pending_inlines.push_back(TiptapNode::text_with_marks(tavlen::utf8_lossy(text), std::move(marks)));
  }

  Inlines take_inlines() {
    flush_text();
    Inlines inlines = std::move(pending_inlines);
    pending_inlines.clear();
    drop_trailing_breaks(inlines);
    return inlines;
  }

  // Line breaks that end a block with nothing but white space after them only pad it (our own
  // writer pads the lines beside a drop cap so), and are dropped with that white space.
  static void drop_trailing_breaks(Inlines& inlines) {
    std::size_t keep = inlines.size();
    bool broke = false;
    while (keep > 0) {
      const TiptapNode& last = inlines[keep - 1];
      if (last.type == NodeKind::HardBreak) broke = true;
      else if (!last.text || !tavlen::trim_white_space(*last.text).empty()) break;
      --keep;
    }
    if (broke) inlines.resize(keep);
  }

  void flush_block(Token token) {
    Inlines inlines = take_inlines();
    if (inlines.empty()) return;
    if ((token == Token::paragraph || token == Token::li) && in_list_item()) {
      list_stack.back().item_blocks.push_back(TiptapNode::paragraph(std::move(inlines)));
      return;
    }
    if (open_typed) {
      open_typed->second.push_back(std::move(inlines));
      return;
    }
    switch (token) {
      case Token::h1: out_blocks.push_back(TiptapNode::heading(1, std::move(inlines))); break;
      case Token::h2: out_blocks.push_back(TiptapNode::heading(2, std::move(inlines))); break;
      case Token::h3: out_blocks.push_back(TiptapNode::subheading(std::move(inlines))); break;
      case Token::pre: out_blocks.push_back(TiptapNode::verse_block({TiptapNode::paragraph(std::move(inlines))})); break;
      case Token::blockquote:
        out_blocks.push_back(TiptapNode::blockquote({TiptapNode::paragraph(std::move(inlines))}));
        break;
      default: out_blocks.push_back(TiptapNode::paragraph(std::move(inlines))); break;
    }
  }
  void flush_current() { flush_block(current_token()); }

  void close_typed() {
    if (!open_typed) return;
    std::string kind = std::move(open_typed->first);
    std::vector<Inlines> lines = std::move(open_typed->second);
    open_typed.reset();
    if (lines.empty()) return;
    auto joined = [&] {
      Inlines all;
      for (auto& line : lines)
        for (auto& node : line) all.push_back(std::move(node));
      return all;
    };
    if (kind == "subheading") out_blocks.push_back(TiptapNode::subheading(joined()));
    else if (kind == "attributionBlock") out_blocks.push_back(TiptapNode::attribution_block(joined()));
    else if (kind == "conversation") out_blocks.push_back(TiptapNode::conversation(TiptapNode::paragraphs(std::move(lines))));
    else if (kind == "writtenNote") out_blocks.push_back(TiptapNode::written_note(TiptapNode::paragraphs(std::move(lines))));
    else if (kind == "verseBlock") out_blocks.push_back(TiptapNode::verse_block(TiptapNode::paragraphs(std::move(lines))));
    else if (kind == "insetBlock") out_blocks.push_back(TiptapNode::inset_block(TiptapNode::paragraphs(std::move(lines))));
    else out_blocks.push_back(TiptapNode::blockquote(TiptapNode::paragraphs(std::move(lines))));
  }

  // A list opens; past the nesting limit its items join the list it stands in.
  void open_list(bool ordered) {
    flush_current();
    if (list_stack.size() >= kMaxListDepth) {
      ++flattened_lists;
      return;
    }
    list_stack.push_back({});
    list_stack.back().ordered = ordered;
  }

  // A list closes into the item it stands in, else after the blocks before it.
  void close_list() {
    if (flattened_lists > 0) {
      --flattened_lists;
      return;
    }
    if (list_stack.empty()) return;
    if (list_stack.back().item_open) end_item();
    ListCtx list = std::move(list_stack.back());
    list_stack.pop_back();
    // A list whose items were all notes is gone with them.
    if (list.items.empty() && list.held_notes) return;
    TiptapNode node = list.ordered ? TiptapNode::ordered_list(std::move(list.items))
                                   : TiptapNode::bullet_list(std::move(list.items));
    if (!list_stack.empty() && list_stack.back().item_open) {
      if (!node.content.empty()) list_stack.back().item_blocks.push_back(std::move(node));
      return;
    }
    out_blocks.push_back(std::move(node));
  }

  // An item opens; one still open in the same list (an item of a list past the nesting limit)
  // is finished first, so each keeps its own text in order.
  void open_item() {
    if (list_stack.empty()) return;
    if (list_stack.back().item_open) end_item();
    list_stack.back().item_open = true;
  }

  // An item ends with what it gathered; an item that holds nothing is left out.
  void end_item() {
    if (list_stack.empty()) {
      take_inlines();
      return;
    }
    flush_block(Token::li);
    ListCtx& list = list_stack.back();
    if (!list.item_blocks.empty()) {
      TiptapNode item = TiptapNode::list_item({});
      item.content = std::move(list.item_blocks);
      list.items.push_back(std::move(item));
    }
    list.item_blocks.clear();
    list.item_open = false;
  }

  std::vector<TiptapNode> finish() {
    flush_current();
    close_typed();
    return std::move(out_blocks);
  }
};

// --- The walk over one document.

class Converter : public MarkupHandler {
 public:
  Converter(std::string_view path, HtmlPictures pictures, EpubNotes& notes)
      : path_(path), pictures_(std::move(pictures)), notes_(notes) {
    flows_.emplace_back();
  }

  std::vector<TiptapNode> finish() {
    // Every note is closed by the walk; the page's own flow is the one left.
    return flows_.front().finish();
  }

  bool start(std::string_view raw_name, const std::vector<MarkupAttr>& raw_attrs) override {
    std::string name = epub_tag_name(raw_name);
    if (skipped_element(name)) return false;
    ++depth_;
    if (name == "body") {
      in_body_ = true;
      return true;
    }
    if (!in_body_) return true;
    if (label_) return true;  // the reference's own number
    TagAttrs attrs = read_attrs(raw_attrs);
    Flow& flow = flows_.back();

    if (!attrs.id.empty() && notes_.targets.count(element_key(path_, attrs.id)) && !capturing(element_key(path_, attrs.id))) {
      if (name == "li" && !flow.list_stack.empty()) flow.list_stack.back().held_notes = true;
      captures_.push_back({depth_, element_key(path_, attrs.id)});
      flows_.emplace_back();
      return true;
    }
    if (name == "a" && attrs.href) {
      auto key = link_key(*attrs.href, path_);
      if (!captures_.empty() && (has_token(attrs.type, "backlink") || has_token(attrs.role, "doc-backlink") ||
                                 (key && notes_.refs.count(*key)))) {
        --depth_;
        return false;
      }
      if (key && notes_.targets.count(*key)) {
        flow.flush_text();
        label_ = Label{depth_, *key, {}};
        return true;
      }
    }
    for (auto opener : kOpenerClasses) {
      if (has_token(attrs.cls, opener)) {
        --depth_;
        return false;
      }
    }
    if (has_token(attrs.cls, kSceneBreakClass)) {
      flow.flush_current();
      flow.close_typed();
      flow.out_blocks.push_back(TiptapNode::horizontal_rule());
      --depth_;
      return false;
    }
    if (notes_section_type(attrs.type)) notes_sections_.push_back(depth_);
    // The rule that sets a page's notes apart from its text is no scene break.
    if (name == "hr" && !notes_sections_.empty()) return true;
    if (in_title_group() && title_line(name)) {
      take_title_part(flow);
      if (name[0] == 'h') title_group_->level = std::min(title_group_->level, static_cast<std::uint8_t>(name[1] - '0'));
      flow.push({Ctx::Paragraph});
      return true;
    }
    if (name == "hgroup" && !title_group_) {
      flow.flush_current();
      flow.close_typed();
      title_group_ = TitleGroup{depth_, flows_.size() - 1, {}, 7};
      return true;
    }
    auto kind = kind_of(attrs.cls, kClassKinds);
    if (!kind) kind = kind_of(attrs.type, kTypeKinds);
    if (kind) {
      flow.flush_current();
      flow.close_typed();
      flow.open_typed = std::make_pair(std::string(*kind), std::vector<Inlines>{});
      flow.push({Ctx::Typed});
      return true;
    }
    start_element(flow, name, attrs);
    return true;
  }

  void end(std::string_view raw_name) override {
    std::size_t depth = depth_;
    if (depth_ > 0) --depth_;
    if (!notes_sections_.empty() && notes_sections_.back() == depth) notes_sections_.pop_back();
    if (label_ && label_->depth == depth) {
      end_reference();
      return;
    }
    if (!captures_.empty() && captures_.back().depth == depth) {
      end_note();
      return;
    }
    std::string name = epub_tag_name(raw_name);
    if (!in_body_ || label_) return;
    Flow& flow = flows_.back();
    if (title_group_ && title_group_->depth == depth && title_group_->flow + 1 == flows_.size()) {
      end_title_group(flow);
      return;
    }
    if (in_title_group() && title_line(name)) {
      take_title_part(flow);
      flow.pop();
      return;
    }
    if (name == "figcaption" && !figures_.empty() && figures_.back().caption_from && figures_.back().flow + 1 == flows_.size()) {
      end_element(flow, name);
      end_caption(flow);
      return;
    }
    if (name == "figure" && !figures_.empty() && figures_.back().depth == depth) figures_.pop_back();
    static constexpr std::string_view kTypedEnds[] = {"p", "div", "pre", "aside", "figure", "section", "article", "blockquote"};
    if (!flow.block_stack.empty() && flow.block_stack.back().kind == Ctx::Typed) {
      for (auto ends : kTypedEnds) {
        if (name != ends) continue;
        Inlines inlines = flow.take_inlines();
        if (!inlines.empty() && flow.open_typed) flow.open_typed->second.push_back(std::move(inlines));
        flow.pop();
        flow.close_typed();
        return;
      }
    }
    end_element(flow, name);
  }

  void text(std::string_view text) override {
    if (!in_body_) return;
    if (label_) label_->text += text;
    else flows_.back().pending_text += text;
  }
  void cdata(std::string_view text) override { this->text(tavlen::utf8_lossy(text)); }

 private:
  struct Capture {
    std::size_t depth;
    std::string key;
  };
  struct Label {
    std::size_t depth;
    std::string key;
    std::string text;
  };

  bool capturing(const std::string& key) const {
    for (const auto& capture : captures_)
      if (capture.key == key) return true;
    return false;
  }

  void start_element(Flow& flow, std::string_view name, const TagAttrs& attrs) {
    if (name == "p") {
      if (!flow.open_typed) flow.flush_block(Token::paragraph);
      flow.push({Ctx::Paragraph});
    } else if (name == "h1" || name == "h2") {
      flow.flush_current();
      flow.close_typed();
      flow.push({Ctx::Heading, static_cast<std::uint8_t>(name[1] - '0')});
    } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '3' && name[1] <= '6') {
      flow.flush_current();
      flow.push({Ctx::Heading, static_cast<std::uint8_t>(name[1] - '0')});
    } else if (name == "blockquote") {
      flow.flush_current();
      flow.close_typed();
      flow.push({Ctx::Blockquote});
    } else if (name == "pre") {
      flow.flush_current();
      flow.push({Ctx::Pre});
    } else if (name == "ul" || name == "ol") {
      flow.open_list(name == "ol");
    } else if (name == "li") {
      flow.open_item();
      flow.push({Ctx::ListItem});
    } else if (container_element(name)) {
      // A block's start ends the text before it.
      flow.flush_current();
      flow.push({Ctx::Container});
      if (name == "figure") figures_.push_back({depth_, flows_.size() - 1, {}, {}, {}});
      if (name == "figcaption" && !figures_.empty() && figures_.back().flow + 1 == flows_.size() &&
          !figures_.back().caption_from)
        figures_.back().caption_from = flow.out_blocks.size();
    } else if (name == "hr") {
      flow.flush_current();
      flow.close_typed();
      flow.out_blocks.push_back(TiptapNode::horizontal_rule());
    } else if (name == "br") {
      flow.flush_text();
      flow.pending_inlines.push_back(TiptapNode::hard_break());
    } else if (name == "img" || name == "image") {
      picture(flow, attrs);
    } else {
      set_emphasis(flow, name, true);
    }
  }

  void end_element(Flow& flow, std::string_view name) {
    if (name == "p" || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') || name == "pre" ||
               name == "blockquote" || container_element(name)) {
      flow.flush_current();
      flow.pop();
    } else if (name == "li") {
      flow.end_item();
      flow.pop();
    } else if (name == "ul" || name == "ol") {
      flow.close_list();
    } else if (name == "body") {
      flow.flush_current();
      flow.close_typed();
      in_body_ = false;
    } else {
      set_emphasis(flow, name, false);
    }
  }

  static void set_emphasis(Flow& flow, std::string_view name, bool on) {
    bool* flag = name == "b" || name == "strong"                     ? &flow.bold
                 : name == "i" || name == "em"                       ? &flow.italic
                 : name == "u"                                       ? &flow.underline
                 : name == "s" || name == "strike" || name == "del" ? &flow.strike
                                                                     : nullptr;
    if (!flag) return;
    flow.flush_text();
    *flag = on;
  }

  void picture(Flow& flow, const TagAttrs& attrs) {
    if (!attrs.href || attrs.href->empty() || !pictures_) return;
    flow.flush_current();
    flow.close_typed();
    auto node = pictures_(*attrs.href);
    if (!node) return;
    // The picture's description, as a reader that cannot see it is told.
    std::string_view alt = tavlen::trim_white_space(attrs.alt);
    if (!alt.empty()) node->attrs.set("alt", std::string(alt));
    flow.out_blocks.push_back(std::move(*node));
    if (figures_.empty() || figures_.back().flow + 1 != flows_.size() || figures_.back().picture) return;
    Figure& figure = figures_.back();
    auto& blocks = flow.out_blocks;
    figure.picture = blocks.size() - 1;
    // A caption read before its picture, still where it stood.
    if (std::size_t at = figure.caption_at.value_or(blocks.size()); at + 1 < blocks.size() && blocks[at].type == NodeKind::Paragraph) {
      Inlines caption = std::move(blocks[at].content);
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(at));
      figure.picture = blocks.size() - 1;
      set_picture_caption(blocks.back(), std::move(caption));
    }
  }

  // --- A heading's group (hgroup): a numeral and a title, or a title and a subtitle, as one
  // heading whose parts join as they read ("Chapter I: Loomings").

  struct TitleGroup {
    std::size_t depth;  // of the hgroup
    std::size_t flow;   // the flow it stands in
    std::vector<Inlines> parts;
    std::uint8_t level;  // of its highest heading, 7 without one
  };

  static bool title_line(std::string_view name) {
    return name == "p" || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6');
  }
  bool in_title_group() const { return title_group_ && title_group_->flow + 1 == flows_.size(); }

  void take_title_part(Flow& flow) {
    Inlines part = flow.take_inlines();
    if (!part.empty()) title_group_->parts.push_back(std::move(part));
  }

  void end_title_group(Flow& flow) {
    take_title_part(flow);
    TitleGroup group = std::move(*title_group_);
    title_group_.reset();
    if (group.level > 6) {
      // No heading in the group: its lines stay lines.
      for (auto& part : group.parts) flow.out_blocks.push_back(TiptapNode::paragraph(std::move(part)));
      return;
    }
    Inlines joined;
    for (auto& part : group.parts) {
      if (!joined.empty()) {
        std::string before;
        for (const auto& node : joined)
          if (node.text) before = *node.text;
        std::string_view end = tavlen::trim_end_white_space(before);
        bool closed = !end.empty() && std::string_view(".:;!?").find(end.back()) != std::string_view::npos;
        joined.push_back(TiptapNode::text_node(closed ? " " : ": "));
      }
      for (auto& node : part) joined.push_back(std::move(node));
    }
    flow.pending_inlines = std::move(joined);
    flow.flush_block(group.level == 1 ? Token::h1 : group.level == 2 ? Token::h2 : Token::h3);
  }

  // --- Figures: a figcaption's first paragraph is its picture's caption.

  struct Figure {
    std::size_t depth;  // of the figure
    std::size_t flow;   // the flow it stands in
    std::optional<std::size_t> picture;       // its first picture among the flow's blocks
    std::optional<std::size_t> caption_from;  // where the caption's blocks begin
    std::optional<std::size_t> caption_at;    // a caption paragraph read before its picture
  };

  // A caption read after its picture joins it; one read before stays a paragraph until the
  // picture comes, so that a figure without a picture keeps its caption's text where it stood.
  void end_caption(Flow& flow) {
    Figure& figure = figures_.back();
    std::size_t from = *figure.caption_from;
    auto& blocks = flow.out_blocks;
    if (from >= blocks.size() || blocks[from].type != NodeKind::Paragraph) return;
    if (!figure.picture || *figure.picture >= from) {
      figure.caption_at = from;
      return;
    }
    Inlines caption = std::move(blocks[from].content);
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(from));
    set_picture_caption(blocks[*figure.picture], std::move(caption));
  }

  // A note reference: a placeholder that carries the note's key and the number shown, filled
  // once every note of the book has been read.
  void end_reference() {
    Label label = std::move(*label_);
    label_.reset();
    TiptapNode ref;
    ref.type = NodeKind::FootnoteRef;
    ref.attrs.set("noteKey", label.key);
    ref.attrs.set("noteLabel", tavlen::utf8_lossy(label.text));
    flows_.back().pending_inlines.push_back(std::move(ref));
  }

  void end_note() {
    Capture capture = std::move(captures_.back());
    captures_.pop_back();
    std::vector<TiptapNode> body = flows_.back().finish();
    flows_.pop_back();
    notes_.bodies[capture.key] = std::move(body);
  }

  std::string path_;
  HtmlPictures pictures_;
  EpubNotes& notes_;
  std::optional<TitleGroup> title_group_;
  std::vector<Figure> figures_;
  std::vector<Flow> flows_;  // the page's own flow, then each note being read
  std::vector<Capture> captures_;
  std::optional<Label> label_;
  std::size_t depth_ = 0;
  std::vector<std::size_t> notes_sections_;  // depths of the open sections of notes
  bool in_body_ = false;
};

// --- The scan for note links.

class NoteScan : public MarkupHandler {
 public:
  NoteScan(std::string_view path, std::unordered_set<std::string>& noteref_targets,
           std::unordered_set<std::string>& typed_notes, std::vector<std::pair<std::string, std::string>>& links)
      : path_(path), noteref_targets_(noteref_targets), typed_notes_(typed_notes), links_(links) {}

  bool start(std::string_view name, const std::vector<MarkupAttr>& raw_attrs) override {
    TagAttrs attrs = read_attrs(raw_attrs);
    bool in_notes = (!in_notes_.empty() && in_notes_.back()) || notes_section_type(attrs.type);
    in_notes_.push_back(in_notes);
    if (!attrs.id.empty() && (in_notes || note_type(attrs.type))) typed_notes_.insert(element_key(path_, attrs.id));
    if (epub_tag_name(name) == "a" && attrs.href) {
      if (auto key = link_key(*attrs.href, path_)) {
        if (has_token(attrs.type, "noteref")) noteref_targets_.insert(*key);
        links_.emplace_back(attrs.id.empty() ? std::string() : element_key(path_, attrs.id), *key);
      }
    }
    return true;
  }
  void end(std::string_view) override {
    if (!in_notes_.empty()) in_notes_.pop_back();
  }
  void text(std::string_view) override {}
  void cdata(std::string_view) override {}

 private:
  std::string path_;
  std::unordered_set<std::string>& noteref_targets_;
  std::unordered_set<std::string>& typed_notes_;
  std::vector<std::pair<std::string, std::string>>& links_;
  std::vector<bool> in_notes_;
};

// The number a note's body begins with, when it is the reference's own ("1", "[1]", "*"),
// with the white space and full stop after it.
void strip_label(std::vector<TiptapNode>& body, std::string_view label) {
  std::string_view wanted = tavlen::trim_white_space(label);
  if (wanted.empty() || body.empty() || body.front().content.empty()) return;
  TiptapNode& first = body.front().content.front();
  if (!first.text || !first.text->starts_with(wanted)) return;
  std::string_view rest = std::string_view(*first.text).substr(wanted.size());
  if (!rest.empty() && !ascii_space(rest.front()) && rest.front() != '.' && rest.front() != ')') return;
  if (!rest.empty() && (rest.front() == '.' || rest.front() == ')')) rest.remove_prefix(1);
  rest = tavlen::trim_start_white_space(rest);
  if (rest.empty()) body.front().content.erase(body.front().content.begin());
  else first.text = std::string(rest);
}

// The notes placed so far, each body's stored text made once for its key and number, and the
// budget every reference's copy counts against.
struct NotePlacing {
  const EpubNotes& notes;
  TextBudget* text;
  std::unordered_map<std::string, std::string> made;  // key, NUL, number shown -> document JSON
};

void place_in(std::vector<TiptapNode>& nodes, NotePlacing& placing, bool in_note) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (placing.text && placing.text->over()) return;
    TiptapNode& node = nodes[i];
    const document::Json* key = node.type == NodeKind::FootnoteRef ? node.attrs.find("noteKey") : nullptr;
    if (!key) {
      place_in(node.content, placing, in_note);
      continue;
    }
    std::string label;
    if (const auto* shown = node.attrs.find("noteLabel"); shown && shown->is_string()) label = shown->get<std::string>();
    const EpubNotes& notes = placing.notes;
    auto body = key->is_string() && !in_note ? notes.bodies.find(key->get<std::string>()) : notes.bodies.end();
    if (body == notes.bodies.end()) {
      // No note to carry: the number stays as the book showed it.
      if (label.empty()) {
        nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i--));
      } else {
        node = TiptapNode::text_node(label);
      }
      continue;
    }
    auto made = placing.made.try_emplace(body->first + '\0' + label);
    if (made.second) {
      std::vector<TiptapNode> blocks = body->second;
      place_in(blocks, placing, true);
      strip_label(blocks, label);
      if (blocks.empty()) blocks.push_back(TiptapNode::paragraph({}));
      made.first->second = document::TiptapDoc{"doc", std::move(blocks)}.to_json();
    }
    // Each reference holds a copy of its note: one note cited a hundred thousand times would
    // otherwise make gigabytes.
    if (placing.text && !placing.text->take(made.first->second.size())) return;
    node.attrs = {};
    node.attrs.set("noteContent", made.first->second);
  }
}

}  // namespace

EpubNotes epub_find_notes(const std::vector<std::pair<std::string_view, std::string_view>>& files) {
  std::unordered_set<std::string> noteref_targets, typed_notes;
  std::vector<std::pair<std::string, std::string>> links;
  for (const auto& [path, html] : files) {
    NoteScan scan(path, noteref_targets, typed_notes, links);
    read_markup(html, scan);
  }
  EpubNotes notes;
  notes.targets = std::move(noteref_targets);
  for (const auto& [from, to] : links)
    if (typed_notes.count(to)) notes.targets.insert(to);
  for (const auto& [from, to] : links)
    if (!from.empty() && notes.targets.count(to)) notes.refs.insert(from);
  return notes;
}

std::vector<TiptapNode> html_page_to_tiptap(std::string_view html, std::string_view path, HtmlPictures pictures,
                                            EpubNotes& notes) {
  Converter converter(path, std::move(pictures), notes);
  read_markup(html, converter);
  return converter.finish();
}

std::vector<TiptapNode> html_fragment_to_tiptap(std::string_view html, const HtmlPictures& pictures) {
  EpubNotes notes;
  Converter converter("", pictures, notes);
  std::string page = "<html><body>";
  page += html;
  page += "</body></html>";
  read_markup(page, converter);
  return converter.finish();
}

void epub_place_notes(std::vector<TiptapNode>& blocks, const EpubNotes& notes, TextBudget* text) {
  NotePlacing placing{notes, text, {}};
  place_in(blocks, placing, false);
}

std::string epub_tag_name(std::string_view name) {
  std::string lowered = tavlen::ascii_lower(tavlen::utf8_lossy(name));
  auto colon = lowered.rfind(':');
  return colon == std::string::npos ? lowered : lowered.substr(colon + 1);
}

std::optional<std::string> epub_heading_text(const TiptapNode& node) {
  std::string text;
  document::collect_text(node, text);
  std::string lossy = tavlen::utf8_lossy(text);
  std::string_view trimmed = tavlen::trim_white_space(lossy);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace tavlen::import
