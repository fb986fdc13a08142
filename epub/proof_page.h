// The proof page: one section rendered the way an e-book reader shows it, as one complete HTML
// page. The style sheet is inline with every font it names as a data address, and every picture is
// a data URI, so the page needs nothing beside itself; the window's page names the font files by
// the addresses its local-file route serves instead, so that it loads each once and not with every
// page. The renderers are the package's own, so the preview and the package agree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compile/citation_sections.h"
#include "compile/compile_records.h"
#include "compile/run_compile.h"
#include "compile/section.h"
#include "fonts/font_cache.h"
#include "style/project_style.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// What one proof page is rendered from. The two picture folders are usually the same: the
// project's "Images" folder.
struct ProofInput {
  const compile::Section& section;
  const style::ProjectStyleConfig& style;
  std::string body_picture_folder;  // pictures inside the section's text
  std::string page_picture_folder;  // title, part and full-page pictures, opener pictures, author photo
  const compile::CompileMeta& meta;
  const fonts::FontCache* font_cache = nullptr;  // none: the sheet keeps no font faces
  std::optional<std::string> custom_font_folder;
  const std::vector<compile::Section>* all_sections = nullptr;  // the book in order, when known
  const compile::PreviewCitations& citations;  // the section's citations, numbered as in the book
  fonts::FontAddress font_address = fonts::FontAddress::data;  // how the style sheet names font files
};

// The finished page: the raw page with the picture addresses the embedding left turned into data
// URIs (emptied when the picture does not load), without the addresses of links that lead outside
// it, with its long heading words softened (the metadata language, "en" when empty) and, in a
// right-to-left book, dir="rtl" class="se-rtl" on its html element.
// Renders in a run record of its own; never fails.
std::string render_proof_xhtml(const ProofInput& input);

// The pipeline's preview writer of the e-book proof: the one page of the section, its pictures
// from the book's "Images" folder.
Result<std::vector<std::string>> proof_pages(const compile::PreviewInput& input);
// The page before the heading pass.
std::string render_proof_xhtml_raw(EpubRun& run, const ProofInput& input);

// The preview style sheet: the e-book sheet with the CSS initial-letter caps, its font files
// named by the font cache's addresses of the kind asked for, and the right-to-left and digit
// additions of the run's book.
std::string proof_style_sheet(EpubRun& run, const style::ProjectStyleConfig& style, const fonts::FontCache* cache,
                              const std::optional<std::string>& custom_font_folder,
                              fonts::FontAddress address = fonts::FontAddress::data);

// A picture of the preview: the project's picture lookup from the folder's parent, else the file
// of that name in the folder itself.
std::optional<std::filesystem::path> resolve_preview_image(const std::filesystem::path& folder,
                                                           std::string_view name);

struct PreviewPicture {
  std::string base64;
  std::string media_type;
};
// The picture named by the last component of `path`, read whole and, when larger than `kCoverCap`
// on a side, scaled down to it; none when its name is empty or not UTF-8, or it cannot be found
// or read.
std::optional<PreviewPicture> load_preview_picture(const std::filesystem::path& folder, std::string_view path);

// "<img src=\"data:{type};base64,{data}\" alt=\"{escaped alt}\"/>"
std::string preview_img_element(std::string_view alt, const PreviewPicture& picture);

// Every picture reference of the text (src or xlink:href naming a stored picture, bare or under
// "../Images/") turned into a data URI of the file in `folder`; a picture that cannot be found or
// read leaves an empty attribute, so the page never points outside itself.
std::string embed_body_images_as_data_uris(std::string_view html, const std::filesystem::path& folder);

}  // namespace tavlen::epub
