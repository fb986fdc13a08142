// Markdown folders into an import plan: the manuscript walk, the note-folder walk and the
// program's own export, each walk kept inside the chosen folder and within its limits.
#include "import/md_reader.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <unordered_map>
#include <variant>

#include "bookparts/special_page.h"
#include "common/chosen_file.h"
#include "common/text.h"
#include "import/imported_docs.h"
#include "import/md_convert.h"
#include "import/md_folder.h"
#include "import/md_vault.h"

namespace tavlen::import {

namespace fs = std::filesystem;
using document::NodeKind;
using document::TiptapDoc;
using document::TiptapNode;

namespace {

constexpr const char* kImportedMarkdown = "Imported Markdown";

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// A Markdown file's text, invalid UTF-8 replaced; a file too large for the import refuses it. A
// file that cannot be opened (or no regular file: a pipe, a device) reads as empty, as before.
Result<std::string> read_markdown(const fs::path& file) {
  auto too_large = [&] {
    return tavlen::err("The Markdown file " + tavlen::path_text(file) + " is larger than " +
                       std::to_string(kMaxMdFileBytes >> 20) + " MB, the most an import reads; nothing was imported.");
  };
  auto opened = tavlen::open_regular_file(file);
  if (!opened) return std::string();
  if (opened->size() > kMaxMdFileBytes) return too_large();
  auto bytes = tavlen::read_at_most(*opened, kMaxMdFileBytes);
  if (!bytes) return std::string();
  // A file that grew after it was opened still stops at the limit.
  if (!*bytes) return too_large();
  return tavlen::utf8_lossy(**bytes);
}

// Pictures may come from anywhere in the vault that holds the root, else from the root only.
fs::path picture_root_of(const fs::path& vault_root) {
  if (auto vault = obsidian_vault_of(vault_root)) return *vault;
  return vault_root;
}

// A folder at the end of its parent, made by the import.
PlannedDoc appended_folder(const std::string& parent_id, const std::string& name) {
  PlannedDoc top;
  top.doc = make_doc(new_id(), parent_id, name, "", "folder", 0, "", "");
  top.append = true;
  return top;
}

// What the conversions kept otherwise than written, file by file: the folder's notes name it.
struct ReshapedFiles {
  fs::path root;
  std::vector<std::pair<std::string, MdReshaped>> files;  // name inside the root, counts

  void add(const fs::path& file, const MdReshaped& counts) {
    if (!counts.table_rows && !counts.html && !counts.unmatched_notes && !counts.pictures_left_out &&
        !counts.pictures_too_thin && !counts.pictures_missing && !counts.title_notes)
      return;
    std::error_code ec;
    fs::path inside = fs::relative(file, root, ec);
    files.emplace_back(tavlen::utf8_lossy((ec || inside.empty() ? file.filename() : inside).generic_string()), counts);
  }

  // One sentence per kind: how many in all, then where, at most the first 20 files named.
  std::string notice() const {
    struct Kind {
      std::size_t MdReshaped::*count;
      const char* one;
      const char* many;
    };
    static constexpr Kind kKinds[] = {
        {&MdReshaped::table_rows, "1 table row was kept as a paragraph, its cells a tab apart",
         " table rows were kept as paragraphs, one a row with its cells a tab apart"},
        {&MdReshaped::html, "1 piece of raw HTML was kept as its text and pictures only",
         " pieces of raw HTML were kept as their text and pictures only"},
        {&MdReshaped::unmatched_notes, "1 footnote reference named no note and was left out",
         " footnote references named no note and were left out"},
        {&MdReshaped::pictures_left_out, "1 picture could not be read and was left out",
         " pictures could not be read and were left out"},
        {&MdReshaped::pictures_too_thin, "1 drawing was too long and thin to draw in its proportions and was left out",
         " drawings were too long and thin to draw in their proportions and were left out"},
        {&MdReshaped::pictures_missing, "1 picture was not found in the imported folder and was left out",
         " pictures were not found in the imported folder and were left out"},
        {&MdReshaped::title_notes, "1 note on a title was kept at the start of its document's first paragraph",
         " notes on titles were kept at the start of their documents' first paragraphs"},
    };
    constexpr std::size_t kNamed = 20;
    std::string out;
    for (const Kind& kind : kKinds) {
      std::size_t total = 0, named = 0, unnamed = 0;
      std::string places;
      for (const auto& [name, counts] : files) {
        std::size_t n = counts.*kind.count;
        if (n == 0) continue;
        total += n;
        if (named == kNamed) {
          ++unnamed;
          continue;
        }
        places += (named++ ? ", " : "") + std::to_string(n) + " in \u201C" + name + "\u201D";
      }
      if (total == 0) continue;
      if (unnamed) places += " and " + std::to_string(unnamed) + " more files";
      if (!out.empty()) out += "\n\n";
      out += total == 1 ? std::string(kind.one) + ", in \u201C" + places.substr(places.find("\u201C") + 3)
                        : std::to_string(total) + kind.many + ": " + places;
      out += ".";
    }
    return out;
  }
};

// --- Manuscript

// One Markdown manuscript walk: the documents it plans, in the order they are stored.
struct ManuscriptWalk {
  ManuscriptWalk(const fs::path& root, const ReadOptions& options, ImportPlan& into)
      : walk(root), plan(into), keep(options) {}

