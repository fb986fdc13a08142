// The Markdown writer. Footnotes are gathered by the writer of one export call, so that the
// documents of one export number their notes in a row.
#include "document/markdown.h"

#include <optional>
#include <vector>

#include "common/text.h"
#include "document/text_blocks.h"

namespace tavlen::document {

namespace {

bool has_mark(const TiptapNode& node, std::string_view a, std::string_view b = {}) {
  for (const auto& mark : node.marks)
    if (mark.type == a || (!b.empty() && mark.type == b)) return true;
  return false;
}

// The words of a text joined by single spaces.
std::string join_words(std::string_view text) {
  std::string out;
  size_t i = 0, word_start = 0;
  bool in_word = false;
  while (i < text.size()) {
    size_t at = i;
    bool space = is_white_space(next_char(text, i));
    if (space && in_word) {
      if (!out.empty()) out += ' ';
      out.append(text.substr(word_start, at - word_start));
      in_word = false;
    } else if (!space && !in_word) {
      word_start = at;
      in_word = true;
    }
  }
  if (in_word) {
    if (!out.empty()) out += ' ';
    out.append(text.substr(word_start));
  }
  return out;
}

// Heading level for Markdown: a whole number from 1 to 6, larger ones as 6, anything else 1.
size_t markdown_heading_level(const TiptapNode& node) {
  const Json* level = node.attrs.find("level");
  uint64_t value = 0;
  if (level && level->is_number_unsigned()) value = level->get<uint64_t>();
  else if (level && level->is_number_integer() && level->get<int64_t>() > 0)
    value = static_cast<uint64_t>(level->get<int64_t>());
  if (value == 0) return 1;
  return value > 6 ? 6 : static_cast<size_t>(value);
}

// A heading's inline Markdown whose last characters are "#": a reader takes a run of them after
// a space for the closing sequence of the heading's marker and drops it.
std::string heading_text(std::string_view inline_markdown) {
  std::string text(inline_markdown);
  size_t hashes = text.size();
  while (hashes > 0 && text[hashes - 1] == '#') --hashes;
  if (hashes < text.size() && (hashes == 0 || text[hashes - 1] != '\\')) text.insert(hashes, 1, '\\');
  return text;
}

void append_heading_line(std::string& out, std::string_view inline_markdown) {
  std::string_view line = trim_white_space(inline_markdown);
  if (line.empty()) return;
  out += "#### ";
  out += heading_text(line);
  out += '\n';
}

// Each line of the text (split at LF, a CR before the LF dropped) behind "> ".
void append_quoted_lines(std::string& out, std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += "> ";
    out += line;
    out += '\n';
    start = end + 1;
  }
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` holds from `at` a character reference ("&amp;", "&#38;", "&#x26;"), which a
// reader would turn into the character it names.
bool starts_reference(std::string_view text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && end - at <= 32 &&
         (is_ascii_digit(text[end]) || text[end] == '#' || ((text[end] | 0x20) >= 'a' && (text[end] | 0x20) <= 'z')))
    ++end;
  return end > at + 1 && end < text.size() && text[end] == ';';
}

// The author's text as Markdown that reads back as the same text: every character a CommonMark
// reader (with the tables, strikethrough and footnotes of its common extensions) could take as
// markup gets a backslash. Those that are markup only where a line starts ("#", ">", "-", "+",
// "=", a number and "." or ")") are escaped only there, and white space that would make a line
// an indented code block is dropped. `line_start` says whether the text begins a line, and is
// left saying whether the next text does.
void append_escaped(std::string& out, std::string_view text, bool& line_start) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (line_start) {
      size_t spaces = 0;
      while (i + spaces < text.size() && text[i + spaces] == ' ') ++spaces;
      if (i + spaces < text.size() && text[i + spaces] == '\t') {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        continue;
      }
      if (spaces > 0) {
        if (spaces <= 3) out.append(spaces, ' ');
        i += spaces;
        continue;
      }
      size_t digits = 0;
      while (i + digits < text.size() && is_ascii_digit(text[i + digits])) ++digits;
      if (digits > 0 && i + digits < text.size() && (text[i + digits] == '.' || text[i + digits] == ')')) {
        out.append(text.substr(i, digits));
        out += '\\';
        out += text[i + digits];
        i += digits + 1;
        line_start = false;
        continue;
      }
      if (c == '#' || c == '>' || c == '-' || c == '+' || c == '=') {
        out += '\\';
        out += c;
        ++i;
        line_start = false;
        continue;
      }
    }
    switch (c) {
      case '\\':
      case '`':
      case '*':
      case '_':
      case '[':
      case ']':
      case '<':
      case '~':
      case '|':
      case '^':
        out += '\\';
        out += c;
        break;
      case '&':
        if (starts_reference(text, i)) out += '\\';
        out += c;
        break;
      default:
        out += c;
    }
    line_start = c == '\n';
    ++i;
  }
}

