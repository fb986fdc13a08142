// The book as a Word document: sections and their TipTap bodies rendered through the builder.
#include "docx/book.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "bookparts/special_page.h"
#include "common/atomic_file.h"
#include "common/text.h"
#include "docx/builder.h"
#include "compile/picture_checks.h"
#include "document/tiptap.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_lookup.h"
#include "pictures/web_fetch.h"
#include "style/chapter_header.h"
#include "style/effective_fonts.h"

namespace tavlen::docx {

namespace fs = std::filesystem;
using document::NodeKind;
using document::TiptapDoc;
using document::TiptapNode;
using compile::CompileRequest;
using compile::DocxVariant;
using compile::ExportWarning;
using compile::InDesignStyleMap;
using compile::Section;
using compile::SectionRole;
using compile::WriterInput;
namespace rtl = bookparts::rtl;
namespace book_index = bookparts::book_index;

namespace {

// The family of complex scripts (Arabic) in every flavour.
constexpr std::string_view kComplexFont = "Amiri";

// Each row ties the key used by the code to the style name a reader sees in Word, and a third
// value of true marks a character style, which applies to runs instead of whole paragraphs. The
// "body" row has to stay first because role() falls back to the first row for a key it can't find.
constexpr StyleRole kRoles[] = {
    {"body", "Body Text"},
    {"first_paragraph", "First Paragraph"},
    {"chapter_number", "Chapter Number"},
    {"chapter_title", "Heading 1"},
    {"subheading", "Heading 2"},
    {"heading3", "Heading 3"},
    {"part_title", "Part Title"},
    {"book_title", "Title"},
    {"book_subtitle", "Subtitle"},
    {"centered", "Centered Text"},
    {"scene_break", "Scene Break"},
    {"block_quote", "Block Quote"},
    {"verse", "Verse"},
    {"inset", "Inset"},
    {"written_note", "Written Note"},
    {"attribution", "Attribution"},
    {"conversation", "Conversation"},
    {"picture", "Picture"},
    {"caption", "Caption"},
    {"list_paragraph", "List Paragraph"},
    {"toc_heading", "TOC Heading"},
    {"toc_entry", "TOC 1"},
    {"index_letter", "Index Heading"},
    {"index_entry", "Index 1"},
    {"index_subentry", "Index 2"},
    {"bibliography", "Bibliography"},
    {"footnote_text", "Footnote Text"},
    {"endnote_text", "Endnote Text"},
    {"footnote_reference", "Footnote Reference", true},
    {"endnote_reference", "Endnote Reference", true},
    {"hyperlink", "Hyperlink", true},
};

// A linear search by key. An unknown key isn't an error: it gets the first row, so callers can
// take the reference without a check, and it stays valid because the table is constant.
const StyleRole& role(std::string_view key) {
  for (const StyleRole& r : kRoles) {
    if (r.key == key) return r;
  }
  return kRoles[0];
}

// A style id from a name: its ASCII letters and digits ("Heading 1" -> "Heading1").
std::string id_from_name(std::string_view name, std::string_view fallback) {
  std::string id;
  for (char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) id += c;
  }
  // An id may not be empty or start with a digit here, so such a name gets "S" and the role's key
  // in front. "1st Para" for the key "body" becomes "Sbody1stPara", and a name with no ASCII
  // letters or digits at all becomes just "Sbody".
  if (id.empty() || (id[0] >= '0' && id[0] <= '9')) id = "S" + std::string(fallback) + id;
  return id;
}

// Rounds to the nearest twip instead of cutting off, so a margin held as a slightly inexact double
// does not come out one twip short. At 1440 twips to the inch, 0.75 inches gives 1080.
int twips(double inches) { return static_cast<int>(std::lround(inches * kTwipsPerInch)); }

// The kind of a family the writer names: a built-in family's by the generic family its CSS list
// ends with, the sans stand-in as swiss, anything else (Times New Roman, a custom font) as a serif,
// the fallback the e-book gives it too.
FontKind font_kind(std::string_view family) {
  for (const style::FontFamilyNames& names : style::body_font_families()) {
    if (names.typst != family) continue;
    // Takes the last word of the CSS list: "Georgia, serif" gives "serif". When the list has no
    // space, rfind returns npos and adding 1 wraps to 0, so the whole string is compared.
    const std::string_view generic = names.css.substr(names.css.rfind(' ') + 1);
    if (generic == "sans-serif") return FontKind::swiss;
    if (generic == "monospace") return FontKind::modern;
    return FontKind::roman;
  }
  if (family == style::kSansTypstName) return FontKind::swiss;
  return FontKind::roman;
}

// The chapter's number line by the style's number format and label; "" when hidden.
std::string chapter_number_line(const rtl::Direction& direction, const style::ChapterHeaderConfig& header,
                                std::uint32_t number) {
  // Only the arabic format passes through the book's direction for its digits; the roman and
  // spelled-out forms don't. The hidden format returns before the label is read, so a label never
  // appears without a number.
  std::string shown;
  switch (header.number_format) {
    case style::ChapterNumberFormat::hidden: return "";
    case style::ChapterNumberFormat::arabic: shown = rtl::digits(direction, std::to_string(number)); break;
    case style::ChapterNumberFormat::roman: shown = style::roman_numeral(number); break;
    case style::ChapterNumberFormat::spelled_out: shown = style::spell_number(number); break;
    case style::ChapterNumberFormat::uppercase: shown = style::upper_words(style::spell_number(number)); break;
  }
  // A label of only spaces counts as none. With the label "Chapter" and the number 3 the line
  // reads "Chapter 3"; without a label it is just "3".
  const std::string label = tavlen::trimmed(header.chapter_label);
  return label.empty() ? shown : label + " " + shown;
}

// The scene-break mark: the break glyph when set, else the style's own mark.
std::string scene_mark(const style::SceneBreakConfig& config) {
  // A break glyph overrides whatever style is chosen. The whitespace style, and a custom style
  // without a glyph, give a no-break space, so the caller always gets some text to put in the
  // paragraph.
  if (!config.break_glyph.empty()) return config.break_glyph;
  switch (config.style) {
    case style::SceneBreakStyle::whitespace: return "\u00a0";
    case style::SceneBreakStyle::asterisks: return "* * *";
    case style::SceneBreakStyle::asterism: return "\u2042";
    case style::SceneBreakStyle::fleuron: return "\u2767";
    case style::SceneBreakStyle::em_dashes: return "\u2014 \u2014 \u2014";
    case style::SceneBreakStyle::custom: break;
  }
  return config.custom_glyph.empty() ? "\u00a0" : config.custom_glyph;
}

// A bookmark name for a section: a letter first, letters, digits and "_", at most 40 characters.
std::string section_bookmark(std::string_view id) {
  // Headings, contents entries and internal links all build their names here, so they meet as long
  // as they start from the same section id. A 36-character UUID loses its four hyphens and becomes
  // "s_" plus 32 characters, 34 in all. The length is tested after each character, which stops the
  // name at exactly 40.
  std::string name = "s_";
  for (char c : id) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    if (name.size() >= 40) break;
  }
  return name;
}

// A missing attribute and one of another type, such as a number, both read as "", so callers need
// only one test.
std::string text_attr(const TiptapNode& node, std::string_view name) {
  const auto* value = node.attrs.find(name);
  return value && value->is_string() ? value->get<std::string>() : "";
}

