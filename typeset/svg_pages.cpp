#include "typeset/svg_pages.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <pugixml.hpp>

#include "style/json_numbers.h"

namespace tavlen::typeset {

namespace {

constexpr const char* kUnreadable = "The typesetting engine's SVG cannot be read";

// The size of an engine's SVG (a few pages of a novel) from which its pages are written side by
// side.
constexpr std::size_t kWrittenAloneBelow = 1 << 19;

// A number as the SVG writes it; none when the text is not exactly one number.
std::optional<double> parse_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The numbers of a list separated by spaces and commas.
std::vector<double> parse_numbers(std::string_view text) {
  std::vector<double> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t begin = text.find_first_not_of(" ,\t\r\n", at);
    if (begin == std::string_view::npos) break;
    size_t end = text.find_first_of(" ,\t\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    auto number = parse_number(text.substr(begin, end - begin));
    if (!number) return {};
    out.push_back(*number);
    at = end;
  }
  return out;
}

// "432pt" or "432" as points.
std::optional<double> parse_length(std::string_view text) {
  if (text.size() >= 2 && text.substr(text.size() - 2) == "pt") text.remove_suffix(2);
  return parse_number(text);
}

// The offset of a page group, "translate(x, y)": none when its transform is anything else.
std::optional<std::pair<double, double>> page_offset(const pugi::xml_node& group) {
  pugi::xml_attribute transform = group.attribute("transform");
  if (!transform) return std::make_pair(0.0, 0.0);
  std::string_view text = transform.value();
  constexpr std::string_view kTranslate = "translate(";
  if (text.substr(0, kTranslate.size()) != kTranslate || text.back() != ')') return std::nullopt;
  auto m = parse_numbers(text.substr(kTranslate.size(), text.size() - kTranslate.size() - 1));
  if (m.empty() || m.size() > 2) return std::nullopt;
  return std::make_pair(m[0], m.size() == 2 ? m[1] : 0.0);
}

// The size a page's fill "M 0 0 L 0 H L W H L W 0 Z" draws: the first shape down the page
// group's first children, reached through groups that do not move it.
std::optional<std::pair<double, double>> fill_size(const pugi::xml_node& group) {
  pugi::xml_node node = group.first_child();
  while (node && std::string_view(node.name()) == "g") {
    std::string_view transform = node.attribute("transform").value();
    if (!transform.empty() && transform != "translate(0.000,0.000)") return std::nullopt;
    node = node.first_child();
  }
  if (!node || std::string_view(node.name()) != "path") return std::nullopt;
  std::string d = node.attribute("d").value();
  for (char& c : d) {
    if (c == 'M' || c == 'L' || c == 'Z') c = ' ';
  }
  auto n = parse_numbers(d);
  if (n.size() != 8 || n[0] != 0 || n[1] != 0 || n[2] != 0 || n[3] != n[5] || n[4] != n[6] || n[7] != 0) {
    return std::nullopt;
  }
  return std::make_pair(n[4], n[3]);
}

// A page's size: the one its fill draws, exact; else the one the engine writes on its group, in
// whole points rounded up; none when it writes none.
std::optional<std::pair<double, double>> page_size(const pugi::xml_node& group) {
  if (auto filled = fill_size(group)) return filled;
  auto width = parse_length(group.attribute("data-page-width").value());
  auto height = parse_length(group.attribute("data-page-height").value());
  if (!width || !height) return std::nullopt;
  return std::make_pair(*width, *height);
}

// Takes out what only a viewer of the engine's own serves: the invisible text layer kept for
// selecting (HTML in "foreignObject") and the script calls of its internal links. A page is shown
// as a picture, where neither selects nor runs.
void drop_viewer_parts(const pugi::xml_node& top) {
  std::vector<pugi::xml_node> layers;
  std::vector<std::pair<pugi::xml_node, pugi::xml_attribute>> scripts;
  for (pugi::xml_node element = top; element;) {
    bool descend = true;
    if (element.type() == pugi::node_element) {
      if (std::string_view(element.name()) == "foreignObject") {
        layers.push_back(element);
        descend = false;
      } else if (pugi::xml_attribute script = element.attribute("onclick")) {
        scripts.emplace_back(element, script);
      }
    }
    if (descend && element.first_child()) {
      element = element.first_child();
      continue;
    }
    while (element != top && !element.next_sibling()) element = element.parent();
    if (element == top) break;
    element = element.next_sibling();
  }
  for (pugi::xml_node layer : layers) layer.parent().remove_child(layer);
  for (auto& [element, script] : scripts) element.remove_attribute(script);
}

// Every id a subtree names: "#id" in a link attribute, "url(#id)" anywhere. The ids point into
// the parsed document.
void collect_references(const pugi::xml_node& node, std::vector<std::string_view>& ids) {
  for (pugi::xml_node element = node; element;) {
    if (element.type() == pugi::node_element) {
      for (pugi::xml_attribute attribute : element.attributes()) {
        std::string_view name = attribute.name();
        std::string_view value = attribute.value();
        if ((name == "href" || name == "xlink:href") && !value.empty() && value.front() == '#') {
          ids.push_back(value.substr(1));
        }
        for (size_t at = value.find("url(#"); at != std::string_view::npos; at = value.find("url(#", at + 5)) {
          size_t end = value.find(')', at);
          if (end == std::string_view::npos) break;
          ids.push_back(value.substr(at + 5, end - at - 5));
        }
      }
    }
    // Depth first through the subtree of `node`, without leaving it.
    if (element.first_child()) {
      element = element.first_child();
      continue;
    }
    while (element != node && !element.next_sibling()) element = element.parent();
    if (element == node) break;
    element = element.next_sibling();
  }
}

// Every id inside the subtree of `top`, each mapped to `top`.
void index_ids(const pugi::xml_node& top, std::unordered_map<std::string_view, pugi::xml_node>& owner) {
  if (pugi::xml_attribute id = top.attribute("id")) owner.emplace(id.value(), top);
  for (const pugi::xpath_node& found : top.select_nodes(".//*[@id]")) {
    owner.emplace(found.node().attribute("id").value(), top);
  }
}

struct Page {
  std::vector<pugi::xml_node> parts;  // what came before the group, then the group (mutable handles)
  double x = 0, y = 0;                // where the group sat in the whole document
  std::optional<std::pair<double, double>> size;
};

std::string number_text(double value) { return style::plain_f32(static_cast<float>(value)); }

// Appends what pugixml writes.
struct AppendWriter : pugi::xml_writer {
  std::string& out;
  explicit AppendWriter(std::string& target) : out(target) {}
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// A node as a document saved without declaration or indentation writes it.
void print_node(const pugi::xml_node& node, std::string& out) {
  AppendWriter writer(out);
  node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

// The start and end tags of an element, as pugixml writes them around its children.
struct Wrapper {
  std::string open;
  std::string close;
};

// The tags of `element` with its attributes, those named in `replaced` given their new values.
Wrapper wrapper_of(const pugi::xml_node& element, const std::map<std::string_view, std::string>* replaced) {
  pugi::xml_document doc;
  pugi::xml_node copy = doc.append_child(element.name());
  for (pugi::xml_attribute attribute : element.attributes()) {
    const char* value = attribute.value();
    if (replaced) {
      if (auto found = replaced->find(attribute.name()); found != replaced->end()) value = found->second.c_str();
    }
    copy.append_attribute(attribute.name()).set_value(value);
  }
  // A marker child splits the element's text into what comes before its children and after.
  constexpr std::string_view kMarker = "<tavlen-children/>";
  copy.append_child("tavlen-children");
  std::string text;
  print_node(copy, text);
  const auto marker = text.find(kMarker);
  return {text.substr(0, marker), text.substr(marker + kMarker.size())};
}

}  // namespace

tavlen::Result<std::vector<std::string>> split_svg_pages(std::string merged, std::size_t expected_pages) {
  pugi::xml_document whole;
  // Parsed in its own text, which outlives the parsed whole: a few megabytes not copied again.
  pugi::xml_parse_result parsed = whole.load_buffer_inplace(merged.data(), merged.size(), pugi::parse_default);
  if (!parsed) return tavlen::err(std::string(kUnreadable) + ": " + parsed.description() + ".");
  pugi::xml_node root = whole.document_element();
  if (std::string_view(root.name()) != "svg") return tavlen::err(std::string(kUnreadable) + ": it has no svg root.");

  auto total_width = parse_length(root.attribute("width").value());
  auto total_height = parse_length(root.attribute("height").value());
  if (!total_width || !total_height) {
    return tavlen::err(std::string(kUnreadable) + ": its size is not in points.");
  }

  std::vector<Page> pages;
  std::vector<pugi::xml_node> definitions, styles, pending;
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name == "defs") {
      definitions.push_back(child);
    } else if (name == "style") {
      styles.push_back(child);
    } else if (name == "g") {
      auto offset = page_offset(child);
      if (!offset) return tavlen::err(std::string(kUnreadable) + ": a page is placed by an unknown transform.");
      Page page;
      page.x = offset->first;
      page.y = offset->second;
      page.size = page_size(child);
      page.parts = std::move(pending);
      page.parts.push_back(child);
      pending.clear();
      pages.push_back(std::move(page));
    } else {
      pending.push_back(child);
    }
  }
  if (pages.size() != expected_pages) {
    return tavlen::err("The typesetting engine's SVG holds " + std::to_string(pages.size()) +
                       " pages where the document has " + std::to_string(expected_pages) + ".");
  }

