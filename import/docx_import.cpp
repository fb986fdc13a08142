// The DOCX importer: the walk of the body into chapters, the placement of every paragraph, the
// Word comments with their anchors and replies, and the one-transaction write.
#include "import/docx_import.h"

#include <algorithm>
#include <list>
#include <map>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/text.h"
#include "common/web_address.h"
#include "import/docx_package.h"
#include "import/docx_runs.h"
#include "import/import_patterns.h"
#include "import/imported_docs.h"
#include "import/imported_lists.h"
#include "import/imported_pictures.h"
#include "import/internal/style_kinds.h"

namespace tavlen::import {

namespace fs = std::filesystem;
using document::BlockAcc;
using document::NodeKind;
using document::TiptapDoc;

namespace {

// A comment as it is stored with its document.
struct FiledComment {
  std::string anchor;
  std::string content;
  std::string created_at;
  std::string author;
};

// One document in the making; the text before the first heading is one too.
struct ChapterBuf {
  std::string id;
  std::string title;
  std::vector<TiptapNode> content;
  std::string synopsis;
  std::string notes;
  std::vector<FiledComment> comments;
  int level = 1;  // 1 for a level-1 heading or a chapter line, 2 for a level-2 heading
  std::vector<TiptapNode> title_notes;  // the note references of its heading
  std::size_t pictures_left_out = 0;  // pictures whose bytes could not be read
};

struct OpenComment {
  std::string anchor;
  std::uint64_t word_id = 0;
  const DocxComment* comment = nullptr;
};

std::string comment_author(const std::string& author) { return author == "unnamed" ? std::string() : author; }
std::string comment_time(const std::string& date) {
  return date.empty() || date == "1970-01-01T00:00:00Z" ? tavlen::now_rfc3339() : date;
}

// A reply's text without the quote Word puts before it ("Reply to Ann (date): "...": answer).
std::string without_reply_prefix(const std::string& text) {
  if (!text.starts_with("Reply to ")) return text;
  auto colon = text.find("): ");
  if (colon == std::string::npos) return text;
  std::string rest(tavlen::trim_start_white_space(std::string_view(text).substr(colon + 3)));
  if (rest.empty()) return text;
  if (rest.front() == '"') {
    auto close = rest.find('"', 1);
    if (close != std::string::npos) {
      std::string answer(tavlen::trim_start_white_space(std::string_view(rest).substr(close + 1)));
      if (!answer.empty()) return answer;
    }
  }
  return rest;
}

void collect_marks(const TiptapNode& node, std::unordered_set<std::string>& anchors) {
  for (const auto& mark : node.marks)
    if (mark.type == "comment")
      if (auto id = mark.attrs.find("commentId"); id && id->is_string()) anchors.insert(id->get<std::string>());
  for (const auto& child : node.content) collect_marks(child, anchors);
}

bool is_block_kind(std::string_view kind) {
  return kind == "verseBlock" || kind == "blockquote" || kind == "insetBlock" || kind == "writtenNote" ||
         kind == "conversation";
}

// The book's details as a title block gives them: the paragraphs in the Title, Subtitle, Author
// and Date styles (as pandoc and Word's templates write them) that open the document.
struct TitleBlock {
  std::string title;
  std::string subtitle;
  std::string author;
  std::string date;
};

enum class TitleField { title, subtitle, author, date };

// The part of a title block that a paragraph's own style (its id or its name) names.
std::optional<TitleField> title_field(const DocxOutline& outline, const DocxParagraph& p) {
  std::vector<std::string> keys{style_key(p.style)};
  if (auto style = outline.styles.find(p.style); style != outline.styles.end()) keys.push_back(style_key(style->second.name));
  for (const std::string& key : keys) {
    if (key == "title") return TitleField::title;
    if (key == "subtitle") return TitleField::subtitle;
    if (key == "author") return TitleField::author;
    if (key == "date") return TitleField::date;
  }
  return std::nullopt;
}

// The words of a paragraph's runs, white space trimmed; a tab parts words as a space does.
std::string paragraph_words(const DocxParagraph& p) {
  std::string text;
  for (const auto& child : p.children) {
    if (child.kind != DocxChild::Kind::run || child.wrap == DocxWrap::deleted) continue;
    for (const auto& item : child.run.items) {
      if (item.kind == DocxRunItem::Kind::text) text += item.text;
      if (item.kind == DocxRunItem::Kind::tab) text += ' ';
    }
  }
  return std::string(tavlen::trim_white_space(tavlen::utf8_lossy(text)));
}

// Whether a paragraph holds more than words: a note, a picture or a comment, which the book's
// details have no place for.
bool holds_more_than_words(const DocxParagraph& p) {
  using Kind = DocxRunItem::Kind;
  for (const auto& child : p.children) {
    if (child.kind == DocxChild::Kind::comment_start || child.kind == DocxChild::Kind::comment_end) return true;
    if (child.kind != DocxChild::Kind::run || child.wrap == DocxWrap::deleted) continue;
    for (const auto& item : child.run.items)
      if (item.kind == Kind::footnote_ref || item.kind == Kind::endnote_ref || item.kind == Kind::drawing ||
          item.kind == Kind::vml_picture || item.kind == Kind::comment_ref)
        return true;
  }
  return false;
}

class DocxWalk {
 public:
  DocxWalk(const DocxRead& read, PictureBag* pictures, TextBudget& text)
      : pkg_(read.package), outline_(read.outline), text_(text) {
    sources_.pictures = pictures;
    sources_.text = &text;
    sources_.media = &pkg_.media;
    sources_.relationships = &pkg_.relationships;
    for (const auto& comment : pkg_.comments) comments_by_id_.emplace(comment.id, &comment);
    opening_.id = new_id();
    opening_.title = "Prologue";
  }

