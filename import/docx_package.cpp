// The DOCX reader: the package's parts found through its relationships, each XML part parsed once
// and walked in document order with a stack of its own (a hostile file may nest tables, content
// controls and fields thousands deep), names compared by their local part.
#include "import/docx_package.h"
#include "import/symbol_font.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "common/text.h"
#include "common/zip_archive.h"
#include "import/internal/package_reader.h"
#include "import/internal/xml_walk.h"

namespace tavlen::import {

namespace {

constexpr const char* kParseError = "docx parse error: ";

// The relationship types by the end of their Type, in both the transitional and the strict form.
bool has_type(std::string_view type, std::string_view last) {
  return type.size() > last.size() && type.ends_with(last) && type[type.size() - last.size() - 1] == '/';
}

// A part's text, or empty when it is missing or cannot be read.
std::string read_or_empty(PackageReader& parts, const std::string& name) {
  auto bytes = parts.read(name);
  return bytes ? std::move(*bytes) : std::string();
}

struct Relationship {
  std::string id, type, target;
  bool external = false;
};

std::vector<Relationship> read_relationships(std::string_view text, std::string_view base) {
  std::vector<Relationship> out;
  if (text.empty()) return out;
  pugi::xml_document doc = xml::parse_part(text);
  xml::walk(
      doc,
      [&](pugi::xml_node node) {
        if (xml::local_name(node) != "Relationship") return true;
        Relationship r;
        r.id = tavlen::utf8_lossy(xml::attr_text(node, "Id"));
        r.type = xml::attr_text(node, "Type");
        std::string raw = xml::attr_text(node, "Target");
        r.external = xml::attr(node, "TargetMode").value_or("") == "External";
        if (r.id.empty() || raw.empty()) return false;
        r.target = r.external ? raw : resolve_rels_target(raw, base);
        out.push_back(std::move(r));
        return false;
      },
      [](pugi::xml_node) {});
  return out;
}

// The folder of a part ("word/document.xml" -> "word") and its relationships part.
std::string folder_of(const std::string& part) {
  auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash);
}
std::string rels_of(const std::string& part) {
  std::string folder = folder_of(part);
  std::string file = folder.empty() ? part : part.substr(folder.size() + 1);
  return (folder.empty() ? "" : folder + "/") + "_rels/" + file + ".rels";
}

// The namespaces whose alternate content this reader understands; a choice that requires any
// other is passed over for the next one or the fallback.
bool understood(std::string_view requires_list) {
  static const std::set<std::string_view> kKnown = {"w14", "w15", "w16", "w16se", "w16cid", "w16cex",
                                                    "w16sdtdh", "w16du", "wp14", "wps", "wpg", "wpc",
                                                    "wpi", "a14", "v", "o", "w10", "m"};
  while (!requires_list.empty()) {
    auto space = requires_list.find(' ');
    std::string_view prefix = requires_list.substr(0, space);
    if (!prefix.empty() && !kKnown.count(prefix)) return false;
    if (space == std::string_view::npos) break;
    requires_list.remove_prefix(space + 1);
  }
  return true;
}

pugi::xml_node chosen_branch(pugi::xml_node alternate) {
  pugi::xml_node fallback;
  for (auto child = alternate.first_child(); child; child = child.next_sibling()) {
    std::string_view name = xml::local_name(child);
    if (name == "Choice" && understood(xml::attr(child, "Requires").value_or(""))) return child;
    if (name == "Fallback") fallback = child;
  }
  return fallback;
}

// A character of a w:sym, given as hexadecimal in the font `font`; empty when it is none.
std::string symbol_char(std::optional<std::string_view> hex, std::string_view font) {
  if (!hex || hex->empty() || hex->size() > 6) return {};
  std::uint32_t cp = 0;
  for (char c : *hex) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return {};
    cp = cp * 16 + static_cast<std::uint32_t>(digit);
  }
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  cp = symbol_font_char(font, cp);
  std::string out;
  tavlen::append_utf8(out, cp);
  return out;
}