// A picture as Word takes it, with its pixel size.
struct WordPicture {
  // Filled while the picture is prepared and emptied once the document has taken the data, so
  // cached entries carry only the extension and the size.
  std::string bytes;
  std::string extension;
  // The size of the source picture, kept even when the bytes are scaled down. Placement uses only
  // the ratio of height to width, so the two needn't match the stored pixels.
  int width = 0;
  int height = 0;
};

// The picture as the document carries it, no larger than `max_side` pixels on a side: Word and
// its readers decode every picture whole, so a larger one goes in scaled down to what a page shows.
std::optional<WordPicture> picture_for_word(const std::string& bytes, int max_side) {
  const auto size = pictures::picture_size(bytes);
  // A zero side has to be turned away here because place_picture divides by the width.
  if (!size || size->width <= 0 || size->height <= 0) return std::nullopt;
  WordPicture picture;
  picture.width = size->width;
  picture.height = size->height;
  if (size->format == "png" || size->format == "jpeg" || size->format == "gif") {
    // Decoding the whole picture tells a truncated file from a sound one.
    if (!pictures::decodes_whole(bytes)) return std::nullopt;
    picture.bytes = bytes;
    picture.extension = size->format;
  } else {
    // Any other picture Word may not show goes in as a PNG.
    auto png = pictures::picture_to_png(bytes, pictures::kMaxPicturePixels);
    if (!png) return std::nullopt;
    picture.bytes = std::move(*png);
    picture.extension = "png";
  }
  // The outer test is for a scaling that failed and the inner one for a scaling that returned no
  // new picture. In both cases the bytes already chosen stay as they are, so a picture isn't lost
  // just because it could not be shrunk.
  if (auto scaled = pictures::scaled_to_fit(picture.bytes, max_side); scaled && *scaled) {
    picture.bytes = std::move(**scaled);
  }
  return picture;
}

// Word gets full typography. InDesign gets mapped style names and, as direct formatting of the
// text, little beyond bold and italic, so that the layout's own styles decide the rest. The
// manuscript has fixed measures and ignores most of the book's style.
enum class Flavour { word, indesign, manuscript };

// Writes one book, once: build() moves the warnings out at the end. Sections are written in order
// and pass state on through flags. need_break_ asks for a new page, pending_open_ says that a
// section's first block has still to claim that page, and first_ picks the unindented paragraph
// style. A change to the order in which paragraphs are written also changes what these flags mean
// for the next one.
class BookWriter {
 public:
  BookWriter(const BookInput& input, const compile::BookFacts& facts, compile::SectionBodies bodies)
      : in_(input), facts_(facts), direction_(facts.direction), bodies_(std::move(bodies)) {
    // The manuscript option is tested first, so it wins even when the InDesign variant is
    // requested as well.
    if (in_.options.manuscript_format) flavour_ = Flavour::manuscript;
    else if (in_.variant == DocxVariant::indesign) flavour_ = Flavour::indesign;
    note_kind_ = in_.style.notes.style == style::NoteStyle::endnote ? NoteKind::endnote : NoteKind::footnote;
    // All ids are gathered before anything is written, so that a link can point forward to a
    // section that comes later in the book.
    for (const Section& s : in_.sections) section_ids_.insert(s.id);
  }

  Result<BookDocx> build() {
    // Must come first: until the styles are defined sid() returns "", and the text width and
    // height that later steps measure with are still zero.
    set_up_document();
    if (flavour_ == Flavour::manuscript) manuscript_first_page();
    // The dialog's contents page stands where the export placed it; a manuscript has none.
    const bool contents = flavour_ != Flavour::manuscript && facts_.contents_at.has_value();
    // Runs one step past the last section so that the contents page can also stand at the end.
    // With 5 sections, a contents_at of 0 puts it before the first and 5 puts it after the last;
    // the inner test keeps that extra step from reading a section.
    for (std::size_t i = 0; i <= in_.sections.size(); ++i) {
      if (contents && *facts_.contents_at == i) write_generated_contents();
      if (i < in_.sections.size()) write_section(in_.sections[i]);
    }
    if (flavour_ == Flavour::manuscript) {
      body().paragraph({.style = sid("centered"), .space_before = 480}).text("END");
    }
    auto packed = doc_.pack();
    if (!packed) return packed.take_error();
    return BookDocx{std::move(*packed), std::move(warnings_)};
  }

 private:
  // --- Styles.
  std::string sid(std::string_view key) {
    // Looks up the id that define() stored for the key, which may come from a mapped InDesign
    // name. A key not yet defined gives "", so the style has to be defined before it is used.
    auto found = ids_.find(std::string(key));
    return found == ids_.end() ? "" : found->second;
  }

  // Adds one style to the document and remembers its id under the key. Only the InDesign flavour
  // takes names from the user's map, and the id is derived from the final name, so the rest of the
  // class must ask sid() and not build ids itself.
  void define(std::string_view key, ParagraphProps para, RunProps run = {}, std::string based_on = "Normal") {
    const StyleRole& r = role(key);
    const std::string name = flavour_ == Flavour::indesign ? mapped_style_name(r, in_.style_map)
                                                           : std::string(r.default_name);
    StyleDef def;
    def.kind = r.character ? StyleKind::character : StyleKind::paragraph;
    def.id = id_from_name(name, r.key);
    def.name = name;
    // "Normal" is passed on as it is, while any other base is a key resolved through sid(), so the
    // base style has to be defined earlier. Character styles get no base.
    def.based_on = r.character ? "" : based_on.empty() ? "" : based_on == "Normal" ? "Normal" : sid(based_on);
    def.paragraph = para;
    def.run = run;
    doc_.add_style(def);
    ids_[std::string(key)] = def.id;
  }

