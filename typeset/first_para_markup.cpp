#include "typeset/first_para_markup.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "bookparts/rtl.h"
#include "common/number_text.h"
#include "common/text.h"
#include "document/unicode_chars.h"
#include "style/colour_helpers.h"
#include "style/effective_fonts.h"
#include "style/json_numbers.h"
#include "typeset/typst_text.h"
#include "typeset/block_markup.h"
#include "typeset/inline_markup.h"
#include "typeset/markup_state.h"
#include "compile/page_estimates.h"

namespace tavlen::typeset {

namespace {

using document::NodeKind;
using document::TiptapNode;
using Folder = std::optional<std::string>;

bool is_hard_break(const TiptapNode& node) { return node.type.kind() == NodeKind::HardBreak; }

bool has_mark(const TiptapNode& node, std::string_view type) {
  return std::any_of(node.marks.begin(), node.marks.end(), [&](const auto& mark) { return mark.type == type; });
}

bool is_plain_run(const TiptapNode& node) { return node.type.kind() == NodeKind::Text && !has_mark(node, "code"); }

// Any child other than a plain text run, walked as one token (nothing when it writes nothing).
void push_element_token(TypstRun& run, WordTokens& tokens, const TiptapNode& child, const style::ProjectStyleConfig& style,
                        const Folder& folder) {
  bool fresh = false;
  std::string markup = walk_node_to_typst(run, child, style, fresh, true, folder, false);
  if (!tavlen::is_blank(markup)) tokens.push_back(std::move(markup));
}

void push_child_tokens(TypstRun& run, WordTokens& tokens, const TiptapNode& child, const style::ProjectStyleConfig& style,
                       const Folder& folder) {
  if (is_plain_run(child)) {
    for (auto& token : text_to_word_tokens(run, child.text.value_or(""), child.marks)) tokens.push_back(std::move(token));
  } else {
    push_element_token(run, tokens, child, style, folder);
  }
}

std::string flush_form(TypstRun& run, const TiptapNode& paragraph, const style::ProjectStyleConfig& style, const Folder& folder) {
  auto end = paragraph.content.end();
  while (end != paragraph.content.begin() && is_hard_break(*(end - 1))) --end;
  std::string out;
  for (auto it = paragraph.content.begin(); it != end; ++it) {
    bool fresh = false;
    out += walk_node_to_typst(run, *it, style, fresh, true, folder, false);
  }
  return "\n" + out + take_deferred_notes_typst(run, style) + "\n";
}

bool is_prefix_char(char32_t c) {
  return c == U'"' || c == U'\'' || c == U'\u00AB' || c == U'\u2013' || c == U'\u2014' || c == U'\u2018' ||
         c == U'\u201C';
}

// The string literal of a token that is one unmarked "#text(\"…\")" and nothing else.
std::optional<std::string_view> plain_word_literal(std::string_view token) {
  constexpr std::string_view open = "#text(\"", close = "\")";
  if (token.size() < open.size() + close.size() || !token.starts_with(open) || !token.ends_with(close)) return std::nullopt;
  std::string_view literal = token.substr(open.size(), token.size() - open.size() - close.size());
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] == '\\') {
      ++i;
    } else if (literal[i] == '"') {
      return std::nullopt;
    }
  }
  return literal;
}

// The tokens as an array for the capital's functions. Unmarked words go in as strings: joined,
// they make one run of text rather than a piece of content each, which the engine lays out and
// keeps at a fraction of the cost (a book of many chapters measures its first lines thousands of
// times). Words the functions never split (the paragraphs after the first) are joined here.
std::string token_array(const WordTokens& tokens, bool split_words) {
  std::vector<std::string> items;
  bool last_plain = false;
  for (const auto& token : tokens) {
    auto literal = plain_word_literal(token);
    if (literal && last_plain && !split_words) {
      items.back().insert(items.back().size() - 1, *literal);
    } else if (literal) {
      items.push_back("\"" + std::string(*literal) + "\"");
    } else {
      items.push_back("[" + token + "]");
    }
    last_plain = literal.has_value();
  }
  std::string out = "(";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out + ",)";
}

