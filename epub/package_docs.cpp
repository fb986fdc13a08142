/*
 * Builds the OPF, NCX and navigation documents as strings and leaves writing them to the caller.
 * The run supplies what the section build recorded: picture counts, reading direction, section
 * bodies and file numbers, so that state has to be complete before these functions are called. The
 * NCX and the navigation document both get their tree from one helper, so the same sections and
 * style give the same entries in both. The OPF instead works from the finished manifest and spine,
 * and derives its accessibility statements from the manifest and the picture counts.
 */
#include "epub/package_docs.h"

#include <algorithm>
#include <sstream>

#include "bookparts/rtl.h"
#include "common/clock.h"
#include "compile/section_text.h"
#include "epub/build_state.h"
#include "epub/contents_pages.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

using compile::Section;

namespace {

// Properties are a space-separated list, so whole words are compared: "scripted nav" matches,
// while a longer word that merely contains "nav" does not.
bool has_nav_token(const std::vector<ManifestItem>& manifest) {
  for (const ManifestItem& item : manifest) {
    if (!item.properties) continue;
    std::istringstream words(*item.properties);
    std::string word;
    while (words >> word) {
      if (word == "nav") return true;
    }
  }
  return false;
}

// The style decides whether headings inside sections are listed and how deep; the bodies are
// handed over along with the sections.
std::vector<TocNode> nav_tree(EpubRun& run, const std::vector<Section>& sections, const style::ProjectStyleConfig& style) {
  const auto [headings, deepest] = toc_heading_args(style);
  return build_toc_tree(sections, style, toc_eligible, headings, deepest, run.bodies);
}

// A section's file number for the landmarks: the build's map, else its position + 1.
std::uint32_t landmark_file(EpubRun& run, const std::vector<Section>& sections, std::size_t i) {
  // Example: a section at index 4 that the map does not hold gets file number 5.
  auto found = run.file_number_of.find(sections[i].id);
  return found != run.file_number_of.end() ? found->second : static_cast<std::uint32_t>(i + 1);
}

// The plain sentences of the package's accessibility summary: what its accessibility lines state,
// from the pictures written, how many have a description and whether there is a table of contents.
std::string accessibility_summary(std::uint32_t pictures, std::uint32_t described, bool contents) {
  // Needs described <= pictures, since the unsigned subtraction below would wrap otherwise. With 5
  // pictures and 3 described the text says "2 of its 5 pictures have no text alternative and are
  // marked as decorative"; with 4 described it switches to "1 of its 5 pictures has" and "is".
  std::string out = pictures == 0 ? "This book is text without pictures. " : "This book is text with pictures. ";
  out += "Its headings are marked for navigation and its content is in reading order";
  out += contents ? ", with a table of contents. " : ". ";
  if (pictures == 0) {
    out += "The text alone is enough to read it. ";
  } else if (described == pictures) {
    out += "Every picture has a text alternative, so the text alone is enough to read it. ";
  } else {
    const std::uint32_t without = pictures - described;
    out += std::to_string(without) + " of its " + std::to_string(pictures) + (without == 1 ? " pictures has" : " pictures have") +
           " no text alternative and " + (without == 1 ? "is" : "are") +
           " marked as decorative, so a reader who cannot see the pictures may miss what they show. ";
  }
  return out + "It has no flashing, motion or sound hazards.";
}

}  // namespace

