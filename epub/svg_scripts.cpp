// The drawing is read with pugixml only to find what could run; when nothing could, the bytes go
// out as they came, so a drawing program's own writing (spacing, entities, comments) stays.
#include "epub/svg_scripts.h"

#include <pugixml.hpp>

#include <array>
#include <sstream>
#include <vector>

#include "common/text.h"

namespace tavlen::epub {

namespace {

// The name after its namespace prefix, in lower case.
std::string local_name(const char* name) {
  std::string_view whole(name);
  const auto colon = whole.rfind(':');
  return ascii_lower(colon == std::string_view::npos ? whole : whole.substr(colon + 1));
}

// An address as a browser reads its scheme: spaces and control characters anywhere are dropped
// ("java&#9;script:" still runs), and the case does not matter.
std::string as_read(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (static_cast<unsigned char>(c) > 0x20) out += c;
  }
  return ascii_lower(out);
}

bool names_script(std::string_view value) {
  const std::string read = as_read(value);
  return read.starts_with("javascript:") || read.starts_with("vbscript:");
}

bool holds_script_address(std::string_view value) {
  const std::string read = as_read(value);
  return read.find("javascript:") != std::string::npos || read.find("vbscript:") != std::string::npos;
}

bool is_namespace_declaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

bool is_event_handler(const pugi::xml_attribute& attribute) {
  return !is_namespace_declaration(attribute.name()) && local_name(attribute.name()).starts_with("on");
}

// Elements that hold code themselves: SVG's and XHTML's script, SVG Tiny's handler.
bool runs_code(const std::string& element) { return element == "script" || element == "handler"; }

// An animation that sets an event handler, or an address to a script, once the drawing plays.
bool animates_a_script(const std::string& element, const pugi::xml_node& node) {
  static constexpr std::array<std::string_view, 5> kAnimations = {"set", "animate", "animatecolor", "animatemotion",
                                                                   "animatetransform"};
  bool animation = false;
  for (std::string_view name : kAnimations) animation = animation || element == name;
  if (!animation) return false;
  if (local_name(node.attribute("attributeName").value()).starts_with("on")) return true;
  for (const char* value : {"to", "from", "by", "values"}) {
    if (holds_script_address(node.attribute(value).value())) return true;
  }
  return false;
}

// Takes the attributes that could run out of the element; answers whether it took any.
bool strip_attributes(pugi::xml_node node) {
  std::vector<pugi::xml_attribute> gone;
  for (pugi::xml_attribute attribute : node.attributes()) {
    if (is_event_handler(attribute) || names_script(attribute.value())) gone.push_back(attribute);
  }
  for (const pugi::xml_attribute& attribute : gone) node.remove_attribute(attribute);
  return !gone.empty();
}

}  // namespace

Result<ScriptlessSvg> without_scripts(std::string_view svg) {
  pugi::xml_document doc;
  constexpr unsigned kOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                pugi::parse_pi | pugi::parse_ws_pcdata;
  const pugi::xml_parse_result parsed = doc.load_buffer(svg.data(), svg.size(), kOptions);
  if (!parsed || !doc.document_element()) return err(std::string("it is not well-formed XML (") + parsed.description() + ")");

  // In document order without recursion, so a deeply nested drawing cannot run the stack out;
  // an element taken out is not walked into.
  bool changed = false;
  std::vector<pugi::xml_node> removed;
  pugi::xml_node node = doc.document_element();
  while (node) {
    bool descend = true;
    if (node.type() == pugi::node_element) {
      const std::string element = local_name(node.name());
      if (runs_code(element) || animates_a_script(element, node)) {
        removed.push_back(node);
        descend = false;
      } else {
        changed = strip_attributes(node) || changed;
      }
    }
    if (descend && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
  for (pugi::xml_node& gone : removed) gone.parent().remove_child(gone);
  changed = changed || !removed.empty();
  if (!changed) return ScriptlessSvg{std::string(svg), false};

  // Written again as UTF-8, the declaration saying so where the drawing had one.
  for (pugi::xml_node child : doc.children()) {
    if (child.type() == pugi::node_declaration && child.attribute("encoding")) child.attribute("encoding") = "UTF-8";
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return ScriptlessSvg{out.str(), true};
}

}  // namespace tavlen::epub
