/*
 * Renders one section as a stand-alone HTML page whose fonts and pictures are embedded as data
 * URIs. The run record is set first, because the style sheet and the text builders read direction,
 * language and counters from it; then the section's kind selects a builder, with the chapter-like
 * page as the fallback. The raw page afterwards passes through steps that embed the remaining
 * pictures, drop links leading outside, treat long heading words and mark a right-to-left book.
 * Footnote asides wait in the run until the page that collected them asks for them.
 */
#include "epub/proof_page.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "bookparts/special_page.h"
#include "citations/builtin_styles.h"
#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/number_text.h"
#include "common/text.h"
#include "compile/book_facts.h"
#include "compile/citation_sections.h"
#include "compile/section_text.h"
#include "document/tiptap.h"
#include "epub/block_xhtml.h"
#include "epub/build_state.h"
#include "epub/chapter_opener.h"
#include "epub/contents_pages.h"
#include "epub/epub_package.h"
#include "epub/first_paragraph.h"
#include "epub/font_face_pruning.h"
#include "epub/heading_hyphens.h"
#include "epub/index_page.h"
#include "epub/note_refs.h"
#include "epub/part_pages.h"
#include "epub/picture_optimise.h"
#include "epub/references_xhtml.h"
#include "epub/rtl_marks.h"
#include "epub/section_files.h"
#include "epub/special_pages.h"
#include "epub/xml_escape.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_lookup.h"
#include "pictures/picture_sniff.h"
#include "style/colour_helpers.h"
#include "style/effective_fonts.h"
#include "epub/epub_css.h"
#include "style/text_blocks.h"