  void set_up_document() {
    const auto& st = in_.style;
    const bool ms = flavour_ == Flavour::manuscript;
    // The language given with this export comes before the one saved in the book's style. If both
    // are empty the text defaults fall back to "en" below, while the document property stays
    // empty.
    const std::string language = in_.meta.language.empty() ? st.book_metadata.language : in_.meta.language;
    doc_.properties() = {in_.meta.title, in_.meta.author, language, ""};
    doc_.set_note_style(note_kind_);
    Defaults& d = doc_.defaults();
    d.font = ms ? "Times New Roman" : std::string(style::effective_body_typst_name(st));
    const float size_pt = ms ? 12.0f : st.body_size_pt;
    // Word counts font sizes in half-points, so 11.5 pt becomes 23. The lower limit of 2 keeps a
    // zero or negative setting from giving a size below one point.
    const int size = std::max(2, static_cast<int>(std::lround(size_pt * 2)));
    d.size_half_points = size;
    d.lang = language.empty() ? "en" : language;
    // Right-to-left text is set in Amiri, as in print: the body families have no Arabic.
    if (direction_.active && d.font != kComplexFont) d.complex_font = kComplexFont;
    // Line spacing is in 240ths of a single line, and a line height of 1.2 counts as single. A
    // setting of 1.5 gives 1.5 / 1.2 * 240 = 300. The result is held between single (240) and
    // triple (720), and the manuscript is always double-spaced at 480.
    d.line = ms ? 480 : std::clamp(static_cast<int>(std::lround(st.body_text.line_height / 1.2 * 240)), 240, 720);
    d.space_after = 0;

    PageSetup& page = doc_.page();
    if (ms) {
      const bool a4 = in_.options.paper_size == bookparts::PaperSize::a4;
      // Page sizes in twips: A4 is 11906 by 16838 and US Letter is 12240 by 15840, with one inch
      // of margin on each side. The trim size and margins of the print style play no part in a
      // manuscript.
      page.width = a4 ? 11906 : 12240;
      page.height = a4 ? 16838 : 15840;
      page.margin_top = page.margin_bottom = page.margin_left = page.margin_right = 1440;
      page.title_page = true;
    } else {
      const style::PageTrim trim = style::page_trim(st.print_specs.page_size);
      page.width = twips(trim.width_in);
      page.height = twips(trim.height_in);
      page.margin_top = twips(st.print_specs.margin_top_in);
      page.margin_bottom = twips(st.print_specs.margin_bottom_in);
      page.margin_left = twips(st.print_specs.margin_inner_in);
      page.margin_right = twips(st.print_specs.margin_outer_in);
      // Half the bottom margin, but at most half an inch, so the page number stays between the
      // text and the paper's edge. A bottom margin of 1080 gives 540; one of 2000 gives 720.
      page.header_distance = page.footer_distance = std::min(page.margin_bottom / 2, 720);
    }
    page.rtl_gutter = direction_.book == rtl::Dir::Rtl;
    // The area inside the margins, from which title spacing, table columns and picture limits are
    // all worked out. A Letter manuscript has 12240 - 2880 = 9360 by 15840 - 2880 = 12960. Both
    // must be set before the styles below, since some of them use the height.
    text_width_ = page.width - page.margin_left - page.margin_right;
    text_height_ = page.height - page.margin_top - page.margin_bottom;

    // A half-point is 10 twips, so the size in half-points times 10 is one em. At 11 pt the size
    // is 22 and the em 220, and an indent of 1.5 em comes to 330 twips.
    const int em = size * 10;  // one em in twips
    const int indent = ms ? 720
                          : st.body_text.para_style == style::ParaStyle::indented
                                ? static_cast<int>(std::lround(st.body_text.indent_em * em))
                                : 0;
    const Align body_align = ms ? Align::left : st.body_text.text_align == "justify" ? Align::both : Align::none;
    const int para_gap = ms ? 0 : static_cast<int>(std::lround(st.body_text.spacing_em * em));
    const int heading_size = ms ? 24 : std::max(2, static_cast<int>(std::lround(st.header_font_size * 2)));
    const std::string heading_font = ms ? "" : std::string(style::effective_header_typst_name(st));
    const bool plain = flavour_ != Flavour::word;  // InDesign and manuscript carry no typography of their own
    // Declares the fonts that the styles below refer to. The heading font is left out for InDesign
    // and the manuscript because their chapter titles don't name it; empty families are skipped.
    for (const std::string& family : {d.font, d.complex_font, plain ? std::string() : heading_font}) {
      if (!family.empty()) doc_.add_font({family, font_kind(family)});
    }

    // This has to be defined before "first_paragraph", which is based on it and takes over its
    // alignment and spacing while setting the first-line indent back to zero.
    define("body", {.align = body_align, .space_after = para_gap, .first_line = indent});
    define("first_paragraph", {.first_line = 0}, {}, "body");
    define("chapter_number", {.align = Align::center, .keep_next = true, .space_before = ms ? 0 : 1440},
           {.size_half_points = ms ? 0 : size + 2, .small_caps = !plain});
    define("chapter_title", {.align = Align::center, .keep_next = true, .space_after = ms ? 480 : 720, .outline_level = 0},
           {.font = plain ? "" : heading_font, .font_all_slots = !plain, .size_half_points = ms ? 0 : heading_size});
    define("subheading", {.keep_next = true, .space_before = ms ? 0 : 240, .space_after = ms ? 0 : 120, .outline_level = 1},
           {.size_half_points = ms ? 0 : size + 4, .bold = true});
    define("heading3", {.keep_next = true, .space_before = ms ? 0 : 240, .space_after = ms ? 0 : 120, .outline_level = 2},
           {.size_half_points = ms ? 0 : size + 2, .italic = true});
    define("part_title", {.align = Align::center, .space_before = text_height_ / 3, .outline_level = 0},
           {.size_half_points = ms ? 0 : heading_size + 8});
    define("book_title", {.align = Align::center, .space_before = ms ? 0 : text_height_ / 4, .space_after = 240},
           {.size_half_points = ms ? 0 : heading_size + 12});
    define("book_subtitle", {.align = Align::center, .space_after = 480}, {.size_half_points = ms ? 0 : size + 6, .italic = !plain});
    define("centered", {.align = Align::center});
    define("scene_break", {.align = Align::center, .space_before = ms ? 0 : 240, .space_after = ms ? 0 : 240});
    define("block_quote", {.space_after = 120, .indent_left = 720, .indent_right = 720});
    define("verse", {.align = st.verse_style.centered && !ms ? Align::center : Align::none,
                     .indent_left = st.verse_style.centered ? 0 : 720});
    define("inset", {.space_before = 120, .space_after = 120, .indent_left = 720, .indent_right = 720});
    define("written_note", {.indent_left = 720, .indent_right = 720}, {.italic = !plain});
    define("attribution", {.align = st.attribution_style.align == "left" ? Align::left
                                    : st.attribution_style.align == "center" ? Align::center : Align::right},
           {.italic = st.attribution_style.italic && !plain});
    define("conversation", {.space_after = 120, .indent_left = 360});
    // Keeping with the next paragraph holds a picture and its caption on the same page. A
    // full-page picture, which has no caption, switches this off when it is placed.
    define("picture", {.align = Align::center, .keep_next = true, .space_before = 120});
    define("caption", {.align = Align::center, .space_after = 240}, {.size_half_points = ms ? 0 : std::max(2, size - 2), .italic = !plain});
    define("list_paragraph", {.indent_left = 720});
    define("toc_heading", {.align = Align::center, .space_after = 480}, {.size_half_points = ms ? 0 : heading_size});
    define("toc_entry", {.space_after = 120});
    define("index_letter", {.keep_next = true, .space_before = 240}, {.bold = true});
    // A negative first line makes a hanging indent. An entry starts at the margin and its further
    // lines at 360; a subentry starts at 720 - 360 = 360 and its further lines at 720, so the two
    // levels stay apart even when they wrap.
    define("index_entry", {.indent_left = 360, .first_line = -360});
    define("index_subentry", {.indent_left = 720, .first_line = -360});
    define("bibliography", {.space_after = 120, .indent_left = 720, .first_line = -720});
    define("footnote_text", {.space_after = 0}, {.size_half_points = ms ? 0 : std::max(2, size - 2)});
    define("endnote_text", {.space_after = 0}, {.size_half_points = ms ? 0 : std::max(2, size - 2)});
    define("footnote_reference", {}, {.vert = VertAlign::superscript});
    define("endnote_reference", {}, {.vert = VertAlign::superscript});
    define("hyperlink", {}, {.underline = flavour_ == Flavour::word, .color = flavour_ == Flavour::word ? "0563c1" : ""});
    // The notes need the final style ids, so this can only follow the definitions above.
    doc_.set_note_styles(NoteKind::footnote, {sid("footnote_text"), sid("footnote_reference")});
    doc_.set_note_styles(NoteKind::endnote, {sid("endnote_text"), sid("endnote_reference")});

    if (ms) {
      const std::string author = tavlen::trimmed(in_.meta.author);
      // Takes the last word of the author's name, so "First Last" gives "Last". A name without a
      // space is used whole, and the trim beforehand keeps a trailing space from leaving the
      // surname empty.
      const std::string surname = author.substr(author.find_last_of(' ') == std::string::npos ? 0 : author.find_last_of(' ') + 1);
      doc_.header()
          .paragraph({.align = Align::right})
          .text(surname + " / " + tavlen::unicode_upper(tavlen::trimmed(in_.meta.title)) + " / ")
          .field("PAGE", "2");
    } else if (flavour_ == Flavour::word && st.print_specs.page_numbers) {
      doc_.footer().paragraph({.align = Align::center}).field("PAGE", "1");
    }
  }

