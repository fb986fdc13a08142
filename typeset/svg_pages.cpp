#include "typeset/svg_pages.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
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

// A pattern looked for many times in long texts. string_view::find stops at every occurrence of
// the pattern's first character, and a space, a "<" or an "h" is every few bytes of an SVG; this
// skips ahead by up to the pattern's length.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern) : text_(pattern), searcher_(text_.begin(), text_.end()) {}
  size_t size() const { return text_.size(); }
  // Where the pattern is next found in `text` from `from`, or npos.
  size_t find(std::string_view text, size_t from = 0) const {
    if (from >= text.size()) return std::string_view::npos;
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), searcher_);
    return found == text.end() ? std::string_view::npos : static_cast<size_t>(found - text.begin());
  }

 private:
  std::string_view text_;
  std::boyer_moore_horspool_searcher<std::string_view::const_iterator> searcher_;
};

const Pattern kLayerEnd("</foreignObject>"), kPageStart("<g class=\"typst-page\"");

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

// The characters of an XML name as the engine writes them (letters, digits, ":-_.", and any byte of
// a multi-byte character).
struct NameTable {
  bool in_name[256];
  constexpr NameTable() : in_name() {
    for (int c = 0; c < 256; ++c) {
      in_name[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
                   c == '-' || c == '_' || c == '.' || c >= 0x80;
    }
  }
};
constexpr NameTable kNames;
bool is_name_char(char c) { return kNames.in_name[static_cast<unsigned char>(c)]; }

// Where the element that starts at `open` (a "<foreignObject") ends: past its end tag, or past its
// start tag when it closes itself. None when it does not end.
size_t layer_end(std::string_view text, size_t open) {
  const size_t tag_end = text.find('>', open);
  if (tag_end == std::string_view::npos) return tag_end;
  if (text[tag_end - 1] == '/') return tag_end + 1;
  const size_t close = kLayerEnd.find(text, tag_end);
  return close == std::string_view::npos ? close : close + kLayerEnd.size();
}

// Where the attribute `name` starts when the text written before `end` ends with it and its "=",
// as the engine writes them (" name="); none when it does not.
std::optional<char*> attribute_named(char* begin, char* end, std::string_view name) {
  if (static_cast<size_t>(end - begin) < name.size() + 2 || end[-1] != '=') return std::nullopt;
  char* start = end - 1 - name.size();
  if (!tavlen::is_ascii_space(start[-1]) || std::string_view(start, name.size()) != name) return std::nullopt;
  return start;
}

// Copies a part of the engine's SVG as a page shown as a picture needs it, in one pass:
// - without what only a viewer of the engine's own serves: the invisible text layer kept for
//   selecting (HTML in "foreignObject") and the script calls of its internal links ("onclick");
//   a picture neither selects nor runs;
// - when `at_origin`, without the "transform" of its first start tag (a page's group, which then
//   sits at the origin);
// - with the attributes of every start tag in single quotes, a "'" in a value written "&apos;":
//   the page travels to the window inside a JSON string, where each double quote (a page has one
//   every ten bytes) would take an escape, and inside a data address, where each would take three
//   characters.
// Text, end tags and what else stands between tags are copied as they are. The engine escapes
// every "<" in a text, so a "<" always opens a tag. Most values are a few bytes long, so the text
// is read byte by byte into room made for it at once, rather than searched for each next mark.
void append_for_picture(std::string_view text, std::string& out, bool at_origin = false) {
  constexpr std::string_view kApostrophe = "&apos;";
  const size_t base = out.size();
  // Room for the text with every "'" in it written out.
  size_t apostrophes = 0;
  for (size_t at = text.find('\''); at != std::string_view::npos; at = text.find('\'', at + 1)) ++apostrophes;
  out.resize(base + text.size() + apostrophes * (kApostrophe.size() - 1));
  char* const first = out.data() + base;
  char* w = first;
  const char* r = text.data();
  const char* const end = r + text.size();
  const auto copy_to = [&](const char* until) {
    std::memcpy(w, r, static_cast<size_t>(until - r));
    w += until - r;
    r = until;
  };
  bool first_tag = true;
  while (r < end) {
    if (*r != '<') {
      *w++ = *r++;
      continue;
    }
    if (end - r < 2 || !is_name_char(r[1])) {
      // An end tag, a comment or a declaration: as it is.
      const char* close = static_cast<const char*>(std::memchr(r, '>', static_cast<size_t>(end - r)));
      copy_to(close ? close + 1 : end);
      continue;
    }
    const std::string_view rest(r, static_cast<size_t>(end - r));
    if (rest.starts_with("<foreignObject") && (rest.size() == 14 || !is_name_char(rest[14]))) {
      const size_t skipped = layer_end(text, static_cast<size_t>(r - text.data()));
      if (skipped == std::string_view::npos) {
        copy_to(end);
        break;
      }
      r = text.data() + skipped;
      continue;
    }
    const bool drop_transform = at_origin && first_tag;
    first_tag = false;
    char* const tag = w;
    // The start tag, up to its ">", each value put in single quotes.
    while (r < end && *r != '>') {
      const char quote = *r;
      if (quote != '"' && quote != '\'') {
        *w++ = *r++;
        continue;
      }
      const char* value = r + 1;
      const char* close = value;
      while (close < end && *close != quote) ++close;
      if (close == end) {
        copy_to(end);
        break;
      }
      r = close + 1;
      // Dropped with the space before it: the link's script, the page's own offset. Looked at
      // only where the name's last letter is theirs, as almost no value is.
      std::optional<char*> dropped;
      if (w - tag > 2 && w[-1] == '=') {
        if (w[-2] == 'k') dropped = attribute_named(tag, w, "onclick");
        else if (drop_transform && w[-2] == 'm') dropped = attribute_named(tag, w, "transform");
      }
      if (dropped) {
        w = *dropped - 1;
        continue;
      }
      *w++ = '\'';
      for (const char* c = value; c < close; ++c) {
        if (*c == '\'' && quote == '"') {
          std::memcpy(w, kApostrophe.data(), kApostrophe.size());
          w += kApostrophe.size();
        } else {
          *w++ = *c;
        }
      }
      *w++ = '\'';
    }
    if (r < end) *w++ = *r++;
  }
  out.resize(base + static_cast<size_t>(w - first));
}

// Every id a text names: "#id" in a link attribute ("href" or "xlink:href", in either quotes),
// "url(#id)" anywhere. Found by their "#", which is rare beside the letters before it.
void collect_references(std::string_view text, std::vector<std::string_view>& ids) {
  for (size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at + 1)) {
    const std::string_view before = text.substr(0, at);
    const char end = before.ends_with("href=\"") ? '"' : before.ends_with("href='") ? '\'' : before.ends_with("url(") ? ')' : 0;
    if (!end) continue;
    const size_t close = text.find(end, at + 1);
    if (close == std::string_view::npos) break;
    ids.push_back(text.substr(at + 1, close - at - 1));
    at = close;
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
  std::vector<size_t> starts;
  for (size_t at = kPageStart.find(text); at != std::string_view::npos; at = kPageStart.find(text, at + 1)) {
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
      append_for_picture(part, before_pages);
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
    std::string text;  // as a page's own text is written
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
      children[d].push_back({{}, false});
      append_for_picture(part, children[d][index].text);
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

    const std::map<std::string_view, std::string> sized = {
        {"width", number_text(width) + "pt"},
        {"height", number_text(height) + "pt"},
        {"data-width", number_text(width)},
        {"data-height", number_text(height)},
        {"viewBox", "0 0 " + number_text(width) + " " + number_text(height)}};
    const Wrapper svg = wrapper_of(root, &sized);
    // About a page's share of the whole and its glyphs: growing the text piece by piece costs more.
    out.reserve(svg.open.size() + before_pages.size() + page.text.size() + styles_text.size() + merged.size() / 8);
    out += svg.open;
    // The page's own text, its group moved to the origin.
    const size_t body_at = out.size();
    out += before_pages;
    append_for_picture(page.text, out, true);

    // The definitions this page needs, following references between definitions too.
    std::set<std::pair<size_t, size_t>> needed;
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> ids;
    // Views into the page's text, which grows only once they are done with.
    collect_references(std::string_view(out).substr(body_at), ids);
    while (!ids.empty()) {
      std::string_view id = ids.back();
      ids.pop_back();
      if (!seen.insert(id).second) continue;
      auto found = owner.find(id);
      if (found == owner.end() || !needed.insert(found->second).second) continue;
      collect_references(children[found->second.first][found->second.second].text, ids);
    }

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