namespace tavlen::epub {

namespace fs = std::filesystem;
using compile::Section;
using style::ProjectStyleConfig;

namespace {

// This leaves the style element open: the style sheet follows directly, and kEndHead closes it and
// opens the body. A page built from these pieces needs them in that order.
constexpr std::string_view kHead = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"UTF-8\">\n<style>";
constexpr std::string_view kEndHead = "\n</style></head>\n<body>";
constexpr std::string_view kEnd = "</body></html>";
constexpr std::string_view kWholePage =
    "\nhtml, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; }\n";
constexpr std::string_view kPlaceholderStyle = "<p style=\"font-style:italic;opacity:0.6;\">";

std::string fixed(float value, int decimals) { return fixed_f32(value, decimals); }

// The shortest decimal that reads back as the same float (0.5, 2, 1.25).
std::string shortest(float value) {
  // The shortest form of a float is far below 48 characters, so the conversion cannot run out of
  // room and its error code is not read.
  char text[48];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

void replace_all(std::string& text, std::string_view find, std::string_view replace) {
  // An empty search text is found at any position, so the loop would not end.
  if (find.empty()) return;
  // The search goes on behind the inserted text, so a replacement that contains the text sought is
  // not replaced again.
  for (auto at = text.find(find); at != std::string::npos; at = text.find(find, at + replace.size())) {
    text.replace(at, find.size(), replace);
  }
}

// The pairs are applied one after another to the same text, so a later pair also sees what an
// earlier one put in.
void substitute(std::string& css, const std::vector<fonts::CssSubstitution>& pairs) {
  for (const auto& pair : pairs) replace_all(css, pair.find, pair.replace);
}

// A font face whose file the cache could not give would still name "../fonts/", which a page
// standing alone cannot reach: such rules are left out.
std::string without_unreachable_faces(std::string css) {
  std::size_t at = 0;
  while ((at = css.find("@font-face", at)) != std::string::npos) {
    const auto open = css.find('{', at);
    // A rule whose block has no end stops the walk, and the rest of the sheet stays as it is.
    const auto close = open == std::string::npos ? open : css_block_end(css, open);
    if (close == std::string::npos) break;
    std::size_t end = close + 1;
    if (end < css.size() && css[end] == '\n') ++end;
    // When the address does not occur, find gives npos, which is greater than any position, and
    // the rule is kept. One package address among several sources is enough to drop the whole
    // rule. After an erase the position stays, since the next rule has moved up to it.
    if (css.find("../fonts/", at) < close) {
      css.erase(at, end - at);
    } else {
      at = end;
    }
  }
  return css;
}

// The extra rules follow the style sheet, so at equal specificity they win over it. Callers rely
// on this to replace the sheet's body padding and height.
std::string page(std::string_view css, std::string_view extra, std::string_view body) {
  return std::string(kHead) + std::string(css) + std::string(extra) + std::string(kEndHead) + std::string(body) +
         std::string(kEnd);
}

std::string plain_page(std::string_view css, std::string_view body) { return page(css, "", body); }

std::string full_height_page(std::string_view css, std::string_view body) {
  return page(css, "\nhtml, body { padding: 0; height: 100%; }", body);
}

// A page that only shows one picture ("cover" and "full page"): no style sheet.
std::string picture_only_page(std::string_view img_rule, std::string_view img) {
  return std::string(kHead) + std::string(kWholePage) +
         "body { display: flex; align-items: center; justify-content: center; }\nimg { " + std::string(img_rule) +
         " object-fit: contain; display: block; }" + std::string(kEndHead) + std::string(img) + std::string(kEnd);
}

constexpr std::string_view kNoPicturePage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"UTF-8\">\n<style>\nhtml, body { margin: 0; height: "
    "100%; }\nbody { display: flex; align-items: center; justify-content: center; font: 1em sans-serif; color: "
    "#888; }\n</style></head>\n<body><p>Choose an image for this page.</p></body></html>";

// No picture named and a picture that will not load give the same empty result, so a caller falls
// back to its page without a picture in either case.
std::optional<PreviewPicture> title_picture(const ProofInput& input) {
  const auto& path = input.section.title_image_path;
  if (!path || path->empty()) return std::nullopt;
  return load_preview_picture(input.page_picture_folder, *path);
}

std::string data_uri(const PreviewPicture& picture) {
  return "data:" + picture.media_type + ";base64," + picture.base64;
}

// The XHTML of the section's text with its pictures embedded.
std::string body_xhtml(EpubRun& run, const ProofInput& input, std::string_view content, const BodyOptions& options) {
  return embed_body_images_as_data_uris(section_body_xhtml(run, content, input.style, options), input.body_picture_folder);
}

BodyOptions section_options(const Section& section) {
  BodyOptions options;
  // The first paragraph gets its special treatment where a chapter starts: in the section that
  // opens it or in its opening scene. Front and back matter is rendered as nested instead of by
  // that rule alone, so both options can be set together.
  options.first_paragraph = section.opens_chapter || section.role == compile::SectionRole::opening_scene;
  options.nested = section.role == compile::SectionRole::front_matter || section.role == compile::SectionRole::back_matter;
  return options;
}

// The XHTML of a special page's content with its pictures embedded. The footnote asides it
// collects stay behind for `asides_xhtml`, which follows the page's section as in the package.
std::string special_xhtml(EpubRun& run, const ProofInput& input, std::string_view content, const BodyOptions& options) {
  const std::string xhtml =
      doc_to_xhtml(run, run.bodies.of(content), input.style, options.first_paragraph, options.nested);
  return embed_body_images_as_data_uris(xhtml, input.body_picture_folder);
}

// This takes the asides out of the run, so it belongs after the content that collects them, and a
// second call for the same content would find none left.
std::string asides_xhtml(EpubRun& run, const ProofInput& input) {
  return embed_body_images_as_data_uris(drain_section_footnote_asides_xhtml(run), input.body_picture_folder);
}

std::string title_page(const ProofInput& input, std::string_view css) {
  const auto& pages = input.style.special_pages.title_page;
  const style::ElementStyle title_style = centred_unless_right(pages.title_style);
  const style::ElementStyle body_style = centred_unless_right(pages.body_style);
  const std::string title = input.meta.title.empty() ? "Untitled" : input.meta.title;
  const std::string author = input.meta.author.empty() ? "Unknown Author" : input.meta.author;
  std::string block;
  // An empty author was replaced above, so it shows as "Unknown Author", while an author made of
  // spaces stays blank and gets no line. With the subtitle blank as well, the whole block is left
  // out and no empty div remains.
  if (!tavlen::is_blank(input.meta.subtitle) || !tavlen::is_blank(author)) {
    block = "<div" + style_attr(body_style, input.style) + ">\n";
    if (!tavlen::is_blank(input.meta.subtitle)) block += "<p>" + xml_escape(input.meta.subtitle) + "</p>\n";
    if (!tavlen::is_blank(author)) block += "<p>" + xml_escape(author) + "</p>\n";
    block += "</div>\n";
  }
  return page(css, "\nhtml, body { padding: 0; min-height: 100%; }",
              "<section class=\"sp-title-page\"><h1" + special_page_title_style_attr(title_style, input.style) + ">" +
                  xml_escape(title) + "</h1>" + block + "</section>");
}

// Chooses among three layouts. A picture that loads fills the page, with the title laid over it if
// the style asks for that; otherwise the title stands alone, either at the top in the normal flow
// or placed within a body as high as the page.
std::string part_page(const ProofInput& input, std::string_view css) {
  const ProjectStyleConfig& style = input.style;
  const auto& part = style.special_pages.part;
  if (auto picture = title_picture(input)) {
    // An opacity of 40 gives "opacity: 0.40;", while 100 and above writes no declaration.
    const std::string opacity =
        part.image_opacity < 100 ? "opacity: " + fixed(static_cast<float>(part.image_opacity) / 100.0f, 2) + ";" : "";
    std::string overlay;
    // The overlay is placed absolutely, which is why the body rule below sets position: relative.
    // Without a title over the image, the part's title does not appear on the page.
    if (part.title_over_image) {
      overlay = "<div style=\"position:absolute;" + part_title_place(style).declarations +
                "left:0;right:0;padding:0 8%;text-align:" + style.chapter_header.title_align + ";\">" +
                part_h1(input.section.title, style::hex_or_white(part.text_color), part.title_scale,
                        style.header_font_size) +
                "</div>";
    }
    return page(css,
                std::string(kWholePage) + "body { position: relative; }\nimg { width: 100%; height: 100%; "
                                          "object-fit: contain; display: block; " +
                    opacity + " }",
                "<img src=\"" + data_uri(*picture) + "\" alt=\"Part divider\"/>" + overlay);
  }
  if (part.title_position == style::PartTitlePosition::top) {
    return page(css, "\nhtml, body { padding: 0; min-height: 100%; }",
                "<section class=\"sp-part-page\">" + part_title_body_html(input.section.title, style) + "</section>");
  }
  return page(css, std::string(kWholePage) + "body { position: relative; }",
              "<section class=\"sp-part-page\">" + part_title_positioned_html(input.section.title, style) +
                  "</section>");
}

std::string references_page(EpubRun& run, const ProjectStyleConfig& style, std::string_view css) {
  const auto& plan = run.citation_plan;
  // A plan without entries is treated like no plan: the page shows the heading and a sentence
  // telling the author where the list will come from.
  if (plan && !plan->bibliography.empty()) return render_references_preview(*plan, css);
  return std::string(kHead) + std::string(css) + "\n</style></head>\n<body>\n<h1>" +
         xml_escape(citations::bibliography_title(style.citations)) + "</h1>\n" + std::string(kPlaceholderStyle) +
         "The reference list is generated from your cited sources on export.</p>\n</body></html>";
}

// What chapter_opener hands to section_page: the markup before the text, the body tag to use, and
// whether the text needs side padding of its own because the opener changed the body.
struct Opener {
  std::string header;
  std::string body_tag = "<body>";
  bool wrap_content = false;
};

std::string first_src(std::string_view markup) {
  // The 5 used below is the length of the attribute name with its equals sign and opening quote.
  // Markup without such an attribute, or with an unclosed value, gives the empty text.
  const auto at = markup.find("src=\"");
  if (at == std::string_view::npos) return "";
  const auto end = markup.find('"', at + 5);
  return end == std::string_view::npos ? "" : std::string(markup.substr(at + 5, end - at - 5));
}

// Builds the sink, the picture, the lines above the title and the title as separate pieces, then
// joins them by the first case that fits: plain kinds ignore the picture, then come no picture,
// the background cover, a hidden title, and the positions below or beside the title. Any other
// position puts the picture between the lines above and the title.
Opener chapter_opener(EpubRun& run, const ProofInput& input) {
  const Section& section = input.section;
  const ProjectStyleConfig& style = input.style;
  const auto& header = style.chapter_header;
  Opener opener;
  const std::string sink =
      "<div style=\"height:" + std::to_string(chapter_sink_em(style)) + "em\" aria-hidden=\"true\"></div>";
  const auto loaded = title_picture(input);
  // When the picture replaces the heading, its alt text is the only place left for the title.
  // Beside a visible heading it stays empty, so the title is not announced twice.
  const std::string alt = header.hide_title_with_image ? xml_escape(section.title) : "";
  std::string picture;
  if (loaded) {
    picture = "<figure class=\"chapter-ornament\" style=\"text-align:center;margin:0 0 " +
              shortest(header.typography.image_gap_em) + "em\"><img src=\"" + data_uri(*loaded) + "\" alt=\"" + alt +
              "\" style=\"width:" + std::to_string(style.doc_image_size) + "%;max-width:100%;height:auto;\"/></figure>";
  }
  const std::string number = format_chapter_number(run, section.chapter_number, header.number_format);
  auto [above, title_block] = build_chapter_above_and_title(run, number, section.title, style);
  above = embed_body_images_as_data_uris(above, input.page_picture_folder);
  const bool plain_kind = section.kind == "teaser" || section.kind == "book_club" || section.kind == "acknowledgments";
  const bool cover = loaded && header.chapter_image_position == "Background Cover";
  if (plain_kind) {
    opener.header = sink + title_block;
  } else if (!loaded) {
    opener.header = sink + above + title_block;
  } else if (cover) {
    // The address is taken back out of the figure built above. A data URI of base64 text holds no
    // double quote, so the search for the closing quote returns it whole.
    const std::string src = first_src(picture);
    const BgCoverInk ink = BgCoverInk::from(style);
    if (header.hide_title_with_image) {
      opener.header = "<div style=\"margin:-4.0vh 0 " + fixed(header.bg_cover_content_gap_pct, 1) + "vh;\"><img src=\"" +
                      src + "\" alt=\"" + alt + "\" style=\"display:block;width:100%;height:auto;margin:0;" + ink.opacity +
                      "\"/></div>";
    } else {
      const float sink_pct = static_cast<float>(header.sink_pct);
      // The title area is at least 25vh high: a padding of 10 and a sink of 12 add up to 22 and
      // are raised to 25, while 20 and 12 give 32.
      const float h = std::max(header.bg_cover_title_padding_pct + sink_pct, 25.0f);
      // The cover layer ends one content gap above the block's lower edge, and the block's padding
      // is 2vh more than that gap. With a gap of 3, the padding is 5vh and the picture reaches 2vh
      // past the title area. Its negative top of 4vh cancels the padding set on the body tag
      // below, so the picture starts at the page's upper edge.
      opener.header =
          "<div style=\"position:relative;box-sizing:border-box;min-height:" + fixed(h, 1) + "vh;padding-bottom:" +
          fixed(header.bg_cover_content_gap_pct + 2.0f, 1) +
          "vh;\">\n  <div style=\"position:absolute;top:-4.0vh;left:0;right:0;bottom:" +
          fixed(header.bg_cover_content_gap_pct, 1) + "vh;z-index:0;overflow:hidden;\" aria-hidden=\"true\"><img src=\"" +
          src + "\" style=\"width:100%;height:100%;object-fit:cover;margin:0;" + ink.opacity +
          "\" alt=\"\"/></div>\n  <div style=\"position:relative;z-index:1;\">\n    <div style=\"height:" +
          fixed(sink_pct, 1) + "vh;\" aria-hidden=\"true\"></div>\n    <div style=\"padding:0 5%;text-align:" +
          header.title_align + ";\">\n      " + bg_cover_overlay_above(style, number, ink) + "<h1 style=\"color:" +
          ink.colour + ";margin:0;\">" +
          xml_escape(section.title) + "</h1>\n    </div>\n  </div>\n</div>";
    }
    // The top padding here and the -4.0vh offsets in both cover layouts belong together; changing
    // one alone leaves a strip above the picture or cuts into it.
    opener.body_tag = "<body style=\"height:93.5vh!important;padding-top:4vh!important;\">";
    opener.wrap_content = true;
  } else if (header.hide_title_with_image) {
    // With the title hidden, the number and the other lines above it go too; the picture stands
    // for the whole heading.
    opener.header = sink + picture;
  } else if (header.chapter_image_position == "Below Title") {
    opener.header = sink + above + title_block + picture;
  } else if (header.chapter_image_position == "Side-by-Side") {
    opener.header = sink + "<div style=\"display:flex;align-items:center;gap:1em;\">" + picture + tavlen::trimmed(title_block) +
                    "</div>";
  } else {
    opener.header = sink + above + picture + title_block;
  }
  return opener;
}

std::string section_page(EpubRun& run, const ProofInput& input, std::string_view css) {
  const Section& section = input.section;
  std::string content = body_xhtml(run, input, section.content, section_options(section));
  // Front and back matter gets a full opener on request, but not with an empty title. A section
  // that opens a chapter gets one regardless of its title.
  const bool opener = section.opens_chapter ||
                      ((section.is_front_matter || section.is_back_matter) && section.show_heading && !section.title.empty());
  Opener head;
  if (opener) {
    head = chapter_opener(run, input);
  } else if (!section.title.empty() && section.kind != "scene") {
    head.header = "<h2>" + xml_escape(section.title) + "</h2>";
  }
  // The plain kinds are handled before the cover case in chapter_opener, so this class does not
  // meet the cover's body tag; the check keeps that tag from being overwritten should the order
  // change.
  if (!head.wrap_content && (section.kind == "teaser" || section.kind == "book_club" || section.kind == "acknowledgments")) {
    head.body_tag = "<body class=\"sp-plain-backmatter\">";
  }
  // The text gets the same 5 percent side padding as the title block over the cover, so both line
  // up.
  if (head.wrap_content) content = "<div style=\"padding:0 5%;\">" + content + "</div>";
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n<meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\">\n<style>\n" +
         std::string(css) + "\n</style>\n</head>\n" + head.body_tag + "\n" + head.header + "\n" + content +
         "\n</body>\n</html>";
}

std::string index_page(EpubRun& run, const ProofInput& input, std::string_view css, const std::vector<Section>& listed) {
  std::string entries = index_preview_xhtml(run, listed);
  // An index without entries would leave a bare heading, so a hint on how to mark words takes
  // their place.
  if (entries.empty()) {
    entries = std::string(kPlaceholderStyle) +
              "The index lists the entries you mark in the text: select a word and press Add to Index.</p>";
  }
  return plain_page(css, "<section class=\"backmatter sp-index\">\n<h1>" + xml_escape(input.section.title) + "</h1>\n" +
                             entries + "</section>");
}

// The run record of one proof page.
void set_page_state(EpubRun& run, const ProofInput& input, const std::vector<Section>& listed) {
  EpubRun& slots = run;
  // The run comes from the caller and may have rendered before, so links, endnotes and asides are
  // cleared and the counters start at zero. Without this, note numbers and link targets of an
  // earlier page would carry over.
  slots.heading_index_offset = 0;
  set_citation_plan_at(run, input.citations.plan, input.citations.before);
  const std::string language = input.meta.language.empty() ? "en" : input.meta.language;
  bookparts::book_index::install(run.index, listed, language);
  slots.current_link_map.clear();
  slots.file_number_of.clear();
  slots.endnote_counter = 0;
  slots.endnote_collector.clear();
  slots.section_footnote_asides.clear();
  slots.section_footnote_counter = 0;
  slots.current_section_href = "preview.xhtml";
  // Stored escaped, because the document heads write it into an attribute without escaping it
  // again.
  slots.current_book_lang = xml_escape(language);
  // The proof looks for right-to-left text in its own section only, not in the book's title.
  run.direction =
      compile::book_direction(input.meta.language, "", {input.section}, input.style.number_digits, run.bodies);
}

const std::regex& picture_reference() {
  // Matches names made of 64 lower-case hex digits or of a hyphenated UUID, each with an
  // extension, with or without the "../Images/" prefix. Group 1 is the attribute and group 2 the
  // bare name. Other names do not match and are left to embed_remaining_pictures. Being static,
  // the pattern is compiled once, on first use.
  static const std::regex pattern(
      "(src|xlink:href)=\"(?:\\.\\./Images/)?((?:[0-9a-f]{64}|[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"
      "\\.[a-z0-9]+)\"");
  return pattern;
}

// The page's links that lead outside it (the package's other files, the endnotes file, the web)
// lose their address: the page is shown on its own, where they reach nothing.
std::string without_outside_links(std::string page) {
  // The leading space keeps xlink:href from matching, where a colon stands before the name.
  constexpr std::string_view kHref = " href=\"";
  std::size_t at = 0;
  while ((at = page.find(kHref, at)) != std::string::npos) {
    const std::size_t value = at + kHref.size();
    const auto end = page.find('"', value);
    if (end == std::string::npos) break;
    const std::string_view target = std::string_view(page).substr(value, end - value);
    // Jumps within the page, embedded data and empty addresses stay.
    if (target.empty() || target.front() == '#' || target.rfind("data:", 0) == 0) {
      at = end;
    } else {
      // The attribute goes from its leading space to its closing quote, and the element with its
      // text remains. The position is not moved, because the text behind the erased part now
      // starts there.
      page.erase(at, end + 1 - at);
    }
  }
  return page;
}

// The package's picture addresses the embedding leaves: pictures under names of the author's own
// (a file of the project's "Images" folder), web pictures named by their last component, and
// art in style attributes. Each becomes a data URI of the file from the proof's folders; one that
// does not load loses its address ("" for an attribute, "none" for a url()), so the page never
// points outside itself.
std::string embed_remaining_pictures(std::string_view page, const ProofInput& input) {
  constexpr std::string_view kImages = "../Images/";
  std::map<std::string, std::optional<std::string>> loaded;  // name -> data URI
  // Looks in the body pictures' folder first and in the page pictures' folder if that is a
  // different one. A failure is remembered too, so a missing file is not sought again at each
  // mention. The reference returned stays valid while more names are added, as a map does not move
  // its entries.
  const auto uri_of = [&](std::string_view name) -> const std::optional<std::string>& {
    auto found = loaded.find(std::string(name));
    if (found != loaded.end()) return found->second;
    auto picture = load_preview_picture(input.body_picture_folder, name);
    if (!picture && input.page_picture_folder != input.body_picture_folder) {
      picture = load_preview_picture(input.page_picture_folder, name);
    }
    return loaded.emplace(std::string(name), picture ? std::optional(data_uri(*picture)) : std::nullopt).first->second;
  };
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = page.find(kImages); at != std::string_view::npos; at = page.find(kImages, at + 1)) {
    // The characters right before the address tell what it belongs to. In an attribute the name
    // ends at the double quote, and only the address is exchanged; in a style the whole url() is
    // rewritten.
    const std::string_view before = page.substr(0, at);
    const std::size_t name_at = at + kImages.size();
    if (before.ends_with("src=\"") || before.ends_with("xlink:href=\"")) {
      const auto end = page.find('"', name_at);
      if (end == std::string_view::npos) break;
      out.append(page.substr(copied, at - copied));
      out += uri_of(page.substr(name_at, end - name_at)).value_or("");
      copied = at = end;
      continue;
    }
    std::size_t open = 0;
    if (before.ends_with("url(")) {
      open = at - 4;
    } else if (before.ends_with("url('") || before.ends_with("url(\"")) {
      open = at - 5;
    } else {
      // The address stands in some other place, such as plain text. The copied mark stays where it
      // is, so this stretch goes out unchanged with the next piece.
      continue;
    }
    const auto close = page.find(')', name_at);
    if (close == std::string_view::npos) break;
    std::size_t name_end = close;
    // A gap of 5 means the url() has an opening quote. For url('../Images/a.png') the text before
    // the bracket ends in the same quote, which is cut off so that the name looked up is a.png.
    if (open + 5 == at && name_end > name_at && page[name_end - 1] == page[at - 1]) --name_end;
    const auto& uri = uri_of(page.substr(name_at, name_end - name_at));
    out.append(page.substr(copied, open - copied));
    // Single quotes: the url() may stand inside a double-quoted style attribute.
    out += uri ? "url('" + *uri + "')" : "none";
    copied = close + 1;
    at = close;
  }
  out.append(page.substr(copied));
  return out;
}

}  // namespace

std::optional<fs::path> resolve_preview_image(const fs::path& folder, std::string_view name) {
  // The lookup is given the folder above the pictures' folder: "book/Images" becomes "book". A
  // folder of a single component has no parent and is passed as it is.
  const fs::path parent = folder.has_parent_path() ? folder.parent_path() : folder;
  if (auto found = pictures::resolve(parent, name)) return found;
  std::error_code ec;
  const fs::path direct = folder / fs::path(std::string(name));
  // The error-code form makes an unreadable path count as not found instead of throwing.
  if (!name.empty() && fs::is_regular_file(direct, ec)) return direct;
  return std::nullopt;
}

// An empty or badly encoded name, a file not found and a failed read each end in no picture,
// without a reason; the callers show their fallback. Reducing the path to its last component first
// means folders stored with the name play no part.
std::optional<PreviewPicture> load_preview_picture(const fs::path& folder, std::string_view path) {
  const std::string name = last_path_component(path);
  if (name.empty() || !tavlen::is_valid_utf8(name)) return std::nullopt;
  const auto file = resolve_preview_image(folder, name);
  if (!file) return std::nullopt;
  auto bytes = read_file(*file);
  if (!bytes) return std::nullopt;
  // The page's web view decodes what it is given: a picture larger than any e-book carries comes
  // scaled down, in its own format, so a few bytes claiming a huge picture cost it no gigabytes.
  if (const std::string type = pictures::sniff_mime_type(*bytes);
      type == "image/png" || type == "image/jpeg" || type == "image/gif" || type == "image/webp") {
    // The result is checked twice: once for an error and once for a scaled copy being there at
    // all. Failing either, the bytes stay as they were read.
    if (auto scaled = pictures::scaled_to_fit(*bytes, static_cast<int>(kCoverCap)); scaled && *scaled) {
      bytes = std::move(**scaled);
    }
  }
  // The media type follows the part after the last dot, so "map.v2.JPG" is looked up as "JPG". A
  // name without a dot counts as png.
  const auto dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "png" : name.substr(dot + 1);
  return PreviewPicture{base64_encode(*bytes), std::string(mime_for_image_ext(ext))};
}

std::string preview_img_element(std::string_view alt, const PreviewPicture& picture) {
  return "<img src=\"" + data_uri(picture) + "\" alt=\"" + xml_escape(alt) + "\"/>";
}

std::string embed_body_images_as_data_uris(std::string_view html, const fs::path& folder) {
  // Text that names no picture skips the pattern search and comes back as a plain copy.
  if (html.find("<img") == std::string_view::npos && html.find("xlink:href") == std::string_view::npos) {
    return std::string(html);
  }
  std::string out;
  // The match iterators and the copy mark point into this string, so it must outlive the loop and
  // stay unchanged.
  const std::string text(html);
  std::map<std::string, std::optional<PreviewPicture>> loaded;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), picture_reference()), end; it != end; ++it) {
    const std::smatch& match = *it;
    out.append(last, match[0].first);
    last = match[0].second;
    const std::string attribute = match[1].str();
    const std::string name = match[2].str();
    // A picture named again (a scene-break picture at every break) is read and encoded once.
    auto found = loaded.find(name);
    if (found == loaded.end()) found = loaded.emplace(name, load_preview_picture(folder, name)).first;
    const auto& picture = found->second;
    // A picture that does not load keeps its attribute with an empty value. As the package address
    // is gone, embed_remaining_pictures will not try it again.
    out += picture ? attribute + "=\"" + data_uri(*picture) + "\"" : attribute + "=\"\"";
  }
  out.append(last, text.cend());
  return out;
}