// Walks the XML parts of the package into the record.
class PartWalker {
 public:
  explicit PartWalker(DocxPackage& package) : pkg_(package) {}

  enum class Root { document, comments, footnotes, endnotes };

  // Walks one part; the relationship ids of the pictures it shows are added to `picture_ids`.
  void walk(const pugi::xml_document& doc, Root root, std::set<std::string>& picture_ids) {
    picture_ids_ = &picture_ids;
    stack_.clear();
    stack_.push_back(frame(Ctx::root));
    root_ = root;
    xml::walk(
        doc, [&](pugi::xml_node node) { return start(node); }, [&](pugi::xml_node) { stack_.pop_back(); });
  }

 private:
  // shape: inside a drawing, VML picture or embedded object of a run, looking for text boxes.
  enum class Ctx : std::uint8_t { root, blocks, table, row, para, run, shape, alternate, skip };
  // box: the text boxes of the paragraph `a`.
  enum class Where : std::uint8_t { body, comment, footnote, endnote, cell, box };
  struct Frame {
    Ctx ctx = Ctx::skip;
    Where where = Where::body;  // blocks: where the refs go
    std::size_t a = 0, b = 0, c = 0;  // blocks: item, or table, row, cell; table/row: table, row
    std::size_t para = 0, child = 0;  // para, run
    DocxWrap wrap = DocxWrap::direct;
    std::optional<std::size_t> link;
    pugi::xml_node branch;  // alternate: the branch taken
    Ctx inner = Ctx::skip;  // alternate: the context the branch continues
  };
  static Frame frame(Ctx ctx) {
    Frame f;
    f.ctx = ctx;
    return f;
  }
  static Frame blocks_frame(Where where, std::size_t a = 0, std::size_t b = 0, std::size_t c = 0) {
    Frame f = frame(Ctx::blocks);
    f.where = where;
    f.a = a;
    f.b = b;
    f.c = c;
    return f;
  }

  std::vector<DocxBlockRef>& refs(const Frame& f) {
    switch (f.where) {
      case Where::body: return pkg_.body;
      case Where::comment: return pkg_.comments[f.a].items;
      case Where::footnote: return pkg_.footnotes[f.a].items;
      case Where::endnote: return pkg_.endnotes[f.a].items;
      case Where::box: return pkg_.blocks.paragraphs[f.a].boxed;
      case Where::cell: break;
    }
    return pkg_.blocks.tables[f.a].rows[f.b].cells[f.c].items;
  }
  DocxParagraph& paragraph(const Frame& f) { return pkg_.blocks.paragraphs[f.para]; }

  bool push(Frame f) {
    stack_.push_back(std::move(f));
    return true;
  }
  bool skip() {
    stack_.push_back(frame(Ctx::skip));
    return false;
  }
  bool same(const Frame& parent) { return push(parent); }

  bool start(pugi::xml_node node) {
    Frame parent = stack_.back();
    std::string_view name = xml::local_name(node);
    if (parent.ctx == Ctx::alternate) {
      if (node != parent.branch) return skip();
      Frame inner = parent;
      inner.ctx = parent.inner;
      return push(inner);
    }
    if (name == "AlternateContent" && parent.ctx != Ctx::root && parent.ctx != Ctx::skip) {
      Frame alt = parent;
      alt.inner = parent.ctx;
      alt.ctx = Ctx::alternate;
      alt.branch = chosen_branch(node);
      return push(alt);
    }
    switch (parent.ctx) {
      case Ctx::root: return start_root(node, name);
      case Ctx::blocks: return start_block(node, name, parent);
      case Ctx::table:
        if (name == "tblPr") {
          describe_table(node, parent.a);
          return skip();
        }
        if (name == "tr") {
          auto& rows = pkg_.blocks.tables[parent.a].rows;
          rows.emplace_back();
          Frame row = frame(Ctx::row);
          row.a = parent.a;
          row.b = rows.size() - 1;
          return push(row);
        }
        return is_block_wrapper(name) ? same(parent) : skip();
      case Ctx::row:
        if (name == "tc") {
          auto& cells = pkg_.blocks.tables[parent.a].rows[parent.b].cells;
          cells.emplace_back();
          Frame cell = blocks_frame(Where::cell, parent.a, parent.b, cells.size() - 1);
          return push(cell);
        }
        return is_block_wrapper(name) ? same(parent) : skip();
      case Ctx::para: return start_para_child(node, name, parent);
      case Ctx::run:
        read_run_item(node, name, parent);
        if (name == "drawing" || name == "pict" || name == "object") {
          Frame shape = frame(Ctx::shape);
          shape.para = parent.para;
          return push(shape);
        }
        return skip();
      case Ctx::shape:
        // A shape's alternate content (a text box drawn as DrawingML with its VML fallback) has
        // passed through the one branch taken above, so each box is read once.
        if (name == "txbxContent") return push(blocks_frame(Where::box, parent.para));
        return same(parent);
      case Ctx::alternate:
      case Ctx::skip: break;
    }
    return skip();
  }

