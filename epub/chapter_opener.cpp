/*
 * Writes the opening of a section file as one growing string: head, opening tag, sink, then label,
 * ornament, number, title and picture as the style arranges them. chapter_opener_file leads: it
 * formats the number, hands it to build_chapter_above_and_title and places the two halves it gets
 * back around the picture. A background cover leaves that path and starts the file afresh, with
 * its label and number from bg_cover_overlay_above. The section element is left open for the
 * caller to fill and close.
 */
#include "epub/chapter_opener.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "bookparts/rtl.h"
#include "common/number_text.h"
#include "common/text.h"
#include "compile/section_text.h"
#include "epub/build_state.h"
#include "epub/picture_pages.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"
#include "style/chapter_header.h"
#include "style/colour_helpers.h"
#include "style/text_blocks.h"

namespace tavlen::epub {

using compile::Section;
using style::ProjectStyleConfig;

namespace {

// The ornament above the number: a picture, the glyph, or a plain rule. A picture the package
// lacks gives way to the glyph.
std::string ornament(EpubRun& run, const style::ChapterHeaderConfig& header) {
  if (!header.ornament_image.empty()) {
    const std::string file = last_path_component(header.ornament_image);
    // Asking has a side effect: a lacking picture is recorded in the run. The fall-through then
    // tries the glyph, and if that is empty too the chapter gets the plain rule.
    if (picture_in_package(run, file)) {
      return "\n  <div class=\"chapter-ornament\"><img src=\"../Images/" + xml_escape(file) +
             "\" alt=\"\" class=\"chapter-ornament-img\"/></div>";
    }
  }
  if (header.ornament.empty()) return "\n  <hr class=\"chapter-rule\"/>";
  return "\n  <div class=\"chapter-ornament\">" + xml_escape(header.ornament) + "</div>";
}

std::string sink(const ProjectStyleConfig& style) {
  return "\n  <div style=\"height: " + std::to_string(chapter_sink_em(style)) + "em;\" aria-hidden=\"true\"></div>";
}

// The head and opening tag of a background-cover chapter, then the cover with its title.
std::string background_cover_file(EpubRun& run, const Section& section, std::string_view opening_tag, const std::string& file,
                                  const ProjectStyleConfig& style, compile::ExportTarget target) {
  const auto& header = style.chapter_header;
  const BgCoverInk ink = BgCoverInk::from(style);
  const std::string number = format_chapter_number(run, section.chapter_number, header.number_format);
  const std::string overlay = bg_cover_overlay_above(style, number, ink);
  const std::string title = xml_escape(section.title);
  const std::string align = xml_escape(header.title_align);
  const bool kindle = target == compile::ExportTarget::kindle;
  const std::uint8_t opacity = header.bg_cover_image_opacity;
  // The Kindle branches below write no opacity declaration, so any fading must already be in the
  // file they show. Other targets show the original and fade it with ink.opacity.
  const std::string shown = kindle ? kindle_faded_copy(run, file, opacity) : file;  // Kindle: the faded copy
  // Starts again from the head, because the cover needs body and section without margins; nothing
  // of the caller's text, such as the sink, carries over.
  std::string out = xhtml_header(run, section.title, "body, section { margin: 0; padding: 0; }") + std::string(opening_tag);
  // The picture stands in for the heading, so the title survives as its alt text and neither label
  // nor number is written.
  if (header.hide_title_with_image) {
    return out + "\n  <div class=\"chapter-bg-cover-header\" style=\"margin:0 0 1.5em;\"><img src=\"../Images/" +
           xml_escape(shown) + "\" alt=\"" + title +
           "\" style=\"display:block;width:100%;height:auto;margin:0;" + (kindle ? "" : ink.opacity) + "\"/></div>";
  }
  const std::string heading = overlay + "<h1 style=\"color:" + ink.colour + ";margin:0;\">" + title + "</h1>";
  if (kindle) {
    return out + "\n  <div class=\"chapter-bg-cover-header\" style=\"background-image:url(../Images/" +
           xml_escape(shown) +
           ");background-size:cover;background-position:center;background-repeat:no-repeat;padding:3em 2em "
           "2.5em;text-align:" +
           align + ";\">\n    <div>\n      " + heading + "\n    </div>\n  </div>";
  }
  // Here the picture is an element lifted out of the flow, filling the relative box and clipped to
  // it. The text needs its own position and z-index: left unpositioned, it would be painted under
  // the absolute picture.
  return out +
         "\n  <div class=\"chapter-bg-cover-header\" style=\"position:relative;overflow:hidden;padding:3em 2em "
         "2.5em;text-align:" +
         align + ";\">\n    <img src=\"../Images/" + xml_escape(file) +
         "\" alt=\"\" aria-hidden=\"true\" style=\"position:absolute;top:0;left:0;width:100%;height:100%;object-fit:cover;" +
         ink.opacity + "\"/>\n    <div style=\"position:relative;z-index:2;\">\n      " + heading + "\n    </div>\n  </div>";
}

}  // namespace

int chapter_sink_em(const ProjectStyleConfig& style) {
  return style::ebook_chapter_drop_em(style.chapter_header.sink_pct, style.image.chapter_sink_min_em);
}

std::string format_chapter_number(EpubRun& run, std::optional<std::uint32_t> number, style::ChapterNumberFormat format) {
  if (!number) return "";
  switch (format) {
    case style::ChapterNumberFormat::hidden: return "";
    // Only this format depends on the book's direction; the spelled and Roman forms ignore the
    // run.
    case style::ChapterNumberFormat::arabic: return bookparts::rtl::digits(run.direction, std::to_string(*number));
    case style::ChapterNumberFormat::spelled_out: return style::spell_number_with_hundreds(*number);
    case style::ChapterNumberFormat::roman: return style::roman_numeral(*number);
    case style::ChapterNumberFormat::uppercase: return style::upper_words(style::spell_number_with_hundreds(*number));
  }
  return "";
}

std::string one_line_label(std::string_view label) {
  // Upper-casing must come before escaping: the other way round, the entity name amp would become
  // AMP, which XML does not define.
  return "<span class=\"chapter-label-inline\">" + xml_escape(tavlen::unicode_upper(label)) + "</span> ";
}

ChapterAboveAndTitle build_chapter_above_and_title(EpubRun& run, std::string_view number_text, std::string_view title,
                                                   const ProjectStyleConfig& style) {
  const auto& header = style.chapter_header;
  const std::string& label = header.chapter_label;
  const std::string number(number_text);
  // The label can share the number's line only if that line stands above the title. With label
  // Chapter, number 3 and title Home, sharing gives CHAPTER 3 over the heading Home; with
  // number_above_title off, the label keeps its own block and the heading reads 3 — Home.
  const bool inline_label =
      !label.empty() && header.number_above_title && header.label_number_one_line && !number.empty();
  ChapterAboveAndTitle out;
  if (!label.empty() && !number.empty() && !inline_label) {
    out.above += "\n  <div class=\"chapter-label\">" + xml_escape(label) + "</div>";
  }
  if (header.above == style::ChapterAbove::ornamental_rule) out.above += ornament(run, header);
  if (header.number_above_title) {
    if (!number.empty()) {
      out.above += "\n  <div class=\"chapter-number\">" + (inline_label ? one_line_label(label) : "") + number + "</div>";
    }
    out.title = "\n  <h1>" + xml_escape(title) + "</h1>";
  } else {
    out.title = "\n  <h1>" + (number.empty() ? "" : number + " — ") + xml_escape(title) + "</h1>";
  }
  return out;
}

BgCoverInk BgCoverInk::from(const ProjectStyleConfig& style) {
  BgCoverInk ink;
  ink.colour = style::hex_or_white(style.chapter_header.bg_cover_text_color);
  if (const auto opacity = style.chapter_header.bg_cover_image_opacity; opacity < 100) {
    // Dividing by 100.0 keeps the fraction; integer division would turn 60 into 0 and hide the
    // picture.
    ink.opacity = "opacity:" + fixed_f64(opacity / 100.0, 2) + ";";
  }
  return ink;
}

std::string bg_cover_overlay_above(const ProjectStyleConfig& style, std::string_view number_text, const BgCoverInk& ink) {
  if (number_text.empty()) return "";
  // Neither number_above_title nor the ornament plays a part here: over a cover the number goes
  // above the title whatever the style says. The colour is inline so that it wins over ordinary
  // rules of the sheet.
  const auto& header = style.chapter_header;
  const std::string number_open = "<div class=\"chapter-number\" style=\"color:" + ink.colour + ";\">";
  const std::string number(number_text);
  if (header.chapter_label.empty()) return number_open + number + "</div>";
  if (header.label_number_one_line) return number_open + one_line_label(header.chapter_label) + number + "</div>";
  return "<div class=\"chapter-label\" style=\"color:" + ink.colour + ";\">" + xml_escape(header.chapter_label) +
         "</div>" + number_open + number + "</div>";
}

std::string chapter_opener_file(EpubRun& run, const Section& section, std::string_view opening_tag, const ProjectStyleConfig& style,
                                compile::ExportTarget target) {
  const auto& header = style.chapter_header;
  const std::string number = format_chapter_number(run, section.chapter_number, header.number_format);
  const ChapterAboveAndTitle parts = build_chapter_above_and_title(run, number, section.title, style);
  std::string out = xhtml_header(run, section.title) + std::string(opening_tag) + sink(style);
  // These kinds stop at the heading, without label, ornament or picture. The heading can still
  // carry a number when number_above_title is off.
  if (section.kind == "teaser" || section.kind == "book_club" || section.kind == "acknowledgments") {
    return out + parts.title;
  }
  const auto file = section_picture_file(run, section);
  if (!file) return out + parts.above + parts.title;
  const std::string& position = header.chapter_image_position;
  // Leaves out behind, because the cover writes its own head and opening tag; joining the two
  // would give the file two heads.
  if (position == "Background Cover") return background_cover_file(run, section, opening_tag, *file, style, target);
  // The alt text is the title only when the picture replaces the heading; next to a heading it
  // stays empty, so the title is not read twice.
  const std::string figure = "<figure class=\"chapter-ornament\"><img src=\"../Images/" + xml_escape(*file) +
                             "\" alt=\"" + (header.hide_title_with_image ? xml_escape(section.title) : "") +
                             "\" style=\"width:" + std::to_string(style.doc_image_size) +
                             "%;max-width:100%;height:auto;\"/></figure>";
  if (header.hide_title_with_image) return out + "\n  " + figure;
  if (position == "Below Title") return out + parts.above + parts.title + "\n  " + figure;
  if (position == "Side-by-Side") {
    // Trimming takes off the newline and indent that parts.title begins with, so figure and
    // heading follow directly as the two items of the flex row.
    return out + "\n  <div style=\"display:flex;align-items:center;gap:1em;\">" + figure + tavlen::trimmed(parts.title) + "</div>";
  }
  // Any other position value ends here, with the picture between the number and the heading.
  return out + parts.above + "\n  " + figure + parts.title;
}

}  // namespace tavlen::epub
