// Page counts of a book before anything is typeset: the printed book and the Word file, estimated
// from the walked sections and the print style. Pure functions in 32-bit floating point.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "compile/section.h"
#include "compile/section_bodies.h"
#include "document/tiptap.h"
#include "style/project_style.h"

namespace tavlen::compile {

namespace count_node_types {
// Adds 1 to `count` when the node's type is one of `names`, then walks every child, matching or
// not.
void walk(const document::TiptapNode& node, std::initializer_list<std::string_view> names, std::uint32_t& count);
}  // namespace count_node_types

// What the estimates count in the walked sections.
struct EstimateCounts {
  std::uint32_t words = 0;         // the sections' word counts
  std::uint32_t chapters = 0;      // sections that open a chapter
  std::uint32_t paragraphs = 0;    // "paragraph" nodes at any depth
  std::uint32_t scene_breaks = 0;  // "horizontalRule" and "sceneBreak" nodes at any depth
};
EstimateCounts estimate_counts(const std::vector<compile::Section>& sections);

// The typeset book's page count, at least 1.
std::uint32_t estimate_page_count(const std::vector<compile::Section>& sections,
                                  const style::ProjectStyleConfig& style);
// The same, reading the sections' parsed bodies.
std::uint32_t estimate_page_count(const std::vector<compile::Section>& sections, const style::ProjectStyleConfig& style,
                                  compile::SectionBodies& bodies);

// The Word file's page count, at least 1 (no style is read).
std::uint32_t estimate_docx_page_count(const std::vector<compile::Section>& sections);

// The words of a run of inline nodes: runs of non-white-space characters of each text node,
// added node by node (a word split across two text nodes counts twice); children are not visited.
std::uint32_t para_word_count(const std::vector<document::TiptapNode>& nodes);

}  // namespace tavlen::compile