std::string escaped(std::string_view text, bool line_start) {
  std::string out;
  append_escaped(out, text, line_start);
  return out;
}

// Wraps the run in an emphasis marker, the spaces at its ends left outside: a marker next to a
// space opens or closes nothing, and a reader would show it as it stands.
void wrap(std::string& run, std::string_view marker) {
  size_t first = run.find_first_not_of(' ');
  if (first == std::string::npos) return;
  size_t last = run.find_last_not_of(' ') + 1;
  run = run.substr(0, first) + std::string(marker) + run.substr(first, last - first) + std::string(marker) + run.substr(last);
}

// A byte of a word's character: an ASCII letter or digit, or any byte of a character past ASCII.
bool is_word_byte(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 0x80 || is_ascii_digit(c) || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}

// A link's address as a link destination: a space or a line end would end it and a parenthesis
// or backslash could close or escape, so spaces are percent-encoded and those get a backslash.
std::string link_destination(std::string_view href) {
  std::string out;
  for (char c : href) {
    if (c == ' ') out += "%20";
    else if (c == '\n' || c == '\r') continue;
    else {
      if (c == '(' || c == ')' || c == '\\' || c == '<' || c == '>') out += '\\';
      out += c;
    }
  }
  return out;
}

class MarkdownWriter {
 public:
  // `notes` gathers the footnotes met, numbered after `notes_before`; none writes no references.
  MarkdownWriter(std::vector<std::string>* notes, size_t notes_before)
      : notes_(notes), notes_before_(notes_before) {}

  std::string document(const TiptapDoc& doc) {
    return render_blocks(doc,
                         [this](const TiptapNode& node, std::string& out) { block(node, out); });
  }

  // The children's inline Markdown; their text begins a line.
  std::string inlines(const TiptapNode& node) {
    std::string out;
    bool line_start = true;
    for (std::size_t at = 0; at < node.content.size(); ++at) {
      const TiptapNode& child = node.content[at];
      if (child.type == NodeKind::Text) {
        if (!child.text) continue;
        std::string run;
        append_escaped(run, *child.text, line_start);
        if (has_mark(child, "strike", "strikethrough")) wrap(run, "~~");
        bool bold = has_mark(child, "bold", "boldItalic");
        bool italic = has_mark(child, "italic", "boldItalic");
        // "_" inside a word opens nothing, and a reader would show it: there "*" marks the italics.
        const TiptapNode* next = at + 1 < node.content.size() ? &node.content[at + 1] : nullptr;
        bool inside_word = (!out.empty() && is_word_byte(out.back()) && !run.empty() && run.front() != ' ') ||
                           (next && next->text && !next->text->empty() && is_word_byte(next->text->front()) &&
                            !run.empty() && run.back() != ' ');
        if (bold && italic) wrap(run, "***");
        else if (bold) wrap(run, "**");
        else if (italic) wrap(run, inside_word ? "*" : "_");
        for (const auto& mark : child.marks) {
          if (mark.type != "link") continue;
          if (auto href = mark.link_href()) run = "[" + run + "](" + link_destination(*href) + ")";
          break;
        }
        out += run;
      } else if (child.type == NodeKind::HardBreak) {
        out += "  \n";
        line_start = true;
      } else if (child.type == NodeKind::FootnoteRef) {
        if (!notes_) continue;
        // The note's own references are gathered first, so its number is taken afterwards.
        std::string note = note_text(child);
        notes_->push_back(std::move(note));
        out += "[^" + std::to_string(notes_before_ + notes_->size()) + "]";
        line_start = false;
      } else {
        std::string text;
        collect_text(child, text);
        append_escaped(out, text, line_start);
      }
    }
    return out;
  }