  Container body() { return doc_.body(); }

  // --- The manuscript's first page.
  void manuscript_first_page() {
    std::uint64_t words = 0;
    for (const Section& s : in_.sections) words += s.word_count;
    // The second column takes what the first leaves over, so that an odd width still adds up: 9361
    // is split into 4680 and 4681. The same sums have to be used for the cells below.
    Table top = body().table({text_width_ / 2, text_width_ - text_width_ / 2});
    Row row = top.row();
    Container left = row.cell(text_width_ / 2, true);
    bool any = false;
    std::string contact = in_.meta.contact_info.empty() ? in_.style.book_metadata.contact_info : in_.meta.contact_info;
    size_t start = 0;
    // The comparison includes the end of the string so that an empty contact text still gets one
    // pass. That pass writes an empty paragraph, which the cell needs because Word expects a
    // paragraph in every table cell. After the first line, blank lines are dropped.
    while (start <= contact.size()) {
      size_t end = contact.find('\n', start);
      if (end == std::string::npos) end = contact.size();
      const std::string line = tavlen::trimmed(std::string_view(contact).substr(start, end - start));
      if (!line.empty() || !any) left.paragraph({.line = 240}).text(line);
      any = true;
      start = end + 1;
    }
    row.cell(text_width_ - text_width_ / 2, true).paragraph({.align = Align::right, .line = 240}).text(about_words(words));
    // Puts the title near the middle of the page: half the text height, less an inch for the lines
    // above it. On Letter that is 12960 / 2 - 1440 = 5040 twips.
    body().paragraph({.style = sid("centered"), .space_before = text_height_ / 2 - 1440})
        .text(tavlen::unicode_upper(tavlen::trimmed(in_.meta.title)));
    if (!tavlen::is_blank(in_.meta.author)) {
      body().paragraph({.style = sid("centered")}).text("by " + tavlen::trimmed(in_.meta.author));
    }
    // The first page is written without opening(), so the flags are set by hand. Without them the
    // first section would run on under the author's name.
    need_break_ = true;
    any_written_ = true;
  }

  // --- Sections.
  ParagraphProps opening(std::string_view key, ParagraphProps props = {}) {
    props.style = sid(key);
    // Spends the waiting page break on this paragraph. The first paragraph of the document gets
    // none, because a break there would leave a blank page in front. A section's first paragraph
    // must come through here, or the break would be left for some later paragraph to take.
    if (need_break_ && any_written_) props.page_break_before = true;
    need_break_ = false;
    any_written_ = true;
    return props;
  }

  // A paragraph of the writer's own text (a title, a number line) reads right to left by its own
  // letters, or by the book's direction when it has none.
  bool reads_rtl(std::string_view text) const {
    const auto dir = rtl::text_dir(text);
    return (dir ? *dir : direction_.book) == rtl::Dir::Rtl;
  }

  // One line of the writer's own text in a paragraph of the style `key`.
  void text_paragraph(std::string_view key, std::string_view text, ParagraphProps props = {}, bool opens = false) {
    // The direction is set before opening() is called, which changes only the style and the page
    // break and leaves the other properties alone.
    props.bidi = reads_rtl(text);
    if (opens) {
      props = opening(key, props);
    } else {
      props.style = sid(key);
    }
    body().paragraph(props).text(text, run_for_text(text));
  }

  // Always opens: it takes a waiting page break if there is one, so when a number line has already
  // taken it the title simply follows. The bookmark around the text is what contents entries and
  // internal links jump to.
  void heading_paragraph(std::string_view key, const Section& section, std::string_view text, ParagraphProps props = {}) {
    props.bidi = reads_rtl(text);
    Paragraph p = body().paragraph(opening(key, props));
    const std::string mark = section_bookmark(section.id);
    p.bookmark_start(mark);
    p.text(text, run_for_text(text));
    p.bookmark_end(mark);
  }

  void write_section(const Section& section) {
    // The manuscript's first page is its title page, and a manuscript has no contents page.
    if (flavour_ == Flavour::manuscript && (section.kind == "title_page" || section.kind == "toc")) return;
    const bool scene = section.role == SectionRole::scene || section.role == SectionRole::opening_scene;
    // A scene runs on from the text before it unless the option asks for new pages; other sections
    // always ask for a page of their own. The request is only noted here and carried out by the
    // first paragraph that opens.
    if (!scene || in_.options.scenes_on_new_page) need_break_ = true;
    section_id_ = section.id;
    const std::string& kind = section.kind;
    if (section.role == SectionRole::part) {
      heading_paragraph("part_title", section, section.title,
                        {.space_before = flavour_ == Flavour::manuscript ? text_height_ / 3 : -1});
      // A scene doesn't ask for a new page by itself, so this is what keeps one that comes right
      // after a part title off the part's page.
      need_break_ = true;
      return;
    }
    if (section.role == SectionRole::full_page_image || kind == "full_page_image") {
      write_full_page_picture(section);
      need_break_ = true;
      return;
    }
    if (kind == "toc") return write_contents(section);
    if (kind == "index") return write_index(section);
    if (kind == "title_page") return write_title_page();
    // Without a citation plan this falls through, and the section is written like an ordinary one
    // with its own title and body.
    if (kind == "references" && in_.citations) return write_references(section);

    // A copyright page's placeholders are filled before its text is read.
    std::optional<TiptapDoc> filled;
    if (kind == "copyright") {
      // Works on a copy so that the publisher given with the export can replace the saved one
      // without changing the style. The filled text differs from the section's stored body, so it
      // is parsed here and has to live until the blocks have been written.
      style::BookMetadata meta = in_.style.book_metadata;
      if (!in_.meta.publisher.empty()) meta.publisher = in_.meta.publisher;
      filled = TiptapDoc::parse(bookparts::special_page::fill_copyright_placeholders(section.content, meta));
    }
    const bool chapter = section.role == SectionRole::body_chapter;
    const bool titled = section.show_heading && !tavlen::is_blank(section.title) && kind != "copyright" &&
                        kind != "dedication" && kind != "epigraph" && !scene;
    if (chapter && section.show_heading) {
      ParagraphProps number_props;
      // A manuscript chapter starts a third of the way down. The space belongs to whichever line
      // comes first: the number line when there is one, otherwise the title. Giving it to both
      // would push the title down twice.
      if (flavour_ == Flavour::manuscript) number_props.space_before = text_height_ / 3;
      const std::string line = section.chapter_number ? chapter_number_line(direction_, in_.style.chapter_header, *section.chapter_number) : "";
      if (!line.empty()) {
        text_paragraph("chapter_number", line, number_props, true);
        heading_paragraph("chapter_title", section, section.title);
      } else {
        heading_paragraph("chapter_title", section, section.title, number_props);
      }
    } else if (titled) {
      heading_paragraph("chapter_title", section, section.title);
    } else if (scene && !need_break_ && any_written_) {
      // A break mark separates a scene from the text above it on the same page. It is left out
      // when the scene starts a new page or when nothing has been written yet.
      scene_break(body());
    }
    first_ = true;
    centred_page_ = kind == "copyright" || kind == "dedication" || kind == "epigraph";
    const TiptapDoc& doc = filled ? *filled : bodies_.of(section.content);
    if (!titled && !(chapter && section.show_heading) && (!doc.content.empty() || kind == "copyright")) {
      // A page without a heading still starts on its own page.
      pending_open_ = true;
    }
    if (kind == "copyright") {
      // The preset's notice above the page's own text, as in print and the e-book.
      for (const std::string& line :
           bookparts::special_page::copyright_notice(in_.style.special_pages.copyright, in_.meta.year, in_.meta.author)) {
        // The first notice line opens the page and clears the flag, so the other lines and the
        // page's own text follow on the same page.
        text_paragraph("centered", line, {}, pending_open_);
        pending_open_ = false;
      }
    }
    write_blocks(body(), doc.content, 0);
    // Cleared even if no block used it, so that an unused opening can't leak into the next
    // section.
    pending_open_ = false;
    centred_page_ = false;
  }