// The words of a token's visible text: the contents of its "#text(\"…\")" pieces.
unsigned visible_words(const std::string& token) {
  std::string visible;
  const std::string open = "#text(\"";
  for (auto at = token.find(open); at != std::string::npos; at = token.find(open, at)) {
    at += open.size();
    auto close = token.find("\")", at);
    visible += token.substr(at, close == std::string::npos ? std::string::npos : close - at);
    if (close == std::string::npos) break;
    at = close;
  }
  unsigned words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < visible.size();) {
    std::size_t start = i;
    char32_t c = document::next_char(visible, i);
    if (i <= start) i = start + 1;
    if (tavlen::is_white_space(c)) {
      if (in_word) ++words;
      in_word = false;
    } else if (document::is_alphabetic(c) || document::is_numeric(c)) {
      in_word = true;
    }
  }
  return words;
}

std::string three(float value) { return fixed_f32(value, 3); }

std::string strip_hashes(const std::string& text) {
  auto b = text.find_first_not_of('#');
  return b == std::string::npos ? std::string() : text.substr(b);
}

// The values both capital functions are built from.
struct CapValues {
  std::string font, leading, lines, lines_less_one, dy, weight, color, spacing, margin;
};

CapValues cap_values(const style::ProjectStyleConfig& style) {
  const auto& dc = style.drop_cap;
  CapValues v;
  if (dc.use_heading_font) v.font = std::string(style::effective_header_typst_name(style));
  else if (style.custom_body_font) v.font = style.custom_body_font->display;
  else v.font = std::string(style::typst_name(style.body_font));
  v.font = typeset::typst_string_literal(v.font);
  v.leading = three(std::max(style.body_text.line_height - 1.0f, 0.0f));
  int n = std::max<int>(dc.lines, 2);
  v.lines = std::to_string(n);
  v.lines_less_one = std::to_string(n - 1);
  v.dy = tavlen::plain_f32(dc.drop_cap_padding_top_em.value_or(0.0f));
  v.weight = dc.bold ? "bold" : "regular";
  std::string color = strip_hashes(dc.color);
  if (color.empty()) color = strip_hashes(style.colors.accent);
  v.color = style::hex_or_white(color);
  v.spacing = three(dc.letter_spacing_multiplier);
  v.margin = three(dc.right_margin_em);
  return v;
}

// The measuring lines shared by both functions; `target` names the height the capital fills.
// Only the letter is set large: the quotation marks or dash before it keep the size of the text
// and hang in the margin beside the capital's top, so that the capital is the letter itself.
std::string cap_measures(const CapValues& v, const std::string& target) {
  return "  let body-cap-h = measure(text(size: 1em)[H]).height\n"
         "  let dc-unit-h = measure(text(font: \"" + v.font + "\", size: 1em)[H]).height\n"
         "  let leading = " + v.leading + " * text.size\n"
         "  let " + target + " = " + v.lines + " * body-cap-h + " + v.lines_less_one + " * leading + 0.5pt\n"
         "  let dc-size = if dc-unit-h == 0pt { " + v.lines + " * 1em } else { (" + target +
         " / 1pt) / (dc-unit-h / 1pt) * 1em }\n"
         "  let cap = text(font: \"" + v.font + "\", size: dc-size, weight: \"" + v.weight +
         "\", style: letter-style, fill: rgb(\"" + v.color + "\"))[#letter]\n"
         "  let hung = if prefix == \"\" { none } else { box(width: 0pt, height: measure(cap).height, "
         "place(top + right, text(style: letter-style)[#prefix])) }\n"
         "  let dc = move(dy: " + v.dy + "em, [#hung#cap])\n"
         "  let indent = measure(dc).width + measure(text(size: 1em)[x]).width * " + v.spacing + " + text.size * " +
         v.margin + "\n";
}

// A binary search for the largest count in [lo, hi] that `fits` accepts (`fits` needs lo).
std::string largest_fit(const std::string& lo, const std::string& hi, const std::string& result) {
  return "    let lo = " + lo + "\n    let hi = " + hi +
         "\n    while lo < hi {\n      let mid = int((lo + hi + 1) / 2)\n"
         "      if fits(mid) { lo = mid } else { hi = mid - 1 }\n    }\n    let " + result + " = lo\n";
}

// The opening of a paragraph that can take a capital: quotes and dashes before it, the letter,
// and where the rest of the first run starts. None when the first child is not a plain text run
// or no letter or number follows the opening marks.
struct Initial {
  std::string prefix;
  std::string letter;
  std::size_t rest = 0;
};