  FolderWalk walk;
  ImportPlan& plan;
  ReadOptions keep;
  MdImageIndex image_index;                                // pictures of the vault root by name
  fs::path picture_root;                                   // pictures are read from inside it only
  bool line_breaks = false;                                // soft line breaks show
  std::unordered_map<std::string, std::int32_t> children;  // planned children by parent id
  std::optional<std::string> refusal;                      // a file too large
  fs::path reading;                                        // the file read last
  ReshapedFiles reshaped{walk.root(), {}};

  bool stopped() const { return refusal || walk.refusal(); }

  // Plans one document appended under the parent (headings made subheadings, a special page's
  // repeated title removed) and answers its id.
  std::string create(const std::string& parent_id, std::string title, std::vector<TiptapNode> nodes,
                     const std::string& doc_type) {
    downgrade_headings(nodes);
    if (bookparts::special_page::is_special_frontmatter(doc_type) ||
        bookparts::special_page::is_special_backmatter(doc_type))
      strip_leading_title_match(nodes, title);
    std::string content = nodes.empty() ? std::string() : TiptapDoc{"doc", std::move(nodes)}.to_json();
    std::string id = new_id();
    std::int32_t position = children[parent_id]++;
    PlannedDoc doc = planned(make_doc(id, parent_id, std::move(title), std::move(content), doc_type, position, "", ""));
    if (!count_text(plan.text, doc)) {
      if (!refusal) refusal = too_much_text(reading.empty() ? walk.root() : reading);
      return id;
    }
    plan.documents.push_back(std::move(doc));
    return id;
  }

  // A file's sections, never none: cut at its non-empty level-1 headings when `split`, the first
  // renaming the file's own section when that has no blocks yet. None once the walk stopped.
  std::vector<MdSection> file_sections(const fs::path& file, bool split) {
    if (stopped() || !walk.take_file()) return {};
    reading = file;
    auto text = read_markdown(file);
    if (!text) {
      refusal = text.error();
      return {};
    }
    FrontMatter front = strip_frontmatter(std::move(*text));
    std::vector<MdSection> sections(1);
    sections[0].title = front.title ? *front.title : md_name_title(md_sort_key(file));
    MdImportCtx ctx;
    ctx.base_dir = file.parent_path();
    ctx.pictures = keep.pictures ? &plan.pictures : nullptr;
    ctx.image_index = &image_index;
    ctx.line_breaks = line_breaks;
    ctx.picture_root = picture_root;
    ctx.text = &plan.text;
    TiptapDoc doc = markdown_to_tiptap_doc(front.body, ctx);
    if (plan.text.over()) {
      refusal = too_much_text(file);
      return {};
    }
    bool titled = false;
    // The notes of each section's title, kept at the start of its first paragraph.
    std::vector<std::vector<TiptapNode>> title_notes(1);
    for (auto& node : doc.content) {
      if (node.type == NodeKind::Heading && node.heading_level() == 1) {
        std::string heading = md_plain_text(node.content);
        if (!heading.empty()) {
          if (sections.back().nodes.empty() && !titled) {
            sections.back().title = std::move(heading);
            title_notes.back() = take_note_refs(node.content);
            titled = true;
            continue;
          }
          if (split) {
            sections.push_back({std::move(heading), {}});
            title_notes.push_back(take_note_refs(node.content));
            titled = true;
            continue;
          }
        }
      }
      sections.back().nodes.push_back(std::move(node));
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
      ctx.reshaped.title_notes += title_notes[i].size();
      place_title_notes(sections[i].nodes, std::move(title_notes[i]));
    }
    reshaped.add(file, ctx.reshaped);
    return sections;
  }

