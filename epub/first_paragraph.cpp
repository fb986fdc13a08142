/*
 * Turns the inline XHTML of a chapter's first paragraph into its paragraph element, with a drop or
 * raised cap, a small-capital lead-in, both or neither. render_first_para_xhtml cuts the text with
 * split_drop_cap_parts, asks reopenable_prefix_tags whether the opening tags can be repeated
 * around each piece, and passes the rest through small_caps_lead_in; when a cap is not possible,
 * it falls back to the paragraph without one. drop_cap_padding and pad_paragraph work apart from
 * this, on the length of a paragraph and the blank lines added to it.
 */
#include "epub/first_paragraph.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tavlen::epub {

namespace {

// The character at the start of the text: its code point and its length in bytes.
std::pair<UChar32, std::size_t> first_char(std::string_view text) {
  // The text must not be empty, and the callers check that first. For malformed UTF-8, U8_NEXT
  // gives a negative code point but still moves on, so the length stays usable.
  std::int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  return {c, static_cast<std::size_t>(i)};
}

bool is_lead_char(UChar32 c) {
  // Any character outside this set ends the lead and becomes the candidate for the capital; if it
  // is not a letter, the paragraph gets no cap.
  return c == 0x22 || c == 0x27 || c == 0xAB || c == 0x2013 || c == 0x2014 || c == 0x2018 || c == 0x201C;
}

bool is_letter(std::string_view letter) {
  if (letter.empty()) return false;
  const UChar32 c = first_char(letter).first;
  // The test for c >= 0 turns away malformed UTF-8, and a decimal digit never becomes a capital.
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC) && u_charType(c) != U_DECIMAL_DIGIT_NUMBER;
}

}  // namespace

