// Word styles and numbering: reading them, and the kind, numbering, alignment and heading number
// of one paragraph.
#include "import/docx_outline.h"

#include <cctype>

#include "common/text.h"
#include "import/docx_runs.h"
#include "import/imported_lists.h"
#include "import/internal/xml_walk.h"

namespace tavlen::import {

namespace {

// Expects a key already normalised by `style_key`. The length test comes first, so "toc1" matches
// while "toc" and "toc10" do not, and `key[3]` is read only when it exists.
bool is_toc_key(const std::string& key) {
  return key == "tocheading" || (key.size() == 4 && key.starts_with("toc") && key[3] >= '0' && key[3] <= '9');
}

// Levels count from zero: 0 is "h1", 1 is "h2", 2 to 8 are subheadings, and 9 or more is body
// text.
std::string_view kind_of_level(std::uint64_t level) {
  if (level == 0) return "h1";
  if (level == 1) return "h2";
  if (level <= 8) return "subheading";
  return "paragraph";
}

bool is_heading_kind(std::string_view kind) { return kind == "h1" || kind == "h2" || kind == "subheading"; }

// The number a level stands at: start + count - 1, saturating instead of wrapping.
std::uint64_t level_value(std::uint64_t start, std::uint64_t count) {
  // A level not yet counted stands one before its start: start 1 gives 0. A start of 0 stays 0,
  // since the unsigned subtraction would wrap.
  if (count == 0) return start == 0 ? 0 : start - 1;
  // Start 3 at count 2 gives 4. The limit is tested by subtracting from the maximum, so the test
  // itself cannot overflow.
  return start > UINT64_MAX - (count - 1) ? UINT64_MAX : start + (count - 1);
}

// A level's text cut to kMaxLevelTextBytes, at a character's start and before a placeholder
// whose digit would be cut from it.
std::string level_text(std::string_view text) {
  if (text.size() <= kMaxLevelTextBytes) return std::string(text);
  // The text is longer than the limit here, so `text[cut]` is a valid byte. The loop steps back
  // while that byte continues a UTF-8 character, leaving the cut at the character's first byte.
  std::size_t cut = kMaxLevelTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // With "%" as the last kept byte and "1" just past the cut, keeping the "%" would leave a broken
  // placeholder in the heading number.
  if (cut > 0 && text[cut - 1] == '%') --cut;
  return std::string(text.substr(0, cut));
}

// Collects a style's properties as the walk enters its elements and files the style when its
// element closes. Text that is empty or not valid UTF-8 adds no styles at all.
void read_styles(std::string_view text, DocxOutline& outline) {
  if (text.empty() || !tavlen::is_valid_utf8(text)) return;
  pugi::xml_document doc = xml::parse_part(text);
  // Empty outside a style and inside one that is not a paragraph style, so the properties of
  // character and table styles are passed over.
  std::optional<std::pair<std::string, DocxStyleInfo>> current;
  std::optional<std::uint64_t> num_id, level;
  xml::walk(
      doc,
      [&](pugi::xml_node node) {
        std::string_view name = xml::local_name(node);
        if (name == "style") {
          auto type = xml::attr(node, "type");
          auto id = xml::attr(node, "styleId");
          current.reset();
          num_id.reset();
          level.reset();
          // A missing type counts as a paragraph style. A style without an id is dropped, because
          // nothing could refer to it.
          if ((!type || *type == "paragraph") && id) current.emplace(std::string(*id), DocxStyleInfo{});
        } else if (name == "numId") {
          num_id = xml::parse_unsigned(xml::attr(node, "val"));
        } else if (name == "ilvl") {
          level = xml::parse_unsigned(xml::attr(node, "val"));
        } else if (current) {
          DocxStyleInfo& style = current->second;
          if (name == "name") style.name = xml::attr_text(node, "val");
          else if (name == "basedOn") style.based_on = xml::attr_text(node, "val");
          else if (name == "jc") style.jc = xml::attr_text(node, "val");
          else if (name == "outlineLvl") style.outline_level = xml::parse_unsigned(xml::attr(node, "val"));
        }
        return true;
      },
      [&](pugi::xml_node node) {
        if (xml::local_name(node) != "style" || !current) return;
        // The number id and level are separate elements, so they are joined only once both can
        // have been read. A level without a number id is dropped, leaving the numbering to the
        // based-on style. A number id of 0 is kept, because it has to stop that inheritance.
        if (num_id) current->second.num = DocxNumRef{*num_id, level.value_or(0)};
        outline.styles[current->first] = std::move(current->second);
        current.reset();
      });
}

// Fills two tables that are read together: number id to abstract id, and (abstract id, level) to
// the level's definition. Text that is empty or not valid UTF-8 leaves both unchanged.
void read_numbering(std::string_view text, DocxOutline& outline) {
  if (text.empty() || !tavlen::is_valid_utf8(text)) return;
  pugi::xml_document doc = xml::parse_part(text);
  // Each is set while the walk is inside the matching element and reset when it leaves, so the
  // branches below can tell where an element belongs.
  std::optional<std::uint64_t> abstract, level_id, num;
  DocxLevel level;
  xml::walk(
      doc,
      [&](pugi::xml_node node) {
        std::string_view name = xml::local_name(node);
        if (name == "abstractNum") {
          abstract = xml::parse_unsigned(xml::attr(node, "abstractNumId"));
        } else if (name == "lvl") {
          level_id = xml::parse_unsigned(xml::attr(node, "ilvl"));
          // Starting afresh keeps the format, start and text of the previous level out of one that
          // omits them.
          level = DocxLevel{};
        } else if (name == "start" && level_id) {
          level.start = xml::parse_unsigned(xml::attr(node, "val")).value_or(1);
        } else if (name == "numFmt" && level_id) {
          level.format = std::string(xml::attr(node, "val").value_or("decimal"));
        } else if (name == "lvlText" && level_id) {
          level.text = level_text(xml::attr(node, "val").value_or(""));
        } else if (name == "num") {
          num = xml::parse_unsigned(xml::attr(node, "numId"));
        } else if (name == "abstractNumId" && num) {
          if (auto value = xml::parse_unsigned(xml::attr(node, "val"))) outline.num_abstract[*num] = *value;
        }
        return true;
      },
      [&](pugi::xml_node node) {
        std::string_view name = xml::local_name(node);
        if (name == "lvl") {
          // A level is filed only under an abstract numbering. One met inside a `num` finds
          // `abstract` already reset and is passed over.
          if (abstract && level_id) outline.levels[{*abstract, *level_id}] = level;
          level_id.reset();
        } else if (name == "num") {
          num.reset();
        } else if (name == "abstractNum") {
          abstract.reset();
        }
      });
}

// Calls `visit(style_id, style)` along the paragraph's style chain until it answers true or the
// chain ends (an id not among the styles, no based-on, or kMaxStyleChain styles).
template <class Visit>
void along_chain(const DocxOutline& outline, const DocxParagraph& paragraph, Visit visit) {
  // A paragraph that names no style is looked up under the id "Normal", so it still takes that
  // style's settings.
  std::string id = paragraph.style.empty() ? "Normal" : paragraph.style;
  for (int step = 0; step < kMaxStyleChain; ++step) {
    auto found = outline.styles.find(id);
    if (found == outline.styles.end()) return;
    if (visit(found->second)) return;
    if (!found->second.based_on) return;
    id = *found->second.based_on;
  }
}

}  // namespace

// The id is tested before the table, so a contents entry is recognised even when its style is not
// defined. The based-on chain is not followed.
bool DocxOutline::is_toc_style(std::string_view style_id) const {
  if (is_toc_key(style_key(style_id))) return true;
  auto found = styles.find(std::string(style_id));
  return found != styles.end() && is_toc_key(style_key(found->second.name));
}

bool DocxOutline::is_number_line_style(std::string_view style_id) const {
  if (style_key(style_id) == "chapternumber") return true;
  auto found = styles.find(std::string(style_id));
  return found != styles.end() && style_key(found->second.name) == "chapternumber";
}

// Walks the chain itself instead of using `along_chain`, which visits only defined styles: here an
// id such as "Caption" must count even when the table lacks it.
bool DocxOutline::is_caption(const DocxParagraph& paragraph) const {
  auto caption = [](std::string_view text) { return style_key(text).ends_with("caption"); };
  std::string id = paragraph.style.empty() ? "Normal" : paragraph.style;
  for (int step = 0; step < kMaxStyleChain; ++step) {
    if (caption(id)) return true;
    auto found = styles.find(id);
    if (found == styles.end()) return false;
    if (caption(found->second.name)) return true;
    if (!found->second.based_on) return false;
    id = *found->second.based_on;
  }
  return false;
}

// The style chain proposes a kind, then the paragraph's own outline level may overrule it. Each
// style is judged by id, then name, then outline level, and the first that settles the kind ends
// the walk.
std::string_view DocxOutline::paragraph_kind(const DocxParagraph& paragraph) const {
  std::string id = paragraph.style.empty() ? "Normal" : paragraph.style;
  std::string_view kind = "paragraph";
  if (styles.empty()) {
    kind = docx_style_to_node(id);
  } else {
    for (int step = 0;; ++step) {
      // No style within the limit settled the kind, as when two styles are based on each other, so
      // the paragraph is plain text.
      if (step == kMaxStyleChain) {
        kind = "paragraph";
        break;
      }
      kind = docx_style_to_node(id);
      if (kind != "paragraph") break;
      auto found = styles.find(id);
      if (found == styles.end()) break;
      kind = docx_style_to_node(found->second.name);
      if (kind != "paragraph") break;
      if (found->second.outline_level) {
        // A style's outline level is final even when it means body text: a style with level 9
        // based on a heading style yields "paragraph", not the heading.
        kind = kind_of_level(*found->second.outline_level);
        break;
      }
      if (!found->second.based_on) break;
      id = *found->second.based_on;
    }
  }
  if (paragraph.outline_level) {
    std::string_view own = kind_of_level(*paragraph.outline_level);
    // An own level of 0 to 8 makes a heading whatever the style says. Level 9 or more only takes a
    // heading kind away; another block kind from the style stays.
    if (own != "paragraph") return own;
    if (is_heading_kind(kind)) return "paragraph";
  }
  return kind;
}

std::optional<DocxNumRef> DocxOutline::numbering(const DocxParagraph& paragraph) const {
  std::optional<DocxNumRef> num = paragraph.numbering;
  if (!num) {
    along_chain(*this, paragraph, [&](const DocxStyleInfo& style) {
      if (style.num) num = style.num;
      return num.has_value();
    });
  }
  // Tested after the lookup, so a 0 on the paragraph or on a nearer style hides numbering further
  // up the chain.
  if (num && num->num_id == 0) return std::nullopt;
  return num;
}

DocxListFormat DocxOutline::list_format(const DocxNumRef& num) const {
  auto abstract = num_abstract.find(num.num_id);
  if (abstract == num_abstract.end()) return DocxListFormat::bulleted;
  auto level = levels.find({abstract->second, num.level});
  if (level == levels.end()) return DocxListFormat::bulleted;
  if (level->second.format == "bullet") return DocxListFormat::bulleted;
  if (level->second.format == "none") return DocxListFormat::none;
  return DocxListFormat::ordered;
}

bool DocxOutline::is_heading_label(const DocxNumRef& num) const {
  if (list_format(num) != DocxListFormat::ordered) return false;
  // Neither `at` can throw: `list_format` answers ordered only after finding both entries.
  const std::string& text = levels.at({num_abstract.at(num.num_id), num.level}).text;
  bool placeholder = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // "%1.%2." passes as two placeholders and punctuation, while "Chapter %1" fails at its "C".
    // Any byte from 0x80 up counts as a word, so non-ASCII punctuation fails too.
    if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      placeholder = true;
      ++i;
    } else if (std::isalnum(c) || c >= 0x80) {
      return false;
    }
  }
  // Punctuation alone, such as "-", shows no number and is no label.
  return placeholder;
}

