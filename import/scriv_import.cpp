// The Scrivener import in three steps: the binder walked into planned documents (bodies
// converted and pictures stored as they are met), the research files copied under their new
// ids, and everything written in one transaction; a failure takes back what the import wrote.
#include "import/scriv_import.h"

#include <chrono>
#include <system_error>

#include "annotations/comments.h"
#include "annotations/labels.h"
#include "binder/document_create.h"
#include "bookparts/special_page.h"
#include "common/clock.h"
#include "common/text.h"
#include "import/imported_docs.h"
#include "import/imported_pictures.h"
#include "import/research_files.h"
#include "import/saved_pages.h"
#include "import/scriv_binder.h"
#include "stats/document_targets.h"

namespace tavlen::import {

namespace {

namespace fs = std::filesystem;

constexpr const char* kEmptyBinder =
    "This .scriv project's binder appears to be empty. No chapters, scenes, or folders were found to import. If the "
    "project syncs via iCloud, Dropbox, or a similar service (common on iPad), make sure it's fully downloaded on "
    "this device before backing it up as a ZIP, then try again.";
constexpr const char* kNewStatusColor = "#8a8578";

bool special_page(std::string_view type) {
  return bookparts::special_page::is_special_frontmatter(type) || bookparts::special_page::is_special_backmatter(type);
}

// One document as it will be written, with what follows its insert.
struct PlannedDoc {
  binder::Document doc;
  bool append = false;                        // placed after the parent's last child when written
  std::optional<std::string> label_id;        // Scrivener's ids, turned into the project's when written
  std::optional<std::string> status_id;
  std::optional<std::int64_t> target_words;
  std::vector<annotations::Comment> comments;  // document id filled in
  std::optional<ScrivContentFile> research;   // the record comes from the copied file
};

// The binder walked into planned documents, in the order they are written.
class ScrivWalk {
 public:
  ScrivWalk(const ScrivProject& project, const IngestTarget& target, std::string research_folder)
      : project_(project), target_(target), research_folder_(std::move(research_folder)) {}

  std::vector<PlannedDoc> docs;
  std::vector<fs::path> pictures;  // stored by this import

  // A text or folder item and its subtree; other items go to import_scriv_unrecognized_item.
  void import_scriv_item(const ScrivItem& item, const std::string& parent_id, std::int32_t position, bool in_draft) {
    std::optional<std::string> type = document_type(item, in_draft);
    if (!type) {
      import_scriv_unrecognized_item(item, parent_id, in_draft);
      return;
    }
    const ScrivDocData* data = files_of(item);
    std::string id = new_id();
    RtfCommentContext context(data ? data->comments : kNoComments);
    bool text_read = false;
    std::string body;
    if (*type == "note" || *type == "chapter" || *type == "scene" || special_page(*type))
      body = item_body(item, *type, data, context, text_read);

    PlannedDoc planned;
    planned.doc = make_doc(id, parent_id, item.title, std::move(body), *type, position,
                           resolve_synopsis(data, item.synopsis), item_notes(item, data));
    planned.label_id = item.label_id;
    planned.status_id = item.status_id;
    planned.target_words = item.target_words;
    for (auto& [comment_id, text] : context.anchored) planned.comments.push_back(comment(id, comment_id, text));
    if (data)
      for (const auto& key : data->comment_order)
        if (!text_read || !context.anchored_keys.count(key))
          planned.comments.push_back(comment(id, annotations::kGlobalAnchor, data->comments.at(key)));
    docs.push_back(std::move(planned));
    children(item, id, in_draft);
  }

