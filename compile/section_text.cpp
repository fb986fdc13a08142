// The passes over the sections' text.
#include "compile/section_text.h"

#include <algorithm>
#include <limits>

#include "common/json_read.h"
#include "common/text.h"
#include "document/tiptap.h"
#include "stats/word_counter.h"

namespace tavlen::compile {

namespace {

// The text as compared with a title: trimmed, curly quotes made straight, ASCII lower case.
std::string comparable(std::string_view text) {
  // Both sides of a comparison pass through here: "  The Cat’s Tale " becomes "the cat's tale".
  // Letters beyond ASCII keep their case, so "É" and "é" stay different.
  std::string out(tavlen::trim_white_space(text));
  for (const auto& [curly, straight] : {std::pair{"\u2018", "'"}, std::pair{"\u2019", "'"},
                                        std::pair{"\u201C", "\""}, std::pair{"\u201D", "\""}}) {
    tavlen::replace_all(out, curly, straight);
  }
  // Works byte by byte, which is sound for UTF-8: the bytes of a multi-byte character lie outside
  // A to Z and pass unchanged.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return out;
}

// Goes depth first and joins the pieces with nothing between them: a heading stored as "Chapter "
// and a bold "One" gives "Chapter One". A node without text, such as a hard break, adds nothing.
void collect_text(const Json& node, std::string& out) {
  if (!node.is_object()) return;
  auto text = node.find("text");
  if (text != node.end() && text->is_string()) out += text->get_ref<const std::string&>();
  auto content = node.find("content");
  if (content != node.end() && content->is_array()) {
    for (const Json& child : *content) collect_text(child, out);
  }
}

}  // namespace

Json parse_body(std::string_view content) {
  if (content.empty()) return nullptr;
  auto parsed = tavlen::parse_json_text(content);
  return parsed ? std::move(*parsed) : Json(nullptr);
}

// The pointer leads into `body`, which has to outlive it. The null that parse_body gives for
// unreadable text ends at the first check.
const Json* blocks_of(const Json& body) {
  if (!body.is_object()) return nullptr;
  auto it = body.find("content");
  return it != body.end() && it->is_array() ? &*it : nullptr;
}

bool is_empty_paragraph(const Json& block) {
  if (!block.is_object() || block.value("type", "") != "paragraph") return false;
  auto content = block.find("content");
  // A paragraph with no content list at all is empty too.
  if (content == block.end() || !content->is_array()) return true;
  for (const Json& node : *content) {
    if (!node.is_object()) continue;
    const std::string type = node.value("type", "");
    if (type == "hardBreak") continue;
    if (type == "text" && node.contains("text") && node["text"].is_string() &&
        tavlen::trim_white_space(node["text"].get_ref<const std::string&>()).empty()) {
      continue;
    }
    // Whatever else the paragraph holds, an inline picture for instance, makes it count as filled.
    return false;
  }
  return true;
}

bool has_text_blocks(const Json& blocks) {
  if (!blocks.is_array()) return false;
  // Only paragraphs can be empty here, so a heading without text or a rule makes this true.
  return std::any_of(blocks.begin(), blocks.end(), [](const Json& b) { return !is_empty_paragraph(b); });
}

std::optional<Json> first_text_block(std::string_view content) {
  Json body = parse_body(content);
  const Json* blocks = blocks_of(body);
  if (!blocks) return std::nullopt;
  for (const Json& block : *blocks) {
    // Returned as a copy, since `body` ends with this function.
    if (!is_empty_paragraph(block)) return block;
  }
  return std::nullopt;
}

std::optional<std::string> strip_title_heading(std::string_view content, std::string_view title) {
  // A quick look at the raw text spares the parse for bodies that cannot hold a heading.
  if (content.empty() || content.find("\"heading\"") == std::string_view::npos) return std::nullopt;
  Json body = parse_body(content);
  if (!blocks_of(body)) return std::nullopt;
  Json& blocks = body["content"];
  for (auto it = blocks.begin(); it != blocks.end(); ++it) {
    if (is_empty_paragraph(*it)) continue;
    // Only the first block that is not an empty paragraph is considered: a matching heading after
    // a filled paragraph stays.
    if (!it->is_object() || it->value("type", "") != "heading") return std::nullopt;
    std::string text;
    collect_text(*it, text);
    if (comparable(text) != comparable(title)) return std::nullopt;
    // Empty paragraphs before the heading stay in the body. Erasing spoils the iterator, so the
    // function returns straight away.
    blocks.erase(it);
    return body.dump();
  }
  return std::nullopt;
}

std::uint32_t count_words(std::string_view content, bool count_footnotes) {
  auto words = stats::count_tiptap_stats_and_pasted(content, count_footnotes).words;
  // A negative count becomes 0 and one above 4294967295 becomes that limit, where a bare cast
  // would wrap around.
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(words, 0, std::numeric_limits<std::uint32_t>::max()));
}

void omit_struck_text(std::vector<Section>& sections, bool count_footnotes) {
  for (Section& section : sections) {
    if (auto stripped = document::strip_struck_text(section.content)) {
      section.content = std::move(*stripped);
      // Only changed sections are recounted; the others keep the count they came with.
      section.word_count = count_words(section.content, count_footnotes);
    }
  }
}

std::vector<Section> toc_scope(const std::vector<Section>& sections, std::string_view scope) {
  std::vector<Section> listed;
  for (const Section& section : sections) {
    // A section with no scope is left out even when `scope` is empty.
    if (!section.book_scope || *section.book_scope != scope) continue;
    Section copy = section.clone();
    copy.content.clear();
    listed.push_back(std::move(copy));
  }
  return listed;
}

}  // namespace tavlen::compile
