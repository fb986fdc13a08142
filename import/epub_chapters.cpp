// Typing and splitting an EPUB's spine files: front and back matter by the guide, epub:type,
// the first heading, the title or question-and-answer content; chapters split at their headings.
#include "import/epub_import.h"

#include "common/text.h"
#include "import/epub_html.h"
#include "import/imported_docs.h"
#include "import/internal/markup_events.h"

namespace tavlen::import {

namespace {

using document::NodeKind;

// Guide types, lower-cased and trimmed.
constexpr std::pair<std::string_view, std::string_view> kGuideTypes[] = {
    {"toc", "toc"},
    {"table-of-contents", "toc"},
    {"preface", "preface"},
    {"epigraph", "epigraph"},
    {"foreword", "foreword"},
    {"glossary", "glossary"},
    {"copyright", "copyright"},
    {"copyright-page", "copyright"},
    {"copyright_page", "copyright"},
    {"title-page", "title_page"},
    {"title_page", "title_page"},
    {"title page", "title_page"},
    {"dedication", "dedication"},
    {"acknowledgments", "acknowledgments"},
    {"acknowledgements", "acknowledgments"},
};

// epub:type pieces, lower-cased, "epub:" and "z3998:" taken off. "part" is how our own writer
// marks a part's page.
constexpr std::pair<std::string_view, std::string_view> kEpubTypes[] = {
    {"toc", "toc"},
    {"preface", "preface"},
    {"epigraph", "epigraph"},
    {"foreword", "foreword"},
    {"glossary", "glossary"},
    {"titlepage", "title_page"},
    {"title-page", "title_page"},
    {"halftitle", "title_page"},
    {"halftitlepage", "title_page"},
    {"dedication", "dedication"},
    {"about-author", "about_author"},
    {"contributors", "about_author"},
    {"copyright-page", "copyright"},
    {"acknowledgments", "acknowledgments"},
    {"acknowledgements", "acknowledgments"},
    {"part", "part"},
    // Pages a book marks as its own front or back matter, typed as the binder's nearest page: the
    // imprint is the copyright page; the colophon and a page of endnotes are plain back matter.
    {"imprint", "copyright"},
    {"colophon", "acknowledgments"},
    {"endnotes", "acknowledgments"},
};

template <std::size_t N>
std::optional<std::string> look_up(std::string_view key, const std::pair<std::string_view, std::string_view> (&table)[N]) {
  for (const auto& [name, type] : table)
    if (key == name) return std::string(type);
  return std::nullopt;
}

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::optional<std::string> type_from_epub_type(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && ascii_space(value[i])) ++i;
    std::size_t start = i;
    while (i < value.size() && !ascii_space(value[i])) ++i;
    if (i == start) break;
    std::string piece = tavlen::ascii_lower(value.substr(start, i - start));
    std::string_view rest = piece;
    while (rest.starts_with("epub:")) rest.remove_prefix(5);
    while (rest.starts_with("z3998:")) rest.remove_prefix(6);
    if (auto type = look_up(rest, kEpubTypes)) return type;
  }
  return std::nullopt;
}

// The scan for the file's epub:type, which stops at the element that decides. A body typed only
// as a whole ("frontmatter", "bodymatter", as pandoc writes it) leaves the decision to the first
// division inside it ("titlepage").
class BodyType : public MarkupHandler {
 public:
  std::optional<std::string> type;

  bool start(std::string_view raw, const std::vector<MarkupAttr>& attrs) override {
    if (done_) return false;
    std::string name = epub_tag_name(raw);
    bool deciding = name == "body" || (in_body_ && (name == "div" || name == "section" || name == "article"));
    if (!deciding) return true;
    for (const auto& attr : attrs) {
      if (epub_tag_name(attr.name) != "type") continue;
      type = tavlen::utf8_lossy(attr.value);
      break;
    }
    in_body_ = true;
    if (name == "body" && type && !type_from_epub_type(*type)) type.reset();
    done_ = type.has_value() || name != "body";
    return !done_;
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}
  void cdata(std::string_view) override {}

 private:
  bool in_body_ = false;
  bool done_ = false;
};

bool is_heading(const TiptapNode& node) { return node.type == NodeKind::Heading; }

// The level of a heading block when its "level" is a whole number.
std::optional<std::uint64_t> heading_level(const TiptapNode& node) {
  const auto* level = node.attrs.find("level");
  if (!level || !level->is_number_unsigned()) return std::nullopt;
  return level->get<std::uint64_t>();
}

// A heading that becomes a document's title leaves its note references in the text: at the start
// of the first paragraph after it, before the next heading, or of a new paragraph right after it.
void keep_heading_notes(std::vector<TiptapNode>& blocks, std::size_t at, EpubTitleNotes* kept) {
  std::vector<TiptapNode> refs = take_note_refs(blocks[at].content);
  if (refs.empty()) return;
  if (kept) kept->emplace_back(epub_heading_text(blocks[at]).value_or(""), refs.size());
  std::size_t paragraph = at + 1;
  while (paragraph < blocks.size() && blocks[paragraph].type != NodeKind::Paragraph && !is_heading(blocks[paragraph]))
    ++paragraph;
  if (paragraph == blocks.size() || is_heading(blocks[paragraph])) {
    paragraph = at + 1;
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(paragraph), TiptapNode::paragraph({}));
  }
  auto& inlines = blocks[paragraph].content;
  inlines.insert(inlines.begin(), std::make_move_iterator(refs.begin()), std::make_move_iterator(refs.end()));
}

}  // namespace