  void write_title_page() {
    text_paragraph("book_title", tavlen::trimmed(in_.meta.title), {}, true);
    if (!tavlen::is_blank(in_.meta.subtitle)) text_paragraph("book_subtitle", tavlen::trimmed(in_.meta.subtitle));
    if (!tavlen::is_blank(in_.meta.author)) text_paragraph("centered", tavlen::trimmed(in_.meta.author));
    if (!tavlen::is_blank(in_.meta.publisher)) {
      // The space drops the publisher a third of the text height below the line before it, towards
      // the foot of the page.
      text_paragraph("centered", tavlen::trimmed(in_.meta.publisher), {.space_before = text_height_ / 3});
    }
  }

  // The contents page the book has no section of its own for.
  void write_generated_contents() {
    // A temporary section lets this page share write_contents() with a contents section of the
    // book. The page break is requested here because write_section(), which normally does that,
    // isn't involved.
    Section contents;
    contents.id = "contents";
    contents.title = "Contents";
    contents.kind = "toc";
    need_break_ = true;
    write_contents(contents);
  }

  void write_contents(const Section& section) {
    const std::string title = tavlen::is_blank(in_.style.special_pages.toc.title_text) ? section.title
                                                                                   : in_.style.special_pages.toc.title_text;
    text_paragraph("toc_heading", title, {}, true);
    std::vector<const Section*> entries;
    for (const Section& s : in_.sections) {
      // Lists only chapters and parts with a visible heading and a title, since those are written
      // with a heading that carries the bookmark the entry links to.
      if (s.show_heading && !tavlen::is_blank(s.title) &&
          (s.role == SectionRole::body_chapter || s.role == SectionRole::part)) {
        entries.push_back(&s);
      }
    }
    // The field's result is the list itself, so a reader that never updates fields shows it.
    const std::string instruction = "TOC \\o \"1-1\" \\h \\z";
    // With nothing to list, the field is still written with an empty result, so the reader can
    // fill it later.
    if (entries.empty()) {
      body().paragraph({.style = sid("toc_entry")}).field(instruction, "");
      return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      Paragraph p = body().paragraph({.style = sid("toc_entry"), .bidi = reads_rtl(entries[i]->title)});
      // One field spans all the entry paragraphs: it begins in the first and ends in the last.
      // With a single entry both happen in the same paragraph. Each begin needs its end, so
      // neither test can change without the other.
      if (i == 0) {
        p.field_begin(instruction);
        p.field_separate();
      }
      p.link_to_bookmark(section_bookmark(entries[i]->id)).text(entries[i]->title, run_for_text(entries[i]->title));
      if (i + 1 == entries.size()) p.field_end();
    }
  }

  void write_index(const Section& section) {
    heading_paragraph("chapter_title", section, section.title);
    std::vector<book_index::SectionText> texts;
    for (const Section& s : in_.sections) texts.push_back({s.kind, s.content});
    // The language is read back from the document's properties, where set_up_document() has
    // already chosen between the export's and the style's.
    const book_index::IndexPlan plan = book_index::build_plan(texts, doc_.properties().language);
    auto entry_text = [](const book_index::IndexEntry& entry) {
      std::string text = entry.term;
      if (!entry.targets.empty()) {
        std::string joined;
        for (const std::string& target : entry.targets) joined += (joined.empty() ? "" : "; ") + target;
        // A term with no places of its own only sends the reader elsewhere ("See"), while one that
        // has places adds a pointer ("See also"). "Cats" without keys and with the targets
        // "Felines" and "Pets" reads "Cats. See Felines; Pets".
        text += (entry.keys.empty() ? ". See " : ". See also ") + joined;
      }
      return text;
    };
    for (const book_index::IndexGroup& group : plan.groups) {
      body().paragraph({.style = sid("index_letter")}).text(group.letter);
      for (const book_index::IndexEntry& entry : group.entries) {
        const std::string text = entry_text(entry);
        body().paragraph({.style = sid("index_entry")}).text(text, run_for_text(text));
        for (const book_index::IndexEntry& sub : entry.subs) {
          const std::string sub_text = entry_text(sub);
          body().paragraph({.style = sid("index_subentry")}).text(sub_text, run_for_text(sub_text));
        }
      }
    }
  }

  void write_references(const Section& section) {
    const std::string title = tavlen::is_blank(in_.citations->title) ? section.title : in_.citations->title;
    heading_paragraph("chapter_title", section, title);
    for (size_t i = 0; i < in_.citations->bibliography.size(); ++i) {
      ParagraphProps props{.style = sid("bibliography")};
      // Both values have to be zeroed to undo the style's hanging indent; with only the first line
      // changed, the entry would still sit 720 twips in.
      if (!in_.citations->hanging_indent) props.first_line = 0, props.indent_left = 0;
      Paragraph p = body().paragraph(props);
      // Labels are matched to entries by position. The list may be shorter than the bibliography
      // or hold empty places, and such an entry is written without a label.
      if (i < in_.citations->labels.size() && in_.citations->labels[i]) {
        write_spans(p, *in_.citations->labels[i]);
        p.text(" ");
      }
      write_spans(p, in_.citations->bibliography[i]);
    }
  }

