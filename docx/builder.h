// The Word document builder: styles, paragraphs, runs, tables, pictures, links, bookmarks, notes,
// fields, lists, headers and footers, built part by part and packed into a DOCX file.
//
// Units are those of the format: sizes in half-points, lengths in twentieths of a point (twips,
// "dxa"), picture extents in EMU (914,400 to the inch). Text is kept as given, spaces included;
// characters that XML 1.0 forbids and bytes that are not UTF-8 are dropped. A tab in a text
// becomes a tab and a line feed a line break.
//
// Handles (Paragraph, Hyperlink, Container, Table, Row) point into the document that made them and
// stay valid for its life; the document is neither copied nor moved while they are in use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "common/result.h"


namespace tavlen::docx {

inline constexpr int kTwipsPerInch = 1440;
inline constexpr std::int64_t kEmuPerInch = 914400;

enum class VertAlign : std::uint8_t { baseline, superscript, subscript };

// How one run looks; what is unset is inherited from the paragraph's style.
struct RunProps {
  std::string style;                 // character style id; "" for none
  std::string font;                  // "" for none
  bool font_all_slots = false;       // the font names the high-ANSI and complex-script slots too
  std::string complex_font;          // the complex-script slot (Arabic, Hebrew) when it differs; "" for none
  int size_half_points = 0;          // 0 for none; set for normal and complex script alike
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool caps = false;
  bool small_caps = false;
  VertAlign vert = VertAlign::baseline;
  bool rtl = false;                  // a right-to-left run
  std::string lang;                  // "" for none; a language tag ("ar", "en-GB")
  std::string complex_lang;          // the complex-script language when it differs from lang; "" for lang
  std::string color;                 // "" for none; six hexadecimal digits
};

enum class Align : std::uint8_t { none, left, center, right, both };

// How one paragraph (or a paragraph style) is laid out; zero and false mean "not set".
struct ParagraphProps {
  std::string style;             // paragraph style id; "" for the default
  Align align = Align::none;
  bool page_break_before = false;
  bool keep_next = false;
  bool bidi = false;             // a right-to-left paragraph
  int space_before = -1;         // twips; -1 for not set
  int space_after = -1;          // twips; -1 for not set
  int line = 0;                  // line spacing in 240ths of a line ("auto"); 0 for not set
  int indent_left = 0;           // twips
  int indent_right = 0;          // twips
  std::optional<int> first_line; // twips; negative for a hanging indent; 0 cancels an inherited one
  int num_id = 0;                // list numbering; 0 for none
  int num_level = 0;
  int outline_level = -1;        // 0 for a top-level heading; -1 for none
};

enum class StyleKind : std::uint8_t { paragraph, character };

struct StyleDef {
  StyleKind kind = StyleKind::paragraph;
  std::string id;        // what paragraphs and runs refer to
  std::string name;      // what the author sees
  std::string based_on;  // a style id; "" for none
  std::string next;      // the style of the following paragraph; "" for the same
  ParagraphProps paragraph;  // its `style` is ignored
  RunProps run;              // its `style` is ignored
};

// A picture stored in the package, ready to be shown.
struct Media {
  std::string part_name;  // "media/image1.png", inside "word/"
};

// One XML part of the package with its own relationships (defined in builder.cpp).
struct Part;

enum class NoteKind : std::uint8_t { footnote, endnote };

// The style ids of one kind of note: its paragraphs and its reference marks.
struct NoteStyles {
  std::string text;
  std::string reference;
};
enum class ListKind : std::uint8_t { bullet, decimal };

class Document;

// Where runs go: a paragraph or a link inside one.
class RunSink {
 public:
  RunSink& text(std::string_view text, const RunProps& props = {});
  RunSink& line_break(const RunProps& props = {});
  RunSink& page_break();
  // A reference to a note made with Document::add_note, in the given run style.
  RunSink& note_reference(NoteKind kind, int id, const RunProps& props = {});
  // An inline picture `cx` by `cy` EMU; `description` is its alternative text.
  RunSink& picture(const Media& media, std::int64_t cx, std::int64_t cy, std::string_view description = "");
  // A complex field: begin with its instruction, separate, the result runs, end.
  RunSink& field_begin(std::string_view instruction, const RunProps& props = {});
  RunSink& field_separate(const RunProps& props = {});
  RunSink& field_end(const RunProps& props = {});
  // A whole field whose shown result is `result` ("PAGE" in a footer).
  RunSink& field(std::string_view instruction, std::string_view result, const RunProps& props = {});
  RunSink& bookmark_start(std::string_view name);
  RunSink& bookmark_end(std::string_view name);

 protected:
  friend class Container;
  RunSink(Document* doc, Part* part, pugi::xml_node node) : doc_(doc), part_(part), node_(node) {}
  pugi::xml_node run(const RunProps& props);
  Document* doc_;
  Part* part_;
  pugi::xml_node node_;
};

class Hyperlink : public RunSink {
  friend class RunSink;
  friend class Paragraph;
  using RunSink::RunSink;
};

class Paragraph : public RunSink {
 public:
  // A link to an outside address; its text goes into the answered link.
  Hyperlink link_to_url(std::string_view url);
  // A link to a bookmark of this document.
  Hyperlink link_to_bookmark(std::string_view name);

