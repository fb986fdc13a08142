#include "typeset/svg_pages.h"

#include <algorithm>
#include <atomic>
#include <cctype>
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

#include "common/text.h"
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

// A page's opening: its text from the group's start tag down through the start tags of first
// children to the first tag that is not a group's start tag, with the elements left open there
// closed. Its first shape is the page's, as in the whole page, which is read without reading the
// rest (a page runs to a hundred kilobytes). Empty when the page has no such tag.
std::string opening_of(std::string_view page) {
  size_t groups = 0, at = 0;
  for (;;) {
    const size_t open = page.find('<', at);
    const size_t close = open == std::string_view::npos ? open : page.find('>', open);
    if (close == std::string_view::npos) return {};
    const std::string_view tag = page.substr(open, close + 1 - open);
    at = close + 1;
    const bool ended = tag[tag.size() - 2] == '/';
    const size_t name_end = tag.find_first_of(" \t\r\n/>", 1);
    const std::string_view name = tag.substr(1, name_end - 1);
    if (name == "g" && !ended) {
      ++groups;
      continue;
    }
    std::string out(page.substr(0, at));
    if (tag[1] == '/') {
      if (groups == 0) return {};
      --groups;
    } else if (!ended && tag[1] != '!' && tag[1] != '?') {
      out += "</" + std::string(name) + ">";
    }
    for (; groups > 0; --groups) out += "</g>";
    return out;
  }
}

// Where a node's text begins in the engine's text: the "<" of an element, the first character of
// a text. None when the parser cannot tell.
std::optional<size_t> start_of(const pugi::xml_node& node) {
  const ptrdiff_t at = node.offset_debug();
  if (at < 0) return std::nullopt;
  if (node.type() == pugi::node_element) return at == 0 ? std::nullopt : std::optional<size_t>(at - 1);
  if (node.type() == pugi::node_cdata) return at < 9 ? std::nullopt : std::optional<size_t>(at - 9);
  return static_cast<size_t>(at);
}

// The text of a node: from its start to the start of what follows it, or to its parent's end tag,
// whose parent ends at `parent_end`. Empty when the parser cannot tell.
std::string_view text_of(std::string_view text, const pugi::xml_node& node, size_t parent_end) {
  auto begin = start_of(node);
  std::optional<size_t> end;
  if (pugi::xml_node next = node.next_sibling()) {
    end = start_of(next);
  } else if (size_t close = text.rfind("</", parent_end == 0 ? 0 : parent_end - 1); close != std::string_view::npos) {
    end = close;
  }
  if (!begin || !end || *end < *begin || *end > text.size()) return {};
  return text.substr(*begin, *end - *begin);
}

// The text without what only a viewer of the engine's own serves: the invisible text layer kept
// for selecting (HTML in "foreignObject") and the script calls of its internal links. A page is
// shown as a picture, where neither selects nor runs. The engine quotes every attribute with double
// quotes and escapes every "<" in a text, so both are found by their tags.
void append_without_viewer_parts(std::string_view text, std::string& out) {
  constexpr std::string_view kLayer = "<foreignObject", kLayerEnd = "</foreignObject>", kScript = " onclick=\"";
  size_t from = 0;
  // The next of each, found again only once passed: a page has many layers and few links.
  size_t layer = text.find(kLayer), script = text.find(kScript);
  while (from < text.size()) {
    if (layer < from) layer = text.find(kLayer, from);
    if (script < from) script = text.find(kScript, from);
    const size_t at = std::min(layer, script);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    size_t end = std::string_view::npos;
    if (at == layer) {
      const size_t tag_end = text.find('>', at);
      if (tag_end != std::string_view::npos && text[tag_end - 1] == '/') end = tag_end + 1;
      else if (size_t close = text.find(kLayerEnd, at); close != std::string_view::npos) end = close + kLayerEnd.size();
    } else if (size_t quote = text.find('"', at + kScript.size()); quote != std::string_view::npos) {
      end = quote + 1;
    }
    if (end == std::string_view::npos) return out.append(text.substr(at)), void();
    from = end;
  }
  out.append(text.substr(from));
}

