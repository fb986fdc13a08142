// The preview pane's printed pages: one binder document (or the document with everything below
// it) typeset on its own with the book's print style, every page answered as an SVG document
// sized in the calling window's device pixels.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "compile/citation_sections.h"
#include "compile/compile_records.h"
#include "compile/run_compile.h"
#include "compile/section.h"
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// What one section's preview is typeset from.
struct SectionPreviewInput {
  const compile::Section& section;
  const style::ProjectStyleConfig& style;
  const compile::CompileMeta& meta;
  std::string project_folder;
  // The whole Draft when the preview walked it: citations and chapter numbers as in the book.
  const std::vector<compile::Section>* all_sections = nullptr;
  const compile::PreviewCitations& citations;
};

// The Typst source of one section on its own: the book's preamble, its first-paragraph and
// subheading functions, and the section's markup, page 1 being the section's first page. Fills
// the run record it is given.
std::string section_preview_source(TypstRun& run, const SectionPreviewInput& input);

// Typesets one section on `host` and answers its pages as SVG texts, their size in device pixels
// at `screen_scale` (at least 1). The error is the engine's messages.
tavlen::Result<std::vector<std::string>> build_section_svg_pages(
    const SectionPreviewInput& input, const std::shared_ptr<const fonts::FontCache>& font_cache,
    const std::optional<std::filesystem::path>& custom_fonts_dir, float screen_scale, engine::EngineHost& host);

// The pipeline's preview writer of printed pages.
tavlen::Result<std::vector<std::string>> preview_pages(const compile::PreviewInput& input);

}  // namespace tavlen::typeset