  // Walks the body; answers the documents in order, the opening text first when it holds
  // anything.
  std::vector<ChapterBuf> run() {
    read_notes();
    const std::vector<std::size_t> order = paragraphs_of(pkg_.body);
    const std::unordered_set<std::size_t> block = read_title_block(order);
    for (const auto& ref : pkg_.body) {
      if (ref.kind == DocxBlockRef::Kind::paragraph && !block.count(ref.index) &&
          is_heading(outline_.paragraph_kind(pkg_.blocks.paragraphs[ref.index]))) {
        heading_styles_ = true;
        break;
      }
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (block.count(order[i])) continue;
      paragraph(pkg_.blocks.paragraphs[order[i]], i + 1 < order.size() ? &pkg_.blocks.paragraphs[order[i + 1]] : nullptr);
    }
    end_section();
    // With no chapter after it, the text is the book's one document, named as the book.
    if (title_block_ && chapters_.empty()) opening_.title = title_block_->title;
    for (ChapterBuf* doc : all_documents()) {
      if (doc->title_notes.empty()) continue;
      title_notes_.emplace_back(doc->title, doc->title_notes.size());
      place_title_notes(doc->content, std::move(doc->title_notes));
    }
    file_point_comments(false);
    attach_replies();
    // A reply whose comment was not found is still a comment where its mark stands.
    file_point_comments(true);
    std::vector<ChapterBuf> documents;
    bool opening_kept = !opening_.content.empty() || !opening_.comments.empty() || !opening_.synopsis.empty() ||
                        !opening_.notes.empty();
    if (opening_kept) documents.push_back(std::move(opening_));
    for (auto& chapter : chapters_) documents.push_back(std::move(chapter));
    // A comment whose mark no converted text of its document carries belongs to the document as
    // a whole, so that no mark points at a comment that is missing and no comment at nothing.
    for (auto& doc : documents) {
      std::unordered_set<std::string> marked;
      for (const auto& node : doc.content) collect_marks(node, marked);
      for (auto& comment : doc.comments)
        if (!marked.count(comment.anchor)) comment.anchor = "global";
    }
    return documents;
  }

  // The documents whose titles had notes, and how many each.
  const std::vector<std::pair<std::string, std::size_t>>& title_notes() const { return title_notes_; }

  // The title block read, if the document opens with one.
  const std::optional<TitleBlock>& title_block() const { return title_block_; }

 private:
  static bool is_heading(std::string_view kind) { return kind == "h1" || kind == "h2"; }

  // The paragraphs of the title block that opens the document, read into `title_block_`: those in
  // the Title, Subtitle, Author and Date styles before any other paragraph with words, up to one
  // that holds a note, a picture or a comment. None when they hold no title, or when the Title
  // style comes again later: that document sets its chapters' titles in it, and its first is a
  // chapter like the others.
  std::unordered_set<std::size_t> read_title_block(const std::vector<std::size_t>& order) {
    std::unordered_set<std::size_t> block;
    TitleBlock read;
    std::size_t at = 0;
    for (; at < order.size(); ++at) {
      const DocxParagraph& p = pkg_.blocks.paragraphs[order[at]];
      const std::string words = paragraph_words(p);
      auto field = title_field(outline_, p);
      if (!field) {
        if (!words.empty()) break;
        continue;
      }
      // Such a paragraph is read as text, where what it holds has a place; the block ends there.
      if (holds_more_than_words(p)) break;
      block.insert(order[at]);
      if (words.empty()) continue;
      std::string& into = *field == TitleField::title      ? read.title
                          : *field == TitleField::subtitle ? read.subtitle
                          : *field == TitleField::author   ? read.author
                                                           : read.date;
      // Several authors are several paragraphs; a long title may be set on two lines.
      if (!into.empty()) into += *field == TitleField::author ? ", " : " ";
      into += words;
    }
    for (; at < order.size(); ++at)
      if (title_field(outline_, pkg_.blocks.paragraphs[order[at]]) == TitleField::title) return {};
    if (read.title.empty() ||
        !text_.take(read.title.size() + read.subtitle.size() + read.author.size() + read.date.size()))
      return {};
    title_block_ = std::move(read);
    return block;
  }

