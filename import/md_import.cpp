// Markdown folders into the project: the manuscript walk, the note-folder walk, the re-import of
// the program's own export, and the one transaction each import is stored in.
#include "import/md_import.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <variant>

#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "bookparts/special_page.h"
#include "common/text.h"
#include "import/imported_docs.h"
#include "import/imported_pictures.h"
#include "import/md_vault.h"
#include "import/research_files.h"

namespace tavlen::import {

namespace fs = std::filesystem;
using document::NodeKind;
using document::TiptapDoc;
using document::TiptapNode;

namespace {

constexpr const char* kImportedMarkdown = "Imported Markdown";

// The error_code overload does not throw: a path that cannot be examined counts as no folder.
// Symbolic links are followed, so a link to a folder counts as one, which is why the walks need
// their guard.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// A Markdown file's text: invalid UTF-8 replaced; empty when it cannot be read or is too large.
std::string read_markdown(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec || size > kMaxMdFileBytes) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  return tavlen::utf8_lossy(bytes);
}

// The name a chosen folder gives its top folder ("Imported Markdown" when it is not text).
std::string folder_name(const fs::path& folder) {
  fs::path clean = folder.lexically_normal();
  // A path ending in a separator has an empty last component: "notes/" is cut to "notes" before
  // the name is taken. A bare root such as "/" still has no name and falls through to the default.
  if (!clean.has_filename() && clean.has_parent_path()) clean = clean.parent_path();
  std::string name = clean.filename().native();
  if (name.empty() || !tavlen::is_valid_utf8(name)) return kImportedMarkdown;
  return name;
}

// Pictures may come from anywhere in the vault that holds the root, else from the root only.
fs::path picture_root_of(const fs::path& vault_root) {
  if (auto vault = obsidian_vault_of(vault_root)) return *vault;
  return vault_root;
}

// Stores planned documents in order, in one transaction (a savepoint inside an outer one).
Status store(project::Database& db, const std::vector<binder::Document>& documents) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  // The list must hold a parent before its children. The first document that fails returns before
  // the commit, so none of the list is kept.
  for (const auto& doc : documents)
    if (Status made = binder::create_document(db, doc); !made) return made;
  return transaction->commit();
}

std::int32_t position_after_last(project::Database& db, const std::string& parent_id) {
  auto position = binder::next_child_position(db, parent_id);
  return position ? *position : 0;
}

}  // namespace

// --- Manuscript

std::string MdDraftImport::create(const std::string& parent_id, std::string title, std::vector<TiptapNode> nodes,
                                  const std::string& doc_type) {
  downgrade_headings(nodes);
  if (bookparts::special_page::is_special_frontmatter(doc_type) || bookparts::special_page::is_special_backmatter(doc_type))
    strip_leading_title_match(nodes, title);
  // A document without blocks stores an empty string, not the JSON of an empty doc.
  std::string content = nodes.empty() ? std::string() : TiptapDoc{"doc", std::move(nodes)}.to_json();
  std::string id = new_id();
  // A parent not seen before starts at 0. The parent that receives the import is seeded by
  // md_manuscript_into: if its next free position is 3, the import's top folder gets 3, while the
  // chapters inside that folder count from 0.
  std::int32_t position = children[parent_id]++;
  documents.push_back(make_doc(id, parent_id, std::move(title), std::move(content), doc_type, position, "", ""));
  return id;
}