  void write_spans(Paragraph& p, const citations::Runs& runs) {
    for (const citations::RichSpan& span : runs) {
      RunProps props = run_for_text(span.text);
      props.bold = span.bold;
      props.italic = span.italic;
      // Follows the same rule as write_text(): InDesign gets bold and italic, and the other looks
      // are left to its styles. A span marked both superscript and subscript is raised.
      if (flavour_ != Flavour::indesign) {
        props.small_caps = span.small_caps;
        props.underline = span.underline;
        props.vert = span.superscript ? VertAlign::superscript : span.subscript ? VertAlign::subscript : VertAlign::baseline;
      }
      // A link whose address has no form fit for output keeps its text and is written as a plain
      // run.
      if (const auto href = span.link ? compile::href_for_output(*span.link) : std::nullopt) {
        props.style = sid("hyperlink");
        p.link_to_url(*href).text(span.text, props);
      } else {
        p.text(span.text, props);
      }
    }
  }

  void write_full_page_picture(const Section& section) {
    const TiptapDoc& doc = bodies_.of(section.content);
    const TiptapNode* image = find_image(doc.content);
    std::string src = section.title_image_path.value_or("");
    // A picture in the body takes precedence over the section's title picture, which serves when
    // the body has none or its node has no source.
    if (image && image->image_src()) src = *image->image_src();
    if (src.empty()) return;
    auto picture = load_picture(src);
    if (!picture) return;
    // Opened only after the picture has loaded, so a missing one leaves no empty page. The height
    // limit below is 240 twips short of the text area, which leaves some slack for the paragraph
    // that holds the picture.
    Paragraph p = body().paragraph(opening("picture", {.keep_next = false, .space_before = 0}));
    place_picture(p, *picture, text_width_, text_height_ - 240, image ? image->image_alt().value_or("") : "");
  }

  // Searches depth first, so the first picture in reading order is found even inside other blocks.
  // The pointer refers to a node of the given list and is valid only as long as that list.
  static const TiptapNode* find_image(const std::vector<TiptapNode>& nodes) {
    for (const TiptapNode& node : nodes) {
      if (node.type == NodeKind::Image) return &node;
      if (const TiptapNode* inner = find_image(node.content)) return inner;
    }
    return nullptr;
  }

  // --- Pictures.
  std::optional<std::pair<Media, WordPicture>> load_picture(const std::string& src) {
    // A picture used several times is stored once, under its source text. Failures aren't
    // remembered, so each place that uses an unreadable picture adds a warning with its own
    // section.
    if (auto cached = media_.find(src); cached != media_.end()) return cached->second;
    std::optional<WordPicture> picture;
    // Only files of the project folder are read. A web address, or any source when there is no
    // folder, skips the block and ends in the warning below.
    if (in_.project_folder && !pictures::is_web_address(src)) {
      if (auto file = pictures::resolve(*in_.project_folder, src)) {
        if (auto bytes = read_file(*file)) {
          picture = picture_for_word(*bytes, static_cast<int>(compile::page_picture_side(in_.style.print_specs)));
        }
      }
    }
    if (!picture) {
      warnings_.push_back({"image", "The picture \"" + src + "\" could not be read, so the Word document leaves it out.",
                           section_id_});
      return std::nullopt;
    }
    Media media = doc_.add_media(std::move(picture->bytes), picture->extension);
    // A moved-from string may still hold something, so it is emptied explicitly before the entry
    // is copied into the cache.
    picture->bytes.clear();
    auto entry = std::make_pair(media, *picture);
    media_.emplace(src, entry);
    return entry;
  }