// Starts from the book's baked style sheet, swaps in the addresses of the fonts in use, adds the
// right-to-left rules and finally drops the faces that still point into the package. Without a
// cache nothing is swapped, so the faces naming package files fall away and the reader's own fonts
// take over.
std::string proof_style_sheet(EpubRun& run, const ProjectStyleConfig& style, const fonts::FontCache* cache,
                              const std::optional<std::string>& custom_font_folder, fonts::FontAddress address) {
  // The number of lines sets the size of both kinds of initial. With 3 lines, a drop cap gets "3"
  // and sinks as deep as it is tall, while a raised cap gets "3 1": three lines tall, but sunk by
  // one.
  const std::string n = std::to_string(style.drop_cap.lines);
  const std::string base = bake_epub_css(style) +
                           "\np.se-first-paragraph.se-drop-cap::first-letter {\n    -webkit-initial-letter: " + n +
                           ";\n    initial-letter: " + n +
                           ";\n}\np.se-first-paragraph.se-raised-cap::first-letter {\n    -webkit-initial-letter: " + n +
                           " 1;\n    initial-letter: " + n + " 1;\n}\n" + std::string(kDropCapLeadCss);
  std::string css = base;
  if (cache) {
    // Several elements often share a family; the set lets each name through once, and an empty
    // name is skipped.
    std::set<std::string> handled;
    const auto use = [&](std::string_view stem) {
      if (stem.empty() || !handled.insert(std::string(stem)).second) return;
      substitute(css, cache->css_substitutions(stem, address));
    };
    use(fonts::font_enum_id(style.body_font));
    if (style.header_font != style::HeaderFont::none) use(style::file_stem(style.header_font));
    const auto& elements = style.advanced_elements;
    for (const std::string* family :
         {&elements.subheading.font_family, &elements.blockquote.font_family, &elements.attribution.font_family,
          &elements.verse.font_family, &elements.written_note.font_family, &elements.conversation.font_family,
          &elements.inset_block.font_family}) {
      // These three values are settings rather than font files, so there is nothing to fetch for
      // them.
      if (*family == "display" || *family == "body" || *family == "sans") continue;
      use(*family);
    }
    if (custom_font_folder) {
      const fs::path folder(*custom_font_folder);
      substitute(css, cache->get_or_build_custom_css_subs(style.custom_body_font, style.custom_header_font, folder,
                                                          address));
      for (const style::CustomFontSpec* font : style::all_elem_custom_fonts(style)) {
        // An element's font that is also the book's body or heading font was already handled by
        // the call above; comparing the stems avoids building it twice.
        const bool body = style.custom_body_font && style.custom_body_font->stem == font->stem;
        const bool heading = style.custom_header_font && style.custom_header_font->stem == font->stem;
        if (!body && !heading) {
          substitute(css, cache->get_or_build_custom_css_subs(*font, std::nullopt, folder, address));
        }
      }
    }
  }
  if (run.direction.active) {
    // The Arabic-script fallback face comes from the font cache like every other face.
    std::string amiri =
        "@font-face { font-family: 'Amiri'; font-weight: 400; font-style: normal; src: "
        "url('../fonts/amiri-regular.ttf'); }\n";
    if (cache) substitute(amiri, cache->css_substitutions("amiri", address));
    // The mirrored rules are made from the base sheet, from before the fonts were swapped in, so
    // the embedded font data does not pass through that step.
    css = amiri + with_arabic_fallback(css) + mirrored_css(base);
  }
  // This must come after the last substitution, or faces that were about to get an embedded
  // address would be removed as well. It also removes the Arabic fallback face when no cache was
  // there to fill it.
  css = without_unreachable_faces(std::move(css));
  if (run.direction.digits == bookparts::rtl::DigitStyle::ArabicIndic) {
    css += "\nol { list-style-type: arabic-indic; }\n";
  } else if (run.direction.digits == bookparts::rtl::DigitStyle::ExtendedArabicIndic) {
    css += "\nol { list-style-type: persian; }\n";
  }
  return css;
}

