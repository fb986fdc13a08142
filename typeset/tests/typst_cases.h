// Shared cases of the Typst baking tests: the styles whose preambles are kept as goldens and
// compiled to PDF (the new style and one variant for each way the preamble or the element
// functions change shape), and cases of texts that generated Typst must and must not hold.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "typeset/typst_preamble.h"

namespace tavlen::typeset::testing {

using namespace style;

// Supplies table-driven cases as edits on a common base. Each variant carries a function that
// changes a default style and the book input in place; variant_setup applies it to new objects and
// returns the pair for a test to build from. The table itself is shared and read-only, so variants
// neither see nor build on one another's changes. The text check stands apart and works on
// whatever string a test has generated.
struct PreambleVariant {
  std::string name;  // also the golden's file name: "default.typ", a variant's difference "{name}.typ.diff"
  std::function<void(ProjectStyleConfig&, TypstPreambleInput&)> change;
  std::string body_font_ps = "EBGaramond";  // the PostScript stem pdffonts must list
};

// A 6 by 9 inch trim with 0.125 in bleed, as the whole-book build lays it out.
inline TypstPreambleInput book_input() {
  TypstPreambleInput input;
  input.author = "Ada Quill";
  input.title = "The Salt Road";
  const float bleed = 0.125f;
  // The values are positional, so they must follow the member order of page. With bleed they come
  // to 6.125, 9.25, 1.0, 1.375, 1.25 and 0.875: the second takes bleed twice, the fifth not at
  // all.
  input.page = {6.0f + bleed, 9.0f + 2 * bleed, 0.875f + bleed, 1.25f + bleed, 1.25f, 0.75f + bleed};
  return input;
}

// Sets only the direction flags; a variant that also needs a language, font or title for the
// script sets them itself.
inline void right_to_left(TypstPreambleInput& input) {
  input.direction.rtl_book = true;
  input.direction.rtl_active = true;
}

inline const std::vector<PreambleVariant>& preamble_variants() {
  // Built on the first call and kept for the whole run, so references to its entries stay valid.
  static const std::vector<PreambleVariant> variants = {
      {"default", [](ProjectStyleConfig&, TypstPreambleInput&) {}},
      {"no-heads-no-folios",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         s.print_specs.running_headers = false;
         s.print_specs.page_numbers = false;
       }},
      {"custom-centre-text",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         s.print_specs.running_header_content = RunningHeaderContent::custom;
         // In Typst $ opens math, // a comment and # code, so the text prints as written only if
         // these are escaped. The outer spaces show how the ends are treated.
         s.print_specs.header_center_text = "  Mine: $5 // #1 ";
         s.print_specs.header_separator = true;
       }},
      {"small-capitals",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         s.print_specs.header_small_caps = true;
         s.print_specs.running_header_content = RunningHeaderContent::author_title;
         s.print_specs.running_header_align = RunningHeaderAlign::inside;
         s.print_specs.running_header_font = BodyFont::lora;
       }},
      {"right-to-left",
       [](ProjectStyleConfig& s, TypstPreambleInput& in) {
         // Changes together with the "Amiri" after this function: that entry replaces the default
         // EBGaramond stem, which would no longer match the body font.
         s.body_font = BodyFont::amiri;
         s.book_metadata.language = "ar";
         s.chapter_header.title_align = "right";
         s.advanced_elements.verse.border_style = ElemBorderStyle::left;
         right_to_left(in);
         in.title = "\u0637\u0631\u064A\u0642 \u0627\u0644\u0645\u0644\u062D";
       },
       "Amiri"},
      {"arabic-indic-digits",
       [](ProjectStyleConfig& s, TypstPreambleInput& in) {
         s.print_specs.restart_numbering_at_chapter_one = false;
         // Set without the right-to-left flags, so the choice of digits is exercised apart from
         // the text direction.
         in.direction.digits = NumberDigits::arabic;
       }},
      {"backmatter-without-folios",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         s.print_specs.backmatter_page_numbers = false;
         s.print_specs.page_number_position = PageNumberPosition::center;
       }},
      {"folios-on-chapter-openers",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         s.print_specs.chapter_opener_page_numbers = true;
         s.print_specs.page_number_position = PageNumberPosition::inner;
       }},
      {"pt-br",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         // Typst takes language and region as separate settings, so a tag that holds both
         // exercises the split, here with the region in lower case.
         s.book_metadata.language = "pt-br";
         s.body_text.para_style = ParaStyle::block;
         s.body_text.text_align = "Justify";
       }},
      {"tinted-and-filled",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         auto& ae = s.advanced_elements;
         ae.blockquote.background_style = ElemBackground::tinted;  // empty colour: the accent
         ae.verse.background_style = ElemBackground::tinted;
         // Between them the colours here take three, six and eight hex digits, a word and no
         // value, so each form of input is met.
         ae.verse.background_color = "#abc";
         ae.inset_block.background_style = ElemBackground::filled;
         ae.inset_block.background_color = "#f4ecd8";
         ae.written_note.background_style = ElemBackground::filled;
         ae.written_note.background_color = "transparent";  // unreadable: the accent
         ae.conversation.background_style = ElemBackground::tinted;
         ae.conversation.background_color = "#11223344";
         s.colors.bg = "red";  // unreadable: the new style's page colour
       }},
      {"border-kinds",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         auto& ae = s.advanced_elements;
         ae.verse.border_style = ElemBorderStyle::left;
         ae.attribution.border_style = ElemBorderStyle::solid;
         ae.attribution.border_color = "#334455";
         ae.inset_block.border_style = ElemBorderStyle::dashed;
         ae.inset_block.border_width = 0.75f;
         ae.written_note.border_style = ElemBorderStyle::dotted;
         ae.written_note.border_radius = 4.0f;
         ae.conversation.border_style = ElemBorderStyle::solid;
         ae.conversation.border_radius = 6.0f;
         ae.blockquote.border_style = ElemBorderStyle::left;
         ae.blockquote.border_width = 2.0f;
       }},
      {"center-block",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         auto& ae = s.advanced_elements;
         // Pointers let the loop change the style's own elements; a list of values would change
         // copies. The conversation element is not in the list and gets only a line height.
         for (ElementStyle* e : {&ae.verse, &ae.attribution, &ae.inset_block, &ae.written_note, &ae.blockquote}) {
           e->alignment = ElemAlignment::center_block;
           // A fraction shows how the percentage is written out: rounding to a whole number would
           // give 81, cutting off 80.
           e->width_percent = 80.6f;
           e->line_height = 1.4f;
         }
         ae.conversation.line_height = 1.3f;
       }},
      {"right-to-left-blockquote",
       [](ProjectStyleConfig& s, TypstPreambleInput& in) {
         auto& q = s.advanced_elements.blockquote;
         // Unequal margins make a swap of left and right visible; with equal ones both readings
         // would give the same output.
         q.margin_left_em = 2.0f;
         q.margin_right_em = 0.0f;
         q.alignment = ElemAlignment::right;
         q.border_style = ElemBorderStyle::left;
         right_to_left(in);
       }},
      {"multipliers",
       [](ProjectStyleConfig& s, TypstPreambleInput&) {
         // The two factors lie 0.0005 and 0.002 away from 1, so a tolerance between those, say
         // 0.001, would treat the first as unscaled and the second as scaled.
         s.advanced_elements.verse.font_size_multiplier = 1.0005f;
         s.advanced_elements.blockquote.font_size_multiplier = 1.002f;
         s.advanced_elements.attribution.small_caps = true;
         s.advanced_elements.attribution.italic = true;
         s.advanced_elements.inset_block.bold = true;
         s.advanced_elements.inset_block.font_family = "sans";
         s.advanced_elements.written_note.font_family = "display";
         s.header_font = header_font(BodyFont::lora);
       }},
  };
  return variants;
}

// The variant's style and call.
inline std::pair<ProjectStyleConfig, TypstPreambleInput> variant_setup(const PreambleVariant& v) {
  ProjectStyleConfig style;
  TypstPreambleInput input = book_input();
  // Runs after book_input, so a variant can override the shared title or direction.
  v.change(style, input);
  return {style, input};
}

// Checks that a generated text holds every text of `present` and none of `absent`.
inline void expect_texts(const std::string& text, const std::vector<std::string>& present,
                         const std::vector<std::string>& absent) {
  // Plain substring search, so case and spacing count. EXPECT lets the loop go on and report every
  // mismatch in one run. An empty string is found in any text: it passes here and fails in the
  // absent list.
  for (const auto& t : present) EXPECT_NE(text.find(t), std::string::npos) << "missing: " << t;
  for (const auto& t : absent) EXPECT_EQ(text.find(t), std::string::npos) << "present: " << t;
}

}  // namespace tavlen::typeset::testing