// Starts from one section named by the front matter or the file name, then moves the blocks over
// one by one, turning level-1 headings into titles on the way. An unreadable or oversized file
// reads as empty text and so still yields one section without blocks.
std::vector<MdSection> MdDraftImport::file_sections(const fs::path& file, bool split) {
  FrontMatter front = strip_frontmatter(read_markdown(file));
  std::vector<MdSection> sections(1);
  sections[0].title = front.title ? *front.title : md_name_title(md_sort_key(file));
  // The context writes into the import's shared list, so that pictures made here can be taken away
  // if a later step fails.
  MdImportCtx ctx(files.made);
  ctx.base_dir = file.parent_path();
  ctx.images_dir = files.images_dir;
  ctx.image_index = &image_index;
  ctx.line_breaks = line_breaks;
  ctx.picture_root = picture_root;
  TiptapDoc doc = markdown_to_tiptap_doc(front.body, ctx);
  // Keeps a second heading from replacing the first when no text stands between them. With "# One"
  // directly followed by "# Two", a split gives sections One and Two; without a split, One is the
  // title and Two stays in the body as a heading.
  bool titled = false;
  for (auto& node : doc.content) {
    if (node.type == NodeKind::Heading && node.heading_level() == 1) {
      // A level-1 heading with no text is kept as an ordinary block. It then counts as content, so
      // a later heading no longer renames this section.
      std::string text = md_plain_text(node.content);
      if (!text.empty()) {
        if (sections.back().nodes.empty() && !titled) {
          // The heading wins over a front matter title as well as over the file name.
          sections.back().title = std::move(text);
          titled = true;
          continue;
        }
        if (split) {
          sections.push_back({std::move(text), {}});
          titled = true;
          continue;
        }
      }
    }
    sections.back().nodes.push_back(std::move(node));
  }
  return sections;
}

// Recurses through the folders that group others and plans each document before what belongs under
// it, which gives store() its parent-first order. Items are taken in the order md_dir_items
// returns them, because a nested file belongs to the chapter planned just before it.
void MdDraftImport::chapters(const fs::path& folder, const std::string& parent_id) {
  // A folder link back into the walked tree is passed over instead of walked without end.
  if (!guard.enter(folder)) return;
  // The chapter that takes nested files at this folder level. It is empty until a chapter has been
  // planned, and is emptied again by a grouping folder or a document of another type.
  std::optional<std::string> current;
  for (const auto& item : md_dir_items(folder)) {
    if (const auto* dir = std::get_if<MdFolder>(&item)) {
      std::string title = md_name_title(md_sort_key(dir->path));
      auto entries = visible_entries(dir->path);
      // One direct subfolder with Markdown in its tree is enough to make this a grouping folder.
      // "Part/Chapter/a.md" gives a folder, a chapter and a scene; "Chapter/a.md" alone gives a
      // chapter and a scene.
      bool groups = std::any_of(entries.begin(), entries.end(),
                                [](const fs::path& entry) { return is_folder(entry) && md_tree_has_md(entry); });
      if (groups) {
        std::string id = create(parent_id, std::move(title), {}, "folder");
        chapters(dir->path, id);
        current.reset();
        continue;
      }
      std::string chapter = create(parent_id, std::move(title), {}, "chapter");
      // Subfolders met here are passed over: the test above found no Markdown in them. Without a
      // split each file yields exactly one section, so one file becomes one scene.
      for (const auto& inner : md_dir_items(dir->path))
        if (const auto* file = std::get_if<MdFile>(&inner))
          for (auto& section : file_sections(file->path, false))
            create(chapter, std::move(section.title), std::move(section.nodes), "scene");
      current = chapter;
      continue;
    }
    const auto& file = std::get<MdFile>(item);
    // A nested file with no current chapter to go under is handled like a top-level one below.
    if (file.depth > 0 && current) {
      for (auto& section : file_sections(file.path, false))
        create(*current, std::move(section.title), std::move(section.nodes), "scene");
      continue;
    }
    for (auto& section : file_sections(file.path, true)) {
      // The type has to be read before the title is moved into create(). When one file yields the
      // chapters One and Two, Two ends up as the current chapter and takes the nested files that
      // follow.
      std::string type = title_to_doc_type(section.title).value_or("chapter");
      std::string id = create(parent_id, std::move(section.title), std::move(section.nodes), type);
      if (type == "chapter") current = id;
      else current.reset();
    }
  }
  // Takes the folder off the walk's path again, so the guard stops loops through an ancestor.
  guard.leave();
}