std::string render_opf(EpubRun& run, const OpfInput& in) {
  const bool apple = in.target == compile::ExportTarget::apple;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The package names the book's language on its root too: the metadata, the titles among it,
  // are read in that language.
  out += "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"book-id\" version=\"3.0\" xml:lang=\"" +
         xml_escape(in.language) + "\"";
  // Declares the "ibooks:" prefix that the specified-fonts property further down uses; EPUB 3
  // requires a prefix outside its reserved ones to be declared on the root.
  if (apple) out += " prefix=\"ibooks: http://vocabulary.itunes.apple.com/rdf/ibooks/vocabulary-extensions-1.0/\"";
  out += ">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  out += "<dc:identifier id=\"book-id\">" + xml_escape(in.identifier) + "</dc:identifier>\n";
  out += "<dc:title>" + xml_escape(in.title) + "</dc:title>\n";
  out += "<dc:creator>" + xml_escape(in.author) + "</dc:creator>\n";
  out += "<dc:language>" + xml_escape(in.language) + "</dc:language>\n";
  out += "<dc:date>" + xml_escape(in.date) + "</dc:date>\n";
  if (!in.publisher.empty()) out += "    <dc:publisher>" + xml_escape(in.publisher) + "</dc:publisher>\n";
  out += "    <dc:rights>" + xml_escape(in.rights) + "</dc:rights>\n";
  // Goes in without escaping: a timestamp in the form given for this field has no character that
  // XML reserves.
  out += "    <meta property=\"dcterms:modified\">" + in.modified + "</meta>\n";
  const auto [total, described] = run.image_alt_stats;
  // The table of contents is claimed from the manifest itself, so the navigation item must already
  // be in it when this runs.
  const bool contents = has_nav_token(in.manifest);
  out += "    <meta property=\"schema:accessMode\">textual</meta>\n";
  if (total != 0) out += "    <meta property=\"schema:accessMode\">visual</meta>\n";
  out += "    <meta property=\"schema:accessibilityFeature\">structuralNavigation</meta>\n";
  out += "    <meta property=\"schema:accessibilityFeature\">readingOrder</meta>\n";
  if (contents) out += "    <meta property=\"schema:accessibilityFeature\">tableOfContents</meta>\n";
  // One undescribed picture withdraws the claim. The test for zero is needed because a book
  // without pictures has 0 == 0 and would otherwise claim text alternatives.
  if (total != 0 && described == total) {
    out += "    <meta property=\"schema:accessibilityFeature\">alternativeText</meta>\n";
  }
  out += "    <meta property=\"schema:accessibilityHazard\">none</meta>\n";
  // Here zero pictures does count: text alone is enough with 0 pictures or 5 of 5 described, but
  // not with 3 of 5.
  if (total == 0 || described == total) out += "    <meta property=\"schema:accessModeSufficient\">textual</meta>\n";
  out += "    <meta property=\"schema:accessibilitySummary\">" + accessibility_summary(total, described, contents) +
         "</meta>\n";
  // The EPUB 2 way to mark the cover; its content is the manifest id of the picture, not its file
  // name.
  if (in.cover_id) out += "    <meta name=\"cover\" content=\"" + *in.cover_id + "\"/>\n";
  // Apple Books shows a book's embedded fonts when the package says it specifies them. The
  // statement is made in both the EPUB 2 form (name and content) and the EPUB 3 form (property).
  if (apple && in.fonts_embedded) {
    out += "    <meta name=\"ibooks:specified-fonts\" content=\"true\"/>\n";
    out += "    <meta property=\"ibooks:specified-fonts\">true</meta>\n";
  }
  out += "  </metadata>\n<manifest>\n";
  for (const ManifestItem& item : in.manifest) {
    out += "    <item id=\"" + item.id + "\" href=\"" + xml_escape(item.href) + "\" media-type=\"" + item.media_type + "\"" +
           (item.properties ? " properties=\"" + *item.properties + "\"" : "") + "/>\n";
  }
  // The toc attribute refers to a manifest id, so the manifest has to list the NCX under the id
  // "ncx".
  out += "  </manifest>\n<spine toc=\"ncx\"";
  // Left out for other books, which leaves the page direction to the reading system's default.
  if (run.direction.book == bookparts::rtl::Dir::Rtl) out += " page-progression-direction=\"rtl\"";
  out += ">\n";
  // The order of these entries is the reading order, and each id must be that of a manifest item.
  for (const SpineEntry& entry : in.spine) out += "    <itemref idref=\"" + entry.first + "\"/>\n";
  out += "  </spine>\n</package>";
  return out;
}

// Counts levels: no nodes give 0, a flat list gives 1, and a part holding a chapter that holds a
// heading gives 3.
std::uint32_t toc_tree_depth(const std::vector<TocNode>& nodes) {
  std::uint32_t depth = 0;
  for (const TocNode& node : nodes) depth = std::max(depth, 1 + toc_tree_depth(node.children));
  return depth;
}