  // Plans the documents of the items of a folder the walk has entered under `parent_id`. A folder
  // and a Markdown file of one name side by side ("01 Chapter One" and "01 Chapter One.md", as the
  // program's own export writes a document that has both text and children) are one document: the
  // file gives its title and text, the folder its children.
  void chapters(const fs::path& folder, const std::string& parent_id) {
    const std::vector<MdItem> items = md_dir_items(folder, walk.root());
    std::set<fs::path> owned;  // files that hold the text of a folder beside them
    for (const auto& item : items)
      if (const auto* dir = std::get_if<MdFolder>(&item))
        if (const MdFile* own = own_file_of(items, *dir)) owned.insert(own->path);
    std::optional<std::string> current;
    for (const auto& item : items) {
      if (stopped()) break;
      if (const auto* dir = std::get_if<MdFolder>(&item)) {
        const MdFile* own = own_file_of(items, *dir);
        // A folder met again through a link is planned once; its file is then a file like any other.
        if (!walk.enter(dir->path)) {
          if (own) plan_file(*own, parent_id, current);
          continue;
        }
        MdSection self{md_name_title(md_sort_key(dir->path)), {}};
        if (own) {
          auto sections = file_sections(own->path, false);
          if (!sections.empty()) self = std::move(sections.front());
        }
        auto entries = walk.entries(dir->path);
        bool groups = std::any_of(entries.begin(), entries.end(), [&](const fs::path& entry) {
          return is_folder(entry) && md_tree_has_md(entry, walk.root());
        });
        if (groups) {
          std::string id = create(parent_id, std::move(self.title), std::move(self.nodes), "folder");
          chapters(dir->path, id);
          walk.leave();
          current.reset();
          continue;
        }
        std::string chapter = create(parent_id, std::move(self.title), std::move(self.nodes), "chapter");
        for (const auto& inner : md_dir_items(dir->path, walk.root()))
          if (const auto* file = std::get_if<MdFile>(&inner))
            for (auto& section : file_sections(file->path, false))
              create(chapter, std::move(section.title), std::move(section.nodes), "scene");
        walk.leave();
        current = chapter;
        continue;
      }
      const auto& file = std::get<MdFile>(item);
      if (!owned.count(file.path)) plan_file(file, parent_id, current);
    }
  }

  // A file item: a scene of the current chapter when the index note nests it, else one document
  // per level-1 section, typed by its title.
  void plan_file(const MdFile& file, const std::string& parent_id, std::optional<std::string>& current) {
    if (file.depth > 0 && current) {
      for (auto& section : file_sections(file.path, false))
        create(*current, std::move(section.title), std::move(section.nodes), "scene");
      return;
    }
    for (auto& section : file_sections(file.path, true)) {
      std::string type = title_to_doc_type(section.title).value_or("chapter");
      std::string id = create(parent_id, std::move(section.title), std::move(section.nodes), type);
      if (type == "chapter") current = id;
      else current.reset();
    }
  }

  // The Markdown file of a folder's own name beside it, when there is one.
  static const MdFile* own_file_of(const std::vector<MdItem>& items, const MdFolder& dir) {
    const std::string key = md_sort_key(dir.path);
    if (key.empty()) return nullptr;
    for (const auto& item : items) {
      const auto* file = std::get_if<MdFile>(&item);
      if (file && file->depth == 0 && file->path.parent_path() == dir.path.parent_path() && md_sort_key(file->path) == key)
        return file;
    }
    return nullptr;
  }
};

// --- Notes

// A note found by the walk, converted once every note has its id.
struct PendingMdNote {
  std::string id;
  std::string parent_id;
  std::string name;
  std::string body;
  fs::path base_dir;
  std::int32_t position = 0;
  fs::path file;
};

struct NoteWalk {
  NoteWalk(const fs::path& root, const ReadOptions& options) : walk(root), keep(options) {}