DecodedEntity decode_html_entity(std::string_view text) {
  if (text.empty() || text[0] != '&') return {};
  const auto semi = text.find(';');
  // An "&" with no ";" after it stands for itself, one byte long.
  if (semi == std::string_view::npos) return {1, '&'};
  static const std::pair<std::string_view, char> kNames[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  const std::string_view name = text.substr(0, semi + 1);
  for (const auto& [entity, c] : kNames) {
    if (name == entity) return {name.size(), c};
  }
  // Other references, numeric ones included, give their length but no character;
  // split_drop_cap_parts then leaves the text uncut if one stands where the letter should be.
  return {name.size(), std::nullopt};
}

DropCapParts split_drop_cap_parts(std::string_view x) {
  DropCapParts parts;
  std::size_t at = 0;
  // For "<em>“Hello</em>" the prefix is "<em>", the lead "“", the letter "H" and the rest
  // "ello</em>".
  while (at < x.size() && x[at] == '<') {
    const auto close = x.find('>', at);
    const std::size_t end = close == std::string_view::npos ? x.size() : close + 1;
    parts.prefix += x.substr(at, end - at);
    at = end;
  }
  while (at < x.size()) {
    if (x[at] == '&') {
      const auto entity = decode_html_entity(x.substr(at));
      if (entity.character == '"' || entity.character == '\'') {
        // The quotation mark is kept as it was written, still an entity, because the lead goes
        // back into markup.
        parts.lead += x.substr(at, entity.length);
        at += entity.length;
        continue;
      }
      break;
    }
    const auto [c, length] = first_char(x.substr(at));
    if (!is_lead_char(c)) break;
    parts.lead += x.substr(at, length);
    at += length;
  }
  const DropCapParts none{"", "", "", std::string(x)};
  if (at >= x.size()) return none;
  if (x[at] == '&') {
    const auto entity = decode_html_entity(x.substr(at));
    if (!entity.character) return none;
    // None of the five named characters is a letter, so render_first_para_xhtml refuses this cap
    // and the decoded character is not written into the markup.
    parts.letter = std::string(1, *entity.character);
    parts.rest = std::string(x.substr(at + entity.length));
    return parts;
  }
  const std::size_t length = first_char(x.substr(at)).second;
  parts.letter = std::string(x.substr(at, length));
  parts.rest = std::string(x.substr(at + length));
  return parts;
}

std::optional<std::string> reopenable_prefix_tags(std::string_view prefix) {
  static const std::string_view kVoid[] = {"source", "img", "wbr", "col", "br", "hr"};
  // An empty prefix gives an empty string, not none, so text without leading tags can have a cap.
  // Each closing tag goes in at the front: "<span class="x"><em>" gives "</em></span>".
  std::string closing;
  std::size_t at = 0;
  while (at < prefix.size()) {
    const auto close = prefix.find('>', at);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view tag = prefix.substr(at, close + 1 - at);
    at = close + 1;
    if (tag.starts_with("</") || tag.ends_with("/>")) return std::nullopt;
    const std::string_view body = tag.substr(1, tag.size() - 2);
    const std::string_view name = body.substr(0, body.find_first_of(" \t\r\n"));
    if (name.empty()) return std::nullopt;
    for (const auto& v : kVoid) {
      if (name == v) return std::nullopt;
    }
    closing.insert(0, "</" + std::string(name) + ">");
  }
  return closing;
}

std::string small_caps_lead_in(std::string_view x, std::size_t words) {
  std::string out;
  bool in_tag = false;
  bool open = false;
  bool ended = false;
  std::size_t count = 0;
  char previous = 0;  // last character written outside the lead-in's own tags
  for (const char c : x) {
    if (in_tag) {
      out += c;
      previous = c;
      if (c == '>') in_tag = false;
      continue;
    }
    if (c == '<') {
      if (open) {
        out += "</span>";
        open = false;
        ended = true;
      }
      in_tag = true;
      out += c;
      previous = c;
      continue;
    }
    const bool space = c == ' ' || c == '\t';
    if (!space) {
      // The start of the text counts as the start of a word, so after a cap the remainder "ello"
      // of "Hello" is word one.
      const bool starts_word = previous == 0 || previous == ' ' || previous == '>';
      if (starts_word && !ended) ++count;
      // With words = 2, "It was a dark night" opens the span at "It" and closes it before the
      // space after "was". A tag met while the span is open ends the lead-in for good, which keeps
      // the nesting valid; tags before the first word do not. With words = 0 it never opens.
      if (!open && !ended && count >= 1 && count <= words && starts_word) {
        out += "<span class=\"sc-lead\">";
        open = true;
      }
    } else if (open && count >= words) {
      out += "</span>";
      open = false;
      ended = true;
    }
    out += c;
    previous = c;
  }
  if (open) out += "</span>";
  return out;
}

std::string render_first_para_xhtml(std::string_view x, const style::ProjectStyleConfig& style, bool leave_out_cap) {
  if (leave_out_cap) return "\n<p class=\"se-first-paragraph\">" + std::string(x) + "</p>";
  const bool lead_in = style.small_caps.enabled || style.first_para == style::FirstPara::small_caps;
  const std::string sc = lead_in ? " se-small-caps-lead" : "";
  const auto with_lead = [&](std::string_view text) {
    return lead_in ? small_caps_lead_in(text, style.small_caps.word_count) : std::string(text);
  };
  if (style.first_para == style::FirstPara::drop_cap || style.first_para == style::FirstPara::raised_cap) {
    const DropCapParts parts = split_drop_cap_parts(x);
    const auto closing = reopenable_prefix_tags(parts.prefix);
    if (is_letter(parts.letter) && closing) {
      const char* cap = style.first_para == style::FirstPara::drop_cap ? "se-drop-cap" : "se-raised-cap";
      // The capital is the letter alone: quotation marks or a dash before it keep the text's size
      // in a span of their own, which hangs beside the capital's top.
      const std::string lead = parts.lead.empty()
                                   ? std::string()
                                   : "<span class=\"se-dc-lead\">" + parts.prefix + parts.lead + *closing + "</span>";
      // The prefix is opened again in every span, but the body adds no closing tags, since
      // parts.rest still holds the original ones.
      return "\n<p class=\"se-first-paragraph " + std::string(cap) + sc + "\">" + lead +
             "<span class=\"se-dc-letter\">" + parts.prefix + parts.letter + *closing +
             "</span><span class=\"se-dc-body\">" + parts.prefix + with_lead(parts.rest) + "</span></p>";
    }
  }
  return "\n<p class=\"se-first-paragraph" + sc + "\">" + with_lead(x) + "</p>";
}

std::size_t drop_cap_padding(const std::vector<document::TiptapNode>& inlines) {
  if (inlines.empty()) return 1;
  std::size_t words = 0;
  for (const auto& node : inlines) {
    if (node.type.name() == "hardBreak") {
      ++words;
    } else if (node.text) {
      bool in_word = false;
      for (const char c : *node.text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!space && !in_word) ++words;
        in_word = !space;
      }
    }
  }
  // Rounds up: 16 words give 31 / 16 = 1 line, 17 give 32 / 16 = 2.
  return std::max<std::size_t>(1, (words + 15) / 16);
}

std::string pad_paragraph(std::string xhtml, std::size_t lines) {
  // The breaks go inside the last paragraph; text without a "</p>" comes back unchanged.
  const auto at = xhtml.rfind("</p>");
  if (at == std::string::npos) return xhtml;
  std::string padding;
  for (std::size_t k = 0; k < lines; ++k) padding += "<br/>&#160;";
  xhtml.insert(at, padding);
  return xhtml;
}

}  // namespace tavlen::epub
