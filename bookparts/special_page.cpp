// The special-page catalogue, the matter tests, the copyright notice and placeholders (with the
// lines they leave empty) and the full-page picture settings.
#include "bookparts/special_page.h"

#include <array>
#include <utility>

#include "common/json.h"
#include "common/text.h"

namespace tavlen::bookparts::special_page {

namespace {

constexpr std::string_view kEmptyPage = R"({"type":"doc","content":[{"type":"paragraph"}]})";

constexpr std::string_view kCopyrightPage =
    R"({"type":"doc","content":[)"
    R"({"type":"paragraph","content":[{"type":"text","text":"Published by [Publisher Name]"}]},)"
    R"({"type":"paragraph","content":[{"type":"text","text":"ISBN: [ISBN]"}]}]})";

// As the editor writes a full-page picture's layout: after the document's own members.
constexpr std::string_view kFullPageImage =
    R"({"type":"doc","content":[{"type":"paragraph"}],)"
    R"("fullPageImage":{"span":"single","beginOn":"right","bleed":true}})";

struct Entry {
  std::string_view type;
  SpecialPageMeta meta;
};

constexpr Entry kCatalogue[] = {
    {"title_page", {"Title Page", kEmptyPage, Matter::front}},
    {"copyright", {"Copyright", kCopyrightPage, Matter::front}},
    {"dedication", {"Dedication", kEmptyPage, Matter::front}},
    {"epigraph", {"Epigraph", kEmptyPage, Matter::front}},
    {"foreword", {"Foreword", kEmptyPage, Matter::front}},
    {"preface", {"Preface", kEmptyPage, Matter::front}},
    {"toc", {"Table of Contents", kEmptyPage, Matter::front}},
    {"about_author", {"About the Author", kEmptyPage, Matter::back}},
    {"acknowledgments", {"Acknowledgments", kEmptyPage, Matter::back}},
    {"also_by", {"Also by the Author", kEmptyPage, Matter::back}},
    {"teaser", {"Coming Next", kEmptyPage, Matter::back}},
    {"book_club", {"Book Club Questions", kEmptyPage, Matter::back}},
    {"glossary", {"Glossary", kEmptyPage, Matter::back}},
    {"references", {"References", kEmptyPage, Matter::back}},
    {"index", {"Index", kEmptyPage, Matter::back}},
    {"full_page_image", {"Full Page Image", kFullPageImage, Matter::none}},
};

constexpr auto kTypes = [] {
  std::array<std::string_view, std::size(kCatalogue)> types{};
  for (std::size_t i = 0; i < types.size(); ++i) types[i] = kCatalogue[i].type;
  return types;
}();

// What filling one text found: how many placeholders it held and how many of them had a value.
struct Filled {
  int placeholders = 0;
  int with_value = 0;
  // A line that held placeholders and none of them a value ("ISBN: " of a book without one).
  bool empty_line() const { return placeholders > 0 && with_value == 0; }
};

// Both placeholders in one pass over the text, so that a value holding a placeholder's spelling
// is put in as it is and never filled again.
std::string fill_placeholders(const std::string& text, const style::BookMetadata& metadata, Filled& found) {
  const std::pair<std::string_view, const std::string*> fills[] = {
      {"[Publisher Name]", &metadata.publisher}, {"[ISBN]", &metadata.isbn}};
  std::string filled;
  std::size_t at = 0;
  while (at < text.size()) {
    bool replaced = false;
    for (const auto& [placeholder, value] : fills) {
      if (std::string_view(text).substr(at, placeholder.size()) == placeholder) {
        filled += *value;
        at += placeholder.size();
        ++found.placeholders;
        if (!is_blank(*value)) ++found.with_value;
        replaced = true;
        break;
      }
    }
    if (!replaced) filled += text[at++];
  }
  return filled;
}

bool is_type(const Json& node, std::string_view type) {
  if (!node.is_object()) return false;
  auto found = node.find("type");
  return found != node.end() && found->is_string() && found->get<std::string>() == type;
}

// Fills the text nodes under `node`; answers true when `node` is a block that held only lines
// whose placeholders are all empty, so that its parent leaves it out. Inside a paragraph a line
// ends at a hard break: such a line is left out with its break.
bool fill_text_nodes(Json& node, const style::BookMetadata& metadata) {
  if (!node.is_object()) return false;
  if (is_type(node, "text")) {
    auto text = node.find("text");
    Filled ignored;
    if (text != node.end() && text->is_string()) *text = fill_placeholders(text->get<std::string>(), metadata, ignored);
    return false;
  }
  auto children = node.find("content");
  if (children == node.end() || !children->is_array()) return false;
  Json kept = Json::array();
  Json line = Json::array();
  Filled filled;
  bool dropped = false;
  // Ends the current line at a hard break (or at the end): kept unless its placeholders are empty.
  auto end_line = [&](const Json* hard_break) {
    if (filled.empty_line()) {
      dropped = true;
      // The break before the line goes with it when the line is the paragraph's last.
      if (!hard_break && !kept.empty() && is_type(kept.back(), "hardBreak")) kept.erase(kept.size() - 1);
    } else {
      for (Json& part : line) kept.push_back(std::move(part));
      if (hard_break) kept.push_back(*hard_break);
    }
    line = Json::array();
    filled = {};
  };
  for (Json& child : *children) {
    if (is_type(child, "text")) {
      auto text = child.find("text");
      if (text != child.end() && text->is_string()) *text = fill_placeholders(text->get<std::string>(), metadata, filled);
      line.push_back(std::move(child));
    } else if (is_type(child, "hardBreak")) {
      end_line(&child);
    } else if (fill_text_nodes(child, metadata)) {
      dropped = true;
    } else {
      line.push_back(std::move(child));
    }
  }
  end_line(nullptr);
  *children = std::move(kept);
  return dropped && children->empty();
}

}  // namespace

std::span<const std::string_view> special_page_types() { return kTypes; }

SpecialPageMeta special_page_meta(std::string_view doc_type) {
  for (const Entry& entry : kCatalogue) {
    if (entry.type == doc_type) return entry.meta;
  }
  return {"Special Page", kEmptyPage, Matter::none};
}

bool is_special_frontmatter(std::string_view doc_type) {
  return special_page_meta(doc_type).matter == Matter::front;
}

bool is_special_backmatter(std::string_view doc_type) {
  return special_page_meta(doc_type).matter == Matter::back;
}

std::string fill_copyright_placeholders(const std::string& content,
                                        const style::BookMetadata& metadata) {
  Json doc = Json::parse(content, nullptr, false);
  if (doc.is_discarded()) return content;
  fill_text_nodes(doc, metadata);
  // A publisher or ISBN typed with broken UTF-8 is written with replacement characters.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::string> copyright_notice(const style::CopyrightConfig& page, std::string_view year,
                                          std::string_view author) {
  if (page.preset == style::CopyrightPreset::none) return {};
  // A notice names its holder; with no author there is none to name, so the line is left out
  // rather than printed as a bare "Copyright ©", and the preset's other lines stand alone.
  std::vector<std::string> lines;
  if (!tavlen::is_blank(author)) {
    lines.push_back("Copyright \u00A9 " + (page.include_year && !year.empty() ? std::string(year) + " " : "") +
                    std::string(author));
  }
  switch (page.preset) {
    case style::CopyrightPreset::full_legal:
      lines.emplace_back(
          "All rights reserved. No part of this publication may be reproduced, distributed, or transmitted in any "
          "form or by any means, including photocopying, recording, or other electronic or mechanical methods, "
          "without the prior written permission of the publisher, except in the case of brief quotations embodied "
          "in critical reviews and certain other non-commercial uses permitted by copyright law.");
      break;
    case style::CopyrightPreset::creative_commons:
      lines.emplace_back(
          "This work is licensed under a Creative Commons Attribution 4.0 International License. You are free to "
          "share and adapt the material for any purpose, even commercially, provided you give appropriate "
          "credit.");
      break;
    default: break;
  }
  return lines;
}

}  // namespace tavlen::bookparts::special_page

namespace tavlen::bookparts {

FullPageImage FullPageImage::from_content(std::string_view content) {
  FullPageImage layout;
  const Json doc = Json::parse(content, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return layout;
  auto member = doc.find("fullPageImage");
  if (member == doc.end() || !member->is_object()) return layout;
  auto is = [&](const char* key, const char* value) {
    auto found = member->find(key);
    return found != member->end() && found->is_string() && *found == value;
  };
  auto bleed = member->find("bleed");
  layout.bleed = !(bleed != member->end() && bleed->is_boolean() && !bleed->get<bool>());
  layout.begin_on = is("beginOn", "left")   ? BeginOn::left
                    : is("beginOn", "next") ? BeginOn::next
                                            : BeginOn::right;
  if (is("span", "spread")) {
    layout.span = Span::spread;
    layout.begin_on = BeginOn::left;
    layout.bleed = true;
  }
  return layout;
}

}  // namespace tavlen::bookparts
