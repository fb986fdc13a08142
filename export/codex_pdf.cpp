// The codex PDF: the fixed preamble, the sheets' markup and the typesetting of both.
#include "export/codex_pdf.h"

#include <cstdint>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "document/unicode_chars.h"
#include "engine/engine_host.h"
#include "typeset/build_state.h"
#include "typeset/engine_world.h"
#include "typeset/page_boxes.h"
#include "typeset/pdf_output.h"
#include "typeset/picture_checks.h"
#include "typeset/typst_text.h"

namespace tavlen::exports {

namespace fs = std::filesystem;

namespace {

// The page, the type and the eleven layout functions every sheet calls. "__DOC_TITLE__" takes the
// document title through the string escape, "__FOOTER__" the book title as a string expression.
constexpr std::string_view kPreamble = R"(#set document(title: "__DOC_TITLE__")
#set page(
  paper: "a4",
  margin: (top: 16mm, bottom: 16mm, x: 16mm),
  footer: context {
    let n = counter(page).get().first()
    line(length: 100%, stroke: 0.4pt + rgb("#ded7cc"))
    v(3pt)
    grid(
      columns: (1fr, auto),
      align(left, text(font: "Inter", size: 7.5pt, fill: rgb("#8c8378"), tracking: 0.08em)[__FOOTER__]),
      align(right, text(font: "Inter", size: 7.5pt, fill: rgb("#8c8378"))[#n]),
    )
  },
)
#set text(font: "EB Garamond", size: 10.5pt, fill: rgb("#1f1b17"), lang: "en")
#set par(leading: 0.68em, spacing: 0.9em, justify: false)

#let ink = rgb("#1f1b17")
#let muted = rgb("#7a7168")
#let faint = rgb("#a8a096")
#let hair = rgb("#ded7cc")

// A field label: small wide-tracked capitals that do not compete with the value under them.
#let lbl(s) = text(font: "Inter", size: 7pt, weight: "semibold", tracking: 0.13em, fill: muted, upper(s))
#let eyebrow(s, c) = text(font: "Inter", size: 7.5pt, weight: "medium", tracking: 0.16em, fill: c, upper(s))
#let pill(s, c) = box(fill: c, radius: 2.5pt, inset: (x: 7pt, y: 3.5pt), baseline: 1pt,
  text(font: "Inter", size: 7pt, weight: "bold", tracking: 0.11em, fill: white, upper(s)))
// More space above than below, so the heading belongs to what follows.
#let grouphead(s) = block(above: 26pt, below: 13pt, width: 100%,
  grid(columns: (auto, 1fr), column-gutter: 10pt, align: horizon,
    text(font: "Cormorant Garamond", size: 14pt, weight: "semibold", fill: ink, s),
    line(length: 100%, stroke: 0.5pt + hair)))
#let untitledhead() = block(above: 24pt, below: 13pt, width: 100%, line(length: 100%, stroke: 0.5pt + hair))
#let vital(label, value) = block(breakable: false, {
  lbl(label)
  v(3pt, weak: true)
  text(size: 11pt, fill: ink, value)
})
// Breakable, so a long text does not push a mostly empty page.
#let longfield(label, paras) = block(breakable: true, above: 16pt, below: 16pt, width: 100%, {
  if label != "" {
    lbl(label)
    v(4.5pt, weak: true)
  }
  for p in paras { par(text(size: 10.5pt, fill: ink, p)) }
})
#let lede(paras) = block(breakable: true, above: 20pt, below: 4pt, width: 100%, {
  for p in paras { par(text(size: 11.5pt, fill: ink.lighten(8%), p)) }
})
// A dotted leader, like a contents line, so the count reads as a count.
#let mention(name, n) = grid(columns: (auto, 1fr, auto), column-gutter: 6pt,
  align: (left + bottom, center + bottom, right + bottom),
  text(size: 10pt, name),
  box(width: 100%, inset: (bottom: 3.5pt), line(length: 100%, stroke: (paint: hair, thickness: 0.5pt, dash: "dotted"))),
  text(font: "Inter", size: 8pt, fill: faint, str(n)))
