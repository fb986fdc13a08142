// The Scrivener reader: the binder walked into planned documents (bodies converted, pictures
// joined to the plan as they are met), labels, statuses and targets, and the research files
// planned under their new ids.
#include "import/scriv_import.h"

#include <chrono>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "bookparts/special_page.h"
#include "common/clock.h"
#include "common/text.h"
#include "import/imported_docs.h"
#include "import/scriv_binder.h"
#include "import/web_archive.h"

namespace tavlen::import {

namespace {

constexpr const char* kEmptyBinder =
    "This .scriv project's binder appears to be empty. No chapters, scenes, or folders were found to import. If the "
    "project syncs via iCloud, Dropbox, or a similar service (common on iPad), make sure it's fully downloaded on "
    "this device before backing it up as a ZIP, then try again.";
constexpr const char* kNewStatusColor = "#8a8578";

bool special_page(std::string_view type) {
  return bookparts::special_page::is_special_frontmatter(type) || bookparts::special_page::is_special_backmatter(type);
}

constexpr const char* kGlobalAnchor = "global";

// The binder walked into planned documents, in the order they are written.
class ScrivWalk {
 public:
  ScrivWalk(const ScrivProject& project, const ReadOptions& options, PictureBag& pictures, TextBudget& text,
            std::string research_folder)
      : project_(project), keep_(options), pictures_(options.pictures ? &pictures : nullptr), text_(text),
        research_folder_(std::move(research_folder)) {}

  std::vector<PlannedDoc> docs;
  std::vector<std::pair<std::size_t, ScrivContentFile>> research;  // planned document, its content file

  // A text or folder item and its subtree; other items go to import_scriv_unrecognized_item.
  void import_scriv_item(const ScrivItem& item, const std::string& parent_id, std::int32_t position, bool in_draft) {
    // A binder may list one text thousands of times, each listing a document of its own: the
    // walk stops once the text it made passes the budget, and the import is refused.
    if (text_.over()) return;
    std::optional<std::string> type = document_type(item, in_draft);
    if (!type) {
      import_scriv_unrecognized_item(item, parent_id, in_draft);
      return;
    }
    std::string id = new_id();
    // A listing like one met before is the same document again: its text is converted once.
    std::string key = item.uuid + '\0' + *type + '\0' + item.title + '\0' + item.synopsis + '\0' + item.notes;
    if (auto seen = converted_.find(key); seen != converted_.end()) {
      const PlannedDoc& first = docs[seen->second];
      PlannedDoc doc = planned(make_doc(id, parent_id, item.title, first.doc.content, *type, position,
                                        first.doc.synopsis, first.doc.notes));
      doc.label_id = item.label_id;
      doc.status_id = item.status_id;
      doc.target_words = item.target_words;
      doc.comments = first.comments;
      if (!count_text(text_, doc)) return;
      docs.push_back(std::move(doc));
      children(item, id, in_draft);
      return;
    }
    const ScrivDocData* data = files_of(item);
    RtfCommentContext context(data ? data->comments : kNoComments);
    bool text_read = false;
    std::string body;
    if (*type == "note" || *type == "chapter" || *type == "scene" || special_page(*type))
      body = item_body(item, *type, data, context, text_read);

    PlannedDoc doc = planned(make_doc(id, parent_id, item.title, std::move(body), *type, position,
                                      resolve_synopsis(data, item.synopsis), item_notes(item, data)));
    doc.label_id = item.label_id;
    doc.status_id = item.status_id;
    doc.target_words = item.target_words;
    for (auto& [comment_id, text] : context.anchored) doc.comments.push_back(comment(comment_id, text));
    if (data)
      for (const auto& key : data->comment_order)
        if (!text_read || !context.anchored_keys.count(key))
          doc.comments.push_back(comment(kGlobalAnchor, data->comments.at(key)));
    if (!count_text(text_, doc)) return;
    converted_.emplace(std::move(key), docs.size());
    docs.push_back(std::move(doc));
    children(item, id, in_draft);
  }