  void block(const TiptapNode& node, std::string& out) {
    switch (node.type.kind()) {
      case NodeKind::Paragraph:
        out += inlines(node);
        out += '\n';
        return;
      case NodeKind::Heading:
        out.append(markdown_heading_level(node), '#');
        out += ' ';
        out += heading_text(inlines(node));
        out += '\n';
        return;
      case NodeKind::Subheading:
        if (has_paragraph_child(node)) {
          for (const auto& child : node.content)
            if (child.type == NodeKind::Paragraph) append_heading_line(out, inlines(child));
        } else {
          append_heading_line(out, inlines(node));
        }
        return;
      case NodeKind::Blockquote:
        for (const auto& child : node.content) {
          std::string inner;
          block(child, inner);
          append_quoted_lines(out, trim_end_white_space(inner));
        }
        return;
      case NodeKind::AttributionBlock:
        if (!has_paragraph_child(node)) {
          // The editor's attribution holds its text directly: one quoted line.
          if (!node.content.empty()) append_quoted_line(out, node);
          return;
        }
        [[fallthrough]];
      case NodeKind::InsetBlock:
      case NodeKind::WrittenNote:
        for (const auto& child : node.content) append_quoted_line(out, child);
        return;
      case NodeKind::VerseBlock:
        // A hard line break ends each line, so that the stanza stays one block.
        append_lines(out, node, "  \n");
        return;
      case NodeKind::BulletList:
      case NodeKind::OrderedList:
        append_list(out, node, [this](const TiptapNode& item, std::string& line) {
          line += inlines(item);
        });
        return;
      case NodeKind::Conversation:
        append_lines(out, node, "\n");
        return;
      case NodeKind::SceneBreak:
      case NodeKind::HorizontalRule:
        out += "---\n";
        return;
      case NodeKind::Image: {
        auto src = node.image_src();
        if (!src) return;
        out += "![";
        out += escaped(node.image_alt().value_or(std::string()), false);
        out += "](";
        out += *src;
        out += ")\n";
        return;
      }
      default: {
        std::string text;
        collect_text(node, text);
        std::string_view line = trim_white_space(text);
        if (line.empty()) return;
        out += escaped(line, true);
        out += '\n';
        return;
      }
    }
  }

 private:
  std::vector<std::string>* notes_;
  size_t notes_before_;

  // Each child's inline Markdown as a line ending in `line_end`.
  void append_lines(std::string& out, const TiptapNode& node, std::string_view line_end) {
    for (const auto& child : node.content) {
      out += inlines(child);
      out += line_end;
    }
  }

  // The node's inline Markdown as one line behind "> ".
  void append_quoted_line(std::string& out, const TiptapNode& node) {
    out += "> ";
    out += inlines(node);
    out += '\n';
  }

  // A footnote's text on one line; footnotes inside it are gathered by this same writer.
  std::string note_text(const TiptapNode& node) {
    const Json* content = node.attrs.find("noteContent");
    if (!content || !content->is_string()) return std::string();
    return join_words(document(TiptapDoc::parse(content->get_ref<const std::string&>())));
  }
};

}  // namespace

std::string markdown_text(std::string_view text, bool line_start) { return escaped(text, line_start); }

std::string markdown_heading_text(std::string_view text) { return heading_text(escaped(text, false)); }

std::string to_markdown(const TiptapDoc& doc) { return MarkdownWriter(nullptr, 0).document(doc); }

std::string inlines_to_markdown(const TiptapNode& node) {
  return MarkdownWriter(nullptr, 0).inlines(node);
}

std::pair<std::string, size_t> to_markdown_with_notes_from(const TiptapDoc& doc,
                                                          size_t notes_before) {
  std::vector<std::string> notes;
  std::string markdown = MarkdownWriter(&notes, notes_before).document(doc);
  if (notes.empty()) return {std::move(markdown), 0};
  markdown += "\n\n";
  for (size_t i = 0; i < notes.size(); ++i) {
    markdown += "[^" + std::to_string(notes_before + i + 1) + "]: ";
    markdown += notes[i];
    markdown += '\n';
  }
  trim_end_in_place(markdown);
  return {std::move(markdown), notes.size()};
}

}  // namespace tavlen::document
