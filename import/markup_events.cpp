// Reading an XHTML or HTML text as element and text events, through pugixml or gumbo, each tree
// walked with a stack of its own.
#include "import/internal/markup_events.h"

#include "common/text.h"
#include "import/internal/xml_walk.h"

#include <gumbo.h>

#include <array>
#include <memory>
#include <string>

namespace tavlen::import {

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool name_char(char c) { return ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.'; }

// Whether the text names an entity XML does not define ("&nbsp;", "&mdash;"), which only an
// HTML reading decodes.
bool holds_html_entity(std::string_view text) {
  static constexpr std::array<std::string_view, 5> kXml = {"amp", "lt", "gt", "quot", "apos"};
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && name_char(text[end])) ++end;
    std::string_view name = text.substr(at + 1, end - at - 1);
    if (name.empty() || !ascii_letter(name.front())) continue;
    bool xml = false;
    for (auto known : kXml) xml |= name == known;
    if (!xml) return true;
  }
  return false;
}

// An HTML reading makes a page of any bytes; only a text that opens its body is taken as one.
bool holds_body_tag(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    std::string_view rest = text.substr(at + 1, 5);
    if (rest.size() == 5 && tavlen::ascii_lower(rest[0]) == 'b' && tavlen::ascii_lower(rest[1]) == 'o' && tavlen::ascii_lower(rest[2]) == 'd' &&
        tavlen::ascii_lower(rest[3]) == 'y' && !name_char(rest[4]))
      return true;
  }
  return false;
}

// HTML's formatting elements: each one left open is opened again in every block that follows,
// so their number multiplies the work of an HTML reading.
bool formatting_element(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kFormatting = {"a", "b", "big", "code", "em", "font", "i",
                                                                   "nobr", "s", "small", "strike", "strong", "tt", "u"};
  for (auto known : kFormatting)
    if (name == known) return true;
  return false;
}

bool void_element(std::string_view name) {
  static constexpr std::array<std::string_view, 16> kVoid = {"area", "base", "br", "col", "embed", "hr",
                                                             "img", "input", "keygen", "link", "meta", "param",
                                                             "source", "track", "wbr", "image"};
  for (auto known : kVoid)
    if (name == known) return true;
  return false;
}

// The text with a document type's internal subset ("<!DOCTYPE html [ <!ENTITY c "x"> ]>") blanked
// out: HTML ends the declaration at its first ">", and the rest of the subset would become text.
std::string without_internal_subset(std::string_view text) {
  std::string out(text);
  std::size_t at = 0;
  while (at < out.size() && (out[at] == ' ' || out[at] == '\t' || out[at] == '\n' || out[at] == '\r')) ++at;
  if (out.compare(at, 5, "<?xml") == 0) {
    std::size_t close = out.find("?>", at);
    if (close == std::string::npos) return out;
    at = close + 2;
  }
  std::size_t open = out.find('<', at);
  if (open == std::string::npos || open + 9 > out.size()) return out;
  if (tavlen::ascii_lower(out.substr(open, 9)) != "<!doctype") return out;
  std::size_t bracket = out.find_first_of("[>", open);
  if (bracket == std::string::npos || out[bracket] != '[') return out;
  // The subset ends at the first "]" outside quotes; a quoted "]" belongs to an entity's value.
  char quote = 0;
  std::size_t i = bracket + 1;
  for (; i < out.size(); ++i) {
    char c = out[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ']') {
      break;
    }
  }
  if (i >= out.size()) return out;
  for (std::size_t k = bracket; k <= i; ++k)
    if (out[k] != '\n') out[k] = ' ';
  return out;
}

// --- The XML reading.

void walk_xml(const pugi::xml_document& doc, MarkupHandler& handler) {
  std::vector<MarkupAttr> attrs;
  xml::walk_with_text(
      doc,
      [&](pugi::xml_node node) {
        attrs.clear();
        for (auto a = node.first_attribute(); a; a = a.next_attribute()) attrs.push_back({a.name(), a.value()});
        return handler.start(node.name(), attrs);
      },
      [&](pugi::xml_node node) {
        if (node.type() == pugi::node_cdata) handler.cdata(node.value());
        else handler.text(node.value());
      },
      [&](pugi::xml_node node) { handler.end(node.name()); });
}

// --- The HTML reading.

