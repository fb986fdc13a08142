// The print file: the bleed the book needs, the book source (built twice for forced edges, whose
// slices depend on the page count), the compile on the export host, PDF or PDF/A-2b, the page
// boxes and the warnings of the build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "compile/compile_records.h"
#include "compile/run_compile.h"
#include "compile/section.h"
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "style/project_style.h"
#include "typeset/book_parts.h"
#include "typeset/engine_world.h"

namespace tavlen::typeset {

enum class PdfStandard { none, a_2b };

// The style with the bleed switched on where the book prints to the edge (a picture behind the
// pages or on the fore-edge, a coloured page, a full-bleed title page or chapter picture), else
// with the bleed set to 0. A style that has the bleed on stays as it is.
style::ProjectStyleConfig with_effective_bleed(const style::ProjectStyleConfig& style,
                                               const std::vector<compile::Section>& sections);

// Chapters placed above the last front-matter section, when numbering restarts at chapter one.
std::vector<compile::ExportWarning> chapter_order_warnings(const style::ProjectStyleConfig& style,
                                                           const std::vector<compile::Section>& sections);

struct CompiledPdf {
  std::string bytes;
  // A book typeset in parts is joined into this file, beside the output and with its page boxes,
  // in place of `bytes`.
  std::filesystem::path file;
  std::uint32_t page_count = 0;
  std::vector<tavlen::Json> queried;  // the answers to the compile's queries
  std::uint32_t parts = 1;            // the typesettings whose files were joined
};

// Typesets a world on `host` (the host of exports) as plain PDF or under a standard, answering
// `queries` of the typeset document beside it. The error is the engine's messages, or "Cannot
// request A_2b: ..." / "This book cannot be written as A_2b: ...".
tavlen::Result<CompiledPdf> compile_world_to_pdf(ProofWorld world, engine::EngineHost& host,
                                                 PdfStandard standard = PdfStandard::none,
                                                 std::vector<std::string> queries = {});

struct BuiltPdf {
  std::vector<compile::ExportWarning> warnings;
  std::uint32_t page_count = 0;
  std::uint32_t parts = 1;  // a long book is typeset in parts (book_parts.h)
};

// Builds the book with the export's decisions, parsed bodies (none: parsed here) and citation plan
// on `host` and writes it to the request's output path; a book of more than `part_words` words in
// parts of about as many.
tavlen::Result<BuiltPdf> build_pdf_file(const compile::CompileRequest& request,
                                        const std::vector<compile::Section>& sections,
                                        const style::ProjectStyleConfig& style, const compile::BookFacts& facts,
                                        const compile::SectionBodies* bodies, const fonts::FontCache* font_cache,
                                        PdfStandard standard,
                                        const std::optional<citations::CitationPlan>& citation_plan,
                                        engine::EngineHost& host, std::uint64_t part_words = kPartWords);

// The same as plain PDF with the plan of the request's sources, both on `host`, answering the
// written book's page count.
tavlen::Result<std::uint32_t> build_pdf_with_page_count(const compile::CompileRequest& request,
                                                        const std::vector<compile::Section>& sections,
                                                        const style::ProjectStyleConfig& style,
                                                        const fonts::FontCache* font_cache, engine::EngineHost& host);

// Builds the book with the plan of the request's sources, both on `host`, and writes it to the
// request's output path; answers the warnings.
tavlen::Result<std::vector<compile::ExportWarning>> build_pdf_to_standard(
    const compile::CompileRequest& request, const std::vector<compile::Section>& sections,
    const style::ProjectStyleConfig& style, const fonts::FontCache* font_cache, PdfStandard standard,
    engine::EngineHost& host);

// The source beside the output for whoever debugs a book or a preview: in the private folder,
// never in the shared temporary folder. A failure to write it is ignored.
void write_debug_copy(const std::string& source);

// The pipeline's writer for "pdf" and "pdfa".
compile::ExportWriter pdf_writer();

}  // namespace tavlen::typeset
