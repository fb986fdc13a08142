// The RTF reader: one pass over the text's code points with a stack of saved formatting states,
// no recursion; a fixed set of control words honoured, the tables and page furniture skipped,
// "\'" bytes decoded through the declared code page, footnotes kept as notes, table rows as
// paragraphs with their cells apart, list numbering read as the mark of a list item.
#include "import/rtf_reader.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <memory>

#include "common/text.h"
#include "document/unicode_chars.h"
#include "import/imported_docs.h"
#include "import/imported_lists.h"
#include "import/imported_pictures.h"

namespace tavlen::import {

using document::NodeKind;
using document::TiptapDoc;

namespace {

bool is_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

std::string utf8_of(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) tavlen::append_utf8(out, c);
  return out;
}

std::u32string code_points(std::string_view bytes) {
  std::string text = tavlen::utf8_lossy(bytes);
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(document::next_char(text, i));
  return out;
}

// One byte of Windows-1252: the five positions it leaves undefined, and everything from 0xA0,
// give the code point of the same value.
char32_t windows_1252(unsigned byte) {
  static constexpr std::array<char32_t, 32> k80{
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (byte >= 0x80 && byte <= 0x9F) return k80[byte - 0x80];
  return byte;
}

// The bytes of "\'" escapes in the code page that "\ansicpg" declares, decoded together so that
// double-byte pages come out whole; without a page, or one ICU lacks, the Windows-1252 table.
class CodePage {
 public:
  CodePage() = default;
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  ~CodePage() { close(); }

  void set(std::int32_t number) {
    close();
    number_ = number;
    if (number == 1252 || number <= 0) return;
    for (const std::string& name : {"windows-" + std::to_string(number), "cp" + std::to_string(number),
                                    "ibm-" + std::to_string(number)}) {
      UErrorCode status = U_ZERO_ERROR;
      converter_ = ucnv_open(name.c_str(), &status);
      if (U_SUCCESS(status) && converter_) return;
      close();
    }
  }

  // Whether the last byte is the first of a pair whose second byte is still to come.
  bool wants_trail_byte(const std::string& bytes) const {
    if (!converter_ || ucnv_getMaxCharSize(converter_) < 2) return false;
    bool lead = false;
    for (unsigned char b : bytes) lead = !lead && is_lead(b);
    return lead;
  }

  std::u32string decode(const std::string& bytes) {
    std::u32string out;
    if (!converter_) {
      for (unsigned char b : bytes) out.push_back(windows_1252(b));
      return out;
    }
    std::vector<UChar> units(bytes.size() * 2 + 2);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter_);
    int32_t n = ucnv_toUChars(converter_, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
      for (unsigned char b : bytes) out.push_back(windows_1252(b));
      return out;
    }
    for (int32_t i = 0; i < n; ++i) {
      char32_t c = units[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      out.push_back(c);
    }
    return out;
  }

 private:
  // The lead bytes of the double-byte pages writers use.
  bool is_lead(unsigned char b) const {
    if (number_ == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
  }
  void close() {
    if (converter_) ucnv_close(converter_);
    converter_ = nullptr;
  }

  std::int32_t number_ = 0;
  UConverter* converter_ = nullptr;
};

// A control word read after its backslash: its letters, its parameter and where it ends (after
// the space that delimits it).
struct ControlWord {
  std::u32string_view name;
  std::optional<std::int32_t> param;
  std::size_t end = 0;
};

ControlWord read_word(std::u32string_view c, std::size_t at) {
  ControlWord word;
  std::size_t start = at;
  while (at < c.size() && is_letter(c[at])) ++at;
  word.name = c.substr(start, at - start);
  bool negative = false;
  if (at < c.size() && c[at] == '-') {
    negative = true;
    ++at;
  }
  std::int64_t value = 0;
  bool fits = true, digits = false;
  while (at < c.size() && is_digit(c[at])) {
    digits = true;
    if (fits) {
      value = value * 10 + static_cast<std::int64_t>(c[at] - '0');
      if (value > std::int64_t{INT32_MAX} + (negative ? 1 : 0)) fits = false;
    }
    ++at;
  }
  if (digits && fits) word.param = static_cast<std::int32_t>(negative ? -value : value);
  if (at < c.size() && c[at] == ' ') ++at;
  word.end = at;
  return word;
}

bool named(std::u32string_view name, std::string_view ascii) {
  return name.size() == ascii.size() && std::equal(name.begin(), name.end(), ascii.begin(),
                                                    [](char32_t a, char b) { return a == static_cast<unsigned char>(b); });
}

bool named_any(std::u32string_view name, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return named(name, w); });
}

// Destinations whose text is no part of the body: tables of the file, its information, and the
// page furniture (headers and footers) that repeats on every printed page.
bool is_skipped_destination(std::u32string_view name) {
  return named_any(name, {"fonttbl", "filetbl", "rsidtbl", "colortbl", "listtable", "listoverridetable",
                          "themedata", "datastore", "pgptbl", "latentstyles", "info", "colorschememapping",
                          "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
                          // the stand-in of a picture for readers that do not know "\shppict"
                          "nonshppict"});
}

// The kind of list item that a paragraph's list numbering ("1.", "a)", "iv.", a bullet) shows;
// none when the numbering holds nothing to see.
std::optional<bool> numbering_is_ordered(std::string_view numbering) {
  std::string_view text = tavlen::trim_white_space(numbering);
  if (text.empty()) return std::nullopt;
  if (std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  bool letters = text.size() >= 2 && std::all_of(text.begin(), text.end() - 1, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  return letters && (text.back() == '.' || text.back() == ')');
}

// The list numbering of the paragraph being read: whether it had one and its kind, and the
// paragraph's list level.
struct ParagraphList {
  std::optional<bool> ordered;
  std::uint64_t level = 0;
};

// A footnote being read: the paragraph it interrupts, and its own paragraphs.
struct OpenNote {
  std::int64_t depth = 0;  // the depth of the group that holds it
  std::vector<TiptapNode> interrupted;
  ParagraphList interrupted_list;
  std::vector<std::vector<TiptapNode>> paragraphs;
};

// A comment whose words are being read: its id in the marks, its text, the key it has in the
// text's comments, and whether a run carries its mark yet.
struct RtfOpenComment {
  std::string id;
  std::string text;
  std::string key;
  bool marked = false;
};

// A list numbering being read: the depth of its group and where its runs begin in the paragraph.
struct OpenNumbering {
  std::int64_t depth = 0;
  std::size_t first_node = 0;
};

// The part of a field's instruction read for a comment's key; an instruction is a short line.
constexpr std::size_t kMaxFieldInstruction = 4096;

class Reader {
 public:
  Reader(std::u32string chars, RtfPictures* pictures, RtfCommentContext* comments)
      : c_(std::move(chars)), pictures_(pictures), comments_(comments) {}

  RtfParseResult run() {
    while (i_ < c_.size()) {
      if (skipping_) skip_step();
      else step();
    }
    flush();
    if (numbering_) end_numbering();
    if (note_) end_note();
    // A comment still open at the end covers the words up to it.
    while (!open_.empty()) {
      close_comment(std::move(open_.back()));
      open_.pop_back();
    }
    push_paragraph();
    return {std::move(paragraphs_), std::move(list_items_), std::move(closed_)};
  }

 private:
  // --- Groups

  void open_group() {
    if (stack_.size() >= kMaxRtfGroups) {
      // Past the limit a group saves no state, so its end restores none; its words still count.
      ++unsaved_;
    } else {
      stack_.push_back(format_);
    }
    ++depth_;
  }

  // Ends the group: answers the state saved at its start, or none.
  std::optional<RtfFormat> close_group() {
    --depth_;
    if (unsaved_ > 0) {
      --unsaved_;
      return std::nullopt;
    }
    if (stack_.empty()) return std::nullopt;
    RtfFormat saved = stack_.back();
    stack_.pop_back();
    return saved;
  }

  void start_skipping(std::int64_t until_depth) {
    skipping_ = true;
    skip_depth_ = until_depth;
  }

  void skip_step() {
    char32_t ch = c_[i_++];
    if (ch == '{') {
      open_group();
    } else if (ch == '}') {
      if (auto saved = close_group()) format_ = *saved;
      if (depth_ <= skip_depth_) skipping_ = false;
      after_depth_lowered();
    }
  }

  void after_depth_lowered() {
    end_field_comments();
    if (numbering_ && depth_ < numbering_->depth) end_numbering();
    if (note_ && depth_ < note_->depth) end_note();
  }

  // --- Text

  // Text or a node is about to join the paragraph: the cells ended before it are set apart first.
  void before_content() {
    if (cell_gaps_ == 0) return;
    pending_.append(cell_gaps_, U'\t');
    cell_gaps_ = 0;
  }

  void text(char32_t ch) {
    before_content();
    pending_.push_back(ch);
  }

  void flush() {
    if (pending_.empty()) return;
    std::vector<std::string> open;
    auto marked = std::find_if(open_.rbegin(), open_.rend(), [](const RtfOpenComment& comment) { return !comment.text.empty(); });
    if (marked != open_.rend()) {
      open.push_back(marked->id);
      marked->marked = true;
    }
    paragraph_.push_back(TiptapNode::text_with_marks(utf8_of(pending_), build_marks(format_, annotation_, open)));
    pending_.clear();
  }

  void end_paragraph() {
    flush();
    cell_gaps_ = 0;  // the cells that end a row set nothing apart
    if (note_) note_->paragraphs.push_back(std::move(paragraph_));
    else push_paragraph();
    paragraph_.clear();
    list_.ordered.reset();
    annotation_ = false;
  }

  void push_paragraph() {
    paragraphs_.push_back(std::move(paragraph_));
    std::optional<RtfListItem> item;
    if (list_.ordered) item = RtfListItem{*list_.ordered, list_.level};
    list_items_.push_back(item);
  }

  void set_style(std::int32_t style) {
    if (style == format_.style) return;
    flush();
    format_.style = style;
    annotation_ = annotation_styles_.count(static_cast<std::uint32_t>(style)) > 0;
  }

  void set_format(RtfFormat next) {
    if (next.bold == format_.bold && next.italic == format_.italic && next.underline == format_.underline &&
        next.strike == format_.strike)
      return;
    flush();
    format_ = next;
  }

  // --- Footnotes

  void start_note() {
    if (note_) return;  // a note inside a note is read as its text
    before_content();
    flush();
    note_ = OpenNote{depth_, std::move(paragraph_), list_, {}};
    paragraph_.clear();
    list_ = {};
  }

  void end_note() {
    flush();
    OpenNote note = std::move(*note_);
    note_.reset();
    note.paragraphs.push_back(std::move(paragraph_));
    std::vector<TiptapNode> blocks;
    for (auto& inlines : note.paragraphs) {
      if (inlines.empty()) continue;
      // The space after the note's own number belongs to no word.
      if (blocks.empty() && inlines.front().text) {
        std::string trimmed(tavlen::trim_start_white_space(*inlines.front().text));
        if (trimmed.empty()) inlines.erase(inlines.begin());
        else inlines.front().text = std::move(trimmed);
        if (inlines.empty()) continue;
      }
      blocks.push_back(TiptapNode::paragraph(std::move(inlines)));
    }
    if (blocks.empty()) blocks.push_back(TiptapNode::paragraph({}));
    paragraph_ = std::move(note.interrupted);
    list_ = note.interrupted_list;
    TiptapNode ref;
    ref.type = NodeKind::FootnoteRef;
    ref.attrs.set("noteContent", TiptapDoc{"doc", std::move(blocks)}.to_json());
    paragraph_.push_back(std::move(ref));
  }

  // --- List numbering: its text is read as usual, then taken out again as the paragraph's mark.

  void start_numbering() {
    if (numbering_) return;
    flush();
    numbering_ = OpenNumbering{depth_, paragraph_.size()};
  }

  void end_numbering() {
    flush();
    std::size_t first = std::min(numbering_->first_node, paragraph_.size());
    numbering_.reset();
    std::string numbering;
    for (std::size_t at = first; at < paragraph_.size(); ++at)
      if (paragraph_[at].text) numbering += *paragraph_[at].text;
    paragraph_.erase(paragraph_.begin() + static_cast<std::ptrdiff_t>(first), paragraph_.end());
    if (auto ordered = numbering_is_ordered(numbering)) list_.ordered = ordered;
  }

  // --- Characters

  void step() {
    char32_t ch = c_[i_];
    switch (ch) {
      case '\n':
      case '\r':
        if (group_start_ == i_) ++group_start_;  // line ends are no characters: the group still starts here
        ++i_;
        return;
      case '{':
        ++i_;
        open_group();
        group_start_ = i_;
        return;
      case '}': {
        ++i_;
        if (stack_.empty() && unsaved_ == 0) {
          --depth_;
          after_depth_lowered();
          return;
        }
        flush();
        RtfFormat inner = format_;
        auto saved = close_group();
        if (saved) {
          if (saved->style != inner.style && !annotation_styles_.empty()) {
            bool inner_annotation = annotation_styles_.count(static_cast<std::uint32_t>(inner.style)) > 0;
            bool outer_annotation = annotation_styles_.count(static_cast<std::uint32_t>(saved->style)) > 0;
            if (inner_annotation && !outer_annotation) annotation_ = false;
            else if (!inner_annotation && outer_annotation) annotation_ = true;
          }
          format_ = *saved;
        }
        after_depth_lowered();
        return;
      }
      case '\\': control(); return;
      default:
        text(ch);
        ++i_;
    }
  }

  void control() {
    word_start_ = i_;
    ++i_;  // the backslash
    if (i_ >= c_.size()) return;
    char32_t ch = c_[i_];
    if (is_letter(ch)) {
      word(read_word(c_, i_));
      return;
    }
    ++i_;
    switch (ch) {
      case '\n':
      case '\r': end_paragraph(); return;
      case '\\':
      case '{':
      case '}': text(ch); return;
      case '~': text(0x00A0); return;
      case '_': text(0x2011); return;
      case '\'': hex_bytes(); return;
      case '*':
        // Only a group's first word marks it as a destination a reader may skip; elsewhere "\*" says
        // nothing, and what follows it is read as usual.
        if (word_start_ == group_start_) destination();
        return;
      default: return;
    }
  }

  // "\'" and two hex digits, with the escapes that follow it directly, as one run of bytes.
  void hex_bytes() {
    if (i_ + 2 > c_.size()) return;  // only "\'" is dropped; the rest is read as text
    int high = hex_value(c_[i_]), low = hex_value(c_[i_ + 1]);
    i_ += 2;
    if (high < 0 || low < 0) return;
    std::string bytes(1, static_cast<char>(high * 16 + low));
    for (;;) {
      std::size_t at = i_;
      while (at < c_.size() && (c_[at] == '\r' || c_[at] == '\n')) ++at;
      if (at + 3 >= c_.size() || c_[at] != '\\' || c_[at + 1] != '\'') break;
      int h = hex_value(c_[at + 2]), l = hex_value(c_[at + 3]);
      if (h < 0 || l < 0) break;
      bytes += static_cast<char>(h * 16 + l);
      i_ = at + 4;
    }
    // A double-byte character whose second byte is plain ASCII is written with that byte as is.
    if (code_page_.wants_trail_byte(bytes) && i_ < c_.size() && c_[i_] >= 0x40 && c_[i_] < 0x7F && c_[i_] != '\\' &&
        c_[i_] != '{' && c_[i_] != '}') {
      bytes += static_cast<char>(c_[i_]);
      ++i_;
    }
    for (char32_t decoded : code_page_.decode(bytes)) text(decoded);
  }

  void destination() {
    auto reads = [&](std::string_view word) {
      if (i_ + 1 + word.size() > c_.size() || c_[i_] != '\\') return false;
      if (!named(std::u32string_view(c_).substr(i_ + 1, word.size()), word)) return false;
      std::size_t after = i_ + 1 + word.size();
      return after >= c_.size() || !is_letter(c_[after]);
    };
    if (reads("pict") || reads("shppict") || reads("footnote") || reads("fldinst")) return;
    start_skipping(depth_ - 1);
  }

  // --- Fields: a Scrivener comment is a field whose instruction is HYPERLINK "scrivcmt://{key}";
  // its result, the commented words, carries the comment until the field's group closes. The
  // instruction itself is never text.

  void field_instruction() {
    std::u32string instruction;
    std::int64_t level = 0;
    for (std::size_t at = i_; at < c_.size() && level >= 0; ++at) {
      char32_t ch = c_[at];
      if (ch == '{') ++level;
      else if (ch == '}') --level;
      else if (ch == '\\' && at + 1 < c_.size() && is_letter(c_[at + 1])) at = read_word(c_, at + 1).end - 1;
      else if (ch == '\\') ++at;  // an escaped character
      else if (ch != '\r' && ch != '\n' && instruction.size() < kMaxFieldInstruction) instruction.push_back(ch);
    }
    start_skipping(depth_ - 1);
    std::string text = utf8_of(instruction);
    constexpr std::string_view kScheme = "scrivcmt://";
    auto link = text.find("HYPERLINK");
    auto scheme = link == std::string::npos ? std::string::npos : text.find(kScheme, link);
    if (scheme == std::string::npos) return;
    std::size_t from = scheme + kScheme.size();
    std::size_t to = text.find_first_of("\" \t", from);
    std::string key = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (key.empty()) return;
    // The instruction's group is the field's child: the comment ends with the field.
    field_comments_.push_back({depth_ - 1, open_comment(key)});
  }

  // --- Comments: one is anchored where it marks words; one of no text, or of a key no comment
  // has, marks none, and one that marked no words is left to the importer as a comment on the
  // whole text.

  std::string open_comment(const std::string& key) {
    RtfOpenComment comment{new_id(), {}, key};
    if (comments_) {
      auto found = comments_->texts.find(key);
      if (found != comments_->texts.end()) comment.text = found->second;
    }
    flush();
    open_.push_back(comment);
    return comment.id;
  }

  void close_comment(RtfOpenComment comment) {
    if (comment.text.empty() || !comment.marked) return;
    if (comments_) comments_->anchored_keys.insert(comment.key);
    closed_.emplace_back(std::move(comment.id), std::move(comment.text));
  }

  void end_field_comments() {
    while (!field_comments_.empty() && depth_ < field_comments_.back().first) {
      flush();
      const std::string id = std::move(field_comments_.back().second);
      field_comments_.pop_back();
      auto open = std::find_if(open_.begin(), open_.end(), [&](const RtfOpenComment& comment) { return comment.id == id; });
      if (open == open_.end()) continue;
      RtfOpenComment closed = std::move(*open);
      open_.erase(open);
      close_comment(std::move(closed));
    }
  }

  void unicode(std::int32_t value) {
    std::int64_t code = value < 0 ? std::int64_t{value} + 65536 : value;
    if (code >= 0xD800 && code <= 0xDBFF) {
      high_surrogate_ = static_cast<char32_t>(code);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      // A pair written as two "\u" words is one character.
      if (high_surrogate_ && word_start_ == after_high_)
        text(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (static_cast<char32_t>(code) - 0xDC00));
      high_surrogate_ = 0;
    } else if (code >= 0 && code <= 0x10FFFF) {
      text(static_cast<char32_t>(code));
    }
    // The characters that stand in for it, for readers that know no "\u" ("\uc" says how many); an
    // escaped byte counts as one, and a brace or another control word ends them.
    for (std::int32_t left = format_.fallback; left > 0; --left) {
      skip_line_ends();
      if (i_ + 3 < c_.size() && c_[i_] == '\\' && c_[i_ + 1] == '\'' && hex_value(c_[i_ + 2]) >= 0 &&
          hex_value(c_[i_ + 3]) >= 0)
        i_ += 4;
      else if (i_ < c_.size() && c_[i_] != '\\' && c_[i_] != '{' && c_[i_] != '}')
        ++i_;
      else
        break;
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
      skip_line_ends();
      after_high_ = i_;
    }
  }

  // Line ends are no characters of the text, also between a "\u" and the characters standing in for
  // it: a writer that wraps its lines puts them anywhere.
  void skip_line_ends() {
    while (i_ < c_.size() && (c_[i_] == '\r' || c_[i_] == '\n')) ++i_;
  }

  std::string key_after() {
    std::string key;
    while (i_ < c_.size() && (is_letter(c_[i_]) || is_digit(c_[i_]) || c_[i_] == '_')) key += static_cast<char>(c_[i_++]);
    return key;
  }

  void word(const ControlWord& w) {
    i_ = w.end;
    const auto& name = w.name;
    auto on = [&] { return !w.param || *w.param != 0; };
    RtfFormat next = format_;
    if (named(name, "b")) {
      next.bold = on();
      set_format(next);
    } else if (named(name, "i")) {
      next.italic = on();
      set_format(next);
    } else if (named(name, "ul")) {
      next.underline = on();
      set_format(next);
    } else if (named(name, "ulnone")) {
      next.underline = false;
      set_format(next);
    } else if (named(name, "strike") || named(name, "striked")) {
      next.strike = on();
      set_format(next);
    } else if (named(name, "cs")) {
      set_style(w.param && *w.param > 0 ? *w.param : 0);
    } else if (named(name, "plain")) {
      RtfFormat plain;
      plain.style = format_.style;
      plain.fallback = format_.fallback;
      set_format(plain);
      set_style(0);
    } else if (named(name, "u")) {
      if (w.param) unicode(*w.param);
    } else if (named(name, "uc")) {
      if (w.param && *w.param >= 0) format_.fallback = *w.param;
    } else if (named(name, "par")) {
      end_paragraph();
    } else if (named_any(name, {"cell", "nestcell"})) {
      flush();
      ++cell_gaps_;
    } else if (named(name, "row")) {
      end_paragraph();
    } else if (named_any(name, {"listtext", "pntext"})) {
      start_numbering();
    } else if (named(name, "ilvl")) {
      list_.level = w.param && *w.param > 0 ? std::min<std::uint64_t>(static_cast<std::uint64_t>(*w.param), kMaxListLevel) : 0;
    } else if (named(name, "pard")) {
      if (!numbering_) list_.level = 0;  // the numbering's own "\pard" is no new paragraph
    } else if (named(name, "line")) {
      before_content();
      flush();
      paragraph_.push_back(TiptapNode::hard_break());
    } else if (named(name, "tab")) {
      text('\t');
    } else if (named(name, "emdash")) {
      text(0x2014);
    } else if (named(name, "endash")) {
      text(0x2013);
    } else if (named(name, "lquote")) {
      text(0x2018);
    } else if (named(name, "rquote")) {
      text(0x2019);
    } else if (named(name, "ldblquote")) {
      text(0x201C);
    } else if (named(name, "rdblquote")) {
      text(0x201D);
    } else if (named(name, "bullet")) {
      text(0x2022);
    } else if (named(name, "pict")) {
      before_content();
      flush();
      auto [node, consumed] = extract_pict_group(c_, i_, depth_, pictures_);
      if (node) paragraph_.push_back(std::move(*node));
      i_ += consumed;
      // The picture group's closing brace was read with it: its saved state goes, unrestored.
      if (unsaved_ > 0) --unsaved_;
      else if (!stack_.empty()) stack_.pop_back();
      --depth_;
      after_depth_lowered();
    } else if (named(name, "stylesheet")) {
      styles_ = parse_stylesheet_cs(c_, i_, depth_);
      annotation_styles_ = annotation_styles(styles_);
      start_skipping(depth_ - 1);
    } else if (named(name, "bkmkstart")) {
      std::string key = w.param ? std::to_string(*w.param) : key_after();
      if (key.empty()) return;
      open_comment(key);
    } else if (named(name, "bkmkend")) {
      flush();
      if (!w.param) key_after();
      if (open_.empty()) return;
      RtfOpenComment closed = std::move(open_.back());
      open_.pop_back();
      close_comment(std::move(closed));
    } else if (named(name, "fldinst")) {
      field_instruction();
    } else if (named(name, "footnote")) {
      start_note();
    } else if (named(name, "ansicpg")) {
      if (w.param) code_page_.set(*w.param);
    } else if (is_skipped_destination(name)) {
      start_skipping(depth_ - 1);
    }
  }

  std::u32string c_;
  std::size_t i_ = 0;
  RtfPictures* pictures_;
  RtfCommentContext* comments_;

  std::u32string pending_;
  std::vector<TiptapNode> paragraph_;
  std::vector<std::vector<TiptapNode>> paragraphs_;
  RtfFormat format_;
  std::vector<RtfFormat> stack_;
  std::size_t unsaved_ = 0;  // open groups past the limit, which saved no state
  std::int64_t depth_ = 0;
  bool skipping_ = false;
  std::int64_t skip_depth_ = 0;
  bool annotation_ = false;
  std::vector<RtfOpenComment> open_;                            // innermost last
  std::vector<std::pair<std::string, std::string>> closed_;  // (id, text) of the anchored comments
  std::vector<std::pair<std::int64_t, std::string>> field_comments_;  // (field's depth, comment id)
  std::unordered_map<std::uint32_t, std::string> styles_;
  std::unordered_set<std::uint32_t> annotation_styles_;
  CodePage code_page_;
  std::optional<OpenNote> note_;
  std::optional<OpenNumbering> numbering_;
  ParagraphList list_;                                     // of the paragraph being read
  std::vector<std::optional<RtfListItem>> list_items_;     // of the finished paragraphs
  std::size_t cell_gaps_ = 0;                              // cells ended since the row's last text
  std::size_t word_start_ = 0;   // where the control word read last began
  char32_t high_surrogate_ = 0;  // the first half of a pair, waiting for its second
  std::size_t after_high_ = 0;   // where the second half's word must begin
  std::size_t group_start_ = SIZE_MAX;  // where the text of the group opened last begins
};

}  // namespace

RtfParseResult rtf_to_inline_paragraphs(std::string_view rtf, RtfPictures* pictures,
                                        RtfCommentContext* comments) {
  return Reader(code_points(rtf), pictures, comments).run();
}

std::string rtf_to_plain_text(std::string_view rtf) {
  RtfParseResult result = rtf_to_inline_paragraphs(rtf, nullptr, nullptr);
  std::string out;
  auto add_line = [&](const std::string& line) {
    std::string_view trimmed = tavlen::trim_white_space(line);
    if (trimmed.empty()) return;
    if (!out.empty()) out += '\n';
    out += trimmed;
  };
  for (const auto& paragraph : result.paragraphs) {
    std::string line;
    for (const auto& node : paragraph) {
      if (node.text) line += *node.text;
      if (node.type == NodeKind::HardBreak) {
        add_line(line);
        line.clear();
      }
    }
    add_line(line);
  }
  return out;
}

std::pair<std::optional<TiptapNode>, std::size_t> extract_pict_group(std::u32string_view c, std::size_t start,
                                                                       std::int64_t depth, RtfPictures* pictures) {
  // The data follows the word that names its kind, after any other words of the picture and
  // groups of its own ("\pngblip\picw24\pich16 ...", "\pngblip\bliptag255{\*\blipuid ...}...").
  std::int64_t level = depth;
  std::size_t at = start;
  bool kind_named = false, read = false;
  std::string data;
  while (at < c.size()) {
    char32_t ch = c[at];
    bool expect = kind_named && level == depth;
    if (ch == '{') {
      ++level;
      ++at;
    } else if (ch == '}') {
      --level;
      ++at;
      if (level < depth) break;
    } else if (ch == '\\') {
      if (at + 1 < c.size() && is_letter(c[at + 1])) {
        ControlWord w = read_word(c, at + 1);
        at = w.end;
        if (level == depth)
          kind_named |= named_any(w.name, {"pngblip", "jpegblip", "emfblip", "wmetafile", "pmmetafile", "macpict",
                                           "dibitmap", "wbitmap", "bin"});
      } else if (at + 1 < c.size() && c[at + 1] == '\'') {
        at = std::min(c.size(), at + 4);
      } else {
        at = std::min(c.size(), at + 2);
      }
    } else if (expect && (hex_value(ch) >= 0 || ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r')) {
      read = true;
      int high = -1;
      for (; at < c.size(); ++at) {
        char32_t d = c[at];
        if (d == ' ' || d == '\t' || d == '\n' || d == '\r') continue;
        int v = hex_value(d);
        if (v < 0) break;
        if (high < 0) {
          high = v;
        } else {
          data += static_cast<char>(high * 16 + v);
          high = -1;
        }
      }
    } else {
      ++at;
    }
  }
  std::optional<TiptapNode> node;
  if (read && pictures) {
    if (auto saved = pictures->add(data)) {
      node = saved->size ? TiptapNode::image_with_dims(saved->name, saved->size->first, saved->size->second)
                         : TiptapNode::image(saved->name);
    }
  }
  return {std::move(node), at - start};
}

std::unordered_map<std::uint32_t, std::string> parse_stylesheet_cs(std::u32string_view c, std::size_t start,
                                                                  std::int64_t depth) {
  std::unordered_map<std::uint32_t, std::string> styles;
  std::int64_t level = depth;
  std::size_t at = start;
  while (at < c.size()) {
    char32_t ch = c[at];
    if (ch == '{') {
      ++level;
      ++at;
      continue;
    }
    if (ch == '}') {
      --level;
      ++at;
      if (level < depth) break;
      continue;
    }
    if (ch != '\\') {
      ++at;
      continue;
    }
    if (at + 1 >= c.size()) break;
    if (!is_letter(c[at + 1])) {
      at += 2;
      continue;
    }
    // The parameter of a style number is unsigned here: "-" is passed over.
    std::size_t name_start = at + 1, name_end = name_start;
    while (name_end < c.size() && is_letter(c[name_end])) ++name_end;
    at = name_end;
    if (at < c.size() && c[at] == '-') ++at;
    std::uint64_t value = 0;
    bool digits = false, fits = true;
    while (at < c.size() && is_digit(c[at])) {
      digits = true;
      value = value * 10 + (c[at] - '0');
      if (value > UINT32_MAX) fits = false, value = UINT32_MAX + 1ull;
      ++at;
    }
    if (at < c.size() && c[at] == ' ') ++at;
    if (!named(c.substr(name_start, name_end - name_start), "cs") || !digits || !fits) continue;
    std::u32string name;
    while (at < c.size() && c[at] != ';' && c[at] != '{' && c[at] != '}') {
      if (c[at] != '\\') {
        name.push_back(c[at++]);
        continue;
      }
      ++at;
      while (at < c.size() && is_letter(c[at])) ++at;
      while (at < c.size() && (is_digit(c[at]) || c[at] == '-')) ++at;
      if (at < c.size() && c[at] == ' ') ++at;
    }
    std::string text = utf8_of(name);
    std::string_view trimmed = tavlen::trim_white_space(text);
    if (!trimmed.empty()) styles[static_cast<std::uint32_t>(value)] = std::string(trimmed);
  }
  return styles;
}

std::unordered_set<std::uint32_t> annotation_styles(const std::unordered_map<std::uint32_t, std::string>& styles) {
  std::unordered_set<std::uint32_t> set;
  for (const auto& [number, name] : styles) {
    std::string lower = document::to_lower(document::to_u32(tavlen::trim_white_space(name)));
    if (lower == "annotation" || lower == "inline annotation" || lower == "scrivener annotation") set.insert(number);
  }
  return set;
}

std::vector<TiptapMark> build_marks(const RtfFormat& format, bool annotation, const std::vector<std::string>& open_comments) {
  std::vector<TiptapMark> marks;
  if (format.bold) marks.push_back({"bold", {}});
  if (format.italic) marks.push_back({"italic", {}});
  if (format.underline) marks.push_back({"underline", {}});
  if (format.strike) marks.push_back({"strike", {}});
  if (annotation) marks.push_back({"annotation", {}});
  if (!open_comments.empty()) marks.push_back(TiptapMark::comment(open_comments.back()));
  return marks;
}

}  // namespace tavlen::import