  std::unordered_map<std::string_view, pugi::xml_node> owner;
  for (const auto& defs : definitions) {
    for (pugi::xml_node child : defs.children()) {
      if (child.type() == pugi::node_element) index_ids(child, owner);
    }
  }
  // A definition without any id cannot be named, so no page can be shown to not need it.
  std::set<pugi::xml_node> named;
  for (const auto& entry : owner) named.insert(entry.second);

  // Each page is written straight from the parsed whole, node by node, in the form a document of
  // its own would be saved in: copying a page's nodes into a document first cost more than the
  // rest of the cut.
  std::vector<Wrapper> defs_wrappers;
  for (const auto& defs : definitions) defs_wrappers.push_back(wrapper_of(defs, nullptr));
  std::string styles_text;
  for (const auto& style : styles) print_node(style, styles_text);

  // Each group is moved to the origin: it goes without its transform. Done before the pages are
  // written, which only read the parsed whole and so are written side by side.
  for (const Page& page : pages) {
    pugi::xml_node group = page.parts.back();
    group.remove_attribute("transform");
    for (const auto& part : page.parts) drop_viewer_parts(part);
  }

  const auto write_page = [&](size_t i) {
    const Page& page = pages[i];
    double width = page.size ? page.size->first : *total_width;
    double height = page.size                  ? page.size->second
                    : i + 1 < pages.size() ? pages[i + 1].y - page.y
                                           : *total_height - page.y;

    // The definitions this page needs, following references between definitions too.
    std::set<pugi::xml_node> needed;
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> ids;
    for (const auto& part : page.parts) collect_references(part, ids);
    while (!ids.empty()) {
      std::string_view id = ids.back();
      ids.pop_back();
      if (!seen.insert(id).second) continue;
      auto found = owner.find(id);
      if (found == owner.end() || !needed.insert(found->second).second) continue;
      collect_references(found->second, ids);
    }

    const std::map<std::string_view, std::string> sized = {
        {"width", number_text(width) + "pt"},
        {"height", number_text(height) + "pt"},
        {"data-width", number_text(width)},
        {"data-height", number_text(height)},
        {"viewBox", "0 0 " + number_text(width) + " " + number_text(height)}};
    const Wrapper svg = wrapper_of(root, &sized);
    std::string text;
    // About a page's share of the whole and its glyphs: growing the text piece by piece costs more.
    text.reserve(merged.size() / pages.size() + merged.size() / 8);
    text += svg.open;
    for (const auto& part : page.parts) print_node(part, text);
    text += styles_text;
    for (size_t d = 0; d < definitions.size(); ++d) {
      bool opened = false;
      for (pugi::xml_node child : definitions[d].children()) {
        bool keep = child.type() != pugi::node_element || needed.count(child) > 0 || named.count(child) == 0;
        if (!keep) continue;
        if (!opened) text += defs_wrappers[d].open;
        opened = true;
        print_node(child, text);
      }
      if (opened) text += defs_wrappers[d].close;
    }
    text += svg.close;
    return text;
  };