std::optional<std::string> DocxOutline::alignment(const DocxParagraph& paragraph) const {
  if (paragraph.alignment) return paragraph.alignment;
  std::optional<std::string> jc;
  along_chain(*this, paragraph, [&](const DocxStyleInfo& style) {
    if (style.jc) jc = style.jc;
    return jc.has_value();
  });
  return jc;
}

DocxOutline read_docx_outline(std::string_view styles_xml, std::string_view numbering_xml) {
  DocxOutline outline;
  read_styles(styles_xml, outline);
  read_numbering(numbering_xml, outline);
  return outline;
}

std::string HeadingNumbers::next(const DocxOutline& outline, const std::optional<DocxNumRef>& num) {
  // Counting comes first, so the first heading of a level has count 1 and shows the level's start
  // value.
  advance(outline, num);
  return text(outline, num);
}

// Counts are kept by abstract numbering, so two number ids that share one continue a single
// sequence. The map orders keys by abstract id, then level, so the entries just after this one are
// its deeper levels, up to the next abstract id.
void HeadingNumbers::advance(const DocxOutline& outline, const std::optional<DocxNumRef>& num) {
  if (!num || num->num_id == 0) return;
  auto abstract = outline.num_abstract.find(num->num_id);
  if (abstract == outline.num_abstract.end()) return;
  std::uint64_t abs_id = abstract->second;
  // An undefined level is not counted and clears nothing; `text` answers empty for it as well.
  if (!outline.levels.count({abs_id, num->level})) return;
  std::uint64_t& count = counts[{abs_id, num->level}];
  if (count != UINT64_MAX) ++count;
  // Deeper levels of the same numbering start again under a new heading.
  for (auto it = counts.upper_bound({abs_id, num->level}); it != counts.end() && it->first.first == abs_id;)
    it = counts.erase(it);
}