  ChapterBuf& current() { return chapters_.empty() ? opening_ : chapters_.back(); }
  std::vector<ChapterBuf*> all_documents() {
    std::vector<ChapterBuf*> all{&opening_};
    for (auto& chapter : chapters_) all.push_back(&chapter);
    return all;
  }
  void append(TiptapNode node) { current().content.push_back(std::move(node)); }
  void append(std::optional<TiptapNode> node) {
    if (node) append(std::move(*node));
  }
  void flush_list() { flush_list_acc_to_chapters(list_, chapters_, opening_.content); }
  void flush_block() { append(block_.flush()); }
  void flush_meta() { import::flush_meta(meta_, chapters_, opening_.synopsis, opening_.notes); }
  void file(const OpenComment& open) {
    anchors_[open.word_id] = {open.anchor, current().id};
    // Each anchor stores the comment again: its text counts every time.
    const std::string& text = comment_text(*open.comment);
    if (!text_.take(text.size())) return;
    current().comments.push_back(
        {open.anchor, text, comment_time(open.comment->date), comment_author(open.comment->author)});
  }
  // A comment's text, flattened once however many anchors it has.
  const std::string& comment_text(const DocxComment& comment) {
    auto found = comment_texts_.find(&comment);
    if (found == comment_texts_.end())
      found = comment_texts_.emplace(&comment, flatten_comment_paragraphs(pkg_.blocks, comment.items)).first;
    return found->second;
  }
  void file_all_open() {
    for (const auto& open : open_) file(open);
    open_.clear();
    open_by_id_.clear();
  }
  void end_section() {
    flush_list();
    flush_block();
    flush_meta();
    file_all_open();
  }

  // The bodies of the footnotes and endnotes as a "footnoteRef" holds them. A note's pictures and
  // links are found through its own part's relationships; the pictures it leaves out count where
  // its reference stands.
  void read_notes() {
    auto body_of = [&](const DocxNote& note, const std::map<std::string, DocxRelationship>& relationships) {
      std::vector<TiptapNode> blocks;
      RunSources sources = sources_;
      sources.relationships = &relationships;
      for (std::size_t index : paragraphs_of(note.items)) {
        std::vector<TiptapNode> inlines, pictures;
        for (const auto& child : pkg_.blocks.paragraphs[index].children)
          if (child.kind == DocxChild::Kind::run && child.wrap != DocxWrap::deleted)
            collect_run_nodes(child.run, sources, inlines, pictures, {},
                              link_mark(pkg_.blocks.paragraphs[index], child, relationships));
        if (blocks.empty() && !inlines.empty() && inlines.front().text) {
          // The note's own number is followed by a space that belongs to no word.
          std::string trimmed(tavlen::trim_start_white_space(*inlines.front().text));
          if (trimmed.empty()) inlines.erase(inlines.begin());
          else inlines.front().text = std::move(trimmed);
        }
        if (!inlines.empty()) blocks.push_back(TiptapNode::paragraph(std::move(inlines)));
        for (auto& picture : pictures) blocks.push_back(std::move(picture));
      }
      if (blocks.empty()) blocks.push_back(TiptapNode::paragraph({}));
      return TiptapDoc{"doc", std::move(blocks)}.to_json();
    };
    auto read = [&](const std::vector<DocxNote>& notes, const std::map<std::string, DocxRelationship>& relationships,
                    std::map<std::uint64_t, std::string>& bodies, std::map<std::uint64_t, std::size_t>& lost) {
      for (const auto& note : notes) {
        std::size_t before = sources_.pictures ? sources_.pictures->left_out() : 0;
        bodies.emplace(note.id, body_of(note, relationships));
        if (std::size_t after = sources_.pictures ? sources_.pictures->left_out() : 0; after > before)
          lost[note.id] += after - before;
      }
    };
    read(pkg_.footnotes, pkg_.footnote_relationships, notes_.footnotes, footnote_pictures_lost_);
    read(pkg_.endnotes, pkg_.endnote_relationships, notes_.endnotes, endnote_pictures_lost_);
    sources_.notes = &notes_;
  }