  FolderWalk walk;
  ReadOptions keep;
  std::vector<PlannedDoc> documents;  // folders and research files, in walk order
  std::vector<PendingMdNote> notes;
  std::unordered_map<std::string, std::string> note_ids;  // lower-cased stem or title -> id
  std::unordered_map<std::string, std::int32_t> children;

  // Plain byte order, folders first: not the natural order of a manuscript. Links that lead out
  // of the chosen folder are left out.
  std::vector<fs::path> listing(const fs::path& folder, std::error_code& ec) const {
    std::vector<std::pair<bool, fs::path>> entries;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return {};
    for (; it != end; it.increment(ec)) {
      if (ec) break;
      std::string name = it->path().filename().native();
      if (!name.empty() && name[0] == '.' && tavlen::is_valid_utf8(name)) continue;
      if (!walk.inside(it->path())) continue;
      entries.emplace_back(!is_folder(it->path()), it->path());
    }
    ec.clear();
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return !a.first;
      return a.second.filename().native() < b.second.filename().native();
    });
    std::vector<fs::path> paths;
    for (auto& entry : entries) paths.push_back(std::move(entry.second));
    return paths;
  }

  // Plans the entries of a folder the walk has entered under `parent_id`.
  Status collect(const fs::path& folder, const std::string& parent_id) {
    std::error_code ec;
    std::vector<fs::path> entries = listing(folder, ec);
    if (ec) return tavlen::err("Could not read the folder " + tavlen::path_text(folder) + ": " + ec.message() + ".");
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const fs::path& entry = entries[i];
      auto position = static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX));
      if (is_folder(entry)) {
        // A folder met again through a link is planned once.
        if (!walk.enter(entry)) {
          if (walk.refusal()) return tavlen::err(*walk.refusal());
          continue;
        }
        std::string id = new_id();
        documents.push_back(
            planned(make_doc(id, parent_id, tavlen::utf8_lossy(entry.filename().native()), "", "folder", position, "", "")));
        ++children[parent_id];
        if (Status walked = collect(entry, id); !walked) return walked;
        walk.leave();
        continue;
      }
      if (!walk.take_file()) return tavlen::err(*walk.refusal());
      std::string stem = entry.stem().native();
      if (stem.empty() || !tavlen::is_valid_utf8(stem)) stem = "Untitled";
      std::string extension = tavlen::ascii_lower(entry.extension().native());
      if (extension == ".md" || extension == ".markdown") {
        auto text = read_markdown(entry);
        if (!text) return text.take_error();
        FrontMatter front = strip_frontmatter(std::move(*text));
        std::string id = new_id();
        note_ids.try_emplace(tavlen::ascii_lower(stem), id);
        if (front.title) note_ids.try_emplace(tavlen::ascii_lower(*front.title), id);
        notes.push_back({id, parent_id, front.title ? *front.title : stem, std::move(front.body),
                         entry.has_parent_path() ? entry.parent_path() : folder, position, entry});
        continue;
      }
      std::error_code regular;
      if (!keep.files || !fs::is_regular_file(entry, regular)) continue;
      PlannedDoc research = plan_research_copy(stem, entry, parent_id);
      research.doc.position = children[parent_id]++;
      documents.push_back(std::move(research));
    }
    return {};
  }
};

}  // namespace

std::string md_folder_name(const fs::path& folder) {
  fs::path clean = folder.lexically_normal();
  if (!clean.has_filename() && clean.has_parent_path()) clean = clean.parent_path();
  std::string name = clean.filename().native();
  if (name.empty() || !tavlen::is_valid_utf8(name)) return kImportedMarkdown;
  return name;
}