std::string HeadingNumbers::text(const DocxOutline& outline, const std::optional<DocxNumRef>& num) const {
  if (!num || num->num_id == 0) return {};
  auto abstract = outline.num_abstract.find(num->num_id);
  if (abstract == outline.num_abstract.end()) return {};
  std::uint64_t abs_id = abstract->second;
  auto definition = outline.levels.find({abs_id, num->level});
  if (definition == outline.levels.end()) return {};
  auto count_of = [&](std::uint64_t k) {
    auto counted = counts.find({abs_id, k});
    return counted == counts.end() ? std::uint64_t{0} : counted->second;
  };

  std::string text = definition->second.text;
  // Word has nine levels; a placeholder for a deeper one cannot occur in a sound file.
  std::uint64_t last = std::min<std::uint64_t>(num->level, kMaxListLevel);
  // Fills the placeholders from the top level down to the heading's own. With counts 2 and 3,
  // starts of 1 and decimal formats, "%1.%2" at level 1 becomes "2.3".
  for (std::uint64_t k = 0; k <= last; ++k) {
    std::string value;
    if (k == num->level) {
      value = format_list_number(level_value(definition->second.start, count_of(k)), definition->second.format);
    } else {
      auto counted = counts.find({abs_id, k});
      auto level = outline.levels.find({abs_id, k});
      // A higher level that no heading has counted yet is taken as standing at its start, so a
      // second-level heading that comes first reads "1.1" rather than "0.1".
      std::uint64_t c = counted == counts.end() ? 1 : counted->second;
      std::uint64_t start = level == outline.levels.end() ? 1 : level->second.start;
      value = format_list_number(level_value(start, c), level == outline.levels.end() ? "decimal" : level->second.format);
    }
    // Placeholders count from one and levels from zero, so level 0 fills "%1".
    tavlen::replace_all(text, "%" + std::to_string(k + 1), value);
  }
  return tavlen::trimmed(tavlen::utf8_lossy(text));
}

std::string resolve_rels_target(std::string_view target, std::string_view base) {
  if (target.starts_with('/')) return std::string(target.substr(1));
  std::vector<std::string_view> kept;
  auto add_segments = [&](std::string_view path) {
    for (;;) {
      auto slash = path.find('/');
      std::string_view segment = path.substr(0, slash);
      // A ".." with nothing left to drop is ignored, so the result never climbs above the package
      // root.
      if (segment == "..") {
        if (!kept.empty()) kept.pop_back();
      } else if (!segment.empty() && segment != ".") {
        kept.push_back(segment);
      }
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
  };
  // The base goes first so that the target's ".." can drop its segments: "../media/a.png" against
  // "word" gives "media/a.png", and "media/a.png" gives "word/media/a.png".
  add_segments(base);
  add_segments(target);
  std::string out;
  for (auto segment : kept) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

}  // namespace tavlen::import