  // An item that is no text or folder: its content file as a research document, else an empty
  // note in the folder "Unknown" of the Research import folder; then its subtree.
  void import_scriv_unrecognized_item(const ScrivItem& item, const std::string& parent_id, bool in_draft) {
    const ScrivDocData* data = files_of(item);
    std::string id = new_id();
    PlannedDoc planned;
    if (data && data->content_file && keep_.files) {
      planned.doc = make_doc(id, parent_id, item.title, "", "imported", 0, resolve_synopsis(data, item.synopsis),
                             item_notes(item, data));
      planned.append = true;
      planned.label_id = item.label_id;
      planned.status_id = item.status_id;
      research.emplace_back(docs.size(), *data->content_file);
    } else {
      if (!unknown_folder_) {
        unknown_folder_ = new_id();
        PlannedDoc folder;
        folder.doc = make_doc(*unknown_folder_, research_folder_, "Unknown", "", "folder", 0, "", "");
        folder.append = true;
        docs.push_back(std::move(folder));
      }
      // Each note stands first in "Unknown", so the latest such item leads.
      planned.doc = make_doc(id, *unknown_folder_, item.title, "", "note", 0, "", "");
    }
    if (!count_text(text_, planned)) return;
    docs.push_back(std::move(planned));
    children(item, id, in_draft);
  }

 private:
  static inline const std::unordered_map<std::string, std::string> kNoComments;

  const ScrivDocData* files_of(const ScrivItem& item) const {
    auto found = project_.items.find(item.uuid);
    return found == project_.items.end() ? nullptr : &found->second;
  }

  void children(const ScrivItem& item, const std::string& id, bool in_draft) {
    for (std::size_t i = 0; i < item.children.size(); ++i)
      import_scriv_item(item.children[i], id, static_cast<std::int32_t>(i), in_draft);
  }

  // The document type, or none for an item that import_scriv_unrecognized_item takes.
  static std::optional<std::string> document_type(const ScrivItem& item, bool in_draft) {
    const std::string& type = item.item_type;
    if (type == "Text") {
      if (!in_draft) return "note";
      if (auto special = title_to_doc_type(item.title)) return special;
      for (const auto& child : item.children)
        if (child.item_type == "Text") return "chapter";
      return "scene";
    }
    if (type == "Folder" || type == "DraftFolder") return in_draft ? "chapter" : "folder";
    if ((type == "RootFolder" || type == "ResearchFolder") && !in_draft) return "folder";
    return std::nullopt;
  }

  std::string item_body(const ScrivItem& item, const std::string& type, const ScrivDocData* data,
                        RtfCommentContext& context, bool& text_read) {
    if (auto picture = resolve_image_node(item.uuid, project_.pictures, pictures_))
      return TiptapDoc{"doc", {std::move(*picture)}}.to_json();
    if (!data || !data->content) return TiptapDoc{"doc", {}}.to_json();
    text_read = true;
    TiptapDoc doc = scriv_rtf_to_doc(*data->content, data->paragraph_types, project_.pictures, pictures_, &context);
    if (type == "chapter" || special_page(type))
      strip_leading_title_match(doc.content, item.title);
    downgrade_headings(doc.content);
    return doc.to_json();
  }

  static std::string item_notes(const ScrivItem& item, const ScrivDocData* data) {
    if (data && data->notes && !data->notes->empty()) {
      std::string text = rtf_to_plain_text(*data->notes);
      if (!text.empty()) return text;
    }
    return item.notes;
  }

  static PlannedComment comment(const std::string& anchor, const std::string& text) {
    return PlannedComment{anchor, text, "", now_rfc3339()};
  }

