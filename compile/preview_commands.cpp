/*
 * Answers requests for page estimates, printed preview pages and the e-book proof of the open
 * book. Both previews run through one shared routine, which chooses the sections under the
 * database lock, releases it, and then hands each section with its citations to the writer it was
 * given. That routine returns pages grouped by section; the printed preview flattens them into a
 * list, while the proof also joins them into a single HTML page. Errors travel back as results at
 * every step, and the first one ends the call. The registered commands decode the arguments and
 * turn the answers into JSON.
 */
#include "compile/preview_commands.h"

#include <filesystem>
#include <mutex>

#include "common/text.h"
#include "compile/citation_sections.h"
#include "compile/manuscript_walk.h"
#include "compile/page_estimates.h"
#include "compile/preview_sections.h"
#include "fonts/custom_fonts.h"
#include "style/field_table.h"

namespace tavlen::compile {

namespace {

// What stands between the page's first "<body…>" and its last "</body>"; the whole page without.
std::string_view body_of(std::string_view page) {
  // Only the search uses the lower-case copy; its positions are then applied to the page itself,
  // so the text returned keeps its own letter case.
  const std::string lower = tavlen::ascii_lower(page);
  const auto open = lower.find("<body");
  // The tag's closing bracket is looked for from the tag on, so attributes of the body tag are
  // skipped with it.
  const auto open_end = open == std::string::npos ? open : lower.find('>', open);
  const auto close = lower.rfind("</body>");
  // An end tag that stands before the opening one also gives the whole page. For
  // "<body><p>a</p></body>" the bracket is at 5 and the end tag at 14, so 8 characters from
  // position 6 are returned.
  if (open_end == std::string::npos || close == std::string::npos || open_end + 1 > close) return page;
  return page.substr(open_end + 1, close - open_end - 1);
}

// The e-book proof's metadata when the call brings none.
CompileMeta proof_meta() {
  CompileMeta meta;
  meta.language = "en";
  meta.is_fiction = true;
  return meta;
}

// One preview of the open book: the sections of `doc_id` read under the database lock, then
// each handed to `writer` on the preview host with its citations numbered as in the book. The
// pages of every section shown, in order.
struct PreviewCall {
  // The record holds references, not copies, so what it is built from must outlive the call to
  // run_preview.
  const std::string& doc_id;
  const style::ProjectStyleConfig& style;
  const CompileMeta& meta;
  bool nested = false;
  float screen_scale = 1.0f;
  const std::optional<std::string>& title_image_path;
  // The document is looked for before the book's folder: the stand-by database of a window
  // without a book holds no documents, so only a document found there meets the folder's checks.
  bool document_first = false;
  fonts::FontAddress font_address = fonts::FontAddress::data;
};

// Errors come in a fixed order: document and folder first (which of the two leads depends on
// document_first), then a missing writer, then missing hosts. The writer runs only when all of
// these are there.
Result<std::vector<std::vector<std::string>>> run_preview(project::AppState& state, const PreviewCall& call,
                                                          const PreviewWriter& writer, const engine::Hosts& hosts,
                                                          const char* missing) {
  std::optional<PreviewChoice> choice;
  const auto choose = [&]() -> Status {
    // Held only while the sections are chosen, so the database is free for others while the writer
    // typesets.
    std::lock_guard lock(state.db_mutex);
    auto chosen = choose_preview_sections(state.db, call.doc_id, call.nested);
    if (!chosen) return chosen.take_error();
    choice = std::move(*chosen);
    return {};
  };
  if (call.document_first) {
    if (auto chosen = choose(); !chosen) return chosen.take_error();
  }
  auto folder = state.project_folder();
  if (!folder) return folder.take_error();
  const std::string project_folder = tavlen::path_text(*folder);
  if (!call.document_first) {
    if (auto chosen = choose(); !chosen) return chosen.take_error();
  }
  if (!writer) return err(std::string(missing));
  if (!hosts.previews || !hosts.exports) return err(std::string(engine::kNoHost));
  // A given title picture replaces the document's own.
  if (call.title_image_path) choice->section.title_image_path = *call.title_image_path;

  // This copy of the shared pointer keeps the font cache alive until the last section is written.
  const std::shared_ptr<const fonts::FontCache> font_cache = state.font_cache;
  const std::optional<std::filesystem::path> custom_dir = fonts::custom_fonts_dir_path();
  // Null when the choice needed no walk of the Draft. The pointer stays good because the choice
  // lives until this function returns.
  const std::vector<Section>* all = choice->walked.get();
  std::vector<std::vector<std::string>> shown;
  const auto show = [&](const Section& section) -> Status {
    // Citations are worked out for each section against the whole walked Draft, which is how a
    // section shown alone can carry the numbers it has in the book.
    const PreviewCitations citations =
        preview_citations(section, all, call.style, choice->citation_sources, *hosts.exports);
    auto pages = writer(PreviewInput{section, call.style, call.meta, project_folder, all, citations, font_cache,
                                     custom_dir, call.screen_scale, *hosts.previews, call.font_address});
    if (!pages) return pages.take_error();
    shown.push_back(std::move(*pages));
    return {};
  };
  // The nested list, when there is one, is shown in place of the chosen section, even if it is
  // empty.
  if (!choice->nested) {
    if (auto done = show(choice->section); !done) return done.take_error();
    return shown;
  }
  for (const Section& section : *choice->nested) {
    // One failing section fails the whole preview; pages already made for earlier sections are
    // dropped.
    if (auto done = show(section); !done) return done.take_error();
  }
  return shown;
}

constexpr const char* kNoPrintPreview = "The print preview is not available: this build has no PDF writer.";
constexpr const char* kNoProof = "The e-book preview is not available: this build has no EPUB writer.";

// An optional flag: absent and null read as false.
struct Flag {
  using stored = bool;
  registry::OptArg<bool> arg;
  // Two layers of optional are told apart here: an empty outer one means the argument could not be
  // decoded and is passed on as a failure, while an empty inner one means no flag was given and
  // becomes false.
  std::optional<stored> decode(const registry::CallView& view, std::string& error) const {
    auto value = arg.decode(view, error);
    if (!value) return std::nullopt;
    return value->value_or(false);
  }
  static bool pass(stored value) { return value; }
};

// "nested" and "linkFonts" as records of their own: an optional plain flag trips the compiler's
// uninitialised-value warning inside the argument decoding.
struct OptionalFlag {
  bool on = false;
};

// Runs only the plain bool reading and wraps its answer; a value that is no flag gives that
// reading's error.
Result<OptionalFlag> read_flag(const Json& value) {
  auto flag = registry::read_arg<bool>(value);
  if (!flag) return flag.take_error();
  return OptionalFlag{*flag};
}

}  // namespace

// Takes no lock of its own, so the caller must hold the database lock across the call. One walk of
// the Draft serves both estimates.
Result<Json> estimated_page_counts(project::Database& db) {
  auto sections = walk_draft_with_config(db);
  if (!sections) return sections.take_error();
  // An empty request brings no style of its own, so the book's stored one is used.
  style::ProjectStyleConfig style = style_for_export(CompileRequest{}, db);
  return Json{{"printPages", estimate_page_count(*sections, style)},
              {"docxPages", estimate_docx_page_count(*sections)}};
}

// Without metadata this takes a default CompileMeta, not the English fiction record that the proof
// falls back on. The folder is checked before the document, since document_first stays false.
Result<std::vector<std::string>> preview_section_svg(project::AppState& state, const std::string& doc_id,
                                                     const style::ProjectStyleConfig& style,
                                                     const std::optional<CompileMeta>& meta_arg, bool nested,
                                                     float screen_scale, const ExportWriters& writers) {
  const CompileMeta meta = meta_arg.value_or(CompileMeta{});
  // Empty, so run_preview leaves the document's own title picture in place.
  static const std::optional<std::string> kOwnTitlePicture;
  auto shown = run_preview(state, PreviewCall{doc_id, style, meta, nested, screen_scale, kOwnTitlePicture},
                           writers.pdf_preview, writers.engines, kNoPrintPreview);
  if (!shown) return shown.take_error();
  std::vector<std::string> pages;
  for (auto& section_pages : *shown) {
    // Sections in order, then pages in order within each, so the flat list reads like the book.
    for (auto& svg : section_pages) pages.push_back(std::move(svg));
  }
  return pages;
}

std::string join_proof_pages(const std::vector<std::string>& pages) {
  if (pages.empty()) return "";
  std::string inner;
  // Starts at the second page, because the first is kept whole as the frame for the others. With a
  // single page nothing is gathered and that page comes back unchanged.
  for (std::size_t i = 1; i < pages.size(); ++i) {
    inner += kProofNextMarker;
    inner += body_of(pages[i]);
  }
  std::string out = pages.front();
  // Looked for in the first page before anything is inserted, so end tags in the gathered text
  // cannot shift the place.
  const auto close = tavlen::ascii_lower(out).rfind("</body>");
  out.insert(close == std::string::npos ? out.size() : close, inner);
  return out;
}

Result<std::string> preview_section_proof(project::AppState& state, const ProofRequest& request,
                                          const ExportWriters& writers) {
  const CompileMeta meta = request.meta ? *request.meta : proof_meta();
  // Passes a fixed scale of 1 and asks for the document before the folder, so an unknown document
  // is reported as such even when no project is open.
  auto shown = run_preview(state, PreviewCall{request.doc_id, request.config, meta, request.nested, 1.0f,
                                              request.title_image_path, true, request.font_address},
                           writers.epub_preview, writers.engines, kNoProof);
  if (!shown) return shown.take_error();
  std::vector<std::string> pages;
  for (auto& section_pages : *shown) {
    for (auto& page : section_pages) pages.push_back(std::move(page));
  }
  return join_proof_pages(pages);
}

// Each preview handler captures its own copy of the writers, so the caller's record need not
// outlive this call. The decoders after a handler must stand in the order of its parameters.
void register_preview_commands(registry::Registry& registry, const ExportWriters& writers) {
  using registry::Runs;
  registry.add("get_estimated_page_counts", Runs::task,
               [](project::AppState& state) {
                 // Needed here because estimated_page_counts reads the database without locking.
                 std::lock_guard lock(state.db_mutex);
                 return estimated_page_counts(state.db);
               },
               registry::app_state());
  // Typesetting takes seconds, so the preview answers from the pool; the window's scale is read
  // on the main thread as the call arrives.
  registry.add("preview_section_svg", Runs::task,
               [writers](std::string doc_id, style::ProjectStyleConfig config, std::optional<CompileMeta> meta,
                         bool nested, float scale, project::AppState& state) -> Result<Json> {
                 // No lock is taken here: run_preview takes the database lock itself and gives it
                 // back before typesetting.
                 auto pages = preview_section_svg(state, doc_id, config, meta, nested, scale, writers);
                 if (!pages) return pages.take_error();
                 // Moved into the answer: a chapter's pages run to megabytes.
                 Json answer = Json::array();
                 for (std::string& page : *pages) answer.push_back(Json(std::move(page)));
                 return answer;
               },
               registry::arg<std::string>("docId"),
               registry::arg<style::ProjectStyleConfig>("config", style::read_style_config),
               registry::opt<CompileMeta>("meta", read_compile_meta), Flag{registry::opt<bool>("nested")},
               registry::window_scale(), registry::app_state());
  registry.add("preview_section_proof", Runs::task,
               [writers](project::AppState& state, std::string doc_id, style::ProjectStyleConfig config,
                         bool is_print, std::optional<CompileMeta> meta,
                         std::optional<std::string> title_image_path, std::optional<OptionalFlag> nested,
                         std::optional<OptionalFlag> link_fonts) -> Result<Json> {
                 // Filled by position, so the order must follow the fields of ProofRequest. An
                 // absent "nested" reads as false, and "linkFonts" gives local-file addresses only
                 // when it is present and true; otherwise the fonts go in as data.
                 ProofRequest request{std::move(doc_id), std::move(config), is_print, std::move(meta),
                                      std::move(title_image_path), nested && nested->on,
                                      link_fonts && link_fonts->on ? fonts::FontAddress::local_file
                                                                   : fonts::FontAddress::data};
                 auto page = preview_section_proof(state, request, writers);
                 if (!page) return page.take_error();
                 return Json(std::move(*page));
               },
               registry::app_state(), registry::arg<std::string>("docId"),
               registry::arg<style::ProjectStyleConfig>("config", style::read_style_config),
               registry::arg<bool>("isPrint"), registry::opt<CompileMeta>("meta", read_compile_meta),
               registry::opt<std::string>("titleImagePath"), registry::opt<OptionalFlag>("nested", read_flag),
               registry::opt<OptionalFlag>("linkFonts", read_flag));
}

}  // namespace tavlen::compile
