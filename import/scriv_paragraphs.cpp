// Scrivener paragraphs to document blocks. The token patterns are RE2, compiled once per process;
// their \d is ASCII, as Scrivener writes its numbers.
#include "import/scriv_paragraphs.h"

#include <re2/re2.h>

#include <charconv>
#include <variant>

#include "common/text.h"
#include "import/import_patterns.h"
#include "import/imported_docs.h"
#include "import/imported_lists.h"
#include "import/imported_pictures.h"

namespace tavlen::import {

using document::BlockAcc;
using document::NodeKind;

namespace {

const RE2& scr_ps_re() {
  static const RE2 re("^<\\$Scr_Ps::(\\d+)>(.*)$");
  return re;
}
const RE2& scr_img_re() {
  static const RE2 re("^\\{\\$SCRImageLink:([0-9A-Fa-f\\-]+):(\\d+):(\\d+)\\}$");
  return re;
}
// Narrower than scriv_token_re: it leaves an opening "<$Scr_Ps::1>" in place, so `map` can strip
// character tokens and closing marks first and still find the paragraph's style number.
const RE2& cs_token_re() {
  static const RE2 re("<\\$Scr_Cs::\\d+>|</\\$Scr_Cs>|<!\\$Scr[^>]*>");
  return re;
}
const RE2& scriv_token_re() {
  static const RE2 re("<[/!]?\\$Scr[^>]*>");
  return re;
}
// Takes "<$name>", "<$name:value>" and "<$name::value>". Picture links survive it, being written
// in braces, and `map` still has to find them after cleaning.
const RE2& compile_placeholder_re() {
  static const RE2 re("<\\$[A-Za-z][A-Za-z0-9_]*(?:::?[^<>]*)?>");
  return re;
}

std::string without(std::string text, const RE2& re) {
  RE2::GlobalReplace(&text, re, "");
  return text;
}

// The texts of a paragraph's runs joined, trimmed.
std::string text_of(const std::vector<TiptapNode>& nodes) {
  std::string text;
  for (const auto& node : nodes)
    if (node.text) text += *node.text;
  return tavlen::trimmed(text);
}

// Takes a text's paragraphs in order. Finished blocks go to `out_`, while neighbouring list items
// gather in `list_` and the lines of one block in `block_`. One is closed before the other is
// opened, so the two are not pending together and blocks keep the order of the text.
class ParagraphMapping {
 public:
  ParagraphMapping(const std::vector<std::string>& types, const ScrivPictures& pictures, PictureBag* bag)
      : types_(types), pictures_(pictures), bag_(bag) {}

  // Pictures are blocks of the document: those of a paragraph follow what it becomes, after any
  // list or typed block it joined is closed.
  void paragraph(std::vector<TiptapNode> runs, const std::optional<RtfListItem>& item) {
    std::vector<TiptapNode> pictures;
    std::erase_if(runs, [&](TiptapNode& node) {
      if (node.type != NodeKind::Image) return false;
      pictures.push_back(std::move(node));
      return true;
    });
    map(std::move(runs), item);
    if (pictures.empty()) return;
    flush_list();
    flush_block();
    for (auto& picture : pictures) out_.push_back(std::move(picture));
  }

  // Closes whatever the last paragraph left pending, or the text's final list or block would be
  // lost. It moves `out_` away, so it is called once, after the last paragraph.
  std::vector<TiptapNode> finish() {
    flush_list();
    flush_block();
    return std::move(out_);
  }