std::optional<Initial> split_initial(const TiptapNode& paragraph) {
  const auto& children = paragraph.content;
  if (children.empty() || children.front().type.kind() != NodeKind::Text) return std::nullopt;
  const TiptapNode& first_run = children.front();
  for (const char* mark : {"underline", "strike", "bold", "code"}) {
    if (has_mark(first_run, mark)) return std::nullopt;
  }
  std::string_view text = first_run.text ? std::string_view(*first_run.text) : std::string_view();
  Initial initial;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = at;
    char32_t c = document::next_char(text, at);
    if (at <= start) at = start + 1;
    if (is_prefix_char(c)) {
      initial.prefix.append(text.substr(start, at - start));
      continue;
    }
    if (!(document::is_alphabetic(c) || document::is_numeric(c))) return std::nullopt;
    initial.letter = std::string(text.substr(start, at - start));
    initial.rest = at;
    return initial;
  }
  return std::nullopt;
}

// Whether the paragraph opens with a letter that can become a capital and holds more than it.
bool has_words_after_initial(const TiptapNode& paragraph) {
  auto split = split_initial(paragraph);
  return split && (paragraph.content.size() > 1 || split->rest < paragraph.content.front().text->size());
}

}  // namespace

bool is_plain_body_para(const TiptapNode& node) {
  if (node.type.kind() != NodeKind::Paragraph) return false;
  if (std::all_of(node.content.begin(), node.content.end(), is_hard_break)) return false;
  const Json* align = node.attrs.find("textAlign");
  if (align && align->is_string()) {
    auto value = align->get<std::string>();
    if (value == "right" || value == "center") return false;
  }
  return true;
}

WordTokens text_to_word_tokens(TypstRun& run, std::string_view text, const std::vector<document::TiptapMark>& marks) {
  WordTokens tokens;
  std::size_t start = 0;
  while (start < text.size()) {
    auto space = text.find(' ', start);
    std::size_t end = space == std::string_view::npos ? text.size() : space + 1;
    tokens.push_back(apply_marks(run, "#text(\"" + typeset::typst_string_literal(text.substr(start, end - start)) + "\")",
                                 marks));
    start = end;
  }
  return tokens;
}

WordTokens wrap_lead_in(WordTokens tokens, unsigned word_count) {
  unsigned wanted = std::max(word_count, 1u);
  unsigned words = 0;
  for (auto& token : tokens) {
    if (words >= wanted) break;
    words += visible_words(token);
    token = "#lead-smallcaps[" + token + "]";
  }
  return tokens;
}

std::size_t lead_in_count(TypstRun& run, const std::vector<TiptapNode>& nodes, std::size_t first,
                          const style::ProjectStyleConfig& style, bool nested) {
  if (nested || style.first_para != style::FirstPara::drop_cap || first >= nodes.size() ||
      !is_plain_body_para(nodes[first]) || !has_words_after_initial(nodes[first]) ||
      (run.direction.active && bookparts::rtl::is_rtl(run.direction, nodes[first]))) {
    return 0;
  }
  std::uint32_t budget = std::max<std::uint32_t>(style.drop_cap.lines, 2) * 30;
  std::uint32_t total = compile::para_word_count(nodes[first].content);
  std::size_t count = 0;
  for (std::size_t i = first + 1; i < nodes.size() && count < 4 && total < budget; ++i) {
    if (!is_plain_body_para(nodes[i])) break;
    ++count;
    total += compile::para_word_count(nodes[i].content);
  }
  return count;
}

namespace {

// A paragraph beside the capital as tokens: its indent, then its children without the hard breaks
// at either end. Walking it numbers its notes and moves the citation cursor.
WordTokens lead_in_tokens(TypstRun& run, const TiptapNode& node, const style::ProjectStyleConfig& style, const Folder& folder) {
  WordTokens tokens;
  if (run.markup.suppress_indent_depth == 0) {
    tokens.push_back("#h(" + tavlen::plain_f32(style.body_text.indent_em) + "em)");
  }
  auto begin = node.content.begin();
  auto end = node.content.end();
  while (end != begin && is_hard_break(*(end - 1))) --end;
  while (begin != end && is_hard_break(*begin)) ++begin;
  for (auto it = begin; it != end; ++it) push_child_tokens(run, tokens, *it, style, folder);
  return tokens;
}

}  // namespace

