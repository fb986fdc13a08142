// Counting the words of each paragraph and the characters of each word, for the print writer's
// limits.
#include "compile/text_limits.h"

#include <algorithm>

#include "common/text.h"

namespace tavlen::compile {

namespace {

// Scripts written without spaces between words: the engine breaks lines between their characters
// (or by a dictionary), so each character counts as a word of its own.
bool breaks_between_characters(char32_t c) {
  return (c >= 0x0E00 && c <= 0x0FFF) || (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) ||
         (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

struct Largest {
  std::size_t paragraph_words = 0;
  std::size_t word_characters = 0;
};

// One paragraph's count: words so far and the length of the word being read.
struct Paragraph {
  std::size_t words = 0;
  std::size_t word = 0;

  void end_word(Largest& largest) {
    largest.word_characters = std::max(largest.word_characters, word);
    word = 0;
  }
  void read(std::string_view text, Largest& largest) {
    for (std::size_t i = 0; i < text.size();) {
      char32_t c = static_cast<unsigned char>(text[i]);
      std::size_t length = 1;
      if (c >= 0x80) {
        std::size_t bad = 1;
        length = utf8_sequence_length(text, i, &bad);
        if (length == 0) {
          length = bad;
          c = 0xFFFD;
        } else {
          c = c & (0x7F >> length);
          for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
      }
      i += length;
      if (is_white_space(c)) {
        end_word(largest);
      } else if (breaks_between_characters(c)) {
        end_word(largest);
        ++words;
      } else if (word++ == 0) {
        ++words;
      }
    }
  }
};

// A node's own text runs make one paragraph; a node holding other nodes (blocks, a footnote's
// body) is read as paragraphs of its own, and, like any inline leaf, ends the word it stands in.
void read_node(const document::TiptapNode& node, Largest& largest) {
  Paragraph paragraph;
  for (const document::TiptapNode& child : node.content) {
    if (child.text) {
      paragraph.read(*child.text, largest);
      continue;
    }
    paragraph.end_word(largest);
    if (!child.content.empty()) read_node(child, largest);
  }
  paragraph.end_word(largest);
  largest.paragraph_words = std::max(largest.paragraph_words, paragraph.words);
}

}  // namespace

std::optional<TextOverLimit> text_over_limit(const document::TiptapDoc& body) {
  Largest largest;
  for (const document::TiptapNode& node : body.content) read_node(node, largest);
  if (largest.paragraph_words > kMaxParagraphWords) {
    return TextOverLimit{"long_paragraph", largest.paragraph_words, kMaxParagraphWords};
  }
  if (largest.word_characters > kMaxWordCharacters) {
    return TextOverLimit{"long_word", largest.word_characters, kMaxWordCharacters};
  }
  return std::nullopt;
}

std::optional<std::string> oversized_text(std::string_view title, const document::TiptapDoc& body) {
  auto over = text_over_limit(body);
  if (!over) return std::nullopt;
  const std::string named = "“" + std::string(title) + "”";
  if (over->kind == "long_paragraph") {
    return named + " holds a paragraph of " + std::to_string(over->size) + " words, more than the " +
           std::to_string(over->limit) + " the typesetter sets in one paragraph. Break it into shorter "
           "paragraphs first.";
  }
  return named + " holds a word of " + std::to_string(over->size) + " characters, more than the " +
         std::to_string(over->limit) + " the typesetter sets without a space. Break it with spaces first.";
}

std::vector<PreflightIssue> text_issues(const std::vector<Section>& sections) {
  std::vector<PreflightIssue> issues;
  for (const Section& section : sections) {
    auto over = text_over_limit(document::TiptapDoc::parse(section.content));
    if (!over) continue;
    const char* unit = over->kind == "long_paragraph" ? " words" : " characters";
    issues.push_back(PreflightIssue{over->kind, section.title,
                                    std::to_string(over->size) + unit + ", at most " + std::to_string(over->limit)});
  }
  return issues;
}

}  // namespace tavlen::compile