Result<std::string> md_manuscript_into(const fs::path& folder, const std::string& name, const fs::path& vault_root,
                                       project::Database& db, const std::string& parent_id, MdImportFiles& files) {
  // Everything the walk reads from the draft (picture index, picture root, line breaks, first
  // position) must be set before create() and chapters() run. The database is written only at the
  // end, in store().
  MdDraftImport draft(files);
  md_image_index::walk(vault_root, draft.image_index);
  draft.picture_root = picture_root_of(vault_root);
  draft.line_breaks = obsidian_shows_line_breaks(vault_root);
  draft.children[parent_id] = position_after_last(db, parent_id);
  std::string top = draft.create(parent_id, name, {}, "folder");
  draft.chapters(folder, top);
  if (Status stored = store(db, draft.documents); !stored) return stored.take_error();
  return top;
}

// --- Notes

namespace {

// A note found by the walk, converted once every note has its id.
struct PendingMdNote {
  std::string id;
  std::string parent_id;
  std::string name;
  std::string body;
  fs::path base_dir;
  std::int32_t position = 0;
};

// First pass of a note import: collect() gathers folders, research files and raw note texts
// without converting them. Conversion has to wait until note_ids is complete, or a wikilink could
// not reach a note that comes later in the walk.
struct NoteWalk {
  explicit NoteWalk(MdImportFiles& made) : files(made) {}

  MdImportFiles& files;
  std::vector<binder::Document> documents;  // folders and research files, in walk order
  std::vector<PendingMdNote> notes;
  std::unordered_map<std::string, std::string> note_ids;  // lower-cased stem or title -> id
  std::unordered_map<std::string, std::int32_t> children;
  FolderWalkGuard guard;

  // Plain byte order, folders first: not the natural order of a manuscript.
  static std::vector<fs::path> listing(const fs::path& folder, std::error_code& ec) {
    // The flag is true for anything but a folder, so false sorts first and folders lead.
    std::vector<std::pair<bool, fs::path>> entries;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return {};
    for (; it != end; it.increment(ec)) {
      if (ec) break;
      std::string name = it->path().filename().native();
      // Names starting with a dot are skipped as hidden; one that is not valid UTF-8 is kept all
      // the same.
      if (!name.empty() && name[0] == '.' && tavlen::is_valid_utf8(name)) continue;
      entries.emplace_back(!is_folder(it->path()), it->path());
    }
    // An error in the middle of the listing ends it with the entries read so far. Clearing the
    // code leaves the caller only one failure to see: the folder could not be opened.
    ec.clear();
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return !a.first;
      return a.second.filename().native() < b.second.filename().native();
    });
    std::vector<fs::path> paths;
    for (auto& entry : entries) paths.push_back(std::move(entry.second));
    return paths;
  }

  // A folder that cannot be opened, at any depth, fails the whole import. An unreadable Markdown
  // file becomes an empty note instead, and another file that cannot be prepared is left out.
  Status collect(const fs::path& folder, const std::string& parent_id) {
    std::error_code ec;
    std::vector<fs::path> entries = listing(folder, ec);
    if (ec) return tavlen::err(ec.message());
    if (!guard.enter(folder)) return {};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const fs::path& entry = entries[i];
      // The index in the sorted listing, capped before the cast so that it cannot overflow:
      // folders a and b and the note c.md get 0, 1 and 2.
      auto position = static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX));
      if (is_folder(entry)) {
        std::string id = new_id();
        documents.push_back(
            make_doc(id, parent_id, tavlen::utf8_lossy(entry.filename().native()), "", "folder", position, "", ""));
        ++children[parent_id];
        if (Status walked = collect(entry, id); !walked) return walked;
        continue;
      }
      std::string stem = entry.stem().native();
      if (stem.empty() || !tavlen::is_valid_utf8(stem)) stem = "Untitled";
      std::string extension = tavlen::ascii_lower(entry.extension().native());
      if (extension == ".md" || extension == ".markdown") {
        FrontMatter front = strip_frontmatter(read_markdown(entry));
        std::string id = new_id();
        // The first note to claim a key keeps it. "Harbour.md" titled "Old Quay" is reached as
        // "harbour" and "old quay"; a later "harbour.md" in another folder does not take the first
        // key over.
        note_ids.try_emplace(tavlen::ascii_lower(stem), id);
        if (front.title) note_ids.try_emplace(tavlen::ascii_lower(*front.title), id);
        notes.push_back({id, parent_id, front.title ? *front.title : stem, std::move(front.body),
                         entry.has_parent_path() ? entry.parent_path() : folder, position});
        continue;
      }
      if (!files.project_folder) continue;
      auto prepared = prepare_research_copy(*files.project_folder, stem, entry, parent_id);
      if (!prepared) continue;
      // Listed at once, so that a failure later in the walk or in storing still finds the copy to
      // remove.
      files.made.push_back(prepared->file);
      prepared->doc.position = children[parent_id]++;
      documents.push_back(std::move(prepared->doc));
    }
    guard.leave();
    return {};
  }
};

}  // namespace