#let portrait-box(path, w) = box(clip: true, radius: 3pt, width: w, height: w,
  image(path, width: 100%, height: 100%, fit: "cover"))
#let initials-box(letters, w, tint, c) = box(fill: tint, radius: 3pt, width: w, height: w,
  align(center + horizon, text(font: "Cormorant Garamond", size: 30pt, weight: "medium", fill: c, letters)))
)";

// Headings only feed the contents page: invisible and without height.
constexpr std::string_view kHeadingRule =
    "\n#show heading: it => box(height: 0pt, width: 0pt, clip: true, hide(it))\n\n";

// Uses `muted`, which the preamble defines, so it can only stand after the preamble.
constexpr std::string_view kEmptyCodex =
    "#align(center + horizon)[#text(size: 11pt, fill: muted)[This Codex is empty.]]\n";

// A Typst string literal of the text, quotes included.
std::string literal(std::string_view text) { return "\"" + typeset::typst_string_literal(text) + "\""; }

// The text goes between the quotes unescaped. Callers pass what safe_color returned, which holds
// only "#" and hexadecimal digits.
std::string color(std::string_view hex) { return "rgb(\"" + std::string(hex) + "\")"; }

// A picture of the book the engine can show, recorded in the build's picture files; none for
// a name that is not in the picture folders or a file that does not decode (initials or nothing
// take its place rather than failing the whole export).
std::optional<fs::path> sheet_picture(typeset::BuildState& build, const CodexBook& book, std::string_view stored_name) {
  auto found = image_path(book.project_root, stored_name);
  if (!found || !typeset::looks_like_decodable_image(*found)) return std::nullopt;
  // Recorded only after both checks, so a picture that is turned down does not get into the
  // build's files.
  typeset::note_image_fs_root(build, *found);
  return found;
}

// With front matter a book called "Tides" is titled "Tides — Codex". Without it the first entry's
// name is the title, and the book's own title serves only when there is no entry or its name is
// blank.
std::string document_title(const CodexBook& book) {
  const std::string title = is_blank(book.title) ? "Codex" : std::string(tavlen::trim_white_space(book.title));
  if (book.front_matter) return title + " — Codex";
  if (!book.entries.empty() && !is_blank(book.entries.front().name)) return std::string(tavlen::trim_white_space(book.entries.front().name));
  return title;
}

// The preamble with each placeholder filled once, where it stands: a title that itself holds a
// placeholder's text stays as written.
std::string preamble(const CodexBook& book) {
  // The footer mark stands in content brackets, so it takes a whole string expression from tx. The
  // title mark already stands between quotes, so it takes the escaped text alone.
  const std::string footer = tx(is_blank(book.title) ? "Codex" : tavlen::trim_white_space(book.title));
  const std::string doc_title = typeset::typst_string_literal(document_title(book));
  std::string out(kPreamble);
  const std::string_view footer_mark = "__FOOTER__", title_mark = "__DOC_TITLE__";
  // The footer is filled first because its mark stands after the title's. The search for the title
  // mark then meets the real one before any footer text, and the search for the footer mark runs
  // before a title is in place. Both marks must stay in kPreamble: replace throws when find comes
  // back empty-handed.
  out.replace(out.find(footer_mark), footer_mark.size(), footer);
  out.replace(out.find(title_mark), title_mark.size(), doc_title);
  return out;
}

