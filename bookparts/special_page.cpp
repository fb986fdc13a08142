// The special-page catalogue, the matter tests, the copyright placeholders and the full-page
// picture settings.
#include "bookparts/special_page.h"

#include <array>
#include <utility>

#include "common/json.h"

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

// Both placeholders in one pass over the text, so that a value holding a placeholder's spelling
// is put in as it is and never filled again.
std::string fill_placeholders(const std::string& text, const style::BookMetadata& metadata) {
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
        replaced = true;
        break;
      }
    }
    if (!replaced) filled += text[at++];
  }
  return filled;
}

void fill_text_nodes(Json& node, const style::BookMetadata& metadata) {
  if (!node.is_object()) return;
  auto type = node.find("type");
  if (type != node.end() && *type == "text") {
    auto text = node.find("text");
    if (text != node.end() && text->is_string()) {
      *text = fill_placeholders(text->get<std::string>(), metadata);
    }
  }
  auto children = node.find("content");
  if (children != node.end() && children->is_array()) {
    for (Json& child : *children) fill_text_nodes(child, metadata);
  }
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