Result<std::string> md_folder_into(const fs::path& folder, const std::string& name, const fs::path& vault_root,
                                   project::Database& db, const std::string& parent_id, MdImportFiles& files) {
  std::string top = new_id();
  binder::Document top_doc = make_doc(top, parent_id, name, "", "folder", position_after_last(db, parent_id), "", "");
  NoteWalk walk(files);
  if (Status walked = walk.collect(folder, top); !walked) return walked.take_error();

  MdImageIndex index;
  md_image_index::walk(vault_root, index);
  fs::path picture_root = picture_root_of(vault_root);
  bool line_breaks = obsidian_shows_line_breaks(vault_root);
  std::vector<binder::Document> documents;
  documents.reserve(walk.documents.size() + walk.notes.size() + 1);
  documents.push_back(std::move(top_doc));
  // Folders go ahead of the notes, so that each note's parent is stored before it.
  for (auto& doc : walk.documents) documents.push_back(std::move(doc));
  for (auto& note : walk.notes) {
    MdImportCtx ctx(files.made);
    ctx.base_dir = note.base_dir;
    ctx.images_dir = files.images_dir;
    ctx.note_ids = &walk.note_ids;
    ctx.image_index = &index;
    ctx.line_breaks = line_breaks;
    ctx.picture_root = picture_root;
    TiptapDoc doc = markdown_to_tiptap_doc(note.body, ctx);
    // Swapping with a temporary frees the text's memory right after its conversion, so a large
    // folder does not hold every raw text until the end.
    std::string().swap(note.body);
    downgrade_headings(doc.content);
    documents.push_back(make_doc(note.id, note.parent_id, note.name, doc.to_json(), "note", note.position, "", ""));
  }
  if (Status stored = store(db, documents); !stored) return stored.take_error();
  return top;
}

// --- The program's own export

std::optional<std::string> tavlen_export_name(const fs::path& folder) {
  auto entries = visible_entries(folder);
  if (entries.empty()) return std::nullopt;
  bool draft = false, research_or_notes = false;
  for (const auto& entry : entries) {
    std::string name = entry.filename().native();
    // One visible entry outside the four names, or a plain file bearing one of them, is enough to
    // treat the folder as ordinary Markdown.
    if (!is_folder(entry) || (name != "Research" && name != "images" && name != "Draft" && name != "Notes"))
      return std::nullopt;
    draft |= name == "Draft";
    research_or_notes |= name == "Research" || name == "Notes";
  }
  if (!draft || !research_or_notes) return std::nullopt;
  fs::path clean = folder.lexically_normal();
  if (!clean.has_filename() && clean.has_parent_path()) clean = clean.parent_path();
  std::string own = clean.filename().native();
  if (!tavlen::is_valid_utf8(own)) return std::nullopt;
  // Without the marker the search gives npos, and substr then keeps the whole name.
  auto cut = own.find(" (Tavlen export ");
  return tavlen::trimmed(std::string_view(own).substr(0, cut));
}