  const ScrivProject& project_;
  ReadOptions keep_;
  PictureBag* pictures_;
  TextBudget& text_;
  std::string research_folder_;
  std::optional<std::string> unknown_folder_;
  std::unordered_map<std::string, std::size_t> converted_;  // a listing's item and names -> its document in `docs`
};

// Plans the research files of the walked documents: a web archive becomes a saved page, read now;
// any other file is read from the archive only when the plan is stored.
void plan_research_files(ScrivWalk& walk, const ScrivEntryReader& read_entry, TextBudget& text) {
  std::unordered_set<std::size_t> planned_entries;
  for (const auto& [index, content] : walk.research) {
    // A file the binder lists again is copied again for each listing: each copy after the first
    // counts, as a repeated text does.
    if (!planned_entries.insert(content.entry).second) text.take(content.size);
    if (text.over()) return;
    PlannedDoc& planned = walk.docs[index];
    const binder::Document doc = planned.doc;
    const std::string parent = doc.parent_id.value_or("");
    std::optional<PlannedDoc> research;
    if (tavlen::ascii_lower(content.extension) == "webarchive")
      if (auto bytes = read_entry(content.entry)) research = plan_webarchive(doc.name, *bytes, parent, doc.id);
    if (!research) {
      research = plan_research_bytes(doc.name, content.extension, {}, parent, doc.id);
      std::size_t entry = content.entry;
      research->file->content = DeferredBytes([read_entry, entry] { return read_entry(entry); });
    }
    research->doc.synopsis = doc.synopsis;
    research->doc.notes = doc.notes;
    // A saved page is held until the plan is stored, once for each listing of its item.
    if (research->file)
      if (const auto* page = std::get_if<std::string>(&research->file->content)) text.take(page->size());
    planned.doc = std::move(research->doc);
    planned.file = std::move(research->file);
  }
}

}  // namespace

std::string resolve_synopsis(const ScrivDocData* data, std::string_view binder_synopsis) {
  if (data && data->synopsis && !data->synopsis->empty()) {
    std::string text = data->synopsis_is_text
                           ? tavlen::trimmed(tavlen::utf8_lossy(*data->synopsis))
                           : rtf_to_plain_text(*data->synopsis);
    if (!text.empty()) return text;
  }
  return tavlen::trimmed(binder_synopsis);
}

Result<std::string> plan_scrivx(const ScrivProject& project, const ScrivEntryReader& read_entry,
                                const ScrivRoots& roots, const ReadOptions& options, ImportPlan& plan) {
  auto binder = parse_scrivx(project.binder);
  if (!binder) return binder.take_error();
  if (binder->items.empty()) return tavlen::err(kEmptyBinder);

  // The import folders bear the title the author gave the project's Draft folder, often the
  // book's; Scrivener's own "Draft" says nothing of the book.
  std::string name;
  for (const auto& item : binder->items)
    if (name.empty() && item.item_type == "DraftFolder") name = tavlen::trimmed(item.title);
  if (tavlen::ascii_lower(name) == "draft") name.clear();
  if (name.empty()) name = "Imported " + tavlen::utc_format(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M");
  PlannedDoc draft_folder = planned(make_doc(new_id(), roots.draft_id, name, "", "folder", 0, "", ""));
  draft_folder.append = true;
  PlannedDoc research_folder = planned(make_doc(new_id(), roots.research_id, name, "", "folder", 0, "", ""));
  research_folder.append = true;
  const std::string draft_id = draft_folder.doc.id;
  const std::string research_id = research_folder.doc.id;

  ScrivWalk walk(project, options, plan.pictures, plan.text, research_id);
  walk.docs.push_back(std::move(draft_folder));
  walk.docs.push_back(std::move(research_folder));
  // Every Draft folder of the binder fills the one Draft import folder, one after the other.
  std::int32_t in_draft = 0, in_research = 0;
  for (const auto& item : binder->items) {
    if (item.item_type == "DraftFolder" || item.item_type == "RootFolder") {
      for (const auto& child : item.children) walk.import_scriv_item(child, draft_id, in_draft++, true);
    } else if (item.item_type != "TrashFolder") {
      walk.import_scriv_item(item, research_id, in_research++, false);
    }
  }
  if (plan.text.over()) return tavlen::err(too_much_text());
  if (plan.pictures.over_budget()) return tavlen::err(kTooManyPictures);
  plan_research_files(walk, read_entry, plan.text);
  if (plan.text.over()) return tavlen::err(too_much_text());

  for (const auto& label : binder->labels) plan.labels.push_back({label.id, label.name, label.color});
  for (const auto& status : binder->statuses) plan.statuses.push_back({status.id, status.name, kNewStatusColor});
  plan.documents.reserve(plan.documents.size() + walk.docs.size());
  for (auto& doc : walk.docs) plan.documents.push_back(std::move(doc));
  return draft_id;
}

}  // namespace tavlen::import