// Every id a text names: "#id" in a link attribute ("href" or "xlink:href"), "url(#id)" anywhere.
void collect_references(std::string_view text, std::vector<std::string_view>& ids) {
  for (size_t at = text.find("href=\"#"); at != std::string_view::npos; at = text.find("href=\"#", at + 7)) {
    const size_t end = text.find('"', at + 7);
    if (end == std::string_view::npos) break;
    ids.push_back(text.substr(at + 7, end - at - 7));
  }
  for (size_t at = text.find("url(#"); at != std::string_view::npos; at = text.find("url(#", at + 5)) {
    const size_t end = text.find(')', at);
    if (end == std::string_view::npos) break;
    ids.push_back(text.substr(at + 5, end - at - 5));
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
  std::string_view text;  // from the group's "<" to the next page's, or to the root's end tag
  double y = 0;           // where the group sat in the whole document
  std::optional<std::pair<double, double>> size;
};

std::string number_text(double value) { return tavlen::plain_f32(static_cast<float>(value)); }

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
  const std::string_view text = merged;
  const auto unreadable = [](const std::string& why) { return tavlen::err(std::string(kUnreadable) + ": " + why + "."); };

  // The pages are found by their groups' start, which the engine writes on page groups alone (a
  // text holds no "<"); each is read on its own, side by side, and what comes before the first is
  // read here: the root, its styles and the shared definitions.
  constexpr std::string_view kPageStart = "<g class=\"typst-page\"";
  std::vector<size_t> starts;
  for (size_t at = text.find(kPageStart); at != std::string_view::npos; at = text.find(kPageStart, at + 1)) {
    starts.push_back(at);
  }
  const size_t root_end = text.rfind("</svg>");
  if (root_end == std::string_view::npos || (!starts.empty() && starts.back() > root_end)) {
    return unreadable("it does not end as an SVG document");
  }
  std::string head(text.substr(0, starts.empty() ? root_end : starts.front()));
  head += "</svg>";
  pugi::xml_document whole;
  pugi::xml_parse_result parsed = whole.load_buffer(head.data(), head.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return unreadable(parsed.description());
  pugi::xml_node root = whole.document_element();
  if (std::string_view(root.name()) != "svg") return unreadable("it has no svg root");

  auto total_width = parse_length(root.attribute("width").value());
  auto total_height = parse_length(root.attribute("height").value());
  if (!total_width || !total_height) return unreadable("its size is not in points");

  struct Definitions {
    pugi::xml_node node;
    size_t end = 0;
  };
  std::vector<Definitions> definitions;
  std::string styles_text, before_pages;
  for (pugi::xml_node child : root.children()) {
    std::string_view part = text_of(head, child, head.size());
    if (part.empty()) return unreadable("a part of it cannot be placed");
    std::string_view name = child.type() == pugi::node_element ? child.name() : "";
    if (name == "defs") {
      definitions.push_back({child, static_cast<size_t>(part.data() - head.data()) + part.size()});
    } else if (name == "style") {
      styles_text += part;
    } else if (name == "g") {
      return unreadable("a group stands where no page is marked");
    } else if (child.type() == pugi::node_element) {
      before_pages += part;
    }
  }

  // Each page's place and size, from its group's start tag.
  std::vector<Page> pages;
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : root_end;
    const size_t tag_end = text.find('>', starts[i]);
    if (tag_end == std::string_view::npos || tag_end >= end) return unreadable("a page is cut short");
    std::string tag(text.substr(starts[i], tag_end - starts[i]));
    if (tag.back() == '/') tag.pop_back();
    tag += "/>";
    pugi::xml_document start;
    if (!start.load_buffer(tag.data(), tag.size(), pugi::parse_default, pugi::encoding_utf8)) {
      return unreadable("a page's group cannot be read");
    }
    auto offset = page_offset(start.document_element());
    if (!offset) return unreadable("a page is placed by an unknown transform");
    pages.push_back({text.substr(starts[i], end - starts[i]), offset->second, page_size(start.document_element())});
  }
  if (pages.size() != expected_pages) {
    return tavlen::err("The typesetting engine's SVG holds " + std::to_string(pages.size()) +
                       " pages where the document has " + std::to_string(expected_pages) + ".");
  }

  // Each definition with its text; the ids inside it name it.
  struct Definition {
    std::string_view text;
    bool named = false;
  };
  std::vector<std::vector<Definition>> children(definitions.size());
  std::unordered_map<std::string_view, std::pair<size_t, size_t>> owner;
  std::vector<Wrapper> defs_wrappers;
  for (size_t d = 0; d < definitions.size(); ++d) {
    defs_wrappers.push_back(wrapper_of(definitions[d].node, nullptr));
    for (pugi::xml_node child : definitions[d].node.children()) {
      std::string_view part = text_of(head, child, definitions[d].end);
      if (part.empty()) return unreadable("a part of it cannot be placed");
      const size_t index = children[d].size();
      children[d].push_back({part, false});
      if (child.type() != pugi::node_element) continue;
      std::unordered_map<std::string_view, pugi::xml_node> ids;
      index_ids(child, ids);
      for (const auto& entry : ids) owner.emplace(entry.first, std::make_pair(d, index));
      // A definition without any id cannot be named, so no page can be shown to not need it.
      children[d][index].named = !ids.empty();
    }
  }

  // A page that is not one whole group: none when it is.
  const auto write_page = [&](size_t i, std::string& out) -> std::optional<std::string> {
    const Page& page = pages[i];
    std::optional<std::pair<double, double>> size = page.size;
    {
      std::string_view whole = page.text;
      while (!whole.empty() && tavlen::is_ascii_space(whole.back())) whole.remove_suffix(1);
      if (!whole.ends_with("</g>")) return "a page is not one group";
      const std::string opening = opening_of(page.text);
      pugi::xml_document own;
      if (opening.empty() || !own.load_buffer(opening.data(), opening.size(), pugi::parse_default, pugi::encoding_utf8)) {
        return "a page cannot be read";
      }
      if (auto filled = fill_size(own.document_element())) size = filled;
    }
    double width = size ? size->first : *total_width;
    double height = size                       ? size->second
                    : i + 1 < pages.size() ? pages[i + 1].y - page.y
                                           : *total_height - page.y;

    // The page's own text, its group moved to the origin: without its transform.
    std::string body = before_pages;
    body.reserve(page.text.size() + before_pages.size());
    std::string_view group = page.text;
    const size_t tag_end = group.find('>');
    const size_t transform = group.substr(0, tag_end).find(" transform=\"");
    const size_t quote = transform == std::string_view::npos ? transform : group.find('"', transform + 12);
    if (quote != std::string_view::npos) {
      body.append(group.substr(0, transform));
      group.remove_prefix(quote + 1);
    }
    append_without_viewer_parts(group, body);

    // The definitions this page needs, following references between definitions too.
    std::set<std::pair<size_t, size_t>> needed;
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> ids;
    collect_references(body, ids);
    while (!ids.empty()) {
      std::string_view id = ids.back();
      ids.pop_back();
      if (!seen.insert(id).second) continue;
      auto found = owner.find(id);
      if (found == owner.end() || !needed.insert(found->second).second) continue;
      collect_references(children[found->second.first][found->second.second].text, ids);
    }

    const std::map<std::string_view, std::string> sized = {
        {"width", number_text(width) + "pt"},
        {"height", number_text(height) + "pt"},
        {"data-width", number_text(width)},
        {"data-height", number_text(height)},
        {"viewBox", "0 0 " + number_text(width) + " " + number_text(height)}};
    const Wrapper svg = wrapper_of(root, &sized);
    // About a page's share of the whole and its glyphs: growing the text piece by piece costs more.
    out.reserve(body.size() + styles_text.size() + merged.size() / 8);
    out += svg.open;
    out += body;
    out += styles_text;
    for (size_t d = 0; d < definitions.size(); ++d) {
      bool opened = false;
      for (size_t c = 0; c < children[d].size(); ++c) {
        const Definition& child = children[d][c];
        if (child.named && !needed.count({d, c})) continue;
        if (!opened) out += defs_wrappers[d].open;
        opened = true;
        out += child.text;
      }
      if (opened) out += defs_wrappers[d].close;
    }
    out += svg.close;
    return std::nullopt;
  };

  std::vector<std::string> out(pages.size());
  std::vector<std::optional<std::string>> failed(pages.size());
  std::atomic<size_t> next{0};
  const auto write_pages = [&] {
    for (size_t i = next++; i < pages.size(); i = next++) failed[i] = write_page(i, out[i]);
  };
  {
    // Starting a thread costs little on an idle machine but can wait milliseconds for a core on a
    // busy one, so a small document is written on this thread alone. Past four, a thread cost
    // more to start (its stack and its share of the allocator's memory taken afresh) than its
    // pages saved: a chapter's ten pages took 1.1 ms on four threads and 3 ms on eight.
    constexpr unsigned kMostThreads = 4;
    const size_t threads_at_most =
        merged.size() < kWrittenAloneBelow ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    const size_t helpers = std::min(pages.size(), threads_at_most) - (pages.empty() ? 0 : 1);
    std::vector<std::jthread> threads;
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(write_pages);
    write_pages();
  }
  for (const auto& failure : failed) {
    if (failure) return unreadable(*failure);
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
    const std::string pixels = tavlen::plain_f32(std::round(points * factor));
    svg.replace(open, close - open, pixels);
    from = open + pixels.size() + 1;
  }
}

}  // namespace tavlen::typeset