 private:
  void map(std::vector<TiptapNode> runs, const std::optional<RtfListItem>& item) {
    std::optional<std::string> type;
    {
      std::string number;
      // The style number has to be read before clean_inline_nodes, which removes the token
      // carrying it. With types {"paragraph", "h1"}, "<$Scr_Ps::1>Dawn" gives number 1 and type
      // "h1", and the cleaned text is "Dawn".
      std::string styled = without(text_of(runs), cs_token_re());
      if (RE2::FullMatch(styled, scr_ps_re(), &number)) {
        std::uint64_t n = 0;
        // A number too large to read counts as style 0.
        if (std::from_chars(number.data(), number.data() + number.size(), n).ec != std::errc()) n = 0;
        // A number past the end of the list falls back to "paragraph": with two types, 5 does.
        // Without a style token `type` stays unset, and the text itself decides further down.
        type = n < types_.size() ? types_[n] : "paragraph";
      }
    }
    runs = clean_inline_nodes(std::move(runs));
    std::vector<TiptapNode> kept;
    for (auto& node : runs) {
      if (node.text) {
        // clean_inline_nodes strips Text nodes only; this pass covers a node of any type that
        // carries text.
        node.text = without(std::move(*node.text), cs_token_re());
        if (node.text->empty()) continue;
      }
      kept.push_back(std::move(node));
    }
    runs = std::move(kept);
    std::string text = text_of(runs);

    std::string uuid;
    // Tested ahead of lists and styles, so a picture link becomes a block of its own even in a
    // styled or numbered paragraph. When the picture can't be resolved, the paragraph leaves
    // nothing behind.
    if (RE2::FullMatch(text, scr_img_re(), &uuid)) {
      flush_list();
      flush_block();
      if (auto image = resolve_image_node(uuid, pictures_, bag_)) out_.push_back(std::move(*image));
      return;
    }
    if (item && !text.empty()) {
      // A paragraph with list numbering of its own is an item whatever its style, marks kept.
      flush_block();
      add_word_entry(list_, {item->level, item->ordered, std::move(runs)}, [&] { flush_list(); });
      return;
    }
    // Typed paragraphs leave here, so the "***" and marker tests below apply to untyped ones only:
    // a "***" styled "paragraph" stays text.
    if (type) {
      styled(*type, std::move(runs), std::move(text));
      return;
    }
    if (text == "***" || text == "* * *") {
      flush_list();
      flush_block();
      out_.push_back(TiptapNode::horizontal_rule());
      return;
    }
    // Comes before flush_list so that an item can join the list still pending; any other paragraph
    // ends that list.
    if (list_item(runs)) return;
    flush_list();
    if (text.empty()) {
      // An empty paragraph is kept as a blank line inside an open block and dropped elsewhere,
      // though it has already ended a pending list.
      if (block_.kind) block_.push_line({});
      return;
    }
    if (auto marker = node_trigger(text)) {
      flush_block();
      // flush_block has just emptied `block_`, so there is no earlier block to collect from
      // `start`, unlike in `styled`.
      block_.start(document::node_kind_named(canonical_node_type(marker->field)));
      std::string content(tavlen::trim_white_space(marker->content));
      if (!content.empty()) block_.push_line({TiptapNode::text_node(std::move(content))});
      return;
    }
    // An untyped paragraph after an open block continues it, with its formatting. The block ends
    // at a list item, a rule, a marker, a picture or a paragraph of another type.
    if (block_.kind) block_.push_line(std::move(runs));
    else out_.push_back(TiptapNode::paragraph(std::move(runs)));
  }

  void flush_list() { flush_list_acc(list_, out_); }
  void flush_block() {
    if (auto node = block_.flush()) out_.push_back(std::move(*node));
  }

