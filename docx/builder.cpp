// The Word document builder: each part is a pugixml tree until the document is packed.
#include "docx/builder.h"

#include <map>

#include "common/text.h"
#include "docx/package.h"

namespace tavlen::docx {

namespace {

// Word matches these namespace strings character by character, so they must stay exactly as
// written. kPic does double duty as the uri that marks a graphic as a picture, and kTypeBase is
// completed by a suffix such as "styles+xml" to form a part's content type.
constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr const char* kTypeBase = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Declares each prefix the builder may use on the part's root, because pugixml writes names like
// "w:p" as plain text and does not check that their prefix is bound. Headers, footers and notes
// can then hold links and pictures just as the body can.
void declare_namespaces(pugi::xml_node root) {
  root.append_attribute("xmlns:w") = kW;
  root.append_attribute("xmlns:r") = kR;
  root.append_attribute("xmlns:wp") = kWp;
  root.append_attribute("xmlns:a") = kA;
  root.append_attribute("xmlns:pic") = kPic;
}

pugi::xml_node child_val(pugi::xml_node parent, const char* name, const std::string& value) {
  auto node = parent.append_child(name);
  node.append_attribute("w:val") = value.c_str();
  return node;
}

// Writes the run properties in the order the WordprocessingML schema gives for w:rPr, so a new
// property has to go in at its schema position and not at the end. The same function serves runs,
// style definitions and the document defaults.
void write_rpr(pugi::xml_node parent, const RunProps& p) {
  pugi::xml_node rpr;
  // Creates w:rPr on the first property that needs it and returns the same node afterwards, so
  // plain text gets no empty w:rPr.
  auto get = [&] {
    if (!rpr) rpr = parent.append_child("w:rPr");
    return rpr;
  };
  if (!p.style.empty()) child_val(get(), "w:rStyle", p.style);
  if (!p.font.empty()) {
    auto fonts = get().append_child("w:rFonts");
    fonts.append_attribute("w:ascii") = p.font.c_str();
    // Without font_all_slots only w:ascii is set and the other slots keep what the style or the
    // defaults give. With it, the complex-script slot takes complex_font, or the main font when
    // that is empty.
    if (p.font_all_slots) {
      fonts.append_attribute("w:hAnsi") = p.font.c_str();
      fonts.append_attribute("w:cs") = (p.complex_font.empty() ? p.font : p.complex_font).c_str();
    }
  }
  if (p.bold) {
    get().append_child("w:b");
    get().append_child("w:bCs");
  }
  if (p.italic) {
    get().append_child("w:i");
    get().append_child("w:iCs");
  }
  if (p.caps) get().append_child("w:caps");
  if (p.small_caps) get().append_child("w:smallCaps");
  if (p.strike) get().append_child("w:strike");
  if (!p.color.empty()) child_val(get(), "w:color", p.color);
  // Sizes are in half-points, so 24 means 12 pt. Zero or less leaves the size to the style. w:szCs
  // repeats the value because Word reads it, not w:sz, for complex scripts such as Arabic and
  // Hebrew.
  if (p.size_half_points > 0) {
    child_val(get(), "w:sz", std::to_string(p.size_half_points));
    child_val(get(), "w:szCs", std::to_string(p.size_half_points));
  }
  if (p.underline) child_val(get(), "w:u", "single");
  if (p.vert != VertAlign::baseline) {
    child_val(get(), "w:vertAlign", p.vert == VertAlign::superscript ? "superscript" : "subscript");
  }
  if (p.rtl) get().append_child("w:rtl");
  if (!p.lang.empty()) {
    auto lang = get().append_child("w:lang");
    lang.append_attribute("w:val") = p.lang.c_str();
    // The w:bidi attribute is the language of complex-script text. It falls back to the main
    // language when no complex one is given.
    lang.append_attribute("w:bidi") = (p.complex_lang.empty() ? p.lang : p.complex_lang).c_str();
  }
}

// Returns "" only for Align::none, which write_ppr rules out before it calls, so no empty w:jc is
// written.
const char* align_value(Align align) {
  switch (align) {
    case Align::left: return "left";
    case Align::center: return "center";
    case Align::right: return "right";
    case Align::both: return "both";
    case Align::none: break;
  }
  return "";
}

// Children in the order the schema asks for.
void write_ppr(pugi::xml_node parent, const ParagraphProps& p) {
  // Like write_rpr, this creates w:pPr only when a property is set. styles_xml depends on knowing
  // that the element may be absent afterwards.
  pugi::xml_node ppr;
  auto get = [&] {
    if (!ppr) ppr = parent.append_child("w:pPr");
    return ppr;
  };
  if (!p.style.empty()) child_val(get(), "w:pStyle", p.style);
  if (p.keep_next) get().append_child("w:keepNext");
  if (p.page_break_before) get().append_child("w:pageBreakBefore");
  // List numbers start at 1, as add_list returns them, so a num_id of 0 means the paragraph is in
  // no list.
  if (p.num_id > 0) {
    auto num = get().append_child("w:numPr");
    child_val(num, "w:ilvl", std::to_string(p.num_level));
    child_val(num, "w:numId", std::to_string(p.num_id));
  }
  if (p.bidi) get().append_child("w:bidi");
  // A negative space means "not set" and is left to the style, while 0 is written and removes the
  // style's space. For line, 0 already means "not set". With the "auto" rule the value counts
  // 240ths of a line: 240 is single and 480 is double spacing.
  if (p.space_before >= 0 || p.space_after >= 0 || p.line > 0) {
    auto spacing = get().append_child("w:spacing");
    if (p.space_before >= 0) spacing.append_attribute("w:before") = p.space_before;
    if (p.space_after >= 0) spacing.append_attribute("w:after") = p.space_after;
    if (p.line > 0) {
      spacing.append_attribute("w:line") = p.line;
      spacing.append_attribute("w:lineRule") = "auto";
    }
  }
  // first_line is tested for presence, not for value, so an explicit 0 is still written and
  // cancels an indent from the style. A left or right indent of 0 is treated as not set.
  if (p.indent_left || p.indent_right || p.first_line) {
    auto ind = get().append_child("w:ind");
    if (p.indent_left) ind.append_attribute("w:left") = p.indent_left;
    if (p.indent_right) ind.append_attribute("w:right") = p.indent_right;
    if (p.first_line && *p.first_line >= 0) ind.append_attribute("w:firstLine") = *p.first_line;
    // w:hanging takes a positive distance, so a negative first-line indent changes sign here: -360
    // becomes w:hanging="360".
    if (p.first_line && *p.first_line < 0) ind.append_attribute("w:hanging") = -*p.first_line;
  }
  if (p.align != Align::none) child_val(get(), "w:jc", align_value(p.align));
  if (p.outline_level >= 0) child_val(get(), "w:outlineLvl", std::to_string(p.outline_level));
}

}  // namespace

std::string xml_safe(std::string_view text) { return tavlen::xml_characters(text); }

// One XML part of the package with the relationships its own content uses. root is a handle into
// xml and is valid only as long as that document lives.
struct Part {
  std::string name;          // inside "word/"
  std::string content_type;  // "" for none
  std::string rel_kind;      // the main document's relationship to it
  std::string rel_id;        // that relationship's id
  pugi::xml_document xml;
  pugi::xml_node root;
  std::vector<Relationship> rels;
  std::map<std::string, std::string> rel_by_target;