  // A table's alternative text, its title and its description as Word's table properties give
  // them, is what a reader who cannot see the grid is told of it: the text the flattened table
  // cannot show otherwise, so it comes first, a paragraph each, in a row of its own.
  void describe_table(pugi::xml_node props, std::size_t table) {
    std::vector<std::string> texts;
    for (auto child = props.first_child(); child; child = child.next_sibling()) {
      std::string_view name = xml::local_name(child);
      if (name != "tblCaption" && name != "tblDescription") continue;
      std::string text(tavlen::trim_white_space(xml::attr_text(child, "val")));
      if (!text.empty() && std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
    }
    auto& rows = pkg_.blocks.tables[table].rows;
    if (texts.empty() || !rows.empty()) return;
    DocxCell cell;
    for (auto& text : texts) {
      DocxParagraph p;
      DocxChild child;
      child.run.items.push_back(DocxRunItem{DocxRunItem::Kind::text, std::move(text), 0, {}});
      p.children.push_back(std::move(child));
      pkg_.blocks.paragraphs.push_back(std::move(p));
      cell.items.push_back({DocxBlockRef::Kind::paragraph, pkg_.blocks.paragraphs.size() - 1});
    }
    rows.emplace_back().cells.push_back(std::move(cell));
    ++pkg_.described_tables;
  }

  static bool is_block_wrapper(std::string_view name) {
    return name == "sdt" || name == "sdtContent" || name == "customXml" || name == "ins" || name == "moveTo";
  }

  bool start_root(pugi::xml_node node, std::string_view name) {
    switch (root_) {
      case Root::document:
        if (name == "document") return same(stack_.back());
        if (name == "body") return push(blocks_frame(Where::body));
        return skip();
      case Root::comments:
        if (name == "comments") return same(stack_.back());
        if (name == "comment") {
          DocxComment comment;
          comment.id = xml::parse_unsigned(xml::attr(node, "id")).value_or(UINT64_MAX);
          comment.author = xml::attr_text(node, "author");
          comment.date = xml::attr_text(node, "date");
          pkg_.comments.push_back(std::move(comment));
          return push(blocks_frame(Where::comment, pkg_.comments.size() - 1));
        }
        return skip();
      case Root::footnotes:
      case Root::endnotes: {
        bool foot = root_ == Root::footnotes;
        if (name == (foot ? "footnotes" : "endnotes")) return same(stack_.back());
        if (name != (foot ? "footnote" : "endnote")) return skip();
        std::string_view type = xml::attr(node, "type").value_or("normal");
        auto id = xml::parse_unsigned(xml::attr(node, "id"));
        if (type != "normal" || !id) return skip();
        auto& notes = foot ? pkg_.footnotes : pkg_.endnotes;
        notes.push_back(DocxNote{*id, {}});
        return push(blocks_frame(foot ? Where::footnote : Where::endnote, notes.size() - 1));
      }
    }
    return skip();
  }

  // An equation (m:oMath, or an m:oMathPara of them) as a run of its text: the characters of its
  // m:t in order, one equation apart from the next by a space. The layout of the mathematics
  // (fractions, roots, scripts) is not kept; the import names how many equations it read so.
  DocxChild equation_run(pugi::xml_node node, DocxWrap wrap) {
    std::string text;
    bool in_equation = false;
    xml::walk(
        node,
        [&](pugi::xml_node inner) {
          std::string_view inner_name = xml::local_name(inner);
          if (inner_name == "oMath") {
            if (wrap != DocxWrap::deleted) ++pkg_.equations;
            if (!text.empty()) text += ' ';
            in_equation = true;
          } else if (inner_name == "t") {
            text += xml::element_text(inner);
            return false;
          }
          return true;
        },
        [](pugi::xml_node) {});
    if (!in_equation && xml::local_name(node) == "oMath") {
      if (wrap != DocxWrap::deleted) ++pkg_.equations;
    }
    DocxChild child;
    child.wrap = wrap;
    child.run.items.push_back(DocxRunItem{DocxRunItem::Kind::text, std::move(text), 0, {}});
    return child;
  }

  bool start_block(pugi::xml_node node, std::string_view name, const Frame& parent) {
    if (name == "oMathPara" || name == "oMath") {
      // An equation written between paragraphs stands as a paragraph of its own.
      DocxParagraph p;
      p.children.push_back(equation_run(node, DocxWrap::direct));
      pkg_.blocks.paragraphs.push_back(std::move(p));
      refs(parent).push_back({DocxBlockRef::Kind::paragraph, pkg_.blocks.paragraphs.size() - 1});
      return skip();
    }
    if (name == "p") {
      DocxParagraph p;
      p.para_id = xml::attr_text(node, "paraId");
      pkg_.blocks.paragraphs.push_back(std::move(p));
      std::size_t index = pkg_.blocks.paragraphs.size() - 1;
      refs(parent).push_back({DocxBlockRef::Kind::paragraph, index});
      Frame f = frame(Ctx::para);
      f.para = index;
      return push(f);
    }
    if (name == "tbl") {
      pkg_.blocks.tables.emplace_back();
      std::size_t index = pkg_.blocks.tables.size() - 1;
      refs(parent).push_back({DocxBlockRef::Kind::table, index});
      Frame f = frame(Ctx::table);
      f.a = index;
      return push(f);
    }
    return is_block_wrapper(name) ? same(parent) : skip();
  }

  bool start_para_child(pugi::xml_node node, std::string_view name, const Frame& parent) {
    DocxParagraph& p = paragraph(parent);
    auto wrapped = [&](DocxWrap wrap) {
      Frame f = parent;
      f.wrap = parent.wrap == DocxWrap::deleted ? DocxWrap::deleted : wrap;
      return push(f);
    };
    if (name == "r") {
      DocxChild child;
      child.wrap = parent.wrap;
      child.link = parent.link;
      p.children.push_back(std::move(child));
      Frame f = frame(Ctx::run);
      f.para = parent.para;
      f.child = p.children.size() - 1;
      return push(f);
    }
    if (name == "pPr") {
      read_paragraph_props(node, p);
      return skip();
    }
    if (name == "oMathPara" || name == "oMath") {
      DocxChild equation = equation_run(node, parent.wrap);
      equation.link = parent.link;
      paragraph(parent).children.push_back(std::move(equation));
      return skip();
    }
    if (name == "ins" || name == "moveTo") return wrapped(DocxWrap::inserted);
    if (name == "del" || name == "moveFrom") return wrapped(DocxWrap::deleted);
    if (name == "hyperlink") {
      p.links.push_back(DocxLink{xml::attr_text(node, "id"), xml::attr_text(node, "anchor")});
      Frame f = parent;
      f.link = p.links.size() - 1;
      f.wrap = parent.wrap == DocxWrap::deleted ? DocxWrap::deleted : DocxWrap::hyperlink;
      return push(f);
    }
    if (name == "sdt" || name == "sdtContent" || name == "smartTag" || name == "customXml" || name == "fldSimple" ||
        name == "dir" || name == "bdo")
      return wrapped(DocxWrap::content_control);
    if (name == "commentRangeStart" || name == "commentRangeEnd") {
      if (auto id = xml::parse_unsigned(xml::attr(node, "id"))) {
        DocxChild child;
        child.kind = name == "commentRangeStart" ? DocxChild::Kind::comment_start : DocxChild::Kind::comment_end;
        child.wrap = parent.wrap;
        child.comment_id = *id;
        p.children.push_back(std::move(child));
      }
      return skip();
    }
    if (name == "bookmarkStart") {
      DocxChild child;
      child.kind = DocxChild::Kind::bookmark;
      child.name = xml::attr_text(node, "name");
      p.children.push_back(std::move(child));
    }
    return skip();
  }

  static void read_paragraph_props(pugi::xml_node props, DocxParagraph& p) {
    for (auto child = props.first_child(); child; child = child.next_sibling()) {
      std::string_view name = xml::local_name(child);
      if (name == "pStyle") {
        p.style = xml::attr_text(child, "val");
      } else if (name == "numPr") {
        std::optional<std::uint64_t> num_id, level;
        for (auto part = child.first_child(); part; part = part.next_sibling()) {
          if (xml::local_name(part) == "numId") num_id = xml::parse_unsigned(xml::attr(part, "val"));
          if (xml::local_name(part) == "ilvl") level = xml::parse_unsigned(xml::attr(part, "val"));
        }
        if (num_id) p.numbering = DocxNumRef{*num_id, level.value_or(0)};
      } else if (name == "outlineLvl") {
        p.outline_level = xml::parse_unsigned(xml::attr(child, "val"));
      } else if (name == "jc") {
        p.alignment = xml::attr_text(child, "val");
      } else if (name == "pageBreakBefore") {
        p.page_break_before = xml::switched_on(child);
      } else if (name == "sectPr") {
        p.section_end = true;
      } else if (name == "framePr") {
        std::string_view drop = xml::attr(child, "dropCap").value_or("none");
        p.drop_cap = drop == "drop" || drop == "margin";
      }
    }
  }

  static void read_run_props(pugi::xml_node props, DocxRunProps& out) {
    for (auto child = props.first_child(); child; child = child.next_sibling()) {
      std::string_view name = xml::local_name(child);
      if (name == "b") out.bold = xml::switched_on(child);
      else if (name == "i") out.italic = xml::switched_on(child);
      else if (name == "u") out.underline = xml::attr_text(child, "val");
      else if (name == "strike") out.strike = xml::switched_on(child);
      else if (name == "dstrike") out.double_strike = xml::switched_on(child);
      else if (name == "rFonts") {
        for (const char* slot : {"ascii", "hAnsi"})
          if (std::string font = xml::attr_text(child, slot); is_symbol_font(font)) out.symbol_font = font;
      }
    }
  }

  void read_run_item(pugi::xml_node node, std::string_view name, const Frame& parent) {
    DocxRun& run = paragraph(parent).children[parent.child].run;
    using Kind = DocxRunItem::Kind;
    auto add = [&](Kind kind, std::string text = {}, std::uint64_t note = 0) {
      run.items.push_back(DocxRunItem{kind, std::move(text), note, {}});
    };
    // Text in a symbol font is written in the font's own codes, which only that font draws.
    auto text_in_font = [&](std::string text) {
      return run.props.symbol_font.empty() ? text : in_symbol_font(text, run.props.symbol_font);
    };
    if (name == "rPr") {
      read_run_props(node, run.props);
      for (auto& item : run.items)
        if (item.kind == Kind::text) item.text = text_in_font(std::move(item.text));
    } else if (name == "t" || name == "delText") add(Kind::text, text_in_font(xml::element_text(node)));
    else if (name == "tab" || name == "ptab") add(Kind::tab);
    else if (name == "br") add(Kind::line_break, std::string(xml::attr(node, "type").value_or("textWrapping")));
    else if (name == "cr") add(Kind::carriage_return);
    else if (name == "sym") add(Kind::symbol, symbol_char(xml::attr(node, "char"), xml::attr(node, "font").value_or("")));
    else if (name == "noBreakHyphen") add(Kind::no_break_hyphen);
    else if (name == "softHyphen") add(Kind::soft_hyphen);
    else if (name == "footnoteReference" || name == "endnoteReference") {
      if (auto id = xml::parse_unsigned(xml::attr(node, "id")))
        add(name == "footnoteReference" ? Kind::footnote_ref : Kind::endnote_ref, {}, *id);
    } else if (name == "commentReference") {
      if (auto id = xml::parse_unsigned(xml::attr(node, "id"))) add(Kind::comment_ref, {}, *id);
    } else if (name == "fldChar") {
      std::string_view type = xml::attr(node, "fldCharType").value_or("");
      if (type == "begin") add(Kind::field_begin);
      else if (type == "separate") add(Kind::field_separate);
      else if (type == "end") add(Kind::field_end);
    } else if (name == "instrText") {
      add(Kind::field_code, xml::element_text(node));
    } else if (name == "drawing" || name == "pict" || name == "object") {
      // The pictures inside: a:blip r:embed in drawings, v:imagedata r:id in VML shapes. A
      // drawing's alternate content is walked like any other element here: only pictures are
      // taken from it, and equal relationship ids are taken once. The description written for
      // readers who cannot see the picture comes before it: the drawing's (wp:docPr, its "descr"
      // or else its "title"), else the picture's own (pic:cNvPr), or a VML shape's "alt".
      std::unordered_set<std::string> seen;
      std::string drawing_alt, picture_alt;
      auto description = [](pugi::xml_node of) {
        std::string text = xml::attr_text(of, "descr");
        return text.empty() ? xml::attr_text(of, "title") : text;
      };
      xml::walk(
          node,
          [&](pugi::xml_node inner) {
            std::string_view inner_name = xml::local_name(inner);
            std::string id;
            Kind kind = Kind::drawing;
            // A text box's pictures belong to its own paragraphs.
            if (inner_name == "txbxContent") return false;
            if (inner_name == "docPr") drawing_alt = description(inner);
            else if (inner_name == "cNvPr") picture_alt = description(inner);
            else if (inner_name == "shape") picture_alt = xml::attr_text(inner, "alt");
            else if (inner_name == "blip") id = xml::attr_text(inner, "embed");
            else if (inner_name == "imagedata") {
              id = xml::attr_text(inner, "id");
              kind = Kind::vml_picture;
            }
            if (!id.empty() && seen.insert(id).second) {
              picture_ids_->insert(id);
              add(kind, id);
              run.items.back().alt = std::string(tavlen::trim_white_space(drawing_alt.empty() ? picture_alt : drawing_alt));
            }
            return true;
          },
          [](pugi::xml_node) {});
    }
  }

  DocxPackage& pkg_;
  Root root_ = Root::document;
  std::set<std::string>* picture_ids_ = nullptr;
  std::vector<Frame> stack_;
};

void read_comment_extensions(std::string_view text, DocxPackage& pkg) {
  if (text.empty()) return;
  pugi::xml_document doc = xml::parse_part(text);
  xml::walk(
      doc,
      [&](pugi::xml_node node) {
        if (xml::local_name(node) != "commentEx") return true;
        DocxCommentExt ext;
        ext.para_id = xml::attr_text(node, "paraId");
        if (auto parent = xml::attr(node, "paraIdParent")) ext.parent_para_id = std::string(*parent);
        auto done = xml::attr(node, "done");
        ext.done = done && (*done == "1" || *done == "true" || *done == "on");
        pkg.comment_exts.push_back(std::move(ext));
        return false;
      },
      [](pugi::xml_node) {});
}

}  // namespace

