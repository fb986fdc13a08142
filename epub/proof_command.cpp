/*
 * Answers the proof command by choosing the sections to show, rendering each to a whole HTML page
 * and, for a nested proof, merging the pages into one. The command's handler turns its arguments
 * into a ProofRequest; preview_section_proof reads the database, gathers folders and fonts, and
 * renders. join_proof_pages then keeps the first page's head, so the later pages bring their
 * bodies but not their style sheets.
 */
#include "epub/proof_command.h"

#include <mutex>

#include "common/text.h"
#include "compile/preview_sections.h"
#include "epub/proof_page.h"
#include "fonts/custom_fonts.h"
#include "style/field_table.h"

namespace tavlen::epub {

namespace fs = std::filesystem;

namespace {

// What stands between the page's first "<body…>" and its last "</body>"; the whole page without.
std::string_view body_of(std::string_view page) {
  // Lowering ASCII letters keeps the length, so positions found in the lowered copy are valid in
  // the page itself.
  const std::string lower = tavlen::ascii_lower(page);
  const auto open = lower.find("<body");
  const auto open_end = open == std::string::npos ? open : lower.find('>', open);
  const auto close = lower.rfind("</body>");
  // The last test keeps a closing tag that stands before the opening one from making the length
  // below wrap around.
  if (open_end == std::string::npos || close == std::string::npos || open_end + 1 > close) return page;
  return page.substr(open_end + 1, close - open_end - 1);
}

compile::CompileMeta preview_meta() {
  compile::CompileMeta meta;
  meta.language = "en";
  meta.is_fiction = true;
  return meta;
}

// "nested" as a record of its own: an optional plain flag trips the compiler's uninitialised-value
// warning inside the argument decoding.
struct NestedFlag {
  bool on = false;
};

// A value that is no flag fails with the decoder's own error instead of counting as false.
Result<NestedFlag> read_nested(const Json& value) {
  auto flag = registry::read_arg<bool>(value);
  if (!flag) return flag.take_error();
  return NestedFlag{*flag};
}

}  // namespace

std::string join_proof_pages(const std::vector<std::string>& pages) {
  if (pages.empty()) return "";
  std::string inner;
  for (std::size_t i = 1; i < pages.size(); ++i) {
    inner += kProofNextMarker;
    inner += body_of(pages[i]);
  }
  std::string out = pages.front();
  const auto close = tavlen::ascii_lower(out).rfind("</body>");
  // Pages A, B and C become A's head and body, marker, B's body, marker, C's body, then A's
  // closing tags.
  out.insert(close == std::string::npos ? out.size() : close, inner);
  return out;
}

Result<std::string> preview_section_proof(project::AppState& state, const ProofRequest& request) {
  const compile::CompileMeta meta = request.meta ? *request.meta : preview_meta();
  std::optional<compile::PreviewChoice> choice;
  {
    // The lock covers the database read alone; rendering, which loads pictures and fonts, runs
    // after it is released and works on what was moved out.
    std::lock_guard lock(state.db_mutex);
    auto chosen = compile::choose_preview_sections(state.db, request.doc_id, request.nested);
    if (!chosen) return chosen.take_error();
    choice = std::move(*chosen);
  }
  // A given title picture replaces the document's own.
  if (request.title_image_path) choice->section.title_image_path = *request.title_image_path;

  auto folder = state.project_folder();
  if (!folder) return folder.take_error();
  const std::string pictures = tavlen::path_text(*folder / "Images");

  std::optional<std::string> custom_folder;
  if (auto dir = fonts::custom_fonts_dir_path()) custom_folder = tavlen::path_text(*dir);
  // The copied pointer keeps the font cache alive until the last page is rendered, as the renderer
  // gets it as a bare pointer.
  const std::shared_ptr<const fonts::FontCache> cache = state.font_cache;
  // This points into the choice, which must therefore stay in place while render is in use.
  const std::vector<compile::Section>* all = choice->walked ? &*choice->walked : nullptr;

  const auto render = [&](const compile::Section& section) {
    return render_proof_xhtml(ProofInput{section, request.config, pictures, pictures, meta, cache.get(),
                                                     custom_folder, all, choice->citation_sources});
  };
  if (!choice->nested) return render(choice->section);
  std::vector<std::string> pages;
  for (const compile::Section& section : *choice->nested) pages.push_back(render(section));
  return join_proof_pages(pages);
}

void register_proof_command(registry::Registry& registry) {
  using registry::arg;
  using registry::opt;
  registry.add("preview_section_proof", registry::Runs::task,
               [](project::AppState& state, std::string doc_id, style::ProjectStyleConfig config, bool is_print,
                  std::optional<compile::CompileMeta> meta, std::optional<std::string> title_image_path,
                  std::optional<NestedFlag> nested) -> Result<Json> {
                 // A missing "nested" argument counts as false, the same as one given as false.
                 ProofRequest request{std::move(doc_id), std::move(config), is_print, std::move(meta),
                                      std::move(title_image_path), nested && nested->on};
                 auto page = preview_section_proof(state, request);
                 if (!page) return page.take_error();
                 return Json(std::move(*page));
               },
               registry::app_state(), arg<std::string>("docId"),
               arg<style::ProjectStyleConfig>("config", style::read_style_config), arg<bool>("isPrint"),
               opt<compile::CompileMeta>("meta", compile::read_compile_meta), opt<std::string>("titleImagePath"),
               opt<NestedFlag>("nested", read_nested));
}

}  // namespace tavlen::epub