// Sets the run, builds the style sheet and hands the section to the builder for its kind. Its
// result may still hold package addresses and outside links, which render_proof_xhtml removes.
std::string render_proof_xhtml_raw(EpubRun& run, const ProofInput& input) {
  const Section& section = input.section;
  const ProjectStyleConfig& style = input.style;
  // Without the book's sections, the list is a copy of this one section, so the index still finds
  // the entries marked in it. The copy lives in this function, and the reference below is valid no
  // longer than that.
  const std::vector<Section> alone = input.all_sections ? std::vector<Section>{} : std::vector<Section>{section.clone()};
  const std::vector<Section>& listed = input.all_sections ? *input.all_sections : alone;
  // This must come before the style sheet, which reads the direction and digit style set here.
  set_page_state(run, input, listed);
  const std::string css =
      proof_style_sheet(run, style, input.font_cache, input.custom_font_folder, input.font_address);
  const std::string& kind = section.kind;

  if (kind == "toc") {
    if (input.all_sections) return plain_page(css, render_toc_content(run, *input.all_sections, style));
    return std::string(kHead) + css + "\n</style></head>\n<body>\n<h1>" + xml_escape(style.special_pages.toc.title_text) +
           "</h1>\n" + std::string(kPlaceholderStyle) +
           "Table of contents is generated automatically on export.</p>\n</body></html>";
  }
  if (kind == "index") return index_page(run, input, css, listed);
  if (kind == "copyright") {
    // The placeholders are filled in the stored content, before it becomes XHTML, so the values
    // pass through the same conversion as the author's text.
    const std::string content = bookparts::special_page::fill_copyright_placeholders(section.content, style.book_metadata);
    return full_height_page(css, render_copyright_content(style, input.meta.author, input.meta.year,
                                                          special_xhtml(run, input, content, BodyOptions{false, true})) +
                                     asides_xhtml(run, input));
  }
  if (kind == "title_page") {
    // A picture that loads replaces the typeset title page; if it does not load, the typeset page
    // is shown.
    if (auto picture = title_picture(input)) {
      return picture_only_page("width: 100%; height: 100%;", "<img src=\"" + data_uri(*picture) + "\" alt=\"Cover\"/>");
    }
    return title_page(input, css);
  }
  if (kind == "part") return part_page(input, css);
  if (kind == "dedication" || kind == "epigraph") {
    return full_height_page(css, render_centered_content(style, kind == "epigraph",
                                                         body_xhtml(run, input, section.content, BodyOptions{false, true})));
  }
  if (kind == "references") return references_page(run, style, css);
  if (kind == "preface" || kind == "foreword") {
    // The content is rendered in a statement of its own because it leaves its asides in the run
    // for asides_xhtml. The two operands of a plus have no fixed order, so rendering it inside the
    // expression could ask for the asides too early.
    const std::string content = special_xhtml(run, input, section.content, BodyOptions{true, false});
    return plain_page(css, render_foreword_content(section, style, input.meta.author, content) + asides_xhtml(run, input));
  }
  if (kind == "also_by") {
    const std::string content = special_xhtml(run, input, section.content, BodyOptions{false, true});
    return plain_page(css, render_also_by_content(section, style, content) + asides_xhtml(run, input));
  }
  if (kind == "glossary") {
    const std::string content = embed_body_images_as_data_uris(
        render_glossary_body_xhtml(run, run.bodies.of(section.content).content, style), input.body_picture_folder);
    return plain_page(css, render_glossary_content(section, style, content) + asides_xhtml(run, input));
  }
  if (kind == "about_author") {
    std::optional<std::string> photo;
    // The photo needs the matching layout, a path and a file that loads. If one of them is
    // missing, the page builder gets no photo and the text is shown alone.
    if (style.special_pages.about_author.layout == style::AboutAuthorLayout::with_photo &&
        !input.meta.author_photo_path.empty()) {
      if (auto picture = load_preview_picture(input.page_picture_folder, input.meta.author_photo_path)) {
        photo = preview_img_element(input.meta.author, *picture);
      }
    }
    const std::string content = special_xhtml(run, input, section.content, BodyOptions{false, true});
    return plain_page(css, render_about_author_content(section, style, photo, content) + asides_xhtml(run, input));
  }
  if (kind == "full_page_image") {
    auto picture = title_picture(input);
    if (!picture) return std::string(kNoPicturePage);
    return picture_only_page("max-width: 100%; max-height: 100%;",
                             "<img src=\"" + data_uri(*picture) + "\" alt=\"" + xml_escape(section.title) + "\"/>");
  }
  return section_page(run, input, css);
}