  // An item that is no text or folder: its content file as a research document, else an empty
  // note in the folder "Unknown" of the Research import folder; then its subtree.
  void import_scriv_unrecognized_item(const ScrivItem& item, const std::string& parent_id, bool in_draft) {
    const ScrivDocData* data = files_of(item);
    std::string id = new_id();
    PlannedDoc planned;
    if (data && data->content_file && target_.project_folder) {
      planned.doc = make_doc(id, parent_id, item.title, "", "imported", 0, resolve_synopsis(data, item.synopsis),
                             item_notes(item, data));
      planned.append = true;
      planned.label_id = item.label_id;
      planned.status_id = item.status_id;
      planned.research = data->content_file;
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
    if (auto picture = resolve_image_node(item.uuid, project_.pictures, target_.images_dir, pictures))
      return TiptapDoc{"doc", {std::move(*picture)}}.to_json();
    if (!data || !data->content) return TiptapDoc{"doc", {}}.to_json();
    text_read = true;
    TiptapDoc doc = scriv_rtf_to_doc(*data->content, data->paragraph_types, project_.pictures, target_.images_dir,
                                     pictures, &context);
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

  static annotations::Comment comment(const std::string& document_id, const std::string& anchor, const std::string& text) {
    annotations::Comment made;
    made.id = new_id();
    made.document_id = document_id;
    made.anchor_id = anchor;
    made.content = text;
    made.created_at = now_rfc3339();
    return made;
  }

  const ScrivProject& project_;
  const IngestTarget& target_;
  std::string research_folder_;
  std::optional<std::string> unknown_folder_;
};

// Copies the research files of the planned documents, one at a time, and answers the files made.
Status copy_research_files(std::vector<PlannedDoc>& docs, const ScrivEntryReader& read_entry,
                           const fs::path& project_folder, std::vector<fs::path>& made) {
  for (auto& planned : docs) {
    if (!planned.research) continue;
    auto bytes = read_entry(planned.research->entry);
    if (!bytes) return bytes.take_error();
    const binder::Document& doc = planned.doc;
    const std::string parent = doc.parent_id.value_or("");
    std::optional<PreparedResearchFile> prepared;
    const std::string& extension = planned.research->extension;
    if (tavlen::ascii_lower(extension) == "webarchive")
      prepared = prepare_webarchive(project_folder, doc.name, *bytes, parent, doc.id);
    if (!prepared) {
      auto stored = prepare_research_bytes(project_folder, doc.name, extension, *bytes, parent, doc.id);
      if (!stored) return stored.take_error();
      prepared = std::move(*stored);
    }
    made.push_back(prepared->file);
    prepared->doc.synopsis = doc.synopsis;
    prepared->doc.notes = doc.notes;
    planned.doc = std::move(prepared->doc);
  }
  return {};
}

// Merges Scrivener's labels or statuses into the project's list by name (ASCII case ignored),
// inserting the missing ones; answers Scrivener id -> project id.
Result<std::unordered_map<std::string, std::string>> merge_list(project::Database& db, annotations::ColourList list,
                                                                 const std::vector<annotations::Label>& wanted) {
  auto rows = annotations::get_list(db, list);
  std::vector<annotations::Label> known = rows ? std::move(*rows) : std::vector<annotations::Label>{};
  std::unordered_map<std::string, std::string> map;
  for (const auto& label : wanted) {
    std::string name = tavlen::ascii_lower(label.name);
    const annotations::Label* match = nullptr;
    for (const auto& row : known)
      if (tavlen::ascii_lower(row.name) == name) {
        match = &row;
        break;
      }
    if (!match) {
      annotations::Label row{new_id(), label.name, label.color, static_cast<std::int32_t>(known.size())};
      if (Status inserted = annotations::insert_into_list(db, list, row); !inserted) return inserted.take_error();
      known.push_back(std::move(row));
      match = &known.back();
    }
    map[label.id] = match->id;
  }
  return map;
}

std::optional<std::string> mapped(const std::optional<std::string>& id,
                                  const std::unordered_map<std::string, std::string>& map) {
  if (!id) return std::nullopt;
  auto found = map.find(*id);
  return found == map.end() ? std::nullopt : std::make_optional(found->second);
}

// Writes everything in one transaction.
Status write_import(project::Database& db, const ScrivBinder& binder, std::vector<PlannedDoc>& docs) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  std::vector<annotations::Label> labels, statuses;
  for (const auto& label : binder.labels) labels.push_back({label.id, label.name, label.color, 0});
  for (const auto& status : binder.statuses) statuses.push_back({status.id, status.name, kNewStatusColor, 0});
  auto label_map = merge_list(db, annotations::ColourList::labels, labels);
  if (!label_map) return label_map.take_error();
  auto status_map = merge_list(db, annotations::ColourList::statuses, statuses);
  if (!status_map) return status_map.take_error();
  for (auto& planned : docs) {
    binder::Document& doc = planned.doc;
    doc.label_id = mapped(planned.label_id, *label_map);
    doc.status_id = mapped(planned.status_id, *status_map);
    if (planned.append) doc.position = binder::next_child_position(db, doc.parent_id.value_or("")).value_or(0);
    if (Status made = binder::create_document(db, doc); !made) return made;
    // A target or comment that cannot be written is left out; the document stands without it.
    if (planned.target_words) (void)stats::set_document_targets(db, {doc.id}, planned.target_words);
    for (const auto& comment : planned.comments) (void)annotations::insert_comment(db, comment);
  }
  return transaction->commit();
}

// Removes files, and folders that are empty.
void remove_files(const std::vector<fs::path>& files) {
  for (const auto& file : files) {
    std::error_code ignored;
    fs::remove(file, ignored);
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

Result<std::string> process_scrivx(const ScrivProject& project, const ScrivEntryReader& read_entry,
                                   const IngestTarget& target) {
  auto binder = parse_scrivx(project.binder);
  if (!binder) return binder.take_error();
  if (binder->items.empty()) return tavlen::err(kEmptyBinder);

  const std::string name = "Imported " + tavlen::utc_format(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M");
  PlannedDoc draft_folder, research_folder;
  draft_folder.doc = make_doc(new_id(), target.draft_id, name, "", "folder", 0, "", "");
  draft_folder.append = true;
  research_folder.doc = make_doc(new_id(), target.research_id, name, "", "folder", 0, "", "");
  research_folder.append = true;
  const std::string draft_id = draft_folder.doc.id;
  const std::string research_id = research_folder.doc.id;

  ScrivWalk walk(project, target, research_id);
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

  std::vector<fs::path> research_files;
  // The research folders this import makes go again with its files when it fails.
  std::vector<fs::path> new_folders;
  if (target.project_folder)
    for (const char* sub : {"research/images", "research/files", "research/pages", "research"})
      if (std::error_code ec; !fs::exists(*target.project_folder / sub, ec)) new_folders.push_back(*target.project_folder / sub);
  auto fail = [&](Error error) -> Result<std::string> {
    remove_files(research_files);
    remove_files(new_folders);
    cleanup_images(target.db, target.services, walk.pictures);
    return error;
  };
  if (target.project_folder)
    if (Status copied = copy_research_files(walk.docs, read_entry, *target.project_folder, research_files); !copied)
      return fail(copied.take_error());
  if (Status written = write_import(target.db, *binder, walk.docs); !written) return fail(written.take_error());
  return draft_id;
}

Result<std::string> ingest_scriv_zip(const fs::path& path, const IngestTarget& target) {
  auto zip = ZipReader::open_file(path);
  if (!zip) return zip.take_error();
  auto project = read_scriv_archive(*zip);
  if (!project) return project.take_error();
  return process_scrivx(*project, [&](std::size_t entry) { return zip->read(entry); }, target);
}

}  // namespace tavlen::import