// Writes two pages without footers, the title page and the contents. It uses names such as faint,
// hair, lbl and mention, so the preamble must come before it.
void front_matter(std::string& out, const CodexBook& book) {
  out += "#page(footer: none)[\n";
  // The free height is shared as 1 to 1.35 with the spacer at the end of the page, so about 43% of
  // it lies above the title block, which sits a little over the middle.
  out += "  #v(1fr)\n";
  out += "  #align(center)[\n";
  out += "    #eyebrow(\"The Codex\", faint)\n";
  out += "    #v(14pt)\n";
  out += "    #text(font: \"Cormorant Garamond\", size: 42pt, weight: \"semibold\")[" + tx(tavlen::trim_white_space(book.title)) + "]\n";
  if (!is_blank(book.subtitle)) {
    out += "    #v(10pt)\n";
    out += "    #text(size: 12pt, style: \"italic\", fill: muted)[" + tx(tavlen::trim_white_space(book.subtitle)) + "]\n";
  }
  out += "    #v(18pt)\n";
  out += "    #line(length: 22%, stroke: 1pt + rgb(\"#8a7a63\"))\n";
  out += "  ]\n";
  out += "  #v(1.35fr)\n";
  out += "]\n";
  out += "#page(footer: none)[\n";
  out += "  #text(font: \"Cormorant Garamond\", size: 24pt, weight: \"semibold\")[Contents]\n";
  out += "  #v(6pt)\n";
  out += "  #line(length: 100%, stroke: 0.5pt + hair)\n";
  out += "  #v(16pt)\n";
  // Level 1 is a section and level 2 an entry, matching the headings that build_typst writes.
  // Changing a level there means changing these rules and the outline's depth.
  out += "  #show outline.entry.where(level: 1): it => block(above: 20pt, below: 9pt, lbl(it.element.body))\n";
  // The page number is the counter's value where the heading stands, so the contents show the same
  // numbers as the sheets' footers.
  out += "  #show outline.entry.where(level: 2): it => block(above: 7pt, below: 0pt, "
         "mention(it.element.body, counter(page).at(it.element.location()).first()))\n";
  out += "  #outline(title: none, depth: 2)\n";
  out += "]\n";
  // The first sheet is page 1, on the contents page as in the footers.
  out += "#counter(page).update(1)\n";
}

// Writes one argument of a surrounding grid call, hence the trailing comma and no "#" before the
// call. It works only between a grid's opening line and its closing bracket.
void vital_line(std::string& out, const SheetField& field) {
  out += "  vital(" + literal(field.label) + ", " + literal(tavlen::trim_white_space(field.value)) + "),\n";
}

// Writes the coloured rule and the tinted card: a picture or initials in a fixed 32mm column, the
// texts in the rest. The tints are lighter and darker forms of the one accent colour, which must
// be in the form safe_color returns.
void header_card(typeset::BuildState& build, std::string& out, const CodexBook& book, const SheetEntry& entry, const std::string& accent) {
  out += "#line(length: 100%, stroke: 2pt + " + color(accent) + ")\n";
  out += "#v(9pt)\n";
  out += "#block(width: 100%, fill: " + color(accent) + ".lighten(92%), radius: 4pt, inset: (x: 8mm, y: 7mm))[\n";
  out += "#grid(columns: (32mm, 1fr), column-gutter: 8mm, align: horizon,\n";
  // A portrait that is named but cannot be shown ends up like no portrait at all, and the initials
  // take its place.
  std::optional<fs::path> portrait = entry.portrait ? sheet_picture(build, book, *entry.portrait) : std::nullopt;
  if (portrait) {
    out += "  portrait-box(\"" + tpath(*portrait) + "\", 32mm),\n";
  } else {
    out += "  initials-box(" + literal(initials(entry.name, book.language)) + ", 32mm, " + color(accent) +
           ".lighten(78%), " + color(accent) + ".darken(12%)),\n";
  }
  // The second cell is a content block, so the calls inside it need "#" again, unlike the
  // arguments of the grid around it.
  out += "  [\n";
  if (!is_blank(entry.section)) {
    out += "    #eyebrow(" + literal(entry.section) + ", " + color(accent) + ".darken(18%))\n";
    out += "    #v(4pt, weak: true)\n";
  }
  out += "    #text(font: \"Cormorant Garamond\", size: 30pt, weight: \"semibold\", fill: ink)[" + tx(entry.name) + "]\n";
  if (!is_blank(entry.role)) {
    out += "    #v(6pt, weak: true)\n";
    out += "    #pill(" + literal(entry.role) + ", " + color(accent) + ")\n";
  }
  // Blank aliases would only add empty separators to the line.
  std::string aliases;
  for (const std::string& alias : entry.aliases) {
    if (is_blank(alias)) continue;
    if (!aliases.empty()) aliases += " · ";
    aliases += alias;
  }
  if (!aliases.empty()) {
    out += "    #v(7pt, weak: true)\n";
    // The aliases are joined first and escaped once, so the whole line is a single string
    // expression.
    out += "    #text(size: 9.5pt, style: \"italic\", fill: muted)[also known as " + tx(aliases) + "]\n";
  }
  if (!is_blank(entry.summary)) {
    out += "    #v(8pt, weak: true)\n";
    out += "    #text(size: 11pt, fill: ink.lighten(12%))[" + tx(tavlen::trim_white_space(entry.summary)) + "]\n";
  }
  out += "  ],\n";
  out += ")\n";
  out += "]\n";
}