bool is_password_protected_docx(std::string_view bytes) {
  constexpr std::string_view kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  if (!bytes.starts_with(kCompoundFile)) return false;
  // The stream's name as the compound file's directory spells it, in UTF-16LE.
  std::string name;
  for (char c : std::string_view("EncryptedPackage")) {
    name += c;
    name += '\0';
  }
  return bytes.find(name) != std::string_view::npos;
}

// A drop cap is a frame of its own paragraph holding the first letter (or word) of the paragraph
// after it: its runs join the front of that paragraph, so the word is whole again. Each
// paragraph's runs move once, however many drop caps stand in a row.
void join_drop_caps(std::vector<DocxBlockRef>& refs, DocxBlocks& blocks) {
  using Kind = DocxBlockRef::Kind;
  auto is_cap = [&](const DocxBlockRef& ref) { return ref.kind == Kind::paragraph && blocks.paragraphs[ref.index].drop_cap; };
  if (std::none_of(refs.begin(), refs.end(), is_cap)) return;
  std::vector<DocxBlockRef> out;
  out.reserve(refs.size());
  std::size_t caps_from = 0;  // where the drop caps waiting for their paragraph begin in `out`
  for (const auto& ref : refs) {
    if (is_cap(ref)) {
      out.push_back(ref);
      continue;
    }
    if (ref.kind == Kind::paragraph && caps_from < out.size()) {
      DocxParagraph& next = blocks.paragraphs[ref.index];
      DocxParagraph joined;
      for (std::size_t at = caps_from; at < out.size(); ++at) {
        DocxParagraph& cap = blocks.paragraphs[out[at].index];
        for (auto& child : cap.children) {
          if (child.link) *child.link += joined.links.size();
          joined.children.push_back(std::move(child));
        }
        for (auto& link : cap.links) joined.links.push_back(std::move(link));
        for (const auto& boxed : cap.boxed) joined.boxed.push_back(boxed);
        cap = DocxParagraph{};
      }
      for (auto& child : next.children) {
        if (child.link) *child.link += joined.links.size();
        joined.children.push_back(std::move(child));
      }
      for (auto& link : next.links) joined.links.push_back(std::move(link));
      for (const auto& boxed : next.boxed) joined.boxed.push_back(boxed);
      next.children = std::move(joined.children);
      next.links = std::move(joined.links);
      next.boxed = std::move(joined.boxed);
      out.resize(caps_from);
    }
    out.push_back(ref);
    caps_from = out.size();
  }
  refs = std::move(out);
}