  void place_picture(Paragraph& p, const std::pair<Media, WordPicture>& picture, int max_width, int max_height,
                     std::string_view description) {
    const auto& [media, pic] = picture;
    // Twips to EMU: 635 EMU to the twip.
    double width = max_width * 635.0;
    // Fills the given width first, enlarging a small picture if need be, and shrinks both sides if
    // that makes it too tall. A picture of 1000 by 1500 pixels in 6000 by 7000 twips starts at
    // 3810000 by 5715000 EMU; the limit is 4445000, so the width becomes 2963333. The width must
    // be corrected first, as it needs the old height.
    double height = width * pic.height / pic.width;
    const double limit = max_height * 635.0;
    if (height > limit) {
      width = width * limit / height;
      height = limit;
    }
    p.picture(media, static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), description);
  }

  // --- Blocks.
  ParagraphProps block_props(std::string_view key, const TiptapNode& node) {
    ParagraphProps props;
    // The section's first block takes the page opening here. Clearing the flag at once keeps the
    // blocks after it from being treated as openings too.
    if (pending_open_) {
      props = opening(key);
      pending_open_ = false;
    } else {
      props.style = sid(key);
    }
    if (centred_page_) props.align = Align::center;
    // The node's own alignment is applied last, so it overrides the centring of a dedication or
    // epigraph. Other values, such as "justify", leave the alignment to the page or the style.
    const std::string align = text_attr(node, "textAlign");
    if (align == "left") props.align = Align::left;
    if (align == "center") props.align = Align::center;
    if (align == "right") props.align = Align::right;
    // A direction set on the node comes before the one found from its text. With neither, the
    // paragraph keeps the default, unlike titles, which fall back to the book's direction.
    if (auto dir = rtl::explicit_dir(node)) {
      props.bidi = *dir == rtl::Dir::Rtl;
    } else if (auto first = rtl::node_dir::first(node)) {
      props.bidi = *first == rtl::Dir::Rtl;
    }
    return props;
  }

  void scene_break(Container target) {
    const std::string mark = flavour_ == Flavour::manuscript ? "#" : scene_mark(in_.style.scene_break);
    ParagraphProps props = pending_open_ ? opening("scene_break") : ParagraphProps{.style = sid("scene_break")};
    pending_open_ = false;
    target.paragraph(props).text(mark);
    // The paragraph after a break counts as a first one again and is set without an indent.
    first_ = true;
  }

  // A non-empty key forces its style on the paragraphs inside, as a quotation does; an empty key
  // lets each paragraph choose. A list_id of 0 means that the paragraphs carry no number.
  void write_blocks(Container target, const std::vector<TiptapNode>& blocks, int depth,
                    std::string_view key = "", int list_id = 0) {
    for (const TiptapNode& node : blocks) write_block(target, node, depth, key, list_id);
  }

  void write_block(Container target, const TiptapNode& node, int depth, std::string_view key, int list_id) {
    switch (node.type.kind()) {
      case NodeKind::Paragraph: {
        std::string_view use = key;
        // Outside notes, a paragraph without a forced style is a first paragraph after a heading
        // or break and body text otherwise. Inside a note the next line replaces that choice with
        // the note's text style.
        if (use.empty()) use = first_ && in_note_ == 0 ? "first_paragraph" : "body";
        if (in_note_ > 0 && key.empty()) use = note_kind_ == NoteKind::footnote ? "footnote_text" : "endnote_text";
        ParagraphProps props = block_props(use, node);
        // Word's lists have levels 0 to 8, so anything nested deeper stays at the last level.
        if (list_id) props.num_id = list_id, props.num_level = std::min(depth, 8);
        Paragraph p = target.paragraph(props);
        write_inlines(p, node.content, {});
        // Only ordinary paragraphs of the main text use up the flag. A quotation that opens a
        // chapter leaves it set, so the paragraph after it is still set as a first one.
        if (in_note_ == 0 && key.empty()) first_ = false;
        return;
      }
      case NodeKind::Heading:
      case NodeKind::Subheading: {
        const int level = node.type == NodeKind::Heading ? node.heading_level() : node.subheading_level();
        Paragraph p = target.paragraph(block_props(level >= 3 ? "heading3" : "subheading", node));
        write_inlines(p, node.content, {});
        first_ = true;
        return;
      }
      case NodeKind::Blockquote: return write_blocks(target, node.content, depth, "block_quote");
      case NodeKind::VerseBlock: return write_blocks(target, node.content, depth, "verse");
      case NodeKind::InsetBlock: return write_blocks(target, node.content, depth, "inset");
      case NodeKind::WrittenNote: return write_blocks(target, node.content, depth, "written_note");
      case NodeKind::AttributionBlock: {
        Paragraph p = target.paragraph(block_props("attribution", node));
        write_inlines(p, node.content, {});
        return;
      }
      case NodeKind::Conversation: {
        for (const TiptapNode& message : node.content) {
          const std::string speaker = tavlen::trimmed(message.speaker_name());
          bool named = false;
          // A message without children is treated as its own single child, so both shapes go
          // through one loop. The conditional makes a new vector in either case, and the loop
          // keeps it alive to the end.
          for (const TiptapNode& child : message.content.empty() ? std::vector<TiptapNode>{message} : message.content) {
            Paragraph p = target.paragraph(block_props("conversation", child));
            if (!named && !speaker.empty()) p.text(speaker + ": ", {.bold = true});
            // Set after the first child whether or not a name was written, so the name stands only
            // at the start of a message that has several paragraphs.
            named = true;
            if (child.type == NodeKind::Paragraph) write_inlines(p, child.content, {});
            else if (child.text) write_inlines(p, {child}, {});
          }
        }
        return;
      }
      case NodeKind::BulletList:
      case NodeKind::OrderedList: {
        int start = 1;
        if (const auto* value = node.attrs.find("start"); value && value->is_number_integer()) {
          // Clamped as a 64-bit number before it is narrowed, so that a huge start value can't
          // wrap. A start that is missing or not an integer leaves the list at 1.
          start = static_cast<int>(std::clamp<std::int64_t>(value->get<std::int64_t>(), 0, 32767));
        }
        // Every list node, nested ones included, gets a list of its own, so its numbering doesn't
        // continue from an earlier list.
        const int id = doc_.add_list(node.type == NodeKind::OrderedList ? ListKind::decimal : ListKind::bullet, start);
        for (const TiptapNode& item : node.content) {
          bool numbered = false;
          for (const TiptapNode& child : item.content) {
            const bool nested = child.type == NodeKind::BulletList || child.type == NodeKind::OrderedList;
            // Only the item's first paragraph carries the number; later ones are indented under it.
            write_block(target, child, nested ? depth + 1 : depth, nested ? std::string_view{} : "list_paragraph",
                        nested || numbered ? 0 : id);
            // A nested list neither takes the item's number nor uses it up. If an item begins with
            // a nested list, the first paragraph after it still gets the number.
            if (!nested) numbered = true;
          }
        }
        // List paragraphs have a forced style and don't clear the flag themselves, so without this
        // the text after a list would be set as a first paragraph.
        first_ = false;
        return;
      }
      case NodeKind::ListItem: return write_blocks(target, node.content, depth, key, list_id);
      case NodeKind::CodeBlock: {
        Paragraph p = target.paragraph(block_props("body", node));
        write_inlines(p, node.content, {});
        return;
      }
      case NodeKind::SceneBreak:
      case NodeKind::HorizontalRule: return scene_break(target);
      case NodeKind::Image: {
        if (in_note_ > 0) return;  // a note holds text only
        const auto src = node.image_src();
        if (!src || src->empty()) return;
        auto picture = load_picture(*src);
        // Leaves before block_props() is called, so a missing picture doesn't use up the section's
        // page opening and the next block can still take it.
        if (!picture) return;
        Paragraph p = target.paragraph(block_props("picture", node));
        // A full-page picture is held to the text width like the others. Any other gets its
        // percentage of it: 50 percent of 6480 twips is 3240.
        const int width = node.is_full_page_bleed() ? text_width_ : text_width_ * static_cast<int>(node.image_size_pct()) / 100;
        place_picture(p, *picture, width, text_height_ - 720, node.image_alt().value_or(""));
        if (in_.style.show_captions && node.image_has_caption()) {
          TiptapDoc caption_doc = TiptapDoc::parse(node.image_caption_json());
          Paragraph c = target.paragraph({.style = sid("caption")});
          // While this is set, write_citation() passes over citations, which have no place in the
          // plan. The caption's blocks all run into one paragraph.
          ++in_caption_;
          for (const TiptapNode& block : caption_doc.content) write_inlines(c, block.content, {});
          --in_caption_;
        }
        return;
      }
      default:
        // Inline content found directly among blocks gets a paragraph of its own. Any other kind
        // is treated as a mere container, and its children are written in the same style so that
        // their text isn't lost.
        if (node.text || node.type == NodeKind::HardBreak || node.type == NodeKind::FootnoteRef ||
            node.type == NodeKind::CitationRef) {
          Paragraph p = target.paragraph(block_props(key.empty() ? "body" : key, node));
          write_inlines(p, {node}, {});
          return;
        }
        write_blocks(target, node.content, depth, key, list_id);
    }
  }

  // --- Runs.
  RunProps run_for_text(std::string_view text) {
    RunProps props;
    if (rtl::has_rtl_text(text)) props.rtl = true;
    return props;
  }

  void write_inlines(Paragraph& p, const std::vector<TiptapNode>& nodes, const RunProps& base) {
    for (const TiptapNode& node : nodes) {
      switch (node.type.kind()) {
        case NodeKind::Text: write_text(p, node, base); break;
        case NodeKind::HardBreak: p.line_break(); break;
        case NodeKind::FootnoteRef: write_note(p, text_attr(node, "noteContent")); break;
        case NodeKind::CitationRef: write_citation(p, node); break;
        // Index marks leave nothing in the text, because the index is built separately from the
        // sections' content. An inline kind not named here is opened up and its children are
        // written.
        case NodeKind::IndexMark:
        case NodeKind::IndexEnd: break;
        default:
          if (!node.content.empty()) write_inlines(p, node.content, base);
      }
    }
  }

  void write_text(Paragraph& p, const TiptapNode& node, const RunProps& base) {
    // Relies on a text node always having its text; there is no test for an empty value.
    const std::string& text = *node.text;
    RunProps props = base;
    props.rtl = rtl::has_rtl_text(text);
    std::optional<std::string> href;
    std::optional<std::string> target_section;
    // For InDesign only bold, italic, language and links are carried over from the marks, and the
    // other formatting is passed over.
    const bool direct = flavour_ != Flavour::indesign;
    for (const auto& mark : node.marks) {
      const std::string& type = mark.type;
      if (type == "bold") props.bold = true;
      else if (type == "italic") props.italic = true;
      else if (type == "underline" && direct) props.underline = true;
      else if (type == "strike" && direct) props.strike = true;
      else if (type == "superscript" && direct) props.vert = VertAlign::superscript;
      else if (type == "subscript" && direct) props.vert = VertAlign::subscript;
      else if (type == "smallCaps" && direct) props.small_caps = true;
      else if (type == "lang") {
        const auto lang = mark.lang();
        if (lang && !lang->empty() && *lang != "none") props.lang = *lang;
      } else if (type == "link") {
        const auto doc_id = mark.link_doc_id();
        // A link counts as internal by its type, or when it has a section id and no address. If
        // that section isn't part of this export no target is set, and the words are written as
        // plain text.
        if (mark.link_type() == "internal" || (doc_id && !mark.link_href())) {
          if (doc_id && section_ids_.count(*doc_id)) target_section = *doc_id;
        } else if (auto h = mark.link_href()) {
          href = compile::href_for_output(*h);
        }
      }
    }
    if (href || target_section) {
      props.style = sid("hyperlink");
      // An outside address wins if marks supply both. The bookmark name is built just as the
      // heading built it, so the two match.
      Hyperlink link = href ? p.link_to_url(*href) : p.link_to_bookmark(section_bookmark(*target_section));
      link.text(text, props);
    } else {
      p.text(text, props);
    }
  }

  void write_note(Paragraph& p, const std::string& content) {
    int id = 0;
    Container note = doc_.add_note(note_kind_, &id);
    ++in_note_;
    // The note's blocks go through the same code as the main text and would change both flags.
    // They are saved and restored so that a note in the middle of a paragraph doesn't affect the
    // paragraphs after it, and the opening is switched off so that a note can't take a page break.
    const bool first = first_;
    const bool pending = pending_open_;
    pending_open_ = false;
    TiptapDoc doc = TiptapDoc::parse(content);
    write_blocks(note, doc.content, 0);
    // A note must hold at least one paragraph to be valid in Word, so an empty one gets a blank.
    if (doc.content.empty()) note.paragraph();
    first_ = first;
    pending_open_ = pending;
    --in_note_;
    p.note_reference(note_kind_, id, {.style = sid(note_kind_ == NoteKind::footnote ? "footnote_reference" : "endnote_reference")});
  }

  void write_citation(Paragraph& p, const TiptapNode& node) {
    // Only citation uses of the text itself take a place in the plan: not one without a source,
    // nor one inside a note body or a caption.
    if (!citations::is_citation_use(node) || in_note_ > 0 || in_caption_ > 0) return;
    // The plan's citations are matched purely by position, so each use that gets this far must
    // take one number, even when there is no plan or it has run out. Skipping one, or writing the
    // text in another order, would shift all later citations.
    const size_t index = citation_index_++;
    if (!in_.citations || index >= in_.citations->citations.size()) {
      // Without an entry in the plan, the label saved with the citation is shown in brackets, and
      // nothing is written if that is blank.
      const std::string label = tavlen::trimmed(text_attr(node, "label"));
      if (!label.empty()) p.text("(" + label + ")");
      return;
    }
    const citations::Runs& runs = in_.citations->citations[index];
    if (!in_.citations->note_style) {
      write_spans(p, runs);
      return;
    }
    int id = 0;
    // Note-style citations are always footnotes, even in a book whose own notes are endnotes.
    Container note = doc_.add_note(NoteKind::footnote, &id);
    Paragraph np = note.paragraph();
    write_spans(np, runs);
    p.note_reference(NoteKind::footnote, id, {.style = sid("footnote_reference")});
  }

  // Held by reference, so the input has to outlive the writer.
  const BookInput& in_;
  const compile::BookFacts facts_;   // the export's decisions
  const rtl::Direction direction_;  // the book's direction and digits
  compile::SectionBodies bodies_;    // the sections' parsed bodies
  Flavour flavour_ = Flavour::word;
  NoteKind note_kind_ = NoteKind::footnote;
  Document doc_;
  std::map<std::string, std::string> ids_;
  std::set<std::string> section_ids_;
  std::map<std::string, std::pair<Media, WordPicture>> media_;
  std::vector<ExportWarning> warnings_;
  std::optional<std::string> section_id_;
  int text_width_ = 0;
  int text_height_ = 0;
  bool need_break_ = false;   // the next section opening starts a new page
  bool any_written_ = false;  // something stands before it
  bool pending_open_ = false; // the next block is a section's first
  bool first_ = true;         // the next paragraph follows a heading or break
  bool centred_page_ = false;
  int in_note_ = 0;
  int in_caption_ = 0;
  size_t citation_index_ = 0;
};

}  // namespace

