// The EPUB package document read into `EpubPackage`: manifest, spine, title, navigation files
// and guide.
#include "import/epub_import.h"

#include <pugixml.hpp>

#include "common/text.h"
#include "import/internal/xml_text.h"
#include "import/internal/xml_walk.h"

namespace tavlen::import {

namespace {

// Fills an `EpubPackage` in one walk over the parsed XML: manifest items, spine references, guide
// entries and the title are taken as their elements open or their text is met. The callbacks share
// two flags, for being inside the spine or a title, and a namespace scope that must be entered and
// left with each element. What depends on the whole document, the spine's own pointer to the NCX,
// is settled after the walk.
constexpr std::string_view kOpfNamespace = "http://www.idpf.org/2007/opf";
constexpr std::string_view kDcNamespace = "http://purl.org/dc/elements/1.1/";

// A missing attribute and an empty one both give an empty string, which callers take as "not
// there".
std::string attr_value(pugi::xml_node node, std::string_view name) {
  for (auto a = node.first_attribute(); a; a = a.next_attribute())
    if (std::string_view(a.name()) == name) return tavlen::utf8_lossy(a.value());
  return {};
}

}  // namespace

EpubPackage epub_parse_opf(std::string_view opf) {
  EpubPackage package;
  pugi::xml_document doc;
  // References stay as written in values; title text is unescaped where it is read.
  (void)doc.load_buffer(opf.data(), opf.size(), pugi::parse_cdata | pugi::parse_eol, pugi::encoding_utf8);
  std::optional<std::string> spine_toc;
  bool in_spine = false, in_title = false;
  // Publishing tools write the package with any prefix, or none.
  xml::NamespaceScope names;
  auto is = [&](pugi::xml_node node, std::string_view local) { return names.is(node, local, kOpfNamespace); };
  auto is_title = [&](pugi::xml_node node) { return is(node, "title") || names.is(node, "title", kDcNamespace); };
  // The flags are cleared before the scope is left, since the element's name may need a prefix it
  // declared itself.
  auto leave = [&](pugi::xml_node element) {
    if (is(element, "spine")) in_spine = false;
    if (is_title(element)) in_title = false;
    names.leave(element);
  };
  xml::walk_with_text(
      doc,
      [&](pugi::xml_node node) {
        names.enter(node);
        if (is(node, "item")) {
          std::string id = attr_value(node, "id");
          std::string href = epub_percent_decode(attr_value(node, "href"));
          // A repeated id keeps its last href. An item without an href still records its media
          // type and fallback below.
          if (!id.empty() && !href.empty()) package.manifest[id] = href;
          if (!id.empty()) {
            if (std::string type = attr_value(node, "media-type"); !type.empty()) package.media_types[id] = type;
            if (std::string fallback = attr_value(node, "fallback"); !fallback.empty()) package.fallbacks[id] = fallback;
          }
          if (attr_value(node, "media-type").find("dtbncx") != std::string::npos || href.ends_with(".ncx"))
            package.ncx_id = id;
          if (attr_value(node, "properties").find("nav") != std::string::npos) package.nav_id = id;
        } else if (is(node, "spine")) {
          if (node.attribute("toc")) spine_toc = attr_value(node, "toc");
          in_spine = true;
        } else if (is(node, "itemref") && in_spine) {
          package.spine.push_back(attr_value(node, "idref"));
        } else if (is(node, "reference")) {
          std::string href = attr_value(node, "href");
          // The fragment is cut before decoding, so an escaped "#" stays in the name:
          // "a%23b.xhtml#c" becomes "a#b.xhtml".
          href = epub_percent_decode(href.substr(0, href.find('#')));
          std::string type = attr_value(node, "type");
          if (!href.empty() && !type.empty()) package.guide[href] = type;
        } else if (is_title(node)) {
          in_title = true;
        }
        return true;
      },
      [&](pugi::xml_node node) {
        // The first title text that is not blank wins; a blank one trims to empty and leaves the
        // place open for the next.
        if (node.type() != pugi::node_pcdata || !in_title || !package.title.empty()) return;
        if (auto text = xml_unescape(tavlen::utf8_lossy(node.value())))
          package.title = tavlen::trimmed(*text);
      },
      leave);
  // Waits for the end so the manifest is complete wherever the spine stands; an NCX found among
  // the items goes first.
  if (!package.ncx_id && spine_toc && package.manifest.count(*spine_toc)) package.ncx_id = spine_toc;
  return package;
}

}  // namespace tavlen::import