  // The pictures a note left out, counted once, at the first reference to it.
  std::size_t note_pictures_lost(const DocxRunItem& item) {
    if (item.kind != DocxRunItem::Kind::footnote_ref && item.kind != DocxRunItem::Kind::endnote_ref) return 0;
    auto& lost = item.kind == DocxRunItem::Kind::footnote_ref ? footnote_pictures_lost_ : endnote_pictures_lost_;
    auto found = lost.find(item.note_id);
    if (found == lost.end()) return 0;
    return std::exchange(found->second, 0);
  }

  std::vector<std::size_t> paragraphs_of(const std::vector<DocxBlockRef>& items) const {
    std::vector<std::size_t> out;
    docx_body_paragraphs::in_reading_order(pkg_.blocks, items, out);
    return out;
  }

  // An http, https or mailto hyperlink as a link mark; other links keep their text plain.
  std::optional<TiptapMark> link_mark(const DocxParagraph& p, const DocxChild& child) const {
    return link_mark(p, child, pkg_.relationships);
  }
  // The same through the relationships of the part the paragraph is in.
  static std::optional<TiptapMark> link_mark(const DocxParagraph& p, const DocxChild& child,
                                             const std::map<std::string, DocxRelationship>& relationships) {
    if (!child.link || *child.link >= p.links.size()) return std::nullopt;
    const DocxLink& link = p.links[*child.link];
    auto rel = relationships.find(link.rel_id);
    if (link.rel_id.empty() || rel == relationships.end() || !rel->second.external) return std::nullopt;
    auto href = tavlen::href_for_output(rel->second.target);
    if (!href) return std::nullopt;
    TiptapMark mark{"link", {}};
    mark.attrs.set("href", *href);
    mark.attrs.set("linkType", "external");
    return mark;
  }

  std::vector<std::string> open_anchors() const {
    std::vector<std::string> anchors;
    for (const auto& open : open_) {
      if (anchors.size() == kMaxOpenCommentMarks) break;
      anchors.push_back(open.anchor);
    }
    return anchors;
  }

  // A comment's reference mark: one that stands outside its comment's range may be all the
  // comment has.
  void point_ref(std::uint64_t word_id) {
    auto open = open_by_id_.find(word_id);
    if (open != open_by_id_.end() && !open->second.empty()) return;
    if (!comments_by_id_.count(word_id) || !point_seen_.insert(word_id).second) return;
    point_refs_.push_back({word_id, current().id});
  }

  // A heading that will open a chapter of its own words.
  bool opens_titled_chapter(const DocxParagraph* p) const {
    if (!p || !is_heading(outline_.paragraph_kind(*p))) return false;
    for (const auto& child : p->children)
      if (child.kind == DocxChild::Kind::run && child.wrap != DocxWrap::deleted)
        for (const auto& item : child.run.items)
          if (item.kind == DocxRunItem::Kind::text && !tavlen::is_blank(item.text)) return true;
    return false;
  }