Result<std::string> ingest_tavlen_export(const fs::path& folder, const std::string& book, const IngestTarget& target) {
  auto roots = binder::seed_system_folders(target.db);
  if (!roots) return roots.take_error();
  // One list serves all three parts, so a failure in the last also removes files written by the
  // first.
  MdImportFiles files{target.images_dir, target.project_folder, {}};
  // The lambda ends the transaction's scope before cleanup_images runs below, so the cleanup meets
  // a database in which a failed import has already been undone. The stores of the single parts
  // are savepoints inside this transaction.
  Result<std::string> outcome = [&]() -> Result<std::string> {
    // The three parts are one import: a part that fails takes the ones before it along.
    auto transaction = project::Transaction::begin(target.db);
    if (!transaction) return transaction.take_error();
    std::vector<std::string> made;
    if (md_tree_has_md(folder / "Draft")) {
      // The export folder, not its Draft, is passed as the vault root, so that pictures in the
      // "images" folder beside Draft are found.
      auto id = md_manuscript_into(folder / "Draft", book, folder, target.db, roots->draft_id, files);
      if (!id) return id;
      made.push_back(std::move(*id));
    }
    const std::pair<const char*, const std::string*> notes[] = {{"Research", &roots->research_id},
                                                                {"Notes", &roots->notes_id}};
    for (const auto& [part, root] : notes) {
      fs::path path = folder / part;
      // Skipping an empty part avoids an empty folder named after the book.
      if (!is_folder(path) || visible_entries(path).empty()) continue;
      auto id = md_folder_into(path, book, folder, target.db, *root, files);
      if (!id) return id;
      made.push_back(std::move(*id));
    }
    if (made.empty()) return tavlen::err(kNoMarkdown);
    if (Status committed = transaction->commit(); !committed) return committed.take_error();
    // The Draft's folder when it had Markdown, otherwise that of Research, then of Notes.
    return made.front();
  }();
  if (!outcome) cleanup_images(target.db, target.services, files.made);
  return outcome;
}

// --- Entries

Result<std::string> ingest_markdown_manuscript_in(const fs::path& folder, const IngestTarget& target) {
  if (!is_folder(folder)) return tavlen::err("Not a folder: " + tavlen::path_text(folder));
  // Must be taken before the import: the marking afterwards uses it to tell the new documents from
  // those already there.
  auto before = doc_ids(target.db);
  Result<std::string> imported = tavlen::err(kNoMarkdown);
  if (auto book = tavlen_export_name(folder)) {
    imported = ingest_tavlen_export(folder, *book, target);
  } else {
    // Checked only for ordinary folders. An export with an empty Draft can still be restored from
    // its notes.
    if (!md_tree_has_md(folder)) return tavlen::err(kNoMarkdown);
    MdImportFiles files{target.images_dir, target.project_folder, {}};
    imported = md_manuscript_into(folder, folder_name(folder), folder, target.db, target.draft_id, files);
    if (!imported) cleanup_images(target.db, target.services, files.made);
  }
  if (imported) mark_prologue_and_epilogue(target.db, before);
  return imported;
}

// Does not ask for Markdown first: an ordinary folder holding only other files is imported too.
// The export branch returns directly because it cleans up its own files on failure.
Result<std::string> ingest_markdown_folder(const fs::path& folder, const IngestTarget& target) {
  if (auto book = tavlen_export_name(folder)) return ingest_tavlen_export(folder, *book, target);
  MdImportFiles files{target.images_dir, target.project_folder, {}};
  auto imported = md_folder_into(folder, folder_name(folder), folder, target.db, target.research_id, files);
  if (!imported) cleanup_images(target.db, target.services, files.made);
  return imported;
}

}  // namespace tavlen::import