std::string render_proof_xhtml(const ProofInput& input) {
  // A fresh run for each page keeps the pages of a nested proof from sharing counters, notes or
  // direction.
  EpubRun run;
  // The pictures are embedded before the links are cleared, so the link step works on the finished
  // addresses and its test for data addresses applies to them.
  std::string page = without_outside_links(embed_remaining_pictures(render_proof_xhtml_raw(run, input), input));
  page = soften_long_heading_words(page, input.meta.language.empty() ? "en" : input.meta.language, input.style);
  if (run.direction.book == bookparts::rtl::Dir::Rtl) {
    // The 5 is the length of the tag's start, so the attributes land right after the tag name and
    // before any that are already there. The insertion uses the first match, which is the
    // document's root element.
    if (auto at = page.find("<html"); at != std::string::npos) page.insert(at + 5, " dir=\"rtl\" class=\"se-rtl\"");
  }
  return page;
}

Result<std::vector<std::string>> proof_pages(const compile::PreviewInput& input) {
  const std::string pictures = tavlen::path_text(std::filesystem::path(input.project_folder) / "Images");
  std::optional<std::string> custom_folder;
  if (input.custom_fonts_dir) custom_folder = tavlen::path_text(*input.custom_fonts_dir);
  // The same folder serves for page and body pictures, so the second lookup in
  // embed_remaining_pictures does not run. The font cache is lent as a bare pointer while the
  // input holds it. The list has a single entry: one section gives one page.
  return std::vector<std::string>{render_proof_xhtml(ProofInput{input.section, input.style, pictures, pictures,
                                                                input.meta, input.font_cache.get(), custom_folder,
                                                                input.all_sections, input.citations,
                                                                input.font_address})};
}

}  // namespace tavlen::epub
