// Reading the XML parts of a package: local names, attributes by local name, a document order
// walk that needs no recursion, and the numbers and switches of WordprocessingML.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavlen::import::xml {

// The name after the namespace prefix ("w:p" -> "p").
inline std::string_view local_name(const char* name) {
  std::string_view full(name);
  auto colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}
inline std::string_view local_name(pugi::xml_node node) { return local_name(node.name()); }

// The value of the last attribute with this local name; none when absent.
inline std::optional<std::string_view> attr(pugi::xml_node node, std::string_view local) {
  std::optional<std::string_view> found;
  for (auto a = node.first_attribute(); a; a = a.next_attribute())
    if (local_name(a.name()) == local) found = a.value();
  return found;
}
inline std::string attr_text(pugi::xml_node node, std::string_view local) {
  return std::string(attr(node, local).value_or(""));
}

// The namespaces declared along a walk, so that an element is known by its namespace and local
// name whatever prefix (or none) it was written with. `enter` each element before asking about
// it and `leave` it after its children.
class NamespaceScope {
 public:
  void enter(pugi::xml_node node) {
    std::vector<std::string> declared;
    for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
      std::string_view name = a.name();
      if (name != "xmlns" && !name.starts_with("xmlns:")) continue;
      std::string prefix(name == "xmlns" ? std::string_view() : name.substr(6));
      bound_[prefix].push_back(a.value());
      declared.push_back(std::move(prefix));
    }
    declared_.push_back(std::move(declared));
  }
  void leave(pugi::xml_node) {
    if (declared_.empty()) return;
    for (const auto& prefix : declared_.back()) {
      auto found = bound_.find(prefix);
      found->second.pop_back();
      if (found->second.empty()) bound_.erase(found);
    }
    declared_.pop_back();
  }
  // Whether the element is `local` in `ns`. An element whose prefix is bound to no namespace is
  // taken as in any, as loosely written packages leave their namespace out.
  bool is(pugi::xml_node node, std::string_view local, std::string_view ns) const {
    std::string_view full = node.name();
    auto colon = full.rfind(':');
    if ((colon == std::string_view::npos ? full : full.substr(colon + 1)) != local) return false;
    auto found = bound_.find(std::string(colon == std::string_view::npos ? std::string_view() : full.substr(0, colon)));
    return found == bound_.end() || found->second.back().empty() || found->second.back() == ns;
  }

 private:
  std::unordered_map<std::string, std::vector<std::string>> bound_;  // prefix -> URIs, innermost last
  std::vector<std::vector<std::string>> declared_;                   // per open element
};

// An unsigned number: an optional "+" then decimal digits; anything else, or a value past 64
// bits, is none.
inline std::optional<std::uint64_t> parse_unsigned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// An on/off switch element (<w:b/>, <w:b w:val="0"/>): off for "0", "false" and "off".
inline bool switched_on(pugi::xml_node node) {
  auto value = attr(node, "val");
  if (!value) return true;
  return *value != "0" && *value != "false" && *value != "off";
}

// The text of an element: its character data, CDATA included.
inline std::string element_text(pugi::xml_node node) {
  std::string text;
  for (auto child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  return text;
}

// Parses a part, keeping what was read before an XML error. White space in text is kept (a
// "<w:t> </w:t>" is a space); entities beyond XML's five and character references are not
// expanded, so no entity can grow.
inline pugi::xml_parse_result parse_part(pugi::xml_document& doc, std::string_view bytes) {
  return doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_auto);
}
inline pugi::xml_document parse_part(std::string_view bytes) {
  pugi::xml_document doc;
  (void)parse_part(doc, bytes);
  return doc;
}

// Walks the elements below `root` in document order without recursion: `on_start(node)` for each
// element, answering whether to go into its children, and `on_end(node)` after them.
template <class Start, class End>
void walk(pugi::xml_node root, Start&& on_start, End&& on_end) {
  pugi::xml_node node = root.first_child();
  while (node) {
    bool element = node.type() == pugi::node_element;
    if (element && on_start(node) && node.first_child()) {
      node = node.first_child();
      continue;
    }
    if (element) on_end(node);
    for (;;) {
      if (node.next_sibling()) {
        node = node.next_sibling();
        break;
      }
      node = node.parent();
      if (!node || node == root) return;
      on_end(node);
    }
  }
}

// The same walk over elements and character data: `on_start(node)` for each element, answering
// whether to go into its children; `on_text(node)` for each text or CDATA node; `on_end(node)`
// after an element's children (also for an element without children that `on_start` went into).
template <class Start, class Text, class End>
void walk_with_text(pugi::xml_node root, Start&& on_start, Text&& on_text, End&& on_end) {
  pugi::xml_node node = root.first_child();
  while (node) {
    bool descend = false;
    if (node.type() == pugi::node_element) {
      descend = on_start(node);
      if (descend && !node.first_child()) {
        on_end(node);
        descend = false;
      }
    } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      on_text(node);
    }
    if (descend) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      if (!node || node == root) return;
      on_end(node);
    }
    if (node) node = node.next_sibling();
  }
}

}  // namespace tavlen::import::xml