  void paragraph(const DocxParagraph& p, const DocxParagraph* next) {
    // Once the text passes the budget the import is refused: the rest is not converted.
    if (text_.over()) return;
    std::string style = p.style.empty() ? "Normal" : p.style;
    if (outline_.is_toc_style(style)) return;
    // Our own export sets each chapter's number line in this style right above the chapter's
    // heading, which names the chapter: that line is no text of it. Anywhere else a line in the
    // style (many book templates have one) is the author's text.
    if (outline_.is_number_line_style(style) && opens_titled_chapter(next)) return;
    std::string_view kind = outline_.paragraph_kind(p);

    bool page_break = p.page_break_before || p.section_end;
    std::vector<TiptapNode> inlines, pictures;
    std::vector<OpenComment> closed;
    std::string raw_text;
    std::size_t left_out = sources_.pictures ? sources_.pictures->left_out() : 0;
    std::size_t notes_lost = 0;  // by the notes referred to here
    for (const auto& child : p.children) {
      if (child.wrap == DocxWrap::deleted && child.kind == DocxChild::Kind::run) continue;
      switch (child.kind) {
        case DocxChild::Kind::run:
          collect_run_nodes(child.run, sources_, inlines, pictures, open_anchors(), link_mark(p, child));
          for (const auto& item : child.run.items) {
            if (item.kind == DocxRunItem::Kind::comment_ref) point_ref(item.note_id);
            notes_lost += note_pictures_lost(item);
            if (item.kind == DocxRunItem::Kind::text) raw_text += item.text;
            // A tab parts words as a space does: a heading's words stay apart in its title.
            if (item.kind == DocxRunItem::Kind::tab) raw_text += ' ';
            if (item.kind == DocxRunItem::Kind::line_break && item.text == "page") page_break = true;
          }
          break;
        case DocxChild::Kind::comment_start: {
          auto comment = comments_by_id_.find(child.comment_id);
          if (comment != comments_by_id_.end()) {
            open_.push_back({new_id(), child.comment_id, comment->second});
            open_by_id_[child.comment_id].push_back(std::prev(open_.end()));
          }
          break;
        }
        case DocxChild::Kind::comment_end: {
          // The comment of this id opened last closes.
          auto same_id = open_by_id_.find(child.comment_id);
          if (same_id == open_by_id_.end() || same_id->second.empty()) break;
          auto it = same_id->second.back();
          same_id->second.pop_back();
          closed.push_back(std::move(*it));
          open_.erase(it);
          break;
        }
        case DocxChild::Kind::bookmark: break;
      }
    }
    for (const auto& comment : closed) file(comment);
    std::size_t lost = (sources_.pictures ? sources_.pictures->left_out() - left_out : 0) + notes_lost;
    std::string text(tavlen::trim_white_space(tavlen::utf8_lossy(raw_text)));
    bool holds_note = std::any_of(inlines.begin(), inlines.end(),
                                  [](const TiptapNode& node) { return node.type == NodeKind::FootnoteRef; });

    if (is_heading(kind)) {
      auto num = outline_.numbering(p);
      numbers_.advance(outline_, num);
      // A label the list gives the heading ("A.", "II.") is part of its title as the author sees
      // it; a number line's words ("Chapter 1") are the book's own numbering, set again on export.
      if (text.empty()) text = numbers_.text(outline_, num);
      else if (num && outline_.is_heading_label(*num))
        if (std::string label = numbers_.text(outline_, num); !label.empty()) text = label + " " + text;
    } else if (kind == "paragraph" && !heading_styles_ && tavlen::utf8_length(text) <= kMaxChapterLineChars &&
               is_chapter_line(text) && !text.ends_with(',') && !text.ends_with('.')) {
      kind = "h1";
    }

    if (!is_heading(kind)) current().pictures_left_out += lost;
    if (!is_heading(kind) && pictures.empty() && !text.empty() && outline_.is_caption(p)) {
      if (TiptapNode* picture = picture_just_placed()) {
        set_caption(*picture, std::move(inlines), text);
        last_picture_.reset();
        return;
      }
    }
    if (is_heading(kind)) {
      end_section();
      // A heading's number may stand in for its text: a long numbering text repeated at every
      // heading counts as it is made.
      if (!text.empty() && text_.take(text.size())) {
        ChapterBuf chapter;
        chapter.id = new_id();
        chapter.title = text;
        chapter.level = kind == "h1" ? 1 : 2;
        chapters_.push_back(std::move(chapter));
      }
      // The title is plain text: its notes go into the text it opens.
      for (auto& ref : take_note_refs(inlines)) current().title_notes.push_back(std::move(ref));
      current().pictures_left_out += lost;
    } else if (!pictures.empty() && text.empty() && !holds_note) {
      // A paragraph that only shows pictures ends what was pending, as an empty one would, and
      // adds no empty line to an open block.
      flush_meta();
      flush_list();
      flush_block();
    } else {
      place(p, kind, std::move(inlines), text, holds_note, page_break);
    }
    if (pictures.empty()) {
      if (!text.empty() || holds_note) last_picture_.reset();
      return;
    }
    // A list or block still pending is appended first, so the pictures keep their place in the
    // text after it.
    flush_list();
    flush_block();
    for (auto& picture : pictures) append(std::move(picture));
    last_picture_ = PictureAt{chapters_.size(), current().content.size() - 1};
  }

  // The picture the last paragraph with anything in it placed, when nothing has come after it.
  TiptapNode* picture_just_placed() {
    if (!last_picture_ || last_picture_->chapters != chapters_.size()) return nullptr;
    auto& content = current().content;
    if (last_picture_->index + 1 != content.size() || content.back().type != NodeKind::Image) return nullptr;
    return &content.back();
  }