 private:
  friend class Container;
  using RunSink::RunSink;
};

class Table;

// A place that holds paragraphs and tables: the body, a note, a header or footer, a table cell.
class Container {
 public:
  Paragraph paragraph(const ParagraphProps& props = {});
  // A table of the given column widths (twips); `borders` false leaves every border unset.
  Table table(const std::vector<int>& column_widths, bool borders = false);

 protected:
  friend class Document;
  friend class Table;
  friend class Row;
  Container(Document* doc, Part* part, pugi::xml_node node, bool in_note = false,
            NoteKind kind = NoteKind::footnote)
      : doc_(doc), part_(part), node_(node), in_note_(in_note), note_kind_(kind) {}
  Document* doc_;
  Part* part_;
  pugi::xml_node node_;
  bool in_note_;    // a note: its paragraphs take the note style, the first starts with the mark
  NoteKind note_kind_;
};

class Row {
 public:
  // A cell `width` twips wide; `top` aligns its content to the top.
  Container cell(int width, bool top = false);

 private:
  friend class Table;
  Row(Document* doc, Part* part, pugi::xml_node node) : doc_(doc), part_(part), node_(node) {}
  Document* doc_;
  Part* part_;
  pugi::xml_node node_;
};

class Table {
 public:
  Row row();

 private:
  friend class Container;
  Table(Document* doc, Part* part, pugi::xml_node node) : doc_(doc), part_(part), node_(node) {}
  Document* doc_;
  Part* part_;
  pugi::xml_node node_;
};

// The page and its running parts; lengths in twips.
struct PageSetup {
  int width = 12240;   // US letter
  int height = 15840;
  int margin_top = 1440;
  int margin_bottom = 1440;
  int margin_left = 1440;
  int margin_right = 1440;
  int header_distance = 720;
  int footer_distance = 720;
  bool title_page = false;  // the first page has its own (here empty) header and footer
  bool rtl_gutter = false;  // the book reads right to left
};

// The book's particulars for docProps/core.xml.
struct CoreProperties {
  std::string title;
  std::string creator;
  std::string language;
  std::string created;   // W3C date-time ("2026-01-31T10:00:00Z"); "" for now
};

// The generic kind of a font family ("w:family"): what a reader without the family falls back to.
enum class FontKind : std::uint8_t { roman, swiss, modern, script, decorative, unknown };

// A family of the font table.
struct FontDef {
  std::string name;
  FontKind kind = FontKind::unknown;
};

// The document defaults: what "Normal" and every run inherit.
struct Defaults {
  std::string font = "Calibri";
  std::string complex_font;  // the font of complex scripts (Arabic, Hebrew); "" for `font`
  int size_half_points = 22;
  std::string lang = "en-US";
  std::string complex_lang;  // the language of complex-script text; "" for `lang`
  int space_after = 0;   // twips
  int line = 240;        // 240ths of a line
};

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Defaults& defaults() { return defaults_; }
  PageSetup& page() { return page_; }
  CoreProperties& properties() { return core_; }

  // Names a family with its kind in the font table; a family of the same name is replaced.
  void add_font(FontDef font);

  // Adds a style; a style of the same id is replaced. "Normal" is always there.
  void add_style(const StyleDef& style);
  bool has_style(std::string_view id) const;

  Container body();
  // The header or footer of every page (after the first, with a title page); made on first use.
  Container header();
  Container footer();
  // A new note; its paragraphs go into the answered container, the first starting with its mark.
  // `id` is what note_reference takes.
  Container add_note(NoteKind kind, int* id);
  // Where notes show: footnotes at the page's foot, or endnotes at the end.
  void set_note_style(NoteKind kind) { note_style_ = kind; }
  // The styles notes use ("FootnoteText" and "FootnoteReference", "EndnoteText" and
  // "EndnoteReference" by default; the document defines those four).
  void set_note_styles(NoteKind kind, NoteStyles styles);
  const NoteStyles& note_styles(NoteKind kind) const;

  // A numbered or bulleted list starting at `start`; the answer is the id paragraphs take.
  int add_list(ListKind kind, int start = 1);
  // Stores a picture ("png", "jpeg", "gif" or "bmp") and answers the reference to show it.
  Media add_media(std::string bytes, std::string_view extension);

  // The finished package, or "Could not build the Word document: {}".
  Result<std::string> pack() const;

  // --- For the handles.
  int next_drawing_id() { return ++drawing_id_; }
  int bookmark_id(std::string_view name);

 private:
  struct Parts;
  Part& part_named(std::string_view name);
  std::unique_ptr<Parts> parts_;
  Defaults defaults_;
  PageSetup page_;
  CoreProperties core_;
  NoteKind note_style_ = NoteKind::footnote;
  NoteStyles footnote_styles_{"FootnoteText", "FootnoteReference"};
  NoteStyles endnote_styles_{"EndnoteText", "EndnoteReference"};
  int drawing_id_ = 0;
};

// Text with the characters XML 1.0 forbids and broken UTF-8 left out.
std::string xml_safe(std::string_view text);

}  // namespace tavlen::docx