std::optional<std::string> epub_body_type(std::string_view html) {
  BodyType scan;
  read_markup(html, scan);
  return scan.type;
}

void epub_chapters_of(const EpubSpineFile& file, std::vector<TiptapNode> blocks,
                      const std::optional<std::string>& guide_type, std::vector<EpubChap>& out,
                      EpubTitleNotes* title_notes) {
  std::optional<std::string> first_heading;
  bool has_heading = false;
  for (const auto& block : blocks) {
    if (!is_heading(block)) continue;
    first_heading = epub_heading_text(block);
    has_heading = true;
    break;
  }

  std::optional<std::string> type;
  if (guide_type) type = look_up(tavlen::ascii_lower(tavlen::trim_white_space(tavlen::utf8_lossy(*guide_type))), kGuideTypes);
  if (!type) {
    if (auto body = epub_body_type(file.html)) type = type_from_epub_type(*body);
  }
  if (!type && first_heading) type = title_to_doc_type(*first_heading);
  if (!type) type = title_to_doc_type(file.title);
  if (!type && is_faq_content(blocks)) type = "book_club";

  if (type && *type != "chapter") {
    std::string title = first_heading.value_or(file.title);
    if (!blocks.empty() && is_heading(blocks.front())) keep_heading_notes(blocks, 0, title_notes);
    strip_leading_title_match(blocks, title);
    out.push_back({std::move(title), "", std::move(*type), std::move(blocks)});
    return;
  }
  if (blocks.empty()) return;

  std::size_t level1 = 0, level2 = 0;
  for (const auto& block : blocks) {
    if (!is_heading(block)) continue;
    auto level = heading_level(block);
    level1 += level == 1u;
    level2 += level == 2u;
  }
  std::uint64_t split_level = level1 >= 2 ? 1 : (level1 == 0 && level2 >= 2) ? 2 : 0;

  if (split_level == 0) {
    std::string title = file.title;
    if (has_heading) {
      for (std::size_t at = 0; at < blocks.size(); ++at) {
        if (!is_heading(blocks[at])) continue;
        if (first_heading) title = *first_heading;
        keep_heading_notes(blocks, at, title_notes);
        blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      }
    }
    out.push_back({std::move(title), "", "chapter", std::move(blocks)});
    return;
  }

  for (std::size_t at = blocks.size(); at-- > 0;) {
    auto level = is_heading(blocks[at]) ? heading_level(blocks[at]) : std::nullopt;
    if (level && *level <= split_level) keep_heading_notes(blocks, at, title_notes);
  }

  // Headings with nothing between them (a numeral and a title in a header, a title in two
  // languages) are one title: their texts join, and the chapter they open takes it, its own
  // heading standing as the first subheading.
  std::vector<std::string> carried;
  std::string title = file.title;
  std::optional<TiptapNode> split_heading;
  std::vector<TiptapNode> running;
  bool split_met = false;
  auto end_piece = [&] {
    if (!split_met && running.empty()) return;
    if (std::all_of(running.begin(), running.end(), is_heading)) {
      std::vector<std::string> parts;
      if (split_met) parts.push_back(title);
      for (const auto& heading : running)
        if (auto text = epub_heading_text(heading)) parts.push_back(std::move(*text));
      for (auto& part : parts) {
        if (tavlen::is_blank(part) || (!carried.empty() && carried.back() == part)) continue;
        // A long run of headings alone is no title: each few stand as a chapter of their own.
        if (carried.size() == kEpubMaxTitleParts) {
          out.push_back({epub_joined_title(carried), "", "chapter", {}, carried.size()});
          carried.clear();
        }
        carried.push_back(std::move(part));
      }
      if (!carried.empty()) return;
    }
    if (!carried.empty()) {
      title = epub_joined_title(carried);
      carried.clear();
      if (split_heading) running.insert(running.begin(), std::move(*split_heading));
    }
    out.push_back({std::move(title), "", "chapter", std::move(running)});
  };
  for (auto& block : blocks) {
    auto level = is_heading(block) ? heading_level(block) : std::nullopt;
    if (!level || *level > split_level) {
      running.push_back(std::move(block));
      continue;
    }
    end_piece();
    running.clear();
    title = epub_heading_text(block).value_or(file.title);
    split_heading = std::move(block);
    split_met = true;
  }
  end_piece();
  // A title with no text after it in this file stays a chapter of its own.
  if (!carried.empty()) out.push_back({epub_joined_title(carried), "", "chapter", {}, carried.size()});
}

}  // namespace tavlen::import