FirstPara render_drop_cap_para(TypstRun& run, const TiptapNode& paragraph, std::span<const TiptapNode> beside,
                               const style::ProjectStyleConfig& style, const Folder& folder) {
  auto split = split_initial(paragraph);
  if (!split) return {flush_form(run, paragraph, style, folder)};
  const auto& children = paragraph.content;
  const TiptapNode& first_run = children.front();
  std::string letter_style = has_mark(first_run, "italic") ? ", letter-style: \"italic\"" : "";
  std::string_view text = *first_run.text;
  const std::string& prefix = split->prefix;
  const std::string& letter = split->letter;
  std::size_t at = split->rest;

  WordTokens tokens = text_to_word_tokens(run, text.substr(at), first_run.marks);
  for (std::size_t i = 1; i < children.size(); ++i) push_child_tokens(run, tokens, children[i], style, folder);
  std::string notes = take_deferred_notes_typst(run, style);
  if (!notes.empty()) tokens.push_back(std::move(notes));
  if (tokens.empty()) return {"\n" + text_run_typst(run, first_run) + "\n"};
  if (style.small_caps.enabled || style.first_para == style::FirstPara::small_caps) {
    tokens = wrap_lead_in(std::move(tokens), style.small_caps.word_count);
  }

  // The call is certain now: the paragraphs beside the capital are walked after the first one,
  // so their notes and citations follow its own.
  std::string words = token_array(tokens, true);
  std::string next;
  if (!beside.empty()) {
    next = ", next-paras: (";
    for (std::size_t i = 0; i < beside.size(); ++i) {
      next += (i ? ", " : "") + token_array(lead_in_tokens(run, beside[i], style, folder), false);
    }
    next += ",)";
  }
  return {"\n#drop-cap(prefix: \"" + typeset::typst_string_literal(prefix) + "\", \"" +
              typeset::typst_string_literal(letter) + "\", " + words + next + letter_style + ")\n",
          beside.size()};
}

FirstPara render_first_para_node(TypstRun& run, const TiptapNode& paragraph, std::span<const TiptapNode> beside,
                                 const style::ProjectStyleConfig& style, bool nested, const Folder& folder) {
  if (nested) return {flush_form(run, paragraph, style, folder)};
  if (run.direction.active && bookparts::rtl::is_rtl(run.direction, paragraph)) return {flush_form(run, paragraph, style, folder)};
  switch (style.first_para) {
    case style::FirstPara::drop_cap: return render_drop_cap_para(run, paragraph, beside, style, folder);
    case style::FirstPara::raised_cap: {
      std::string markup = render_drop_cap_para(run, paragraph, {}, style, folder).markup;
      const std::string from = "#drop-cap(";
      for (auto at = markup.find(from); at != std::string::npos; at = markup.find(from, at)) {
        markup.replace(at, from.size(), "#raise-cap(");
      }
      return {std::move(markup)};
    }
    case style::FirstPara::small_caps:
    case style::FirstPara::plain: {
      if (style.first_para == style::FirstPara::plain && !style.small_caps.enabled) break;
      WordTokens tokens;
      for (const auto& child : paragraph.content) push_child_tokens(run, tokens, child, style, folder);
      std::string notes = take_deferred_notes_typst(run, style);
      if (tokens.empty()) return {std::move(notes)};
      std::string out = "\n";
      for (const auto& token : wrap_lead_in(std::move(tokens), style.small_caps.word_count)) out += token;
      return {out + notes + "\n"};
    }
  }
  return {flush_form(run, paragraph, style, folder)};
}