std::string gumbo_name(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  std::string name(piece.data ? piece.data : "", piece.data ? piece.length : 0);
  for (char& c : name) c = tavlen::ascii_lower(c);
  return name;
}

// An element written "<div/>": HTML opens it, but the author closed it, so it is reported empty
// and what HTML put inside it follows it.
bool self_closed(const GumboElement& element, std::string_view name) {
  std::string_view tag(element.original_tag.data ? element.original_tag.data : "",
                       element.original_tag.data ? element.original_tag.length : 0);
  return !void_element(name) && tag.size() >= 2 && tag.ends_with("/>");
}

void walk_html(const GumboNode* document, MarkupHandler& handler) {
  struct Frame {
    const GumboVector* children;
    unsigned next = 0;
    std::string name;  // empty: no end to report
  };
  std::vector<Frame> stack;
  stack.push_back({&document->v.document.children, 0, {}});
  std::vector<MarkupAttr> attrs;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.children->length) {
      std::string name = std::move(top.name);
      stack.pop_back();
      if (!name.empty()) handler.end(name);
      continue;
    }
    const auto* node = static_cast<const GumboNode*>(top.children->data[top.next++]);
    switch (node->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& element = node->v.element;
        std::string name = gumbo_name(element);
        attrs.clear();
        for (unsigned i = 0; i < element.attributes.length; ++i) {
          const auto* a = static_cast<const GumboAttribute*>(element.attributes.data[i]);
          attrs.push_back({a->name, a->value});
        }
        bool descend = handler.start(name, attrs);
        if (!descend) break;
        if (self_closed(element, name)) {
          handler.end(name);
          name.clear();
        }
        stack.push_back({&element.children, 0, std::move(name)});
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE: handler.text(node->v.text.text); break;
      case GUMBO_NODE_CDATA: handler.cdata(node->v.text.text); break;
      default: break;
    }
  }
}

struct GumboTree {
  GumboOutput* output = nullptr;
  ~GumboTree() {
    if (output) gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
};

}  // namespace

std::size_t html_nesting_bound(std::string_view text, std::size_t limit) {
  std::vector<std::string> open;
  std::size_t formatting = 0;  // of the open elements
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) break;
    std::string_view rest = text.substr(lt);
    if (rest.starts_with("<!--")) {
      std::size_t close = text.find("-->", lt + 4);
      i = close == std::string_view::npos ? text.size() : close + 3;
      continue;
    }
    bool closing = rest.size() > 1 && rest[1] == '/';
    std::size_t start = lt + (closing ? 2 : 1);
    std::size_t end = start;
    while (end < text.size() && name_char(text[end])) ++end;
    i = end > start ? end : lt + 1;
    if (end == start || !ascii_letter(text[start])) continue;
    std::string name(text.substr(start, end - start));
    for (char& c : name) c = tavlen::ascii_lower(c);
    if (closing) {
      // An end tag closes the innermost open element of its name and all inside it; one with
      // no open element of its name is ignored, as HTML does.
      for (std::size_t k = open.size(); k-- > 0;) {
        if (open[k] != name) continue;
        for (std::size_t gone = k; gone < open.size(); ++gone) formatting -= formatting_element(open[gone]);
        open.resize(k);
        break;
      }
      continue;
    }
    if (void_element(name)) continue;
    formatting += formatting_element(name);
    open.push_back(std::move(name));
    if (open.size() > limit || formatting > kMaxHtmlFormatting) return limit + 1;
  }
  return open.size();
}

void read_markup(std::string_view text, MarkupHandler& handler) {
  pugi::xml_document doc;
  // White space between inline elements is text ("<b>a</b> <i>b</i>"); the default escapes
  // leave an entity XML does not know as written, and no document type is read.
  auto parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                                pugi::encoding_utf8);
  bool xml_whole = parsed.status == pugi::status_ok && !holds_html_entity(text);
  if (!xml_whole && holds_body_tag(text) && html_nesting_bound(text, kMaxHtmlNesting) <= kMaxHtmlNesting) {
    GumboTree tree;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    std::string html = without_internal_subset(text);
    tree.output = gumbo_parse_with_options(&options, html.data(), html.size());
    if (tree.output) {
      walk_html(tree.output->document, handler);
      return;
    }
  }
  walk_xml(doc, handler);
}

}  // namespace tavlen::import