  // A caption paragraph under a picture is the picture's caption, which also gives its alt text:
  // as plain text, and as a document when it carries more than plain text (emphasis, a note).
  static void set_caption(TiptapNode& picture, std::vector<TiptapNode> inlines, const std::string& text) {
    picture.attrs.set("caption", text);
    bool rich = std::any_of(inlines.begin(), inlines.end(), [](const TiptapNode& node) {
      return node.type != NodeKind::Text || !node.marks.empty();
    });
    if (rich) picture.attrs.set("captionContent", TiptapDoc{"doc", {TiptapNode::paragraph(std::move(inlines))}}.to_json());
  }

  void place(const DocxParagraph& p, std::string_view kind, std::vector<TiptapNode> inlines, const std::string& text,
             bool holds_note, bool page_break) {
    if (kind == "subheading" || kind == "attributionBlock") {
      flush_list();
      flush_block();
      flush_meta();
      if (!inlines.empty())
        append(kind == "subheading" ? TiptapNode::subheading(std::move(inlines))
                                    : TiptapNode::attribution_block(std::move(inlines)));
      return;
    }
    if (is_block_kind(kind)) {
      flush_meta();
      flush_list();
      NodeKind block_kind = document::node_kind_named(kind);
      if (!block_.kind || *block_.kind != block_kind) append(block_.start(block_kind));
      block_.push_line(std::move(inlines));
      return;
    }
    if (text.empty() && !holds_note) {
      flush_meta();
      if (block_.kind) block_.push_line({});
      if (page_break) {
        flush_list();
        flush_block();
      }
      return;
    }
    auto num = outline_.numbering(p);
    if (num && outline_.list_format(*num) != DocxListFormat::none) {
      flush_block();
      flush_meta();
      bool ordered = outline_.list_format(*num) == DocxListFormat::ordered;
      add_word_entry(list_, {num->level, ordered, std::move(inlines)}, [&] { flush_list(); });
      return;
    }
    if (text == "***" || text == "* * *") {
      flush_list();
      flush_block();
      flush_meta();
      append(TiptapNode::horizontal_rule());
      return;
    }
    if (auto meta = meta_trigger(text)) {
      flush_list();
      flush_block();
      flush_meta();
      meta_.kind = tavlen::ascii_lower(meta->field) == "synopsis" ? MetaKind::synopsis : MetaKind::note;
      std::string first(tavlen::trim_white_space(meta->content));
      if (!first.empty()) meta_.lines.push_back(std::move(first));
      return;
    }
    if (auto typed = node_trigger(text)) {
      flush_list();
      flush_block();
      flush_meta();
      append(block_.start(document::node_kind_named(canonical_node_type(typed->field))));
      std::string content(tavlen::trim_white_space(typed->content));
      if (!content.empty()) block_.push_line({TiptapNode::text_node(std::move(content))});
      return;
    }
    if (auto item = typed_list_item(inlines)) {
      flush_block();
      flush_meta();
      add_list_item(list_, item->bullet, std::move(item->content), [&] { flush_list(); });
      return;
    }
    if (meta_.kind != MetaKind::none) {
      meta_.lines.push_back(text);
      return;
    }
    flush_list();
    flush_block();
    TiptapNode node = TiptapNode::paragraph(std::move(inlines));
    auto alignment = outline_.alignment(p);
    if (alignment == "right" || alignment == "end") node.attrs.set("textAlign", "right");
    else if (alignment == "center") node.attrs.set("textAlign", "center");
    append(std::move(node));
  }

  // Paragraph id -> its parent's, from the comment extensions: the paragraphs of replies.
  std::unordered_map<std::string, std::string> reply_parents() const {
    std::unordered_map<std::string, std::string> parent_of;
    for (const auto& ext : pkg_.comment_exts)
      if (ext.parent_para_id && !ext.para_id.empty()) parent_of[ext.para_id] = *ext.parent_para_id;
    return parent_of;
  }

  // A comment with only its reference mark, no range (a comment made at a point), is a comment on
  // the whole document its mark stands in. A reply is left to the replies unless `replies` says
  // that they have been attached.
  void file_point_comments(bool replies) {
    if (point_refs_.empty()) return;
    const auto parent_of = reply_parents();
    std::unordered_map<std::string, ChapterBuf*> documents{{opening_.id, &opening_}};
    for (auto& chapter : chapters_) documents.emplace(chapter.id, &chapter);
    for (const auto& [word_id, doc_id] : point_refs_) {
      auto comment = comments_by_id_.find(word_id);
      if (comment == comments_by_id_.end() || anchors_.count(word_id) || replied_.count(word_id)) continue;
      bool reply = false;
      for (std::size_t index : paragraphs_of(comment->second->items))
        reply = reply || parent_of.count(pkg_.blocks.paragraphs[index].para_id) > 0;
      if (reply && !replies) continue;
      auto document = documents.find(doc_id);
      if (document == documents.end()) continue;
      anchors_[word_id] = {"global", doc_id};
      const std::string& text = comment_text(*comment->second);
      if (!text_.take(text.size())) continue;
      document->second->comments.push_back(
          {"global", text, comment_time(comment->second->date), comment_author(comment->second->author)});
    }
  }