void join_drop_caps(DocxPackage& pkg) {
  join_drop_caps(pkg.body, pkg.blocks);
  for (auto& comment : pkg.comments) join_drop_caps(comment.items, pkg.blocks);
  for (auto* notes : {&pkg.footnotes, &pkg.endnotes})
    for (auto& note : *notes) join_drop_caps(note.items, pkg.blocks);
  for (auto& table : pkg.blocks.tables)
    for (auto& row : table.rows)
      for (auto& cell : row.cells) join_drop_caps(cell.items, pkg.blocks);
  for (std::size_t i = 0; i < pkg.blocks.paragraphs.size(); ++i)
    join_drop_caps(pkg.blocks.paragraphs[i].boxed, pkg.blocks);
}

Result<DocxRead> read_docx(std::string bytes) {
  if (bytes.size() > kMaxDocxFileSize)
    return tavlen::err(std::string(kParseError) + "the file is larger than " + std::to_string(kMaxDocxFileSize) + " bytes");
  ZipReadOptions options;
  options.max_entry_size = kMaxDocxEntrySize;
  auto zip = ZipReader::open_memory(std::move(bytes), options);
  if (!zip) return tavlen::err(kParseError + zip.error());
  PackageReader parts(*zip, kImportLimits.docx);

  std::string main_part;
  for (const auto& r : read_relationships(read_or_empty(parts, "_rels/.rels"), "")) {
    if (!r.external && has_type(r.type, "officeDocument")) {
      main_part = r.target;
      break;
    }
  }
  if (main_part.empty() || !zip->index_of(main_part)) main_part = "word/document.xml";
  auto main_text = parts.read(main_part);
  if (!main_text) return tavlen::err(kParseError + main_text.error());

  DocxRead read;
  DocxPackage& pkg = read.package;
  std::string folder = folder_of(main_part);
  std::string comments_part, extensions_part, footnotes_part, endnotes_part, styles_part, numbering_part;
  for (auto& r : read_relationships(read_or_empty(parts, rels_of(main_part)), folder)) {
    if (!r.external) {
      if (has_type(r.type, "comments")) comments_part = r.target;
      else if (has_type(r.type, "commentsExtended")) extensions_part = r.target;
      else if (has_type(r.type, "footnotes")) footnotes_part = r.target;
      else if (has_type(r.type, "endnotes")) endnotes_part = r.target;
      else if (has_type(r.type, "styles")) styles_part = r.target;
      else if (has_type(r.type, "numbering")) numbering_part = r.target;
    }
    pkg.relationships[r.id] = DocxRelationship{std::move(r.target), r.external};
  }

  // Each part's pictures are found through that part's own relationships.
  auto relationships_of = [&](const std::string& part) {
    std::map<std::string, DocxRelationship> out;
    for (auto& r : read_relationships(read_or_empty(parts, rels_of(part)), folder_of(part)))
      out[r.id] = DocxRelationship{std::move(r.target), r.external};
    return out;
  };
  auto read_media = [&](const std::set<std::string>& ids, const std::map<std::string, DocxRelationship>& rels) {
    for (const auto& id : ids) {
      auto rel = rels.find(id);
      if (rel == rels.end() || rel->second.external || pkg.media.count(rel->second.target)) continue;
      if (auto picture = parts.read(rel->second.target)) pkg.media[rel->second.target] = std::move(*picture);
    }
  };

  PartWalker walker(pkg);
  std::set<std::string> main_pictures, comment_pictures, footnote_pictures, endnote_pictures;
  {
    // A side part read up to a fault loses a note or a style; a main part read up to one would
    // pass half a manuscript off as the whole, so its fault refuses the package.
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = xml::parse_part(doc, *main_text);
    if (!parsed)
      return tavlen::err(kParseError + main_part + " is damaged: " + parsed.description() + " at " +
                         tavlen::text_place(*main_text, parsed.offset));
    main_text->clear();
    main_text->shrink_to_fit();
    walker.walk(doc, PartWalker::Root::document, main_pictures);
  }
  // Pictures in comments are not taken: a comment is kept as its text.
  if (!comments_part.empty())
    walker.walk(xml::parse_part(read_or_empty(parts, comments_part)), PartWalker::Root::comments, comment_pictures);
  if (!extensions_part.empty()) read_comment_extensions(read_or_empty(parts, extensions_part), pkg);
  if (!footnotes_part.empty()) {
    walker.walk(xml::parse_part(read_or_empty(parts, footnotes_part)), PartWalker::Root::footnotes, footnote_pictures);
    pkg.footnote_relationships = relationships_of(footnotes_part);
  }
  if (!endnotes_part.empty()) {
    walker.walk(xml::parse_part(read_or_empty(parts, endnotes_part)), PartWalker::Root::endnotes, endnote_pictures);
    pkg.endnote_relationships = relationships_of(endnotes_part);
  }

  join_drop_caps(pkg);
  // The text of every part is read before any picture, so that pictures are what a package too
  // large to read whole loses first.
  read_media(main_pictures, pkg.relationships);
  read_media(footnote_pictures, pkg.footnote_relationships);
  read_media(endnote_pictures, pkg.endnote_relationships);
  read.outline = read_docx_outline(styles_part.empty() ? "" : read_or_empty(parts, styles_part),
                                   numbering_part.empty() ? "" : read_or_empty(parts, numbering_part));
  return read;
}

}  // namespace tavlen::import