  std::vector<std::string> out(pages.size());
  std::atomic<size_t> next{0};
  const auto write_pages = [&] {
    for (size_t i = next++; i < pages.size(); i = next++) out[i] = write_page(i);
  };
  {
    // Starting a thread costs little on an idle machine but can wait milliseconds for a core on a
    // busy one, so a small document is written on this thread alone.
    const size_t threads_at_most =
        merged.size() < kWrittenAloneBelow ? 1 : std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = std::min(pages.size(), threads_at_most) - (pages.empty() ? 0 : 1);
    std::vector<std::jthread> threads;
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(write_pages);
    write_pages();
  }
  return out;
}

void svg_at_screen_scale(std::string& svg, float scale) {
  const float factor = scale * 1.3333334f;
  size_t from = 0;
  for (std::string_view attribute : {std::string_view("width=\""), std::string_view("height=\"")}) {
    std::string_view text = svg;
    size_t at = text.find(attribute, from);
    if (at == std::string_view::npos) break;
    size_t open = at + attribute.size();
    size_t close = text.find('"', open);
    if (close == std::string_view::npos) break;
    std::string_view value = text.substr(open, close - open);
    if (value.size() < 2 || value.substr(value.size() - 2) != "pt") break;
    value.remove_suffix(2);
    float points = 0;
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), points);
    if (ec != std::errc() || end != value.data() + value.size()) points = 0;
    // Rewritten in its place: a page of a few hundred kilobytes is not copied for two numbers.
    const std::string pixels = style::plain_f32(std::round(points * factor));
    svg.replace(open, close - open, pixels);
    from = open + pixels.size() + 1;
  }
}

}  // namespace tavlen::typeset
