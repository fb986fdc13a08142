// Percent escapes, NCX and navigation-document titles, stub chapters and EPUB pictures.
#include "import/epub_nav.h"

#include <algorithm>

#include <pugixml.hpp>

#include "common/text.h"
#include "import/internal/xml_text.h"
#include "import/internal/percent_escapes.h"
#include "import/internal/xml_walk.h"

namespace tavlen::import {

namespace {

std::optional<std::string> normalize(std::string_view path, bool strict) { return normal_archive_path(path, strict); }

std::string cut_fragment(std::string_view href) { return std::string(href.substr(0, href.find('#'))); }

// The title-map key of a reference: under the base folder, "." and ".." resolved; none when it
// climbs above the archive's top.
std::optional<std::string> title_key(std::string_view reference, std::string_view base) {
  std::string joined = base.empty() ? cut_fragment(reference) : std::string(base) + "/" + cut_fragment(reference);
  return normalize(joined, true);
}

// The navigation files are small and read without resolving references, so values stay as
// written; text is unescaped by XML's rules where it is used.
pugi::xml_document parse_nav(std::string_view text) {
  pugi::xml_document doc;
  (void)doc.load_buffer(text.data(), text.size(), pugi::parse_cdata | pugi::parse_eol, pugi::encoding_utf8);
  return doc;
}

// Appends a text event as the navigation readers see it, unescaped; one that does not unescape
// is dropped. The events join as the label reads, so "Part <span>I</span>: 1805" keeps its space.
void append_label(std::string& label, std::string_view raw) {
  auto text = xml_unescape(tavlen::utf8_lossy(raw));
  if (text) label += *text;
}

// The label with its runs of white space (line ends of the markup among them) as one space.
void put_title(EpubTitleMap& map, const std::optional<std::string>& key, std::string_view label) {
  std::string title;
  bool space = false;
  for (char c : tavlen::trim_white_space(label)) {
    bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    if (white && space) continue;
    title += white ? ' ' : c;
    space = white;
  }
  if (key && !key->empty() && !title.empty()) map[*key] = std::move(title);
}

// A block a reader sees nothing of but a break: an empty paragraph (white space and line breaks
// at most) or a scene break.
bool holds_nothing(const TiptapNode& node) {
  auto kind = node.type.kind();
  if (kind == document::NodeKind::HorizontalRule) return true;
  if (kind != document::NodeKind::Paragraph) return false;
  for (const auto& inline_node : node.content) {
    if (inline_node.type.kind() == document::NodeKind::HardBreak) continue;
    if (!inline_node.text || !tavlen::is_blank(*inline_node.text)) return false;
  }
  return true;
}

}  // namespace

// The same rule as a Markdown folder's picture paths.
std::string epub_percent_decode(std::string_view text) { return percent_decode_path(text); }

std::optional<std::string> epub_normalize_path(std::string_view path) { return normalize(path, true); }

EpubTitleMap epub_parse_ncx_titles(std::string_view ncx, std::string_view base) {
  EpubTitleMap map;
  pugi::xml_document doc = parse_nav(ncx);
  // One label and reference per open navPoint, so a part's own entry survives its chapters.
  struct Point {
    std::string label;
    std::optional<std::string> reference;
  };
  std::vector<Point> points;
  bool in_label = false, in_text = false;
  xml::walk_with_text(
      doc,
      [&](pugi::xml_node node) {
        std::string_view name = node.name();
        if (name == "navPoint") points.emplace_back();
        if (name == "navLabel") in_label = true;
        if (name == "text" && in_label) in_text = true;
        if (name == "content" && !points.empty())
          for (auto a = node.first_attribute(); a; a = a.next_attribute())
            if (std::string_view(a.name()) == "src") points.back().reference = title_key(tavlen::utf8_lossy(a.value()), base);
        return true;
      },
      [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata && in_text && !points.empty()) append_label(points.back().label, node.value());
      },
      [&](pugi::xml_node element) {
        std::string_view name = element.name();
        if (name == "text") in_text = false;
        if (name == "navLabel") in_label = in_text = false;
        if (name == "navPoint" && !points.empty()) {
          put_title(map, points.back().reference, points.back().label);
          points.pop_back();
        }
      });
  return map;
}

EpubTitleMap epub_parse_nav_doc_titles(std::string_view nav, std::string_view base) {
  EpubTitleMap map;
  pugi::xml_document doc = parse_nav(nav);
  // The depth of the "nav" of the contents (elements count from 1); 0 outside it.
  std::size_t contents_depth = 0;
  std::size_t depth = 0;
  bool in_link = false;
  std::optional<std::string> reference;
  std::string label;
  xml::walk_with_text(
      doc,
      [&](pugi::xml_node node) {
        ++depth;
        std::string_view name = node.name();
        if (name == "nav" && !contents_depth) {
          for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
            std::string key = tavlen::ascii_lower(tavlen::utf8_lossy(a.name()));
            std::string value = tavlen::ascii_lower(tavlen::utf8_lossy(a.value()));
            if (key.find("type") != std::string::npos && value.find("toc") != std::string::npos) contents_depth = depth;
          }
        }
        if (name == "a" && contents_depth) {
          reference.reset();
          label.clear();
          for (auto a = node.first_attribute(); a; a = a.next_attribute())
            if (std::string_view(a.name()) == "href")
              reference = title_key(epub_percent_decode(tavlen::utf8_lossy(a.value())), base);
          in_link = true;
        }
        return true;
      },
      [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata && in_link) append_label(label, node.value());
      },
      [&](pugi::xml_node element) {
        std::string_view name = element.name();
        if (name == "a" && in_link) {
          put_title(map, reference, label);
          in_link = false;
        }
        if (name == "nav" && contents_depth == depth) contents_depth = 0;
        if (depth > 0) --depth;
      });
  return map;
}

