// An EPUB's content documents through the HTML content converter: pictures from the archive.
#include "import/epub_html.h"

#include "common/text.h"

namespace tavlen::import {

std::vector<TiptapNode> epub_html_to_tiptap(std::string_view html, std::string_view path, EpubPictureMap& pictures,
                                            EpubNotes& notes) {
  auto slash = path.rfind('/');
  std::string folder = slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
  auto resolve = [&pictures, folder](std::string_view href) -> std::optional<TiptapNode> {
    std::string reference = epub_percent_decode(href);
    if (reference.empty()) return std::nullopt;
    // A picture written into its address is left out, and said so as one the book could not give.
    if (tavlen::ascii_lower(std::string_view(reference).substr(0, 5)) == "data:") {
      if (pictures.bag) pictures.bag->count_left_out();
      return std::nullopt;
    }
    return epub_resolve_image(reference, folder, pictures);
  };
  return html_page_to_tiptap(html, path, resolve, notes);
}

std::vector<TiptapNode> epub_html_to_tiptap(std::string_view html, std::string_view path, EpubPictureMap& pictures) {
  EpubNotes notes = epub_find_notes({{path, html}});
  auto blocks = epub_html_to_tiptap(html, path, pictures, notes);
  TextBudget text;
  epub_place_notes(blocks, notes, &text);
  return blocks;
}

}  // namespace tavlen::import