  // Word replies: a comment never filed whose paragraph the comment extensions name as the child
  // of a filed comment's first paragraph joins that comment's anchor and document.
  void attach_replies() {
    const auto parent_of = reply_parents();
    if (parent_of.empty()) return;
    std::unordered_map<std::string, ChapterBuf*> documents{{opening_.id, &opening_}};
    for (auto& chapter : chapters_) documents.emplace(chapter.id, &chapter);
    std::unordered_map<std::string, std::uint64_t> comment_of_first_paragraph;
    for (const auto& comment : pkg_.comments) {
      auto paragraphs = paragraphs_of(comment.items);
      if (!paragraphs.empty() && !pkg_.blocks.paragraphs[paragraphs[0]].para_id.empty())
        comment_of_first_paragraph.emplace(pkg_.blocks.paragraphs[paragraphs[0]].para_id, comment.id);
    }
    for (const auto& comment : pkg_.comments) {
      if (anchors_.count(comment.id)) continue;
      for (std::size_t index : paragraphs_of(comment.items)) {
        auto parent = parent_of.find(pkg_.blocks.paragraphs[index].para_id);
        if (parent == parent_of.end()) continue;
        auto parent_comment = comment_of_first_paragraph.find(parent->second);
        if (parent_comment == comment_of_first_paragraph.end()) continue;
        auto anchor = anchors_.find(parent_comment->second);
        if (anchor == anchors_.end()) continue;
        auto found = documents.find(anchor->second.second);
        if (found != documents.end()) {
          replied_.insert(comment.id);
          std::string reply = without_reply_prefix(comment_text(comment));
          if (text_.take(reply.size()))
            found->second->comments.push_back(
                {anchor->second.first, std::move(reply), comment_time(comment.date), comment_author(comment.author)});
        }
        break;
      }
    }
  }

  const DocxPackage& pkg_;
  const DocxOutline& outline_;
  RunSources sources_;
  DocxNoteBodies notes_;
  std::map<std::uint64_t, std::size_t> footnote_pictures_lost_, endnote_pictures_lost_;  // note id -> pictures
  TextBudget& text_;
  std::unordered_map<std::uint64_t, const DocxComment*> comments_by_id_;
  std::unordered_map<const DocxComment*, std::string> comment_texts_;

  std::vector<ChapterBuf> chapters_;
  ChapterBuf opening_;
  BlockAcc block_;
  ListAcc list_;
  MetaCapture meta_;
  HeadingNumbers numbers_;
  // The open comments in the order opened, and by Word id the ones of each id (a file may open
  // thousands; closing one finds it without a search).
  std::list<OpenComment> open_;
  std::unordered_map<std::uint64_t, std::vector<std::list<OpenComment>::iterator>> open_by_id_;
  std::unordered_map<std::uint64_t, std::pair<std::string, std::string>> anchors_;  // word id -> anchor, doc
  // The comment reference marks met outside their comment's range: Word id, document id.
  std::vector<std::pair<std::uint64_t, std::string>> point_refs_;
  std::unordered_set<std::uint64_t> point_seen_;
  std::unordered_set<std::uint64_t> replied_;  // Word ids of the replies attached
  bool heading_styles_ = false;
  std::optional<TitleBlock> title_block_;
  std::vector<std::pair<std::string, std::size_t>> title_notes_;
  // Where the last pictures went: the number of chapters then (0: the opening text) and the
  // index of the last one in that content.
  struct PictureAt {
    std::size_t chapters = 0;
    std::size_t index = 0;
  };
  std::optional<PictureAt> last_picture_;
};

// What the import's notes say of a title block taken for the book's details.
std::string title_block_notice(const TitleBlock& block) {
  std::string parts = "title \"" + block.title + "\"";
  if (!block.subtitle.empty()) parts += ", subtitle \"" + block.subtitle + "\"";
  if (!block.author.empty()) parts += ", author \"" + block.author + "\"";
  if (!block.date.empty()) parts += ", year \"" + block.date + "\"";
  return "The title block at the start (" + parts + ") gave the book's details where they were empty, and became no chapter.";
}

// The records of the documents: parents, types, positions and contents.
std::vector<binder::Document> assemble(std::vector<ChapterBuf>& chapters, const std::string& folder_id) {
  std::vector<std::string> parents(chapters.size(), folder_id);
  std::vector<bool> has_children(chapters.size(), false);
  std::optional<std::size_t> current;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const ChapterBuf& c = chapters[i];
    if (c.level == 1) {
      if (!title_to_doc_type(c.title) && !is_faq_content(c.content)) current = i;
      else current.reset();
    } else if (current) {
      parents[i] = chapters[*current].id;
      has_children[*current] = true;
    }
  }
  std::vector<binder::Document> docs;
  std::map<std::string, std::int32_t> next_position;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    ChapterBuf& c = chapters[i];
    std::string type;
    if (auto typed = title_to_doc_type(c.title)) {
      type = *typed;
    } else if (is_faq_content(c.content)) {
      type = "book_club";
    } else if (has_children[i]) {
      std::string json = TiptapDoc{"doc", c.content}.to_json();
      bool holds = json.find("\"text\"") != std::string::npos || json.find("\"image\"") != std::string::npos;
      type = holds ? "chapter" : "part";
    } else {
      type = "chapter";
    }
    std::vector<TiptapNode> content = std::move(c.content);
    if (type != "part" && type != "chapter") strip_leading_title_match(content, c.title);
    downgrade_headings(content);
    std::string json = content.empty() ? std::string() : TiptapDoc{"doc", std::move(content)}.to_json();
    std::int32_t position = next_position[parents[i]]++;
    docs.push_back(make_doc(c.id, parents[i], c.title, std::move(json), type, position, c.synopsis, c.notes));
  }
  return docs;
}

}  // namespace

