// The codex Word export: the styles, sheets and pictures of the codex DOCX, through the Word
// document builder.
#include "export/codex_docx.h"

#include <cstdint>

#include "common/atomic_file.h"
#include "common/text.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_sniff.h"

namespace tavlen::exports {


namespace fs = std::filesystem;

namespace {

// A portrait's longer side, and a gallery picture's width (1.4 in and 3 in).
constexpr std::int64_t kPortraitEmu = 1280160;
constexpr std::int64_t kGalleryEmu = 2743200;
constexpr int kTableWidth = 9000;
// The two column widths go to Word twice, in the table's column list and on each cell, so a change
// has to reach both.
constexpr int kLabelWidth = 2600;
constexpr int kValueWidth = 6400;

// Sizes are in half points: 21 is 10.5 pt and 52 is 26 pt.
docx::RunProps run_of(const char* font, int size) {
  docx::RunProps props;
  props.font = font;
  props.font_all_slots = true;
  props.size_half_points = size;
  return props;
}

docx::RunProps italic_body() {
  docx::RunProps props = body_run();
  props.italic = true;
  return props;
}

// Writes the document in one pass: run registers the styles, appends paragraphs to the body in
// reading order and packs the result. The book is held by reference and must outlive the writer.
// The content gathers in doc_, so one writer serves one run.
class DocxWriter {
 public:
  explicit DocxWriter(const CodexBook& book) : book_(book) {}

  tavlen::Result<std::string> run() {
    add_styles();
    docx::Container body = doc_.body();
    if (book_.front_matter) {
      docx::ParagraphProps centre;
      centre.align = docx::Align::center;
      body.paragraph(centre).text(std::string(tavlen::trim_white_space(book_.title)) + " — Codex", run_of("Georgia", 52));
      if (!tavlen::is_blank(book_.subtitle)) body.paragraph(centre).text(tavlen::trim_white_space(book_.subtitle), italic_body());
      body.paragraph();
    }
    // Tested outside the front matter branch, so an empty book prints this line with or without a
    // title block.
    if (book_.entries.empty()) {
      body.paragraph().text("This Codex is empty.", italic_body());
    }
    for (std::size_t i = 0; i < book_.entries.size(); ++i) push_entry(body, book_.entries[i], i == 0);
    return doc_.pack();
  }

 private:
  void add_styles() {
    // Paragraphs refer to these styles by id, so the ids must match those used in push_entry and
    // heading. The sizes, 20 pt and 12 pt, are repeated on the runs there.
    for (auto [id, name, size] : {std::tuple{"CodexName", "Codex Name", 40}, std::tuple{"CodexGroup", "Codex Group", 24}}) {
      docx::StyleDef style;
      style.id = id;
      style.name = name;
      style.based_on = "Normal";
      style.run = run_of("Georgia", size);
      doc_.add_style(style);
    }
  }

  void push_entry(docx::Container& body, const SheetEntry& entry, bool first) {
    // Cuts the "#" off, since the run colour is six bare digits: "#8a7a63" becomes "8a7a63".
    const std::string accent = safe_color(entry.role_color).substr(1);
    // Without front matter the first sheet starts the document, and a break before it would leave
    // an empty first page. With front matter the first sheet breaks away from the title block as
    // well.
    if (!first || book_.front_matter) {
      docx::ParagraphProps brk;
      brk.page_break_before = true;
      body.paragraph(brk);
    }
    if (entry.portrait) {
      if (auto picture = load(*entry.portrait)) {
        // Widened to 64 bits because the products below pass the 32-bit range from 1678 pixels on.
        const auto [w, h] = std::pair<std::int64_t, std::int64_t>{picture->width, picture->height};
        // The longer side gets the full 1280160 and the other follows in proportion: 600 by 800
        // pixels gives 960120 by 1280160. Neither divisor is zero, since image_for_word turns such
        // pictures down.
        const std::int64_t cx = w < h ? w * kPortraitEmu / h : kPortraitEmu;
        const std::int64_t cy = w < h ? kPortraitEmu : h * kPortraitEmu / w;
        body.paragraph().picture(doc_.add_media(std::move(picture->bytes), picture->extension), cx, cy, entry.name);
      }
    }
    if (!tavlen::is_blank(entry.section)) body.paragraph().text(unicode_upper(entry.section), label_run(accent));
    docx::ParagraphProps name_style;
    name_style.style = "CodexName";
    body.paragraph(name_style).text(entry.name, run_of("Georgia", 40));
    if (!tavlen::is_blank(entry.role)) {
      docx::RunProps role = run_of("Calibri", 16);
      role.bold = true;
      role.color = accent;
      body.paragraph().text(unicode_upper(entry.role), role);
    }
    // Blank aliases are left out: joining them would leave a dangling separator in the line.
    std::string aliases;
    for (const std::string& alias : entry.aliases) {
      if (tavlen::is_blank(alias)) continue;
      aliases += (aliases.empty() ? "" : " · ") + alias;
    }
    if (!aliases.empty()) body.paragraph().text("also known as " + aliases, italic_body());
    if (!tavlen::is_blank(entry.summary)) {
      docx::RunProps summary = body_run();
      summary.size_half_points = 24;
      body.paragraph().text(tavlen::trim_white_space(entry.summary), summary);
    }
    body.paragraph();
    // The spacing paragraph follows only when the table has at least one row, so an entry without
    // shown facts gets no extra gap.
    if (table(body, entry.identity, accent)) body.paragraph();
    for (std::string_view line : paragraphs(entry.description)) body.paragraph().text(line, body_run());
    for (const SheetGroup& group : entry.groups) {
      bool any = false;
      for (const SheetField& field : group.fields) any = any || field_shown(field);
      // Skipped before the title is written, so a group with nothing to show leaves no heading
      // behind.
      if (!any) continue;
      if (!tavlen::is_blank(group.title)) heading(body, tavlen::trim_white_space(group.title));
      table(body, group.fields, accent);
      // Also keeps this table apart from the next one: Word joins tables that have no paragraph
      // between them, as could happen before an untitled group.
      body.paragraph();
    }
    // Pictures are loaded before anything is written, so the heading appears only when at least
    // one can be shown.
    std::vector<WordImage> gallery;
    for (const std::string& name : entry.gallery) {
      if (auto picture = load(name)) gallery.push_back(std::move(*picture));
    }
    if (!gallery.empty()) {
      heading(body, "Gallery");
      for (WordImage& picture : gallery) {
        // The width is fixed and the height follows: 400 by 300 pixels gives 2743200 by 2057400.
        const std::int64_t cy = static_cast<std::int64_t>(picture.height) * kGalleryEmu / picture.width;
        body.paragraph().picture(doc_.add_media(std::move(picture.bytes), picture.extension), kGalleryEmu, cy,
                                 entry.name);
      }
      body.paragraph();
    }
    bool mentions = false;
    for (const SheetAppearance& a : entry.appears_in) {
      // Chapters with a count of zero are passed over, and the heading waits for the first one
      // that counts, so it is written once or not at all.
      if (a.count == 0) continue;
      if (!mentions) heading(body, "Mentions");
      mentions = true;
      body.paragraph().text(a.name + "  ·  " + std::to_string(a.count), body_run());
    }
  }

