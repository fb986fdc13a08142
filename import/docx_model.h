// The plain record a Word document is read into before anything is built from it: paragraphs,
// runs and their items, tables, comments, comment extensions and notes, with no XML left.
//
// Paragraphs and tables of every part live side by side in one `DocxBlocks` store and refer to
// each other by index, so that a table nested thousands deep is a flat list, freed without
// recursion and walked with an explicit stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavlen::import {

// The run properties an importer reads (w:rPr). Absent flags count as off.
struct DocxRunProps {
  bool bold = false;
  bool italic = false;
  std::optional<std::string> underline;  // the w:u value; "none" and "" mean no underline
  bool strike = false;
  bool double_strike = false;
  std::string symbol_font;  // w:rFonts naming Symbol or Wingdings for its Latin text; else empty
};

// One content item of a run, in document order.
struct DocxRunItem {
  enum class Kind : std::uint8_t {
    text,             // w:t (and w:delText inside deletions): `text`
    tab,              // w:tab, w:ptab
    line_break,       // w:br: `text` holds its type ("textWrapping" when absent, "page", "column")
    carriage_return,  // w:cr
    symbol,           // w:sym: `text` holds the character as UTF-8 (empty when unreadable)
    no_break_hyphen,  // w:noBreakHyphen
    soft_hyphen,      // w:softHyphen
    footnote_ref,     // w:footnoteReference: `note_id`
    endnote_ref,      // w:endnoteReference: `note_id`
    drawing,          // w:drawing: `text` holds the picture's relationship id (a:blip r:embed)
    vml_picture,      // w:pict: `text` holds the relationship id of its v:imagedata
    field_begin,      // w:fldChar begin
    field_separate,   // w:fldChar separate
    field_end,        // w:fldChar end
    field_code,       // w:instrText: `text`
    comment_ref,      // w:commentReference: the comment's id in `note_id`
  };
  Kind kind = Kind::text;
  std::string text;
  std::uint64_t note_id = 0;
  std::string alt;  // drawing, vml_picture: the picture's description (empty when it has none)
};

struct DocxRun {
  DocxRunProps props;
  std::vector<DocxRunItem> items;
};

// What surrounds a paragraph's child: the wrapper elements between it and the paragraph.
enum class DocxWrap : std::uint8_t {
  direct,           // the paragraph's own child
  inserted,         // w:ins, and w:moveTo (text moved here)
  deleted,          // w:del, and w:moveFrom (text moved away): not part of the current text
  hyperlink,        // w:hyperlink; see `DocxChild::link`
  content_control,  // w:sdt, w:smartTag, w:customXml, w:fldSimple and other transparent wrappers
};

// One child of a paragraph, flattened out of its wrappers in document order.
struct DocxChild {
  enum class Kind : std::uint8_t { run, comment_start, comment_end, bookmark };
  Kind kind = Kind::run;
  DocxWrap wrap = DocxWrap::direct;  // a deletion anywhere above wins, then the innermost wrapper
  std::optional<std::size_t> link;   // index into `DocxParagraph::links` of the innermost hyperlink
  DocxRun run;                       // Kind::run
  std::uint64_t comment_id = 0;      // comment_start, comment_end
  std::string name;                  // bookmark: its name
};

// A hyperlink element: an External relationship's id, or an anchor inside the document.
struct DocxLink {
  std::string rel_id;
  std::string anchor;
};

// A paragraph or a table, by its index in the `DocxBlocks` store.
struct DocxBlockRef {
  enum class Kind : std::uint8_t { paragraph, table };
  Kind kind = Kind::paragraph;
  std::size_t index = 0;
};

// The numbering a paragraph names (w:numPr).
struct DocxNumRef {
  std::uint64_t num_id = 0;
  std::uint64_t level = 0;
};

struct DocxParagraph {
  std::string style;                         // w:pStyle; empty when none
  std::optional<DocxNumRef> numbering;       // w:numPr with a num id
  std::optional<std::uint64_t> outline_level;  // w:outlineLvl
  std::optional<std::string> alignment;      // w:jc
  bool page_break_before = false;            // w:pageBreakBefore switched on
  bool section_end = false;                  // carries w:sectPr: the paragraph ends a section
  bool drop_cap = false;                     // w:framePr w:dropCap "drop" or "margin": a large first letter
  std::string para_id;                       // w14:paraId
  std::vector<DocxChild> children;
  std::vector<DocxLink> links;
  // The paragraphs and tables of the text boxes that its runs hold (w:txbxContent), in order: a
  // reader takes them after this paragraph.
  std::vector<DocxBlockRef> boxed;
};

struct DocxCell {
  std::vector<DocxBlockRef> items;
};
struct DocxRow {
  std::vector<DocxCell> cells;
};
struct DocxTable {
  std::vector<DocxRow> rows;
};

// Every paragraph and table of the package, whichever part it came from.
struct DocxBlocks {
  std::vector<DocxParagraph> paragraphs;
  std::vector<DocxTable> tables;
};

struct DocxComment {
  std::uint64_t id = 0;
  std::string author;
  std::string date;
  std::vector<DocxBlockRef> items;
};

// One entry of the comment extensions (w15:commentEx).
struct DocxCommentExt {
  std::string para_id;
  std::optional<std::string> parent_para_id;
  bool done = false;
};

struct DocxNote {
  std::uint64_t id = 0;
  std::vector<DocxBlockRef> items;
};

// A relationship of the main part, its target resolved inside the package.
struct DocxRelationship {
  std::string target;     // the package entry name, or the raw target when external
  bool external = false;  // TargetMode "External"
};

// A whole Word document as read.
struct DocxPackage {
  DocxBlocks blocks;
  std::vector<DocxBlockRef> body;  // the body's paragraphs and tables in order
  std::vector<DocxComment> comments;
  std::vector<DocxCommentExt> comment_exts;
  std::vector<DocxNote> footnotes;
  std::vector<DocxNote> endnotes;
  std::map<std::string, DocxRelationship> relationships;  // of the main part, by id
  // Of the note parts: the pictures and links of a note name their own part's relationships,
  // whose ids are unrelated to the main part's.
  std::map<std::string, DocxRelationship> footnote_relationships;
  std::map<std::string, DocxRelationship> endnote_relationships;
  std::map<std::string, std::string> media;  // the bytes of each internal target a picture names, read once
  std::size_t equations = 0;  // m:oMath read as their plain text (the runs of m:t)
  // Tables whose alternative text (w:tblCaption, w:tblDescription) was kept as paragraphs before
  // their text.
  std::size_t described_tables = 0;
};

}  // namespace tavlen::import