// The view is over a constant table and stays valid for the whole run of the program.
std::span<const StyleRole> style_roles() { return kRoles; }

std::string mapped_style_name(const StyleRole& role, const std::optional<InDesignStyleMap>& map) {
  if (map) {
    // The map may name a style by the role's key or by its default Word name, and the key is tried
    // first: an entry for "chapter_title" beats one for "Heading 1". A blank entry is passed over,
    // so a style never ends up without a name.
    for (std::string_view key : {role.key, role.default_name}) {
      auto found = map->styles.find(std::string(key));
      if (found != map->styles.end() && !tavlen::is_blank(found->second)) return tavlen::trimmed(found->second);
    }
  }
  return std::string(role.default_name);
}

std::string about_words(std::uint64_t words) {
  // Rounds to the nearest hundred below 10000 and to the nearest thousand from there on: 4349
  // gives 4300 and 52500 gives 53000. A very short text of, say, 30 words would round to 0 and is
  // raised to 100, while no words at all stays 0.
  std::uint64_t rounded = words < 10000 ? (words + 50) / 100 * 100 : (words + 500) / 1000 * 1000;
  if (words > 0 && rounded == 0) rounded = 100;
  std::string digits = std::to_string(rounded);
  // Works from the right so that a comma doesn't shift the places still to come: "1234000" becomes
  // "1234,000" and then "1,234,000".
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return "about " + digits + " words";
}

Result<BookDocx> build_book_docx(const BookInput& input) {
  compile::SectionBodies bodies(input.bodies);
  // Decisions already made for the export are reused, and are worked out here only when the caller
  // has none. This must happen before the bodies are moved into the writer, as it reads them too.
  const compile::BookFacts facts =
      input.facts ? *input.facts : compile::decide_book(input.meta, input.options, input.sections, input.style, bodies);
  BookWriter writer(input, facts, std::move(bodies));
  return writer.build();
}

Result<std::vector<ExportWarning>> write_docx(const WriterInput& input) {
  const CompileRequest& request = input.request;
  std::vector<ExportWarning> warnings;
  const std::optional<citations::CitationPlan>& plan = input.citation_plan;
  compile::SectionBodies bodies(input.bodies);
  // The values are matched to the members of BookInput by position, so their order has to follow
  // its declaration. The plan, facts and bodies are passed as pointers to objects that live until
  // this function returns.
  BookInput book{input.sections, input.style, request.metadata, request.options, request.docx_variant,
                 request.indesign_style_map, std::nullopt, plan ? &*plan : nullptr, &input.facts, &bodies};
  if (request.project_images_dir) book.project_folder = fs::path(*request.project_images_dir);
  auto built = build_book_docx(book);
  if (!built) return built.take_error();
  // Reached only when the whole document was built in memory, so a failed build leaves any earlier
  // file at this path untouched.
  if (auto written = write_file_atomic(fs::path(request.output_path), built->bytes); !written) {
    return err("Could not save the document: " + written.error());
  }
  for (ExportWarning& w : built->warnings) warnings.push_back(std::move(w));
  return warnings;
}

}  // namespace tavlen::docx