  void heading(docx::Container& body, std::string_view text) {
    docx::ParagraphProps style;
    style.style = "CodexGroup";
    body.paragraph(style).text(text, run_of("Georgia", 24));
  }

  // A borderless label-and-value table of the shown fields; false when none is shown.
  bool table(docx::Container& body, const std::vector<SheetField>& fields, const std::string& accent) {
    std::optional<docx::Table> t;
    for (const SheetField& field : fields) {
      if (!field_shown(field)) continue;
      // Created at the first shown field, so no empty table gets into the body and the return
      // value tells whether there is one.
      if (!t) t = body.table({kLabelWidth, kValueWidth});
      docx::Row row = t->row();
      row.cell(kLabelWidth, true).paragraph().text(unicode_upper(field.label), label_run(accent));
      docx::Container value = row.cell(kValueWidth);
      const auto lines = paragraphs(field.value);
      for (std::string_view line : lines) value.paragraph().text(line, body_run());
      if (lines.empty()) value.paragraph();
    }
    return t.has_value();
  }

  // A picture that is missing, unreadable or undecodable gives nothing, and the callers leave it
  // out while the export goes on.
  std::optional<WordImage> load(std::string_view stored) {
    auto path = image_path(book_.project_root, stored);
    if (!path) return std::nullopt;
    auto bytes = read_file(*path);
    if (!bytes) return std::nullopt;
    return image_for_word(*bytes);
  }

  const CodexBook& book_;
  docx::Document doc_;
};

}  // namespace

docx::RunProps body_run() { return run_of("Calibri", 21); }

docx::RunProps label_run(std::string_view accent) {
  docx::RunProps props = run_of("Calibri", 15);
  props.bold = true;
  props.color = std::string(accent);
  return props;
}

// The picture must decode whole before its size and type are looked at. The type then decides
// whether the bytes are kept or converted to PNG.
std::optional<WordImage> image_for_word(std::string_view bytes) {
  if (!pictures::decodes_whole(bytes)) return std::nullopt;
  auto size = pictures::picture_size(bytes);
  // The writer divides by both sides to scale the picture, so a zero must not get past this point.
  if (!size || size->width <= 0 || size->height <= 0) return std::nullopt;
  WordImage image;
  image.width = size->width;
  image.height = size->height;
  const std::string mime = pictures::sniff_mime_type(bytes);
  const std::pair<const char*, const char*> kept[] = {
      {"image/png", "png"}, {"image/jpeg", "jpeg"}, {"image/gif", "gif"}, {"image/bmp", "bmp"}, {"image/x-ms-bmp", "bmp"}};
  for (auto [type, extension] : kept) {
    if (mime == type) image.extension = extension;
  }
  // An empty extension means that the type is not in the table. The bytes are then converted,
  // while width and height remain those read from the original.
  if (!image.extension.empty()) {
    image.bytes = std::string(bytes);
    return image;
  }
  auto png = pictures::picture_to_png(bytes);
  if (!png) return std::nullopt;
  image.bytes = std::move(*png);
  image.extension = "png";
  return image;
}

tavlen::Result<std::string> build_docx(const CodexBook& book) { return DocxWriter(book).run(); }

// Nothing is written until the build has succeeded, so a failed build leaves an existing file at
// the path as it was.
tavlen::Status export_codex_docx(const fs::path& output_path, const CodexBook& book) {
  auto bytes = build_docx(book);
  if (!bytes) return tavlen::err(bytes.error());
  if (auto written = save_export_file(output_path, *bytes); !written)
    return tavlen::err("Could not save the document: " + written.error());
  return {};
}

}  // namespace tavlen::exports