Result<std::string> plan_md_manuscript(const fs::path& folder, const std::string& name, const fs::path& vault_root,
                                       const std::string& parent_id, const ReadOptions& options, ImportPlan& plan) {
  ManuscriptWalk draft(folder, options, plan);
  md_image_index::walk(vault_root, draft.image_index);
  draft.picture_root = picture_root_of(vault_root);
  draft.line_breaks = obsidian_shows_line_breaks(vault_root);
  PlannedDoc top = appended_folder(parent_id, name);
  std::string top_id = top.doc.id;
  std::size_t top_at = plan.documents.size();
  plan.documents.push_back(std::move(top));
  if (draft.walk.enter(folder)) {
    draft.chapters(folder, top_id);
    draft.walk.leave();
  }
  plan.documents[top_at].doc.notes = draft.reshaped.notice();
  if (draft.refusal) return tavlen::err(*draft.refusal);
  if (draft.walk.refusal()) return tavlen::err(*draft.walk.refusal());
  if (plan.pictures.over_budget()) return tavlen::err(kTooManyPictures);
  return top_id;
}

Result<std::string> plan_md_notes(const fs::path& folder, const std::string& name, const fs::path& vault_root,
                                  const std::string& parent_id, const ReadOptions& options, ImportPlan& plan) {
  PlannedDoc top = appended_folder(parent_id, name);
  std::string top_id = top.doc.id;
  NoteWalk walk(folder, options);
  if (walk.walk.enter(folder)) {
    if (Status walked = walk.collect(folder, top_id); !walked) return walked.take_error();
    walk.walk.leave();
  }

  MdImageIndex index;
  md_image_index::walk(vault_root, index);
  fs::path picture_root = picture_root_of(vault_root);
  bool line_breaks = obsidian_shows_line_breaks(vault_root);
  plan.documents.reserve(plan.documents.size() + walk.documents.size() + walk.notes.size() + 1);
  std::size_t top_at = plan.documents.size();
  plan.documents.push_back(std::move(top));
  for (auto& doc : walk.documents) plan.documents.push_back(std::move(doc));
  ReshapedFiles reshaped{folder, {}};
  for (auto& note : walk.notes) {
    MdImportCtx ctx;
    ctx.base_dir = note.base_dir;
    ctx.pictures = options.pictures ? &plan.pictures : nullptr;
    ctx.note_ids = &walk.note_ids;
    ctx.image_index = &index;
    ctx.line_breaks = line_breaks;
    ctx.picture_root = picture_root;
    ctx.text = &plan.text;
    TiptapDoc doc = markdown_to_tiptap_doc(note.body, ctx);
    std::string().swap(note.body);
    if (plan.text.over()) return tavlen::err(too_much_text(note.file));
    reshaped.add(note.file, ctx.reshaped);
    downgrade_headings(doc.content);
    PlannedDoc planned_note =
        planned(make_doc(note.id, note.parent_id, note.name, doc.to_json(), "note", note.position, "", ""));
    if (!count_text(plan.text, planned_note)) return tavlen::err(too_much_text(note.file));
    plan.documents.push_back(std::move(planned_note));
  }
  plan.documents[top_at].doc.notes = reshaped.notice();
  if (plan.pictures.over_budget()) return tavlen::err(kTooManyPictures);
  return top_id;
}

std::optional<std::string> tavlen_export_name(const fs::path& folder) {
  auto entries = visible_entries(folder);
  if (entries.empty()) return std::nullopt;
  bool draft = false, research_or_notes = false;
  for (const auto& entry : entries) {
    std::string name = entry.filename().native();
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
  auto cut = own.find(" (Tavlen export ");
  return tavlen::trimmed(std::string_view(own).substr(0, cut));
}

Result<std::string> plan_tavlen_export(const fs::path& folder, const std::string& book, const ExportRoots& roots,
                                       const ReadOptions& options, ImportPlan& plan) {
  std::vector<std::string> made;
  if (md_tree_has_md(folder / "Draft", folder)) {
    auto id = plan_md_manuscript(folder / "Draft", book, folder, roots.draft_id, options, plan);
    if (!id) return id;
    made.push_back(std::move(*id));
  }
  const std::pair<const char*, const std::string*> notes[] = {{"Research", &roots.research_id},
                                                              {"Notes", &roots.notes_id}};
  for (const auto& [part, root] : notes) {
    fs::path path = folder / part;
    if (!is_folder(path) || visible_entries(path).empty()) continue;
    auto id = plan_md_notes(path, book, folder, *root, options, plan);
    if (!id) return id;
    made.push_back(std::move(*id));
  }
  if (made.empty()) return tavlen::err(kNoMarkdown);
  return made.front();
}

}  // namespace tavlen::import
