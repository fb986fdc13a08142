// Word paragraph styles, runs, tables and comments as the importers read them.
#include "import/docx_runs.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/text.h"
#include "document/unicode_chars.h"
#include "import/imported_pictures.h"

namespace tavlen::import {

namespace {

TiptapMark plain_mark(const char* type) { return TiptapMark{type, {}}; }

// The picture a relationship names, prepared once per package part however often it is shown,
// with its description. One that cannot be had (its relationship missing or pointing outside the
// package, its part missing) is left out as one that cannot be read is, and counted so.
void picture_by_relationship(const DocxRunItem& item, const RunSources& sources, std::vector<TiptapNode>& pictures) {
  if (!sources.pictures) return;
  const std::pair<const std::string, std::string>* found = nullptr;
  if (sources.relationships && sources.media && !item.text.empty()) {
    auto rel = sources.relationships->find(item.text);
    if (rel != sources.relationships->end() && !rel->second.external)
      if (auto media = sources.media->find(rel->second.target); media != sources.media->end() && !media->second.empty())
        found = &*media;
  }
  if (!found) {
    sources.pictures->count_left_out();
    return;
  }
  auto saved = sources.pictures->add_part(found->first, found->second);
  if (!saved) return;
  TiptapNode image = saved->size ? TiptapNode::image_with_dims(saved->name, saved->size->first, saved->size->second)
                                 : TiptapNode::image(saved->name);
  if (!item.alt.empty()) image.attrs.set("alt", item.alt);
  pictures.push_back(std::move(image));
}

bool is_text_item(DocxRunItem::Kind kind) { return kind == DocxRunItem::Kind::text; }

bool counts_as_text(DocxWrap wrap) { return wrap != DocxWrap::deleted; }

}  // namespace

void collect_run_nodes(const DocxRun& run, const RunSources& sources, std::vector<TiptapNode>& inlines,
                       std::vector<TiptapNode>& pictures, const std::vector<std::string>& open_comments,
                       const std::optional<TiptapMark>& link) {
  // Every run inside a link carries a copy of its address, and one relationship may give its
  // address to every link of the file: the copies count.
  if (link && sources.text)
    if (const auto* href = link->attrs.find("href"); href && href->is_string())
      if (!sources.text->take(href->get<std::string>().size())) return;
  std::vector<TiptapMark> marks;
  if (run.props.bold) marks.push_back(plain_mark("bold"));
  if (run.props.italic) marks.push_back(plain_mark("italic"));
  if (run.props.underline && !run.props.underline->empty() && *run.props.underline != "none")
    marks.push_back(plain_mark("underline"));
  if (run.props.strike || run.props.double_strike) marks.push_back(plain_mark("strike"));
  if (link) marks.push_back(*link);
  for (const auto& id : open_comments) marks.push_back(TiptapMark::comment(id));

  std::string text;
  auto flush_text = [&] {
    if (text.empty()) return;
    inlines.push_back(TiptapNode::text_with_marks(std::move(text), marks));
    text.clear();
  };
  using Kind = DocxRunItem::Kind;
  for (const auto& item : run.items) {
    switch (item.kind) {
      case Kind::text: text += item.text; break;
      case Kind::tab: text += '\t'; break;
      case Kind::symbol: text += item.text; break;
      case Kind::no_break_hyphen: text += "\u2011"; break;
      case Kind::soft_hyphen: text += "\u00AD"; break;
      case Kind::line_break:
        // Page and column breaks end the page, which the paragraph's placement handles.
        if (item.text != "page" && item.text != "column") {
          flush_text();
          inlines.push_back(TiptapNode::hard_break());
        }
        break;
      case Kind::carriage_return:
        flush_text();
        inlines.push_back(TiptapNode::hard_break());
        break;
      case Kind::footnote_ref:
      case Kind::endnote_ref: {
        if (!sources.notes) break;
        const auto& bodies = item.kind == Kind::footnote_ref ? sources.notes->footnotes : sources.notes->endnotes;
        auto body = bodies.find(item.note_id);
        if (body == bodies.end()) break;
        // Each reference holds a copy of the body: one note cited a hundred thousand times would
        // otherwise make gigabytes.
        if (sources.text && !sources.text->take(body->second.size())) break;
        flush_text();
        TiptapNode note;
        note.type = document::NodeKind::FootnoteRef;
        note.attrs.set("noteContent", body->second);
        inlines.push_back(std::move(note));
        break;
      }
      case Kind::drawing:
      case Kind::vml_picture: picture_by_relationship(item, sources, pictures); break;
      case Kind::field_begin:
      case Kind::field_separate:
      case Kind::field_end:
      case Kind::field_code:
      case Kind::comment_ref: break;
    }
  }
  flush_text();
}

namespace docx_body_paragraphs {

void table(const DocxBlocks& blocks, const DocxTable& table, std::vector<std::size_t>& out) {
  // Each frame is a table and where its walk stands: row, cell and item.
  struct Frame {
    const DocxTable* table;
    std::size_t row = 0, cell = 0, item = 0;
  };
  std::vector<Frame> stack{{&table}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.row >= top.table->rows.size()) {
      stack.pop_back();
      continue;
    }
    const DocxRow& row = top.table->rows[top.row];
    if (top.cell >= row.cells.size()) {
      ++top.row;
      top.cell = top.item = 0;
      continue;
    }
    const DocxCell& cell = row.cells[top.cell];
    if (top.item >= cell.items.size()) {
      ++top.cell;
      top.item = 0;
      continue;
    }
    const DocxBlockRef ref = cell.items[top.item++];
    if (ref.kind == DocxBlockRef::Kind::paragraph) {
      if (ref.index < blocks.paragraphs.size()) out.push_back(ref.index);
    } else if (ref.index < blocks.tables.size()) {
      stack.push_back(Frame{&blocks.tables[ref.index]});
    }
  }
}

void in_reading_order(const DocxBlocks& blocks, const std::vector<DocxBlockRef>& items, std::vector<std::size_t>& out,
                      bool tables) {
  // Each frame is a list of blocks and how far it is taken: the items, a paragraph's boxes, or a
  // table's paragraphs (held by the frame). A box may hold a paragraph with boxes of its own.
  struct Frame {
    const std::vector<DocxBlockRef>* list = nullptr;  // none: `owned`
    std::vector<DocxBlockRef> owned;
    std::size_t at = 0;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{&items, {}, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    const std::vector<DocxBlockRef>& list = top.list ? *top.list : top.owned;
    if (top.at >= list.size()) {
      stack.pop_back();
      continue;
    }
    const DocxBlockRef ref = list[top.at++];
    if (ref.kind == DocxBlockRef::Kind::paragraph) {
      if (ref.index >= blocks.paragraphs.size()) continue;
      out.push_back(ref.index);
      const auto& boxed = blocks.paragraphs[ref.index].boxed;
      if (!boxed.empty()) stack.push_back(Frame{&boxed, {}, 0});
    } else if (tables && ref.index < blocks.tables.size()) {
      std::vector<std::size_t> cells;
      table(blocks, blocks.tables[ref.index], cells);
      Frame inner;
      inner.owned.reserve(cells.size());
      for (std::size_t index : cells) inner.owned.push_back({DocxBlockRef::Kind::paragraph, index});
      stack.push_back(std::move(inner));
    }
  }
}

}  // namespace docx_body_paragraphs

std::string flatten_comment_paragraphs(const DocxBlocks& blocks, const std::vector<DocxBlockRef>& items) {
  std::string text;
  bool first = true;
  std::vector<std::size_t> paragraphs;
  docx_body_paragraphs::in_reading_order(blocks, items, paragraphs, false);
  for (std::size_t index : paragraphs) {
    if (!first) text += '\n';
    first = false;
    for (const auto& child : blocks.paragraphs[index].children) {
      if (child.kind != DocxChild::Kind::run || !counts_as_text(child.wrap)) continue;
      for (const auto& item : child.run.items)
        if (is_text_item(item.kind)) text += item.text;
    }
  }
  return tavlen::trimmed(tavlen::utf8_lossy(text));
}

}  // namespace tavlen::import