std::string build_drop_cap_function(const style::ProjectStyleConfig& style) {
  CapValues v = cap_values(style);
  return "\n// A drop capital sunk into the first lines; the words beside it are found by measuring.\n"
         "#let drop-cap(prefix: \"\", letter, words, next-paras: (), letter-style: \"normal\") = context {\n" +
         cap_measures(v, "target-h") +
         "  let run(toks) = toks.join()\n"
         // A word keeps its space; at the end of the last line beside the capital that space would
         // take its share of the justification and the line would stop short of the measure.
         "  let trimmed(t) = { show regex(\" +$\"): none; t }\n"
         "  layout(size => {\n"
         "    let col-w = calc.max(10pt, size.width - indent)\n"
         "    let fits(k) = measure(block(width: col-w, { set text(hyphenate: false); "
         "set par(first-line-indent: 0pt); run(words.slice(0, k)) })).height <= target-h\n" +
         largest_fit("0", "words.len()", "found") +
         "    let k = calc.min(calc.max(found, 1), words.len())\n"
         "    let beside = words.slice(0, k)\n"
         "    let rest = words.slice(k)\n"
         "    let split = rest.len() > 0\n"
         // A paragraph shorter than the capital would leave a hole under its last line: the letter
         // then stands on the first line as a raised capital, and the text goes on below it.
         "    let short = not split and measure(block(width: col-w, { set text(hyphenate: false); "
         "set par(first-line-indent: 0pt); run(beside) })).height < target-h - body-cap-h\n"
         "    if short {\n"
         "      let fits(j) = measure(block(width: col-w, { set text(hyphenate: false); "
         "set par(first-line-indent: 0pt); run(words.slice(0, j)) })).height < body-cap-h + leading\n" +
         largest_fit("1", "words.len()", "j") +
         "      let on-line = words.slice(0, j)\n"
         "      let below = words.slice(j)\n"
         "      block(above: 0pt, below: 0pt, grid(columns: (indent, 1fr), rows: (target-h,), "
         "align: (bottom, bottom), gutter: 0pt,\n"
         "        dc,\n"
         "        block(width: 100%, above: 0pt, below: 0pt, { set text(hyphenate: false); "
         "set par(first-line-indent: 0pt); if below.len() > 0 { run(on-line.slice(0, -1)); "
         "trimmed(on-line.last()); linebreak(justify: par.justify) } else { run(on-line) } })))\n"
         "      if below.len() > 0 { block(width: 100%, above: leading, below: par.spacing, "
         "{ set par(first-line-indent: 0pt); run(below) }) }\n"
         "    } else {\n"
         "    let g = grid(columns: (indent, 1fr), rows: (target-h,), align: (bottom, top), gutter: 0pt,\n"
         "      dc,\n"
         "      block(width: 100%, above: 0pt, below: 0pt, { set text(hyphenate: false); "
         "set par(first-line-indent: 0pt); if split { run(beside.slice(0, -1)); trimmed(beside.last()); "
         "linebreak(justify: par.justify) } else { run(beside) } }))\n"
         "    block(above: 0pt, below: 0pt, g)\n"
         "    if split { block(width: 100%, above: leading, below: par.spacing, "
         "{ set par(first-line-indent: 0pt); run(rest) }) }\n"
         "    }\n"
         // The paragraphs after a short first one start below the capital, each with its indent.
         "    for p in next-paras { block(width: 100%, above: par.spacing, below: par.spacing, "
         "{ set par(first-line-indent: 0pt); run(p) }) }\n"
         "  })\n"
         "}\n";
}

std::string build_raise_cap_function(const style::ProjectStyleConfig& style) {
  CapValues v = cap_values(style);
  std::string indent = tavlen::plain_f32(style.body_text.indent_em);
  std::string par = "set par(first-line-indent: text.size * " + indent + ")";
  return "\n// A raised capital standing on the first line, as large as a drop capital.\n"
         "#let raise-cap(prefix: \"\", letter, words, next-words: (), letter-style: \"normal\") = context {\n" +
         cap_measures(v, "dc-target-h") +
         "  let one-line-h = body-cap-h\n"
         "  let all-words = words + next-words\n"
         "  let cap-grid(body) = grid(columns: (indent, 1fr), rows: (dc-target-h,), align: (bottom, bottom), "
         "gutter: 0pt,\n"
         "    dc,\n"
         "    block(width: 100%, height: dc-target-h, above: 0pt, below: 0pt, { " + par +
         "; align(bottom, body) }))\n"
         "  layout(size => {\n"
         "    let col-w = calc.max(10pt, size.width - indent)\n"
         "    let fits(j) = measure(block(width: col-w, { set text(hyphenate: false); " + par +
         "; all-words.slice(0, j).join() })).height <= one-line-h\n"
         "    if fits(all-words.len()) { cap-grid(all-words.join()) } else {\n" +
         largest_fit("1", "all-words.len()", "j") +
         "      cap-grid(all-words.slice(0, j).join())\n"
         "      block(width: 100%, above: leading, { " + par + "; all-words.slice(j).join() })\n"
         "    }\n"
         "  })\n"
         "}\n";
}

}  // namespace tavlen::typeset
