/*
 * Builds Typst markup as strings for two jobs: marking a note where the text refers to it, and
 * wrapping content in an element's style. Stored note documents become inline markup first; the
 * marker function takes note text that is already markup. Endnotes share a counter and a list in
 * the run's markup state, so they are numbered in the order their markers are made.
 */
#include "typeset/notes_markup.h"

#include <algorithm>
#include <cmath>

#include "bookparts/rtl.h"
#include "document/tiptap.h"
#include "style/effective_fonts.h"
#include "style/json_numbers.h"
#include "typeset/typst_text.h"
#include "typeset/block_markup.h"
#include "typeset/markup_state.h"

namespace tavlen::typeset {

std::string note_marker_typst(TypstRun& run, std::string note, style::NoteStyle note_style) {
  if (note_style == style::NoteStyle::footnote) return "#footnote[" + note + "]";
  MarkupState& state = run.markup;
  // Counted before the test for links, so unlinked endnotes use up numbers too; footnotes have
  // already returned.
  std::uint32_t n = ++state.endnote_counter;
  std::string ascii = std::to_string(n);
  std::string shown = bookparts::rtl::digits(run.direction, ascii);
  if (!state.endnotes_linkable) return "#super[" + shown + "]";
  state.endnotes.emplace_back(n, std::move(note));
  // Labels keep ASCII digits whatever digits the reader sees. Typst refuses a link to an undefined
  // label, so the endnotes page must define `note-3` for marker 3; `note-ref-3` is the target for
  // a link back.
  return "#link(<note-" + ascii + ">)[#super[" + shown + "]]<note-ref-" + ascii + ">";
}

std::string render_note_content_typst(TypstRun& run, const std::string& note_json, const style::ProjectStyleConfig& style,
                                      const std::optional<std::string>& pictures_folder) {
  if (note_json.empty()) return {};
  document::TiptapDoc doc = document::TiptapDoc::parse(note_json);
  DepthGuard in_note(run.markup.note_body_depth);
  std::string out;
  bool any = false;
  for (const auto& block : doc.content) {
    // An empty first block still earns a space: "" and "b" give " b".
    if (any) out += ' ';
    out += typst_inline_slice(run, block.content, style, pictures_folder);
    any = true;
  }
  return out;
}

namespace {

// A "custom:" value is matched by stem against the book's body font, then its header font, then
// falls to the element's own font, and at last to body.
std::string element_family(const style::ElementStyle& element, const style::ProjectStyleConfig& style) {
  std::string value = element.font_family;
  constexpr std::string_view kCustom = "custom:";
  if (value.rfind(kCustom, 0) == 0) {
    std::string stem = value.substr(kCustom.size());
    if (style.custom_body_font && style.custom_body_font->stem == stem) value = "body";
    else if (style.custom_header_font && style.custom_header_font->stem == stem) value = "display";
    else if (element.custom_font) value = element.custom_font->display;
    else value = "body";
  }
  return style::font_stem_to_typst_name(value, style::effective_body_typst_name(style),
                                        style::effective_header_typst_name(style));
}

}  // namespace

std::string apply_element_style_gap(TypstRun& run, const style::ElementStyle& element, const style::ProjectStyleConfig& style,
                                    const std::string& content, bool gap) {
  using style::ElemAlignment;
  std::string args;
  if (element.font_family != "body") args += "font: \"" + typeset::typst_string_literal(element_family(element, style)) + "\", ";
  if (std::fabs(element.font_size_multiplier - 1.0f) > 0.001f) {
    args += "size: " + tavlen::fixed_f32(element.font_size_multiplier, 2) + "em, ";
  }
  if (element.italic) args += "style: \"italic\", ";
  if (element.bold) args += "weight: \"bold\", ";

  std::optional<std::string> align;
  switch (element.alignment) {
    case ElemAlignment::center:
    case ElemAlignment::center_block: align = "center"; break;
    // In Typst `end` follows the text direction, so this is the left side in right-to-left text.
    case ElemAlignment::right: align = run.direction.active ? "end" : "right"; break;
    default: break;
  }
  bool justify = element.alignment == ElemAlignment::justified;

  std::optional<std::pair<float, float>> spacing;  // (leading, spacing)
  // Typst's leading is the space between lines, so a line height of 1.4 gives 0.4em. Paragraph
  // spacing is then 0.8em with `gap`, at least 1.0em in block style, and 0.4em otherwise.
  if (element.line_height > 0) {
    float leading = std::max(element.line_height - 1.0f, 0.0f);
    if (gap) spacing = {{leading, leading + 0.4f}};
    else if (style.body_text.para_style == style::ParaStyle::block)
      spacing = {{leading, leading + std::max(style.body_text.spacing_em, 0.6f)}};
    else spacing = {{leading, leading}};
  } else if (gap) {
    float leading = std::max(style.body_text.line_height - 1.0f, 0.0f);
    spacing = {{leading, leading + 0.4f}};
  }

  std::string body;
  if (!args.empty()) body += "\n#set text(" + args + ")\n";
  if (spacing) {
    body += "#set par(leading: " + tavlen::fixed_f32(spacing->first, 2) + "em, spacing: " +
            tavlen::fixed_f32(spacing->second, 2) + "em)\n";
  }
  // Written even when false, so that justification set around the element does not carry into it.
  body += std::string("#set par(justify: ") + (justify ? "true" : "false") + ")\n";
  body += element.small_caps ? "#smallcaps[\n" + content + "\n]" : content;
  if (align) return "#align(" + *align + ")[\n" + body + "\n]";
  return "#[\n" + body + "\n]";
}

}  // namespace tavlen::typeset