// Each shown field becomes a cell of a three-column grid, filled row by row: four fields give a
// row of three and a row of one. The long mark plays no part here.
void identity(std::string& out, const SheetEntry& entry) {
  bool any = false;
  for (const SheetField& field : entry.identity) any = any || field_shown(field);
  // Leaves before the first rule is drawn, so an entry without shown facts does not get two lines
  // with nothing between them.
  if (!any) return;
  out += "#v(13pt)\n";
  out += "#line(length: 100%, stroke: 0.5pt + hair)\n";
  out += "#v(11pt)\n";
  out += "#grid(columns: (1fr, 1fr, 1fr), column-gutter: 7mm, row-gutter: 11pt,\n";
  for (const SheetField& field : entry.identity) {
    if (field_shown(field)) vital_line(out, field);
  }
  out += ")\n";
  out += "#v(11pt)\n";
  out += "#line(length: 100%, stroke: 0.5pt + hair)\n";
}

// Splits each group's shown fields into short ones, set in a two-column grid, and long ones, set
// below at full width. Order is kept within each kind only: long A, short B, long C print as B, A,
// C.
void groups(std::string& out, const SheetEntry& entry) {
  for (const SheetGroup& group : entry.groups) {
    // The pointers lead into the group's own fields, which stay unchanged while the group is
    // written, so no text is copied.
    std::vector<const SheetField*> short_fields, long_fields;
    for (const SheetField& field : group.fields) {
      if (field_shown(field)) (field.long_ ? long_fields : short_fields).push_back(&field);
    }
    if (short_fields.empty() && long_fields.empty()) continue;
    // A group without a title still gets a plain rule, which sets it off from the one before.
    if (!is_blank(group.title)) out += "#grouphead(" + literal(tavlen::trim_white_space(group.title)) + ")\n";
    else out += "#untitledhead()\n";
    if (!short_fields.empty()) {
      out += "#grid(columns: (1fr, 1fr), column-gutter: 8mm, row-gutter: 10pt,\n";
      for (const SheetField* field : short_fields) vital_line(out, *field);
      out += ")\n";
    }
    // The extra gap is needed only between the grid and the long fields, so both kinds must be
    // present.
    if (!short_fields.empty() && !long_fields.empty()) out += "#v(6pt)\n";
    for (const SheetField* field : long_fields) {
      // The value goes over as an array of paragraphs, since longfield loops over it. An empty
      // label is allowed: longfield then leaves out the label line.
      out += "#longfield(" + literal(field->label) + ", " + ts_array(paragraphs(field->value)) + ")\n";
    }
  }
}

// Usable pictures are collected first, so the heading and grid are written only when there is one
// to show. Each cell has the same height, and "cover" crops a picture that has another shape.
void gallery(typeset::BuildState& build, std::string& out, const CodexBook& book, const SheetEntry& entry) {
  std::vector<fs::path> found;
  for (const std::string& name : entry.gallery) {
    if (auto picture = sheet_picture(build, book, name)) found.push_back(*picture);
  }
  if (found.empty()) return;
  out += "#grouphead(\"Gallery\")\n";
  out += "#grid(columns: (1fr, 1fr, 1fr), column-gutter: 5mm, row-gutter: 5mm,\n";
  for (const fs::path& picture : found) {
    out += "  box(clip: true, radius: 3pt, width: 100%, height: 42mm, image(\"" + tpath(picture) +
           "\", width: 100%, height: 100%, fit: \"cover\")),\n";
  }
  out += ")\n";
}

