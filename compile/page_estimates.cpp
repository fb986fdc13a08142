/*
 * Estimates how many pages a book fills from counts and type measurements, without laying out a
 * page. Sections are first reduced to words, chapters, paragraphs and breaks. The styled estimate
 * turns trim, margins and font sizes into characters per line and lines per page, then adds
 * fractional pages for each kind of content; the docx estimate does the same with fixed figures.
 * Both round only once, at the end, in whole_pages.
 */
#include "compile/page_estimates.h"

#include <algorithm>
#include <cmath>

#include "bookparts/special_page.h"
#include "common/text.h"
#include "document/unicode_chars.h"
#include "style/print_specs.h"

namespace tavlen::compile {

namespace count_node_types {
// Adds to `count` without resetting it, so one total can run over many nodes; the caller starts it
// at zero. A node that matches still has its children searched.
void walk(const document::TiptapNode& node, std::initializer_list<std::string_view> names, std::uint32_t& count) {
  std::string_view type = node.type.name();
  if (std::find(names.begin(), names.end(), type) != names.end()) ++count;
  for (const auto& child : node.content) walk(child, names, count);
}
}  // namespace count_node_types

namespace {

// The nodes of the given types in every section's content (invalid content counts as empty).
std::uint32_t count_in_sections(const std::vector<compile::Section>& sections, compile::SectionBodies& bodies,
                                std::initializer_list<std::string_view> names) {
  std::uint32_t count = 0;
  for (const auto& section : sections) {
    const document::TiptapDoc& doc = bodies.of(section.content);
    for (const auto& node : doc.content) count_node_types::walk(node, names, count);
  }
  return count;
}

struct BookCounts {
  std::uint32_t words = 0;     // W
  std::uint32_t chapters = 0;  // C
};

BookCounts book_counts(const std::vector<compile::Section>& sections) {
  BookCounts counts;
  for (const auto& section : sections) {
    counts.words += section.word_count;  // wraps as 32-bit unsigned, like the stored counts
    if (section.opens_chapter) ++counts.chapters;
  }
  return counts;
}

// The lines beyond the first that the chapter titles need at `per_line` characters a line.
float title_overflow_lines(const std::vector<compile::Section>& sections, float per_line) {
  float lines = 0.0f;
  for (const auto& section : sections) {
    if (!section.opens_chapter) continue;
    // The length is taken after decoding to 32-bit characters, so an accented letter is not
    // counted as several bytes. At 35 characters a line, a title of 80 needs 3 lines and adds 2;
    // an empty one would give -1, which the clamp makes 0.
    auto n = static_cast<float>(document::to_u32(section.title).size());
    lines += std::max(std::ceil(n / per_line) - 1.0f, 0.0f);
  }
  return lines;
}

// Pages held by full-page pictures: a spread 2, a single page 1, plus half a page unless the
// picture begins on the next page.
float full_page_picture_pages(const std::vector<compile::Section>& sections) {
  float pages = 0.0f;
  for (const auto& section : sections) {
    if (section.kind != "full_page_image") continue;
    if (!section.title_image_path || section.title_image_path->empty()) continue;
    auto page = bookparts::FullPageImage::from_content(section.content);
    pages += page.span == bookparts::FullPageImage::Span::spread ? 2.0f : 1.0f;
    if (page.begin_on != bookparts::FullPageImage::BeginOn::next) pages += 0.5f;
  }
  return pages;
}

// The sum rounded up, at least 1; not a number gives 1, and the top of the range saturates.
std::uint32_t whole_pages(float sum) {
  float pages = std::ceil(sum);
  // Written as a negation because any comparison with NaN is false. Both range checks must precede
  // the cast, which is undefined for NaN or a value too large.
  if (!(pages >= 1.0f)) return 1;
  if (pages > 4294967040.0f) return 4294967295u;
  return static_cast<std::uint32_t>(pages);
}

}  // namespace

EstimateCounts estimate_counts(const std::vector<compile::Section>& sections) {
  BookCounts counts = book_counts(sections);
  compile::SectionBodies bodies;
  return EstimateCounts{counts.words, counts.chapters, count_in_sections(sections, bodies, {"paragraph"}),
                        count_in_sections(sections, bodies, {"horizontalRule", "sceneBreak"})};
}

std::uint32_t estimate_page_count(const std::vector<compile::Section>& sections,
                                  const style::ProjectStyleConfig& style) {
  compile::SectionBodies bodies;
  return estimate_page_count(sections, style, bodies);
}

std::uint32_t estimate_page_count(const std::vector<compile::Section>& sections, const style::ProjectStyleConfig& style,
                                  compile::SectionBodies& bodies) {
  const auto& specs = style.print_specs;
  const auto& body = style.body_text;
  // The average character width as a share of the font size; hyphenated, justified text gets 0.48
  // * 0.98 = 0.4704.
  float cw = body.hyphenate ? 0.48f : 0.5f;
  if (body.text_align == "justify") cw = cw * 0.98f;

  style::PageTrim trim = style::page_trim(specs.page_size);
  float tx = trim.width_in - specs.margin_inner_in - specs.margin_outer_in;
  float ty = trim.height_in - specs.margin_top_in - specs.margin_bottom_in;

  BookCounts counts = book_counts(sections);
  auto W = static_cast<float>(counts.words);
  auto C = static_cast<float>(counts.chapters);
  auto P = static_cast<float>(count_in_sections(sections, bodies, {"paragraph"}));
  auto B = static_cast<float>(count_in_sections(sections, bodies, {"horizontalRule", "sceneBreak"}));

  // Paragraph spacing in body lines: 100 block paragraphs at 0.5 em are raised to 0.6, and at line
  // height 1.5 add 40 lines.
  float Lp = body.para_style == style::ParaStyle::block
                 ? P * std::max(body.spacing_em, 0.6f) / body.line_height
                 : 0.0f;
  float ct = std::max(0.7f * tx * 72.0f / (cw * style.header_font_size), 5.0f);
  float T = title_overflow_lines(sections, ct);
  float F = full_page_picture_pages(sections);

  // Inches become points at 72 each. A text area 4.75 by 7.5 inches at 11 pt, width 0.5 and line
  // height 1.4 gives about 62 characters and 35 lines, so some 363 words a page at six characters
  // a word. The floors keep the divisors positive even when margins exceed the trim.
  float cpl = std::max(tx * 72.0f / (style.body_size_pt * cw), 30.0f);
  float lpp = std::max(ty * 72.0f / (style.body_size_pt * body.line_height), 10.0f);
  float wpp = lpp * cpl / 6.0f;

  // A sink of 30 percent makes each chapter cost 0.8 page.
  float sum = C * (static_cast<float>(style.chapter_header.sink_pct) / 100.0f + 0.5f);
  sum += W / std::max(wpp, 150.0f);
  sum += (Lp + B * (2.0f * style.scene_break.spacing_em / body.line_height + 1.0f)) / lpp;
  // Title lines are taller than body lines, so they are converted to body lines before dividing by
  // the page's lines.
  sum += (T * (style.header_font_size * 1.15f) / (style.body_size_pt * body.line_height)) / lpp;
  sum += F;
  return whole_pages(sum);
}

std::uint32_t estimate_docx_page_count(const std::vector<compile::Section>& sections) {
  BookCounts counts = book_counts(sections);
  auto W = static_cast<float>(counts.words);
  auto C = static_cast<float>(counts.chapters);
  compile::SectionBodies bodies;
  auto B = static_cast<float>(count_in_sections(sections, bodies, {"horizontalRule", "sceneBreak"}));
  float Td = title_overflow_lines(sections, 35.268753f);
  // For example, 90000 words and 30 chapters without breaks or long titles give 276.5 + 24.9,
  // rounded up to 302.
  float sum = W / 325.4802f;
  sum += C * 0.83000004f;
  sum += B * 0.5f / 29.07f;
  sum += Td * 16.0f / 24.0f / 29.07f;
  return whole_pages(sum);
}

std::uint32_t para_word_count(const std::vector<document::TiptapNode>& nodes) {
  std::uint32_t words = 0;
  for (const auto& node : nodes) {
    if (!node.text) continue;
    bool in_word = false;
    for (char32_t c : document::to_u32(*node.text)) {
      // A word is counted at its first character, so runs of spaces add nothing.
      bool space = tavlen::is_white_space(c);
      if (!space && !in_word) ++words;
      in_word = !space;
    }
  }
  return words;
}

}  // namespace tavlen::compile