Result<std::string> plan_docx(std::string bytes, const std::string& parent_id, const ReadOptions& options,
                              ImportPlan& plan) {
  auto read = read_docx(std::move(bytes));
  if (!read) return read.take_error();
  DocxWalk walk(*read, options.pictures ? &plan.pictures : nullptr, plan.text);
  std::vector<ChapterBuf> chapters = walk.run();
  if (plan.text.over()) return tavlen::err(too_much_text());
  if (plan.pictures.over_budget()) return tavlen::err(kTooManyPictures);
  PlannedDoc folder = planned(make_doc(new_id(), parent_id,
                                       "Imported " + tavlen::utc_format(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M"),
                                       "", "folder", 0, "", ""));
  folder.append = true;
  std::vector<std::pair<std::string, std::size_t>> left_out;
  for (const auto& chapter : chapters)
    if (chapter.pictures_left_out > 0) left_out.emplace_back(chapter.title, chapter.pictures_left_out);
  folder.doc.notes = pictures_left_out_notice(left_out, plan.pictures.too_thin());
  if (std::string notice = title_notes_notice(walk.title_notes()); !notice.empty()) {
    if (!folder.doc.notes.empty()) folder.doc.notes += "\n\n";
    folder.doc.notes += notice;
  }
  if (const auto& block = walk.title_block()) {
    plan.book = PlannedBookDetails{block->title, block->subtitle, block->author, block->date};
    if (!folder.doc.notes.empty()) folder.doc.notes += "\n\n";
    folder.doc.notes += title_block_notice(*block);
  }
  if (std::size_t tables = read->package.described_tables; tables > 0) {
    if (!folder.doc.notes.empty()) folder.doc.notes += "\n\n";
    folder.doc.notes += tables == 1 ? std::string("The alternative text of 1 table was kept as a paragraph before its text.")
                                    : "The alternative text of " + std::to_string(tables) +
                                          " tables was kept as paragraphs before their text.";
  }
  if (std::size_t equations = read->package.equations; equations > 0) {
    if (!folder.doc.notes.empty()) folder.doc.notes += "\n\n";
    folder.doc.notes += equations == 1 ? std::string("1 equation was kept as plain text.")
                                       : std::to_string(equations) + " equations were kept as plain text.";
  }
  std::string folder_id = folder.doc.id;
  std::vector<binder::Document> docs = assemble(chapters, folder_id);
  plan.documents.reserve(plan.documents.size() + docs.size() + 1);
  plan.documents.push_back(std::move(folder));
  for (std::size_t i = 0; i < docs.size(); ++i) {
    PlannedDoc doc = planned(std::move(docs[i]));
    for (auto& c : chapters[i].comments)
      doc.comments.push_back({std::move(c.anchor), std::move(c.content), std::move(c.author), std::move(c.created_at)});
    if (!count_text(plan.text, doc)) return tavlen::err(too_much_text());
    plan.documents.push_back(std::move(doc));
  }
  return folder_id;
}

}  // namespace tavlen::import