bool epub_is_stub(const EpubChap& chapter) {
  if (chapter.doc_type != "chapter") return false;
  return std::all_of(chapter.content.begin(), chapter.content.end(), holds_nothing);
}

std::string epub_joined_title(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) {
      std::string_view end = tavlen::trim_end_white_space(joined);
      bool closed = !end.empty() && std::string_view(".:;!?").find(end.back()) != std::string_view::npos;
      joined += closed ? " " : ": ";
    }
    joined += part;
  }
  return joined;
}


std::vector<EpubChap> epub_merge_stubs(std::vector<EpubChap> chapters) {
  if (chapters.size() < 2) return chapters;
  std::vector<EpubChap> out;
  // The run of stubs waiting for the chapter they open: its first stub, which gathers the run's
  // blocks, and the titles of those that stand alone (a repeat dropped) with their parts.
  std::optional<EpubChap> pending;
  std::vector<std::string> titles;
  std::size_t parts = 0;
  auto adds_title = [&](const EpubChap& chapter) {
    return !tavlen::is_blank(chapter.title) && (titles.empty() || titles.back() != chapter.title);
  };
  // A run that opens no chapter stands as a page of its own.
  auto stand_alone = [&] {
    if (!pending) return;
    if (!titles.empty()) {
      pending->title = epub_joined_title(titles);
      pending->title_parts = parts;
    }
    out.push_back(std::move(*pending));
    pending.reset();
    titles.clear();
    parts = 0;
  };
  for (auto& chapter : chapters) {
    if (chapter.doc_type != "chapter") {
      stand_alone();
      out.push_back(std::move(chapter));
    } else if (epub_is_stub(chapter)) {
      bool alone = chapter.content.empty() && adds_title(chapter);
      // A longer run of titles is no title: each few stand as a page of their own.
      if (alone && parts + chapter.title_parts > kEpubMaxTitleParts) stand_alone();
      if (alone) {
        titles.push_back(chapter.title);
        parts += chapter.title_parts;
      }
      if (!pending) {
        pending = std::move(chapter);
      } else {
        for (auto& block : chapter.content) pending->content.push_back(std::move(block));
      }
    } else {
      std::size_t own = adds_title(chapter) ? chapter.title_parts : 0;
      if (pending && !titles.empty() && parts + own > kEpubMaxTitleParts) stand_alone();
      if (pending) {
        std::vector<TiptapNode> blocks = std::move(pending->content);
        for (auto& block : chapter.content) blocks.push_back(std::move(block));
        chapter.content = std::move(blocks);
        if (!titles.empty()) {
          if (own) titles.push_back(chapter.title);
          chapter.title = epub_joined_title(titles);
          chapter.title_parts = parts + own;
        }
        pending.reset();
        titles.clear();
        parts = 0;
      }
      out.push_back(std::move(chapter));
    }
  }
  stand_alone();
  return out;
}

std::optional<TiptapNode> epub_resolve_image(std::string_view reference, std::string_view folder,
                                             EpubPictureMap& pictures) {
  if (!pictures.bag) return std::nullopt;
  std::vector<std::string> candidates;
  auto add = [&](std::string candidate) {
    for (const auto& known : candidates)
      if (known == candidate) return;
    candidates.push_back(std::move(candidate));
  };
  add(std::string(reference));
  if (!folder.empty()) {
    std::string joined = std::string(folder) + "/" + std::string(reference);
    add(*normalize(joined, false));
    add(joined);
  }
  if (reference.starts_with('/')) add(std::string(reference.substr(1)));
  for (const auto& candidate : candidates) {
    if (!pictures.names.count(candidate)) continue;
    auto known = pictures.stored.find(candidate);
    if (known == pictures.stored.end()) {
      std::optional<SavedImage> saved;
      if (auto bytes = pictures.read ? pictures.read(candidate) : std::nullopt)
        saved = pictures.bag->add(*bytes);
      known = pictures.stored.emplace(candidate, std::move(saved)).first;
    }
    if (!known->second) return std::nullopt;
    const SavedImage& image = *known->second;
    if (image.size) return TiptapNode::image_with_dims(image.name, image.size->first, image.size->second);
    return TiptapNode::image(image.name);
  }
  return std::nullopt;
}

}  // namespace tavlen::import