// Goes over the chapters twice, since the summary line with the totals stands above the list.
// Counts of zero are left out of both: 3, 0 and 1 give "4 mentions across 2 chapters".
void mentions(std::string& out, const SheetEntry& entry) {
  // Wider than the counts it adds, because two chapters near the 32-bit limit would already
  // overflow a 32-bit total.
  std::uint64_t total = 0;
  std::size_t chapters = 0;
  for (const SheetAppearance& appearance : entry.appears_in) {
    if (appearance.count == 0) continue;
    total += appearance.count;
    ++chapters;
  }
  if (chapters == 0) return;
  out += "#grouphead(\"Mentions\")\n";
  out += "#text(font: \"Inter\", size: 8pt, fill: faint)[" + std::to_string(total) + (total == 1 ? " mention" : " mentions") +
         " across " + std::to_string(chapters) + (chapters == 1 ? " chapter" : " chapters") + "]\n";
  out += "#v(9pt)\n";
  out += "#grid(columns: (1fr, 1fr), column-gutter: 10mm, row-gutter: 7pt,\n";
  for (const SheetAppearance& appearance : entry.appears_in) {
    if (appearance.count == 0) continue;
    // The count is written as a bare number, because the preamble's mention turns it into text
    // itself.
    out += "  mention(" + literal(appearance.name) + ", " + std::to_string(appearance.count) + "),\n";
  }
  out += ")\n";
}

}  // namespace

// For use inside content brackets: "#" enters code and the quoted string shows as plain text, so a
// "*" or "#" in a name starts no markup. Where an argument is expected, literal is the one to use,
// since a "#" has no place there.
std::string tx(std::string_view text) { return "#\"" + typeset::typst_string_literal(text) + "\""; }

// Returns the escaped path without quotes, so the caller has to put them around it.
std::string tpath(const fs::path& path) { return typeset::typst_string_literal(tavlen::path_text(path)); }

// The comma after each item matters: in Typst ("a", ) is an array but ("a") is just a string, and
// a loop over that would go through its characters instead of its paragraphs. An empty list gives
// "()", an empty array.
std::string ts_array(const std::vector<std::string_view>& texts) {
  std::string out = "(";
  for (std::string_view text : texts) out += literal(text) + ", ";
  return out + ")";
}

// Takes the first letters of the first and last words in upper case: "old grey tower" gives "OT",
// "tower" gives "T", and a name of nothing but white space gives "·".
std::string initials(std::string_view name, std::string_view language) {
  // The walk below goes character by character, so invalid bytes are replaced before it starts.
  const std::string text = tavlen::is_valid_utf8(name) ? std::string(name) : tavlen::utf8_lossy(name);
  // The first character of each word, in order.
  std::vector<std::string> firsts;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // next_char moves i past one character, so the bytes from start to i are that whole character
    // even when it takes several.
    const char32_t c = document::next_char(text, i);
    if (tavlen::is_white_space(c)) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      firsts.push_back(text.substr(start, i - start));
    }
  }
  if (firsts.empty()) return "·";
  // The language goes along because capitals can depend on it, as with the Turkish dotted i.
  auto upper = [&](const std::string& character) { return tavlen::unicode_upper(character, language); };
  std::string out = upper(firsts.front());
  // Words in the middle are dropped, and a single word must not give its letter twice.
  if (firsts.size() >= 2) out += upper(firsts.back());
  return out;
}