// Writes each node before its children. The play order is one counter passed by reference through
// the recursion, so it keeps rising across levels: a chapter with two headings followed by another
// chapter gets 1, 2, 3 and 4 when the counter starts at 0.
void render_ncx_nodes(EpubRun& run, const std::vector<TocNode>& nodes, std::uint32_t& play_order, std::string& out,
                      const std::string& indent) {
  for (const TocNode& node : nodes) {
    ++play_order;
    const std::string position = std::to_string(node.index);
    // The section index keeps ids unique when two sections use the same heading anchor: anchor "a"
    // in sections 4 and 7 gives "nav-4-a" and "nav-7-a". A node for a whole section is just
    // "nav-4" and links without a fragment.
    const std::string id = node.heading ? "nav-" + position + "-" + node.heading->second : "nav-" + position;
    const std::string fragment = node.heading ? "#" + node.heading->second : "";
    const std::string label = xml_escape(node.heading ? node.heading->first : node.section->title);
    out += indent + "<navPoint id=\"" + id + "\" playOrder=\"" + std::to_string(play_order) + "\">\n";
    out += indent + "  <navLabel><text>" + label + "</text></navLabel>\n";
    out += indent + "  <content src=\"Text/" + section_file_name(file_number_for(run, node)) + fragment + "\"/>\n";
    if (!node.children.empty()) render_ncx_nodes(run, node.children, play_order, out, indent + "  ");
    out += indent + "</navPoint>\n";
  }
}

std::string render_ncx(EpubRun& run, const std::string& title, const std::string& identifier, const std::vector<Section>& sections,
                       const style::ProjectStyleConfig& style) {
  const std::vector<TocNode> tree = nav_tree(run, sections, style);
  // An empty tree has depth 0, but the head still states at least 1.
  const std::uint32_t depth = std::max<std::uint32_t>(1, toc_tree_depth(tree));
  std::uint32_t play_order = 0;
  std::string points;
  render_ncx_nodes(run, tree, play_order, points, "  ");
  // The NCX format expects dtb:uid to equal the package's unique identifier, so the identifier
  // passed here must be the one given to the package document.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
         "version=\"2005-1\">\n  <head>\n    <meta name=\"dtb:uid\" content=\"" +
         xml_escape(identifier) + "\"/>\n    <meta name=\"dtb:depth\" content=\"" + std::to_string(depth) +
         "\"/>\n  </head>\n  <docTitle><text>" + xml_escape(title) + "</text></docTitle>\n  <navMap>\n" + points +
         "  </navMap>\n</ncx>";
}

// Links carry no folder, unlike the "Text/" paths of the NCX, so this document has to be stored
// beside the section files.
std::string render_nav(EpubRun& run, const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
                       bool has_generated_contents) {
  std::string items;
  render_nav_items(run, nav_tree(run, sections, style), items, "      ");
  std::string out = xhtml_header(run, "Table of Contents");
  out += "<nav epub:type=\"toc\" id=\"toc\" role=\"doc-toc\">\n  <h1>" + xml_escape(contents_title(style)) +
         "</h1>\n  <ol class=\"toc-list\">\n" + items + "  </ol>\n</nav>\n";
  // Landmarks are meant for the reading system, not the page, so the list is hidden both by
  // attribute and by style.
  out += "<nav epub:type=\"landmarks\" id=\"landmarks\" hidden=\"hidden\" style=\"display:none\">\n  <h1>Guide</h1>\n  <ol>\n";
  // Stops at the first title page with a picture, so there is at most one cover landmark; a title
  // page without a picture is passed over.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    if (s.kind == "title_page" && s.title_image_path && !s.title_image_path->empty()) {
      out += "      <li><a epub:type=\"cover\" href=\"" + section_file_name(landmark_file(run, sections, i)) + "\">Cover</a></li>\n";
      break;
    }
  }
  // A contents section of the book's own takes precedence; the generated page is linked when there
  // is none, which avoids two "toc" landmarks.
  auto toc = std::find_if(sections.begin(), sections.end(), [](const Section& s) { return s.kind == "toc"; });
  if (toc != sections.end()) {
    out += "      <li><a epub:type=\"toc\" href=\"" +
           section_file_name(landmark_file(run, sections, static_cast<std::size_t>(toc - sections.begin()))) +
           "\">Table of Contents</a></li>\n";
  } else if (has_generated_contents) {
    out += "      <li><a epub:type=\"toc\" href=\"contents.xhtml\">Table of Contents</a></li>\n";
  }
  // The body starts at the first section that opens a chapter, so front matter before it is
  // skipped. Without such a section this landmark is left out.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].opens_chapter) {
      out += "      <li><a epub:type=\"bodymatter\" href=\"" + section_file_name(landmark_file(run, sections, i)) +
             "\">Start of Content</a></li>\n";
      break;
    }
  }
  return out + "  </ol>\n</nav>\n</body>\n</html>";
}

}  // namespace tavlen::epub