  // A styled paragraph: its type decides, its runs' formatting goes (a list item keeps its runs).
  void styled(const std::string& type, std::vector<TiptapNode> runs, std::string text) {
    if (list_item(runs)) return;
    flush_list();
    std::vector<TiptapNode> line;
    if (!text.empty()) line.push_back(TiptapNode::text_node(std::move(text)));
    // For types that make one block per paragraph. An empty one adds nothing but still closes the
    // open block.
    auto single = [&](auto make) {
      flush_block();
      if (!line.empty()) out_.push_back(make(std::move(line)));
    };
    if (type == "h1") single([](auto l) { return TiptapNode::heading(1, std::move(l)); });
    else if (type == "h2") single([](auto l) { return TiptapNode::heading(2, std::move(l)); });
    else if (type == "paragraph") single([](auto l) { return TiptapNode::paragraph(std::move(l)); });
    else if (type == "subheading") single([](auto l) { return TiptapNode::subheading(std::move(l)); });
    else if (type == "attributionBlock") single([](auto l) { return TiptapNode::attribution_block(std::move(l)); });
    else {
      NodeKind kind = document::node_kind_named(type);
      // Neighbouring paragraphs of the same kind share one block: two in a row give one block of
      // two lines. A different kind closes the old block first and sends it to `out_`.
      if (block_.kind != kind) {
        if (auto closed = block_.start(kind)) out_.push_back(std::move(*closed));
      }
      block_.push_line(std::move(line));
    }
  }

  // A paragraph typed as a list item joins the pending list of its kind, its notes, comment
  // marks and formatting kept.
  bool list_item(std::vector<TiptapNode>& runs) {
    auto item = typed_list_item(runs);
    if (!item) return false;
    flush_block();
    add_list_item(list_, item->bullet, std::move(item->content), [&] { flush_list(); });
    return true;
  }

  const std::vector<std::string>& types_;
  const ScrivPictures& pictures_;
  PictureBag* bag_;  // none: pictures are left out
  std::vector<TiptapNode> out_;
  ListAcc list_;
  BlockAcc block_;
};

}  // namespace

std::string strip_scriv_tokens_from_text(std::string_view text) {
  // Scrivener's tokens go first, including the "</$" and "<!$" forms the placeholder pattern can't
  // match. "<$Scr_Cs::2>By <$author></$Scr_Cs>" becomes "By ", its space kept.
  return without(without(std::string(text), scriv_token_re()), compile_placeholder_re());
}

std::vector<TiptapNode> clean_inline_nodes(std::vector<TiptapNode> nodes) {
  std::vector<TiptapNode> kept;
  kept.reserve(nodes.size());
  for (auto& node : nodes) {
    if (node.type == NodeKind::Text) {
      if (!node.text) continue;
      node.text = strip_scriv_tokens_from_text(*node.text);
      // Tiptap's document model allows no empty text nodes, so a run that held only tokens is
      // dropped whole.
      if (node.text->empty()) continue;
    }
    kept.push_back(std::move(node));
  }
  return kept;
}

std::optional<TiptapNode> resolve_image_node(std::string_view uuid, const ScrivPictures& item_pictures,
                                             PictureBag* pictures) {
  auto found = item_pictures.find(std::string(uuid));
  // An unknown id or a null bag answers none before anything is added to the bag. Callers take
  // none as "no picture here".
  if (found == item_pictures.end() || !pictures) return std::nullopt;
  auto saved = pictures->add(found->second);
  if (!saved) return std::nullopt;
  if (saved->size) return TiptapNode::image_with_dims(saved->name, saved->size->first, saved->size->second);
  return TiptapNode::image(saved->name);
}

TiptapDoc scriv_rtf_to_doc(std::string_view rtf, const std::vector<std::string>& paragraph_types,
                           const ScrivPictures& item_pictures, PictureBag* pictures, RtfCommentContext* comments) {
  // Pictures embedded in the RTF arrive as Image nodes among the runs, and `paragraph` lifts them
  // out. `list_items` runs parallel to `paragraphs`, so one index serves both.
  RtfParseResult read = rtf_to_inline_paragraphs(rtf, pictures, comments);
  ParagraphMapping mapping(paragraph_types, item_pictures, pictures);
  for (std::size_t at = 0; at < read.paragraphs.size(); ++at)
    mapping.paragraph(std::move(read.paragraphs[at]), read.list_items[at]);
  // Appended, not assigned: anchored comments already in the caller's context stay.
  if (comments)
    for (auto& comment : read.comments) comments->anchored.push_back(std::move(comment));
  return TiptapDoc{"doc", mapping.finish()};
}

}  // namespace tavlen::import