// Writes the whole markup in reading order and, as it goes, records the pictures it uses in
// `build`. The preamble must come first, since the later parts call its functions and colours.
std::string build_typst(typeset::BuildState& build, const CodexBook& book) {
  std::string out = preamble(book);
  // A Typst show rule affects only what follows it, so this has to stand before the first heading.
  out += kHeadingRule;
  if (book.front_matter) front_matter(out, book);
  // Tested after the front matter, so an empty book still gets its title page and contents.
  if (book.entries.empty()) {
    out += kEmptyCodex;
    return out;
  }
  std::string section;
  bool first = true;
  for (const SheetEntry& entry : book.entries) {
    // The break goes between sheets only. The first one needs none, as it either opens the
    // document or follows the front matter's own pages.
    if (!first) out += "#pagebreak()\n";
    first = false;
    // A blank section is passed over without being remembered, so entries in A, blank, A give one
    // heading for A. A section that comes back after a different one is listed again.
    if (book.front_matter && entry.section != section && !is_blank(entry.section)) {
      section = entry.section;
      out += "#heading(level: 1)[" + tx(tavlen::trim_white_space(entry.section)) + "]\n";
    }
    // This heading is hidden and serves the contents page; the name the reader sees is drawn by
    // header_card.
    out += "#heading(level: 2)[" + tx(entry.name) + "]\n";
    const std::string accent = safe_color(entry.role_color);
    header_card(build, out, book, entry, accent);
    identity(out, entry);
    if (!is_blank(entry.description)) out += "#lede(" + ts_array(paragraphs(entry.description)) + ")\n";
    groups(out, entry);
    gallery(build, out, book, entry);
    mentions(out, entry);
  }
  return out;
}

// The font cache is only borrowed and must stay alive until the call returns.
tavlen::Result<std::string> build_pdf(const CodexBook& book, const fonts::FontCache* font_cache) {
  // Only the pictures this build records are readable by its world.
  typeset::BuildState build;
  // Has to run before the world is made, because it fills `build` with the pictures that the world
  // is then given.
  std::string markup = build_typst(build, book);
  auto compiled =
      typeset::compile_world_to_pdf(typeset::ProofWorld::make(std::move(markup), build, font_cache), engine::shared_host());
  if (!compiled) return compiled.take_error();
  // The print file's finishing pass, with no bleed: the boxes equal the page, the line breaks'
  // hyphens read as "-", and poppler's tools read it without a warning. A file it cannot re-open
  // is kept as the engine wrote it.
  (void)typeset::set_page_boxes(compiled->bytes, 0, false);
  return std::move(compiled->bytes);
}

// Hands the build to a worker and waits for it, so the calling thread is held until the
// typesetting is done. The outcome comes back through a promise, either as a result or as an
// exception.
tavlen::Status export_codex_pdf(registry::TaskRuntime* runtime, const fs::path& output_path, CodexBook book,
                                std::shared_ptr<const fonts::FontCache> font_cache) {
  if (!runtime) return err("The export could not be started: the worker pool is not running.");
  auto done = std::make_shared<std::promise<tavlen::Result<std::string>>>();
  std::future<tavlen::Result<std::string>> built = done->get_future();
  // The markup, the world and the typesetting run on one worker thread: the pictures the markup
  // records are those its world reads.
  runtime->post_blocking([done, book = std::move(book), font_cache = std::move(font_cache)] {
    try {
      done->set_value(build_pdf(book, font_cache.get()));
    } catch (...) {
      // Passes the exception on to the waiting thread. Without this the promise would be left
      // unset and the wait below would have nothing to end it.
      done->set_exception(std::current_exception());
    }
  });
  std::string pdf;
  try {
    // Waits for the worker and throws here whatever it caught, which is why the call stands inside
    // a try. An error returned by the build takes the other way and is passed on unchanged.
    tavlen::Result<std::string> typeset = built.get();
    if (!typeset) return typeset.take_error();
    pdf = std::move(*typeset);
  } catch (const std::exception& e) {
    return err(std::string("The export could not be started: ") + e.what());
  } catch (...) {
    return err("The export could not be started: the worker stopped unexpectedly.");
  }
  // Saving happens on the calling thread once the PDF is complete, so a failed build leaves an
  // existing file at the path as it was.
  if (Status saved = save_export_file(output_path, pdf); !saved) return err("Could not save the PDF: " + saved.error());
  return {};
}

}  // namespace tavlen::exports