  // Returns the id for a kind and target, adding the relationship only on the first request, so a
  // picture used twice in one part shares one id. Ids come from the list's size: the first is
  // rId1, the next rId2. Entries must therefore never be removed, or an id would be given out
  // twice.
  std::string relationship(const std::string& kind, const std::string& target, bool external) {
    // The newline keeps kind and target apart, so two different pairs cannot run together into the
    // same key.
    const std::string key = kind + '\n' + target;
    if (auto found = rel_by_target.find(key); found != rel_by_target.end()) return found->second;
    std::string id = "rId" + std::to_string(rels.size() + 1);
    rels.push_back({id, relationship_type(kind), target, external});
    rel_by_target.emplace(key, id);
    return id;
  }
};

struct ListDef {
  ListKind kind;
  int start;
};

// Everything the document collects until pack turns it into files. A null header, footer or note
// part means it was never asked for, and pack then writes neither the part nor a relationship to
// it. A list's position in lists and a file's position in media determine the number it was given,
// so both may only grow.
struct Document::Parts {
  Part document;
  std::unique_ptr<Part> header, footer, footnotes, endnotes;
  std::vector<StyleDef> styles;
  std::vector<ListDef> lists;
  std::vector<FontDef> fonts;
  std::vector<PackageFile> media;
  // The transparent comparator lets bookmark_id search with a string_view without building a
  // string.
  std::map<std::string, int, std::less<>> bookmarks;
  int footnote_count = 0;
  int endnote_count = 0;
};

// --- Runs.

pugi::xml_node RunSink::run(const RunProps& props) {
  auto r = node_.append_child("w:r");
  write_rpr(r, props);
  return r;
}

// Splits the text into w:t pieces inside a single run, because tabs and line breaks are elements
// of their own in Word. "a\tb\nc" gives w:t "a", w:tab, w:t "b", w:br, w:t "c". Text with nothing
// left after xml_safe adds no run at all.
RunSink& RunSink::text(std::string_view text, const RunProps& props) {
  const std::string safe = xml_safe(text);
  if (safe.empty()) return *this;
  auto r = run(props);
  size_t start = 0;
  // Writes the characters from start up to end. Nothing is written for an empty stretch, as
  // between two tabs in a row. xml:space="preserve" keeps spaces at the edges of a piece, which
  // Word would otherwise drop.
  auto flush = [&](size_t end) {
    if (end <= start) return;
    auto t = r.append_child("w:t");
    t.append_attribute("xml:space") = "preserve";
    t.text() = safe.substr(start, end - start).c_str();
  };
  for (size_t i = 0; i < safe.size(); ++i) {
    const char c = safe[i];
    if (c != '\t' && c != '\n' && c != '\r') continue;
    flush(i);
    // A carriage return ends the piece but adds no element, so "\r\n" gives one line break and not
    // two.
    if (c == '\t') r.append_child("w:tab");
    if (c == '\n') r.append_child("w:br");
    start = i + 1;
  }
  flush(safe.size());
  return *this;
}

RunSink& RunSink::line_break(const RunProps& props) {
  run(props).append_child("w:br");
  return *this;
}

RunSink& RunSink::page_break() {
  run({}).append_child("w:br").append_attribute("w:type") = "page";
  return *this;
}

// The id must be the one add_note returned for the same kind, since footnotes and endnotes are
// numbered separately and both start at 1.
RunSink& RunSink::note_reference(NoteKind kind, int id, const RunProps& props) {
  auto ref = run(props).append_child(kind == NoteKind::footnote ? "w:footnoteReference" : "w:endnoteReference");
  ref.append_attribute("w:id") = id;
  return *this;
}

// Places the picture inline, like a large character in the line. cx and cy are in EMU, 914400 to
// the inch, so a picture 2 in wide has cx 1828800. The size is written twice, as the space kept in
// the line (wp:extent) and as the size of the drawn shape (a:ext), and the two must agree.
RunSink& RunSink::picture(const Media& media, std::int64_t cx, std::int64_t cy, std::string_view description) {
  // The relationship belongs to the part that holds this run, because r:embed is looked up in that
  // part's own relationships. A picture in a footnote therefore cannot use an id from the main
  // document.
  const std::string rel = part_->relationship("image", media.part_name, false);
  const int id = doc_->next_drawing_id();
  const std::string name = "Picture " + std::to_string(id);
  const std::string descr = xml_safe(description);
  auto inline_node = run({}).append_child("w:drawing").append_child("wp:inline");
  for (const char* side : {"distT", "distB", "distL", "distR"}) inline_node.append_attribute(side) = 0;
  auto extent = inline_node.append_child("wp:extent");
  extent.append_attribute("cx") = static_cast<long long>(cx);
  extent.append_attribute("cy") = static_cast<long long>(cy);
  auto effect = inline_node.append_child("wp:effectExtent");
  for (const char* side : {"l", "t", "r", "b"}) effect.append_attribute(side) = 0;
  auto pr = inline_node.append_child("wp:docPr");
  pr.append_attribute("id") = id;
  pr.append_attribute("name") = name.c_str();
  pr.append_attribute("descr") = descr.c_str();
  inline_node.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks")
      .append_attribute("noChangeAspect") = 1;
  auto data = inline_node.append_child("a:graphic").append_child("a:graphicData");
  data.append_attribute("uri") = kPic;
  auto pic = data.append_child("pic:pic");
  auto nv = pic.append_child("pic:nvPicPr");
  auto cnv = nv.append_child("pic:cNvPr");
  cnv.append_attribute("id") = 0;
  // Keeps only what follows the last slash: "media/image1.png" becomes "image1.png".
  cnv.append_attribute("name") = media.part_name.substr(media.part_name.rfind('/') + 1).c_str();
  nv.append_child("pic:cNvPicPr");
  auto fill = pic.append_child("pic:blipFill");
  fill.append_child("a:blip").append_attribute("r:embed") = rel.c_str();
  fill.append_child("a:stretch").append_child("a:fillRect");
  auto sp = pic.append_child("pic:spPr");
  auto xfrm = sp.append_child("a:xfrm");
  auto off = xfrm.append_child("a:off");
  off.append_attribute("x") = 0;
  off.append_attribute("y") = 0;
  auto ext = xfrm.append_child("a:ext");
  ext.append_attribute("cx") = static_cast<long long>(cx);
  ext.append_attribute("cy") = static_cast<long long>(cy);
  auto geom = sp.append_child("a:prstGeom");
  geom.append_attribute("prst") = "rect";
  geom.append_child("a:avLst");
  return *this;
}

// Opens a complex field. Calls must run field_begin, field_separate, the result's runs, field_end.
// The pieces are separate runs, so the result may hold any content and not only the plain text
// that field() writes. The spaces around the instruction set it off from its neighbours.
RunSink& RunSink::field_begin(std::string_view instruction, const RunProps& props) {
  run(props).append_child("w:fldChar").append_attribute("w:fldCharType") = "begin";
  auto instr = run(props).append_child("w:instrText");
  instr.append_attribute("xml:space") = "preserve";
  instr.text() = (" " + xml_safe(instruction) + " ").c_str();
  return *this;
}

RunSink& RunSink::field_separate(const RunProps& props) {
  run(props).append_child("w:fldChar").append_attribute("w:fldCharType") = "separate";
  return *this;
}

RunSink& RunSink::field_end(const RunProps& props) {
  run(props).append_child("w:fldChar").append_attribute("w:fldCharType") = "end";
  return *this;
}

// The whole sequence for a field with a plain text result. The result is what a reader shows until
// it updates the field; an empty one leaves nothing between separate and end.
RunSink& RunSink::field(std::string_view instruction, std::string_view result, const RunProps& props) {
  field_begin(instruction, props);
  field_separate(props);
  text(result, props);
  return field_end(props);
}

// Start and end are tied together by w:id, not by name. Both ask bookmark_id for the same name, so
// they get the same number, and bookmark_end must be given exactly the name used here.
RunSink& RunSink::bookmark_start(std::string_view name) {
  auto node = node_.append_child("w:bookmarkStart");
  node.append_attribute("w:id") = doc_->bookmark_id(name);
  node.append_attribute("w:name") = xml_safe(name).c_str();
  return *this;
}

RunSink& RunSink::bookmark_end(std::string_view name) {
  node_.append_child("w:bookmarkEnd").append_attribute("w:id") = doc_->bookmark_id(name);
  return *this;
}

// The address is stored as an external relationship of the current part, and the element carries
// only its id. The link has no text yet: the caller adds runs to the returned Hyperlink.
Hyperlink Paragraph::link_to_url(std::string_view url) {
  const std::string rel = part_->relationship("hyperlink", xml_safe(url), true);
  auto link = node_.append_child("w:hyperlink");
  link.append_attribute("r:id") = rel.c_str();
  link.append_attribute("w:history") = 1;
  return Hyperlink(doc_, part_, link);
}

// A link inside the document needs no relationship, only the bookmark's name. The name goes
// through xml_safe just as in bookmark_start, so the two still match after cleaning.
Hyperlink Paragraph::link_to_bookmark(std::string_view name) {
  auto link = node_.append_child("w:hyperlink");
  link.append_attribute("w:anchor") = xml_safe(name).c_str();
  link.append_attribute("w:history") = 1;
  return Hyperlink(doc_, part_, link);
}

// --- Blocks.

Paragraph Container::paragraph(const ParagraphProps& props) {
  // This has to be worked out before the new w:p is appended, since afterwards the note would
  // already have a paragraph and its mark would never be written.
  const bool first_of_note = in_note_ && !node_.child("w:p");
  ParagraphProps p_props = props;
  // Inside a note, a paragraph without a style takes the note text style for that kind; a style
  // given by the caller is kept. The styles are read at this moment, so set_note_styles affects
  // only paragraphs added after it.
  if (in_note_ && p_props.style.empty()) p_props.style = doc_->note_styles(note_kind_).text;
  auto p = node_.append_child("w:p");
  write_ppr(p, p_props);
  Paragraph para(doc_, part_, p);
  if (first_of_note) {
    // A note's first paragraph opens with the note's own mark.
    RunProps mark;
    mark.style = doc_->note_styles(note_kind_).reference;
    para.run(mark).append_child(note_kind_ == NoteKind::footnote ? "w:footnoteRef" : "w:endnoteRef");
    para.text(" ");
  }
  return para;
}

// Widths are in twentieths of a point, 1440 to the inch. The table's width is the sum of its
// columns: 2880 and 1440 give 4320. The fixed layout makes Word keep these widths instead of
// fitting the columns to their text.
Table Container::table(const std::vector<int>& column_widths, bool borders) {
  auto tbl = node_.append_child("w:tbl");
  auto pr = tbl.append_child("w:tblPr");
  int total = 0;
  for (int width : column_widths) total += width;
  auto width = pr.append_child("w:tblW");
  width.append_attribute("w:w") = total;
  width.append_attribute("w:type") = "dxa";
  if (borders) {
    auto all = pr.append_child("w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
      auto border = all.append_child(side);
      border.append_attribute("w:val") = "single";
      // Border width is in eighths of a point, so 4 is a half-point line.
      border.append_attribute("w:sz") = 4;
      border.append_attribute("w:space") = 0;
      border.append_attribute("w:color") = "auto";
    }
  }
  pr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
  auto grid = tbl.append_child("w:tblGrid");
  for (int w : column_widths) grid.append_child("w:gridCol").append_attribute("w:w") = w;
  return Table(doc_, part_, tbl);
}

Row Table::row() { return Row(doc_, part_, node_.append_child("w:tr")); }

// The cell starts without a paragraph. If the caller adds nothing to a cell of the main document,
// pack puts in an empty one. The width should match the cell's column in the grid that table()
// wrote.
Container Row::cell(int width, bool top) {
  auto tc = node_.append_child("w:tc");
  auto pr = tc.append_child("w:tcPr");
  auto w = pr.append_child("w:tcW");
  w.append_attribute("w:w") = width;
  w.append_attribute("w:type") = "dxa";
  if (top) child_val(pr, "w:vAlign", "top");
  return Container(doc_, part_, tc);
}

// --- The document.

namespace {

// type is only the end of the content type, such as "header+xml", and rel_kind is used later, when
// pack links the part to the main document. The part lives on the heap so that containers can keep
// a pointer to it.
std::unique_ptr<Part> make_part(std::string name, std::string type, std::string rel_kind, const char* root_name) {
  auto part = std::make_unique<Part>();
  part->name = std::move(name);
  part->content_type = kTypeBase + type;
  part->rel_kind = std::move(rel_kind);
  part->root = part->xml.append_child(root_name);
  declare_namespaces(part->root);
  return part;
}

// Builds a paragraph style based on Normal. The size is in half-points, and the default
// space_after of -1 means the space is inherited.
StyleDef paragraph_style(std::string id, std::string name, int size, int space_after = -1) {
  StyleDef s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.based_on = "Normal";
  s.run.size_half_points = size;
  s.paragraph.space_after = space_after;
  return s;
}

StyleDef character_style(std::string id, std::string name) {
  StyleDef s;
  s.kind = StyleKind::character;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

}  // namespace

// Creates the empty body that body() later looks up and registers the built-in styles for notes
// and links. They are starting values: add_style with the same id replaces them. The note text
// size of 20 half-points is 10 pt.
Document::Document() : parts_(std::make_unique<Parts>()) {
  Part& doc = parts_->document;
  doc.name = "document.xml";
  doc.root = doc.xml.append_child("w:document");
  declare_namespaces(doc.root);
  doc.root.append_child("w:body");

  StyleDef normal;
  normal.id = "Normal";
  normal.name = "Normal";
  parts_->styles.push_back(normal);
  parts_->styles.push_back(paragraph_style("FootnoteText", "footnote text", 20, 0));
  StyleDef foot_ref = character_style("FootnoteReference", "footnote reference");
  foot_ref.run.vert = VertAlign::superscript;
  parts_->styles.push_back(foot_ref);
  parts_->styles.push_back(paragraph_style("EndnoteText", "endnote text", 20, 0));
  StyleDef end_ref = character_style("EndnoteReference", "endnote reference");
  end_ref.run.vert = VertAlign::superscript;
  parts_->styles.push_back(end_ref);
  StyleDef link = character_style("Hyperlink", "Hyperlink");
  link.run.color = "0563c1";
  link.run.underline = true;
  parts_->styles.push_back(link);
}

// Defined here because Parts is complete only in this file, and unique_ptr needs the complete type
// to delete it.
Document::~Document() = default;

// A font with a known name replaces the earlier entry in place, so the table lists each name once.
void Document::add_font(FontDef font) {
  for (FontDef& existing : parts_->fonts) {
    if (existing.name == font.name) {
      existing = std::move(font);
      return;
    }
  }
  parts_->fonts.push_back(std::move(font));
}

// Replaces the whole style with the same id and does not merge the two: a property missing from
// the new definition is gone. The style keeps its place in the list, and so in styles.xml.
void Document::add_style(const StyleDef& style) {
  for (StyleDef& existing : parts_->styles) {
    if (existing.id == style.id) {
      existing = style;
      return;
    }
  }
  parts_->styles.push_back(style);
}

bool Document::has_style(std::string_view id) const {
  for (const StyleDef& s : parts_->styles) {
    if (s.id == id) return true;
  }
  return false;
}

void Document::set_note_styles(NoteKind kind, NoteStyles styles) {
  (kind == NoteKind::footnote ? footnote_styles_ : endnote_styles_) = std::move(styles);
}

const NoteStyles& Document::note_styles(NoteKind kind) const {
  return kind == NoteKind::footnote ? footnote_styles_ : endnote_styles_;
}

Container Document::body() {
  Part& doc = parts_->document;
  return Container(this, &doc, doc.root.child("w:body"));
}

// Creates the part on the first call. Later calls return the same part, so their paragraphs are
// added after the existing ones. footer() works the same way.
Container Document::header() {
  if (!parts_->header) parts_->header = make_part("header1.xml", "header+xml", "header", "w:hdr");
  return Container(this, parts_->header.get(), parts_->header->root);
}

Container Document::footer() {
  if (!parts_->footer) parts_->footer = make_part("footer1.xml", "footer+xml", "footer", "w:ftr");
  return Container(this, parts_->footer.get(), parts_->footer->root);
}

// Adds an empty note, stores its number in id, which must not be null, and returns the container
// for its text. The caller passes that number to note_reference to put the mark in the body. The
// part itself is made with the first note of its kind, so a book without endnotes has no
// endnotes.xml.
Container Document::add_note(NoteKind kind, int* id) {
  const bool foot = kind == NoteKind::footnote;
  std::unique_ptr<Part>& part = foot ? parts_->footnotes : parts_->endnotes;
  const char* element = foot ? "w:footnote" : "w:endnote";
  if (!part) {
    part = foot ? make_part("footnotes.xml", "footnotes+xml", "footnotes", "w:footnotes")
                : make_part("endnotes.xml", "endnotes+xml", "endnotes", "w:endnotes");
    // The separator lines above the notes, which settings.xml names by these ids.
    const std::pair<const char*, const char*> separators[] = {{"separator", "w:separator"},
                                                              {"continuationSeparator", "w:continuationSeparator"}};
    // The two separators take ids -1 and 0, so real notes can count from 1. settings_xml writes
    // the same two ids and has to change together with this loop.
    int sep_id = -1;
    for (auto [type, mark] : separators) {
      auto note = part->root.append_child(element);
      note.append_attribute("w:type") = type;
      note.append_attribute("w:id") = sep_id++;
      auto p = note.append_child("w:p");
      auto spacing = p.append_child("w:pPr").append_child("w:spacing");
      spacing.append_attribute("w:after") = 0;
      spacing.append_attribute("w:line") = 240;
      spacing.append_attribute("w:lineRule") = "auto";
      p.append_child("w:r").append_child(mark);
    }
  }
  int& count = foot ? parts_->footnote_count : parts_->endnote_count;
  *id = ++count;
  auto note = part->root.append_child(element);
  note.append_attribute("w:id") = *id;
  return Container(this, part.get(), note, true, kind);
}

// Gives each list its own numbering, so a new list counts from its own start instead of continuing
// the one before. The result is the position plus one: the first list returns 1, which
// numbering_xml ties to abstract numbering 0. A negative start becomes 0.
int Document::add_list(ListKind kind, int start) {
  parts_->lists.push_back({kind, start < 0 ? 0 : start});
  return static_cast<int>(parts_->lists.size());
}

// The stored file carries the full package path, "word/media/image1.png", while the returned name
// leaves out "word/", because relationship targets are relative to the folder of the part that
// uses them. Bytes added twice are stored twice; to repeat a picture, reuse the returned Media.
Media Document::add_media(std::string bytes, std::string_view extension) {
  const std::string name = "media/image" + std::to_string(parts_->media.size() + 1) + "." + std::string(extension);
  parts_->media.push_back({"word/" + name, "", std::move(bytes)});
  return Media{name};
}

// Returns the number already given to this name or assigns the next one, starting at 0. The map's
// size can serve as the counter because bookmarks are never removed.
int Document::bookmark_id(std::string_view name) {
  auto found = parts_->bookmarks.find(name);
  if (found != parts_->bookmarks.end()) return found->second;
  const int id = static_cast<int>(parts_->bookmarks.size());
  parts_->bookmarks.emplace(std::string(name), id);
  return id;
}

// --- Packing.

namespace {

std::string styles_xml(const std::vector<StyleDef>& styles, const Defaults& defaults) {
  pugi::xml_document xml;
  auto root = xml.append_child("w:styles");
  root.append_attribute("xmlns:w") = kW;
  auto doc_defaults = root.append_child("w:docDefaults");
  RunProps run;
  run.font = defaults.font;
  // The defaults fill each font slot that write_rpr knows, so text whose style names no font gets
  // the book's font in complex scripts as well.
  run.font_all_slots = true;
  run.complex_font = defaults.complex_font;
  run.size_half_points = defaults.size_half_points;
  run.lang = defaults.lang;
  run.complex_lang = defaults.complex_lang;
  write_rpr(doc_defaults.append_child("w:rPrDefault"), run);
  ParagraphProps para;
  para.space_after = defaults.space_after;
  para.line = defaults.line;
  write_ppr(doc_defaults.append_child("w:pPrDefault"), para);
  // When neither spacing default is set, write_ppr adds nothing; this puts in an empty w:pPr so
  // that w:pPrDefault is never left without one.
  if (!doc_defaults.child("w:pPrDefault").child("w:pPr")) doc_defaults.child("w:pPrDefault").append_child("w:pPr");

  for (const StyleDef& s : styles) {
    auto node = root.append_child("w:style");
    node.append_attribute("w:type") = s.kind == StyleKind::paragraph ? "paragraph" : "character";
    // Marks the style that paragraphs without a w:pStyle use. The test is on the id, so a style
    // added to replace Normal must keep the id "Normal".
    if (s.id == "Normal") node.append_attribute("w:default") = 1;
    node.append_attribute("w:styleId") = s.id.c_str();
    child_val(node, "w:name", xml_safe(s.name));
    if (!s.based_on.empty()) child_val(node, "w:basedOn", s.based_on);
    if (!s.next.empty()) child_val(node, "w:next", s.next);
    node.append_child("w:qFormat");
    if (s.kind == StyleKind::paragraph) {
      ParagraphProps p = s.paragraph;
      // A w:pStyle or w:rStyle refers to a style and has no place inside a style's definition, so
      // both are cleared on copies before writing.
      p.style.clear();
      write_ppr(node, p);
    }
    RunProps r = s.run;
    r.style.clear();
    write_rpr(node, r);
  }
  return xml_part_text(xml);
}

// Writes one abstract definition per list and then one w:num that points to it. List i of the
// vector gets abstract id i and number i + 1, the number add_list returned.
std::string numbering_xml(const std::vector<ListDef>& lists) {
  pugi::xml_document xml;
  auto root = xml.append_child("w:numbering");
  root.append_attribute("xmlns:w") = kW;
  for (size_t i = 0; i < lists.size(); ++i) {
    auto abstract = root.append_child("w:abstractNum");
    abstract.append_attribute("w:abstractNumId") = static_cast<int>(i);
    child_val(abstract, "w:multiLevelType", "hybridMultilevel");
    for (int level = 0; level < 9; ++level) {
      auto lvl = abstract.append_child("w:lvl");
      lvl.append_attribute("w:ilvl") = level;
      // Only the outermost level uses the list's own start; nested levels begin at 1.
      child_val(lvl, "w:start", std::to_string(level == 0 ? lists[i].start : 1));
      const bool bullet = lists[i].kind == ListKind::bullet;
      child_val(lvl, "w:numFmt", bullet ? "bullet" : "decimal");
      // "%1." stands for the current number of level 0, so level 1 uses "%2." and shows its own
      // count. Bullets alternate between a filled and an open dot by depth.
      child_val(lvl, "w:lvlText", bullet ? (level % 2 ? "\u25e6" : "\u2022") : "%" + std::to_string(level + 1) + ".");
      child_val(lvl, "w:lvlJc", "left");
      auto ind = lvl.append_child("w:pPr").append_child("w:ind");
      // Each level moves in by another half inch: level 0 starts at 720 and level 2 at 2160
      // twentieths of a point. The hanging 360 leaves a quarter inch for the mark.
      ind.append_attribute("w:left") = 720 * (level + 1);
      ind.append_attribute("w:hanging") = 360;
    }
  }
  // This is a second loop because the schema wants every w:abstractNum before the first w:num.
  for (size_t i = 0; i < lists.size(); ++i) {
    auto num = root.append_child("w:num");
    num.append_attribute("w:numId") = static_cast<int>(i + 1);
    child_val(num, "w:abstractNumId", std::to_string(i));
  }
  return xml_part_text(xml);
}

// The font table: each family with its generic kind, so that a reader without the family takes
// one of the same kind (a serif for a serif) and the book keeps its length.
std::string font_table_xml(const std::vector<FontDef>& fonts) {
  pugi::xml_document xml;
  auto root = xml.append_child("w:fonts");
  root.append_attribute("xmlns:w") = kW;
  for (const FontDef& font : fonts) {
    auto node = root.append_child("w:font");
    node.append_attribute("w:name") = xml_safe(font.name).c_str();
    const char* kind = "auto";
    switch (font.kind) {
      case FontKind::roman: kind = "roman"; break;
      case FontKind::swiss: kind = "swiss"; break;
      case FontKind::modern: kind = "modern"; break;
      case FontKind::script: kind = "script"; break;
      case FontKind::decorative: kind = "decorative"; break;
      case FontKind::unknown: break;
    }
    child_val(node, "w:family", kind);
    child_val(node, "w:pitch", font.kind == FontKind::modern ? "fixed" : "variable");
  }
  return xml_part_text(xml);
}

// The flags say which note parts exist. The separator ids are written only for those, since they
// refer to notes that add_note puts into the part.
std::string settings_xml(bool footnotes, bool endnotes, NoteKind note_style) {
  pugi::xml_document xml;
  auto root = xml.append_child("w:settings");
  root.append_attribute("xmlns:w") = kW;
  child_val(root, "w:defaultTabStop", "720");
  child_val(root, "w:characterSpacingControl", "doNotCompress");
  auto separators = [&](const char* pr, const char* note) {
    auto node = root.append_child(pr);
    // Puts endnotes at the end of the document, and only when endnotes are the chosen note style.
    // Converting pr to a string makes this compare the text and not the pointers.
    if (std::string(pr) == "w:endnotePr" && note_style == NoteKind::endnote) child_val(node, "w:pos", "docEnd");
    node.append_child(note).append_attribute("w:id") = -1;
    node.append_child(note).append_attribute("w:id") = 0;
  };
  if (footnotes) separators("w:footnotePr", "w:footnote");
  if (endnotes) separators("w:endnotePr", "w:endnote");
  auto compat = root.append_child("w:compat").append_child("w:compatSetting");
  compat.append_attribute("w:name") = "compatibilityMode";
  compat.append_attribute("w:uri") = "http://schemas.microsoft.com/office/word";
  // Mode 15 is the layout of Word 2013 and later; without the setting Word opens the file in
  // compatibility mode.
  compat.append_attribute("w:val") = "15";
  return xml_part_text(xml);
}

// A part's relationships belong in a "_rels" folder beside it, under its name plus ".rels":
// "word/_rels/footnotes.xml.rels" for the footnotes. The part must be complete by now, because a
// relationship added later would not be in the file.
void add_part(std::vector<PackageFile>& files, const Part& part) {
  files.push_back({"word/" + part.name, part.content_type, xml_part_text(part.xml)});
  if (!part.rels.empty()) {
    files.push_back({"word/_rels/" + part.name + ".rels", "", relationships_xml(part.rels)});
  }
}

}  // namespace

Result<std::string> Document::pack() const {
  // Packing works on a copy of the main part, so that a document can be packed twice.
  Part doc;
  doc.name = parts_->document.name;
  doc.content_type = kTypeBase + std::string("document.main+xml");
  doc.xml.reset(parts_->document.xml);
  // The root has to be taken from the copy. The old handle still points into the original tree,
  // and changes through it would stay there after packing.
  doc.root = doc.xml.document_element();
  // The copied relationships keep their ids, since the body already refers to them. New ones
  // continue the count: after rId1 to rId3, the styles get rId4.
  doc.rels = parts_->document.rels;
  doc.rel_by_target = parts_->document.rel_by_target;

  std::vector<PackageFile> files;
  auto body = doc.root.child("w:body");
  // Every table cell holds at least one paragraph.
  for (auto cell : doc.root.select_nodes("//w:tc")) {
    if (!cell.node().child("w:p") && !cell.node().child("w:tbl")) cell.node().append_child("w:p");
  }

  doc.relationship("styles", "styles.xml", false);
  doc.relationship("settings", "settings.xml", false);
  files.push_back({"word/styles.xml", kTypeBase + std::string("styles+xml"), styles_xml(parts_->styles, defaults_)});
  files.push_back({"word/settings.xml", kTypeBase + std::string("settings+xml"),
                   settings_xml(bool(parts_->footnotes), bool(parts_->endnotes), note_style_)});
  if (!parts_->fonts.empty()) {
    doc.relationship("fontTable", "fontTable.xml", false);
    files.push_back({"word/fontTable.xml", kTypeBase + std::string("fontTable+xml"), font_table_xml(parts_->fonts)});
  }
  if (!parts_->lists.empty()) {
    doc.relationship("numbering", "numbering.xml", false);
    files.push_back({"word/numbering.xml", kTypeBase + std::string("numbering+xml"), numbering_xml(parts_->lists)});
  }
  std::string header_rel, footer_rel;
  // The loop holds pointers to the members themselves, so comparing addresses tells which part is
  // the header or the footer. Only those two need their id again, for the section's references;
  // notes are found through the relationship alone.
  for (const std::unique_ptr<Part>* part : {&parts_->footnotes, &parts_->endnotes, &parts_->header, &parts_->footer}) {
    if (!*part) continue;
    const std::string rel = doc.relationship((*part)->rel_kind, (*part)->name, false);
    if (part == &parts_->header) header_rel = rel;
    if (part == &parts_->footer) footer_rel = rel;
    add_part(files, **part);
  }

  // The section properties must be the last child of the body, so they are added only now, after
  // all content. They go into the copy; in the original tree, a second pack would leave two.
  auto sect = body.append_child("w:sectPr");
  auto reference = [&](const char* element, const char* type, const std::string& rel) {
    auto node = sect.append_child(element);
    node.append_attribute("w:type") = type;
    node.append_attribute("r:id") = rel.c_str();
  };
  if (!header_rel.empty()) reference("w:headerReference", "default", header_rel);
  if (!footer_rel.empty()) reference("w:footerReference", "default", footer_rel);
  auto size = sect.append_child("w:pgSz");
  size.append_attribute("w:w") = page_.width;
  size.append_attribute("w:h") = page_.height;
  auto margins = sect.append_child("w:pgMar");
  margins.append_attribute("w:top") = page_.margin_top;
  margins.append_attribute("w:right") = page_.margin_right;
  margins.append_attribute("w:bottom") = page_.margin_bottom;
  margins.append_attribute("w:left") = page_.margin_left;
  margins.append_attribute("w:header") = page_.header_distance;
  margins.append_attribute("w:footer") = page_.footer_distance;
  margins.append_attribute("w:gutter") = 0;
  // Gives the first page its own header and footer. Only "default" ones are referenced, so page 1
  // shows neither and they begin on page 2.
  if (page_.title_page) sect.append_child("w:titlePg");
  if (page_.rtl_gutter) sect.append_child("w:bidi");

  // The main part goes in after the others because each of them added a relationship to it, and
  // its ".rels" file is written from the list as it stands here.
  add_part(files, doc);
  for (const PackageFile& media : parts_->media) files.push_back(media);

  PackageProperties props{core_.title, core_.creator, core_.language, core_.created};
  auto packed = pack_files(files, props);
  if (!packed) return err("Could not build the Word document: " + packed.error());
  return std::move(*packed);
}

}  // namespace tavlen::docx
