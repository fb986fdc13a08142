// The project folder, Draft Markdown and plain-text exports.
#include "export/project_export.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <unicode/uchar.h>

#include "binder/document_record.h"
#include "binder/root_folders.h"
#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/clock.h"
#include "common/text.h"
#include "compile/manuscript_walk.h"
#include "compile/section_text.h"
#include "document/markdown.h"
#include "document/plain_text.h"
#include "document/tiptap.h"
#include "document/unicode_chars.h"
#include "export/codex_book.h"
#include "pictures/picture_lookup.h"
#include "project/book_files.h"
#include "project/project_settings.h"
#include "stats/counting_switches.h"
#include "stats/word_counter.h"

namespace tavlen::exports {

namespace fs = std::filesystem;
using binder::Document;

namespace {

constexpr std::size_t kMaxNameChars = 80;
constexpr std::string_view kDocumentSeparator = "\n\n---\n\n";
constexpr const char* kNothingTicked =
    "No documents are ticked for export. Tick at least one item in the contents list, or switch \"Export the "
    "whole Draft\" back on.";

std::string system_message(const std::error_code& ec) { return ec.message(); }

// ---- The binder tree --------------------------------------------------------------------------

// Every node's children in binder order (ties keep the order of the read), trash left out, found in
// one pass over the binder so that a walk asks for them at no cost.
using ChildMap = std::unordered_map<std::string_view, std::vector<const Document*>>;
ChildMap children_of_all(const std::vector<Document>& all) {
  ChildMap children;
  for (const Document& doc : all) {
    if (doc.parent_id && doc.system_role != "trash") children[*doc.parent_id].push_back(&doc);
  }
  for (auto& [parent, list] : children) {
    std::stable_sort(list.begin(), list.end(), [](const Document* a, const Document* b) { return a->position < b->position; });
  }
  return children;
}

const std::vector<const Document*>& children_of(const ChildMap& children, std::string_view id) {
  static const std::vector<const Document*> none;
  auto found = children.find(id);
  return found == children.end() ? none : found->second;
}

// Words, a picture or a footnote of its own.
bool has_text(const Document& doc) {
  if (stats::count_tiptap_stats_and_pasted(doc.content, true).words > 0) return true;
  return doc.content.find("\"image\"") != std::string::npos || doc.content.find("footnoteRef") != std::string::npos;
}

// Whether an entry name gives the document's name back as the Markdown import reads a folder's
// name: unchanged by `safe_name`, and starting with a letter, so the import's cut of the leading
// number takes nothing of the name.
bool name_reads_back(const std::string& name) {
  const std::string trimmed = tavlen::trimmed(name);
  if (trimmed.empty() || safe_name(trimmed) != trimmed) return false;
  std::size_t at = 0;
  return u_isalpha(static_cast<UChar32>(document::next_char(trimmed, at)));
}

// "{n} {safe name}", the number zero-padded to the width.
std::string entry_name(std::size_t place, std::size_t width, const std::string& name) {
  std::string number = std::to_string(place);
  if (number.size() < width) number.insert(0, width - number.size(), '0');
  return number + " " + safe_name(name);
}

// ---- Pictures ---------------------------------------------------------------------------------

// The picture references of a document tree, each once, in first-seen order.
void collect_image_srcs(const std::vector<document::TiptapNode>& nodes, std::vector<std::string>& out) {
  for (const auto& node : nodes) {
    if (node.type == document::NodeKind::Image) {
      auto src = node.image_src();
      if (src && !src->empty() && std::find(out.begin(), out.end(), *src) == out.end()) out.push_back(*src);
    }
    collect_image_srcs(node.content, out);
  }
}

// The last part of a picture reference, split at "/" and "\" as the picture lookup splits it.
std::string picture_file_name(std::string_view reference) {
  auto cut = reference.find_last_of("/\\");
  std::string name = utf8_lossy(cut == std::string_view::npos ? reference : reference.substr(cut + 1));
  if (name == "." || name == "..") return {};
  return name;
}

// The picture copier of one export run: every picture into one flat folder under its own name.
class Pictures {
 public:
  Pictures(fs::path images_dir, fs::path project_dir) : images_dir_(std::move(images_dir)), project_dir_(std::move(project_dir)) {}

  // The name under which the picture now lies in the pictures folder, or nothing.
  std::optional<std::string> copy(std::string_view reference) {
    std::string name = picture_file_name(reference);
    if (name.empty()) return std::nullopt;
    if (copied_.count(name)) return name;
    auto found = pictures::resolve(project_dir_, name);
    if (!found) {
      missing_.push_back(name);
      return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(images_dir_, ec);
    // A picture that could not be put anywhere is left out like one that was not found, so the
    // author hears of it.
    // Synced before the answer: a picture the export named as written survives a power cut.
    if (ec || !copy_file_synced(*found, images_dir_ / name, true)) {
      missing_.push_back(name);
      return std::nullopt;
    }
    copied_.insert(name);
    return name;
  }

  // The Markdown of one document, its pictures copied and their links pointing at them; footnotes
  // are numbered from `notes` + 1 and `notes` moves past them.
  std::string markdown_of(const Document& doc, const std::string& link_prefix, std::size_t& notes) {
    const document::TiptapDoc parsed = document::TiptapDoc::parse(doc.content);
    auto [markdown, count] = document::to_markdown_with_notes_from(parsed, notes);
    notes += count;
    std::string title_line;
    if (doc.title_image_path && !doc.title_image_path->empty()) {
      if (auto name = copy(*doc.title_image_path)) title_line = "![](" + link_prefix + *name + ")\n\n";
    }
    std::vector<std::string> srcs;
    collect_image_srcs(parsed.content, srcs);
    for (const std::string& src : srcs) {
      auto name = copy(src);
      replace_all(markdown, "](" + src + ")", name ? "](" + link_prefix + *name + ")" : std::string("](missing-image)"));
    }
    return title_line + markdown;
  }

  std::size_t copied_count() const { return copied_.size(); }
  std::vector<std::string>& missing() { return missing_; }

 private:
  fs::path images_dir_;
  fs::path project_dir_;
  std::unordered_set<std::string> copied_;
  std::vector<std::string> missing_;
};

// ---- The project folder -----------------------------------------------------------------------

// The destination with links resolved through its nearest existing ancestor (the rest appended and
// "." and ".." folded); none when not even the root resolves.
std::optional<fs::path> resolve_through_ancestor(const fs::path& destination) {
  std::error_code ec;
  fs::path probe = fs::absolute(destination, ec);
  if (ec) return std::nullopt;
  fs::path rest;
  while (true) {
    fs::path real = fs::canonical(probe, ec);
    if (!ec) return (real / rest).lexically_normal();
    if (!probe.has_relative_path()) return std::nullopt;
    rest = rest.empty() ? probe.filename() : probe.filename() / rest;
    probe = probe.parent_path();
  }
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// A research file's stored path, when it is a relative path without ".." that leads (links
// followed) to a file inside the project folder. A template or an older book may carry any path;
// only the book's own files are copied.
std::optional<fs::path> research_source(const fs::path& project_folder, const std::string& file_path) {
  const fs::path stored(file_path);
  if (stored.has_root_path()) return std::nullopt;
  for (const auto& part : stored) {
    if (part == "..") return std::nullopt;
  }
  std::error_code ec;
  fs::path real = fs::canonical(project_folder / stored, ec);
  if (ec) return std::nullopt;
  fs::path root = fs::canonical(project_folder, ec);
  if (ec || !is_within(real, root) || !fs::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

// The target name of a research file: the entry name with the source's extension, unless it ends
// with it already (in any case).
std::string research_target_name(const std::string& entry, const std::string& file_path) {
  std::string ext = fs::path(file_path).extension().string();
  if (ext.size() <= 1) return entry;
  if (entry.size() >= ext.size() && ascii_lower(entry.substr(entry.size() - ext.size())) == ascii_lower(ext)) return entry;
  return entry + ext;
}

struct FolderRun {
  const ChildMap& children;
  const fs::path& folder;  // the export's own folder
  const fs::path& project_folder;
  Pictures& pictures;
  ExportSummary& summary;
};

std::string document_file(const Document& doc, const std::string& link_prefix, Pictures& pictures) {
  std::string text = "# " + document::markdown_heading_text(tavlen::trimmed(doc.name)) + "\n\n";
  const std::string synopsis = tavlen::trimmed(doc.synopsis);
  if (!synopsis.empty()) {
    std::string_view rest = doc.synopsis;
    while (true) {
      auto end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      text += "> " + document::markdown_text(line) + "\n";
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    text += "\n";
  }
  std::size_t notes = 0;  // footnotes restart in every file
  const std::string markdown = tavlen::trimmed(pictures.markdown_of(doc, link_prefix, notes));
  if (!markdown.empty()) text += markdown + "\n";
  const std::string own_notes = tavlen::trimmed(doc.notes);
  if (!own_notes.empty()) text += "\n## Notes\n\n" + document::markdown_text(own_notes) + "\n";
  return text;
}

Status write_folder(FolderRun& run, const std::string& parent_id, const fs::path& target, std::size_t depth) {
  const auto& kids = children_of(run.children, parent_id);
  const std::size_t width = kids.size() >= 100 ? 3 : 2;
  std::string link_prefix;
  for (std::size_t i = 0; i < depth; ++i) link_prefix += "../";
  link_prefix += "images/";
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const Document& doc = *kids[i];
    const std::string entry = entry_name(i + 1, width, doc.name);
    if (doc.doc_type == "imported" && !doc.file_path.empty()) {
      auto source = research_source(run.project_folder, doc.file_path);
      if (source && copy_file_synced(*source, target / research_target_name(entry, doc.file_path))) {
        ++run.summary.files;
      } else {
        run.summary.missing.push_back(doc.name);
      }
      continue;
    }
    const bool kids_below = !children_of(run.children, doc.id).empty();
    // A folder with nothing of its own is only its folder; one with a synopsis or notes keeps them
    // in a file of its own, so nothing the author wrote is left out of the copy. So does one whose
    // folder's name cannot give its title back: the file's heading carries it, and the Markdown
    // import reads a file and a folder of one name as one document.
    const bool own_words = has_text(doc) || !tavlen::is_blank(doc.synopsis) || !tavlen::is_blank(doc.notes);
    if (own_words || !kids_below || !name_reads_back(doc.name)) {
      if (Status saved = save_export_file(target / (entry + ".md"), document_file(doc, link_prefix, run.pictures)); !saved) {
        return saved;
      }
      ++run.summary.documents;
    }
    if (kids_below) {
      const fs::path folder = target / entry;
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (ec == std::errc::filename_too_long) {
        return err("Could not write the book into " + path_text(run.folder) +
                   ": its binder is nested deeper than folders on this disk can go. Move some documents up a "
                   "level, then try again.");
      }
      if (ec) return err("Could not create " + path_text(folder) + ": " + system_message(ec));
      // One call a level: a level is a folder on disk, so the system's limit on a path's length
      // ends a deep binder's walk long before the call stack would.
      if (Status written = write_folder(run, doc.id, folder, depth + 1); !written) return written;
    }
  }
  return {};
}

// ---- The Draft as one Markdown file -----------------------------------------------------------

struct DraftRun {
  const std::vector<Document>& all;
  const std::optional<std::set<std::string>>& ids;
  Pictures& pictures;
  std::string link_prefix;
  std::size_t notes = 0;  // footnotes run on through the whole file
  std::size_t written = 0;
  std::string text;
};

// Depth first from the Draft, each document's heading one level below its parent's. The documents
// still to write are kept on a list of our own rather than the call stack, and the children of
// every document are found once, so a Draft nested thousands deep is written like a flat one.
void walk_draft(DraftRun& run, const std::string& draft_id) {
  const ChildMap children = children_of_all(run.all);
  struct Pending {
    const Document* doc;
    std::size_t depth;
  };
  std::vector<Pending> pending;
  std::unordered_set<std::string_view> met;  // a loop in the parent links is written once
  auto then_write = [&](std::string_view parent, std::size_t depth) {
    const auto& kids = children_of(children, parent);
    for (auto doc = kids.rbegin(); doc != kids.rend(); ++doc) pending.push_back(Pending{*doc, depth});
  };
  then_write(draft_id, 1);
  while (!pending.empty()) {
    const auto [doc, depth] = pending.back();
    pending.pop_back();
    if (doc->excluded_from_compile || doc->doc_type == "note" || !met.insert(doc->id).second) continue;
    if (!run.ids || run.ids->count(doc->id)) {
      run.text += std::string(std::min<std::size_t>(depth, 6), '#') + " " + document::markdown_heading_text(tavlen::trimmed(doc->name)) + "\n\n";
      const std::string markdown = tavlen::trimmed(run.pictures.markdown_of(*doc, run.link_prefix, run.notes));
      if (!markdown.empty()) run.text += markdown + "\n\n";
      ++run.written;
    }
    then_write(doc->id, depth + 1);
  }
}

// The Draft file's pictures folder, "{stem} images" beside it ("export" for a name without a stem).
fs::path draft_images_dir(const fs::path& output) {
  std::string stem = utf8_lossy(output.stem().string());
  if (stem.empty()) stem = "export";
  return (output.parent_path().empty() ? fs::path(".") : output.parent_path()) / (stem + " images");
}

struct Binder {
  std::vector<Document> all;
  binder::SystemFolderIds roots;
};

Result<Binder> read_binder(project::Database& db) {
  auto all = binder::get_all_documents(db);
  if (!all) return all.take_error();
  auto roots = binder::seed_system_folders(db);
  if (!roots) return roots.take_error();
  return Binder{std::move(*all), std::move(*roots)};
}

}  // namespace

void to_json(tavlen::Json& json, const ExportSummary& summary) {
  json = tavlen::Json::object();
  json["folder"] = summary.folder;
  json["documents"] = summary.documents;
  json["files"] = summary.files;
  json["images"] = summary.images;
  json["missing"] = summary.missing;
}

std::string safe_name(std::string_view name) {
  const std::string text = utf8_lossy(name);
  std::u32string chars = document::to_u32(tavlen::trim_white_space(text));
  for (char32_t& c : chars) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (control || std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos) c = U'-';
  }
  auto trims = [](char32_t c) { return c == U'.' || tavlen::is_white_space(c); };
  std::size_t start = 0, end = chars.size();
  while (start < end && trims(chars[start])) ++start;
  while (end > start && trims(chars[end - 1])) --end;
  chars = chars.substr(start, std::min(end - start, kMaxNameChars));
  std::string out;
  for (char32_t c : chars) append_utf8(out, c);
  if (out.empty()) return "Untitled";
  static constexpr std::array<std::string_view, 10> kReserved = {"CON",  "PRN",  "AUX",  "NUL",  "COM1",
                                                                 "COM2", "COM3", "LPT1", "LPT2", "LPT3"};
  std::string upper = out;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (std::find(kReserved.begin(), kReserved.end(), upper) != kReserved.end()) out += "_";
  return out;
}

Result<ExportSummary> export_project_folder(project::Database& db, const fs::path& project_folder,
                                            const fs::path& destination, const std::string& title) {
  std::error_code ec;
  auto resolved = resolve_through_ancestor(destination);
  fs::path project_real = fs::canonical(project_folder, ec);
  if (resolved && !ec && is_within(*resolved, project_real)) {
    return err("Choose a folder outside the project's own folder.");
  }
  // The book's own files are refused above, in the words of a folder.
  if (Status sound = tavlen::check_destination(destination, {}, tavlen::Destination::folder); !sound) {
    return sound.take_error();
  }
  const std::string base = safe_name(title) + " (Tavlen export " + local_date_today() + ")";
  // The export is written under a temporary name beside its own and renamed when whole: a crash
  // or a kill in the middle left a half folder that the import read back as the whole book.
  sweep_left_temporaries(destination, safe_name(title) + " (Tavlen export ");
  auto free_name = [&](fs::path from) {
    for (std::uint64_t k = 2; fs::exists(fs::symlink_status(from, ec)); ++k) {
      from = destination / (base + " " + std::to_string(k));
    }
    return from;
  };
  fs::path folder = free_name(destination / base);
  const fs::path staging = temporary_beside(folder);
  fs::create_directories(staging, ec);
  if (ec) return err("Could not create " + path_text(folder) + ": " + system_message(ec));

  auto failed = [&staging](std::string sentence) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return err(std::move(sentence));
  };
  auto binder = read_binder(db);
  if (!binder) return failed(binder.error());
  const ChildMap children = children_of_all(binder->all);
  Pictures pictures(staging / "images", project_folder);
  ExportSummary summary;
  FolderRun run{children, folder, project_folder, pictures, summary};
  const std::array<std::pair<const char*, const std::string*>, 3> roots = {{
      {"Draft", &binder->roots.draft_id},
      {"Research", &binder->roots.research_id},
      {"Notes", &binder->roots.notes_id},
  }};
  for (const auto& [name, id] : roots) {
    const fs::path target = staging / name;
    fs::create_directories(target, ec);
    if (ec) return failed("Could not create " + path_text(target) + ": " + system_message(ec));
    if (Status written = write_folder(run, *id, target, 1); !written) return failed(written.error());
  }
  // Another export may have taken the name meanwhile; the next free one is taken then.
  for (;;) {
    Status moved = move_into_place(staging, folder);
    if (moved) break;
    if (!fs::exists(fs::symlink_status(folder, ec))) {
      return failed("Could not create " + path_text(folder) + ": " + moved.error());
    }
    folder = free_name(folder);
  }
  summary.folder = path_text(folder);
  summary.images = pictures.copied_count();
  for (std::string& name : pictures.missing()) summary.missing.push_back(std::move(name));
  return summary;
}

Status export_draft_markdown(project::Database& db, const fs::path& project_folder, const fs::path& output,
                             const std::optional<std::set<std::string>>& ids) {
  auto binder = read_binder(db);
  if (!binder) return binder.take_error();
  const fs::path images = draft_images_dir(output);
  std::string link_prefix = utf8_lossy(images.filename().string());
  replace_all(link_prefix, " ", "%20");
  Pictures pictures(images, project_folder);
  DraftRun run{binder->all, ids, pictures, link_prefix + "/", 0, 0, {}};
  walk_draft(run, binder->roots.draft_id);
  if (run.written == 0) {
    return err(
        "No content found in the Draft folder. Notes and Research are excluded from export. Please add documents to "
        "Draft before compiling.");
  }
  std::string_view text = tavlen::trim_end_white_space(run.text);
  if (Status saved = save_export_file(output, std::string(text) + "\n"); !saved) {
    return err("Failed to write file: " + saved.error());
  }
  return {};
}

Result<std::string> draft_plain_text(project::Database& db, const std::optional<std::set<std::string>>& ids,
                                     bool omit_struck_text) {
  auto sections = ids ? compile::walk_draft_with_selection(db, *ids) : compile::walk_draft_with_config(db);
  if (!sections) return sections.take_error();
  if (omit_struck_text) compile::omit_struck_text(*sections, stats::get_count_footnotes(db).value_or(true));
  std::string text;
  for (const auto& section : *sections) {
    if (section.kind == "note" || section.kind == "folder") continue;
    text += section.title + "\n\n";
    const std::string body = tavlen::trimmed(document::to_plain_text(document::TiptapDoc::parse(section.content)));
    if (!body.empty()) text += body + "\n";
    text += kDocumentSeparator;
  }
  while (text.size() >= kDocumentSeparator.size() && std::string_view(text).substr(text.size() - kDocumentSeparator.size()) == kDocumentSeparator) {
    text.resize(text.size() - kDocumentSeparator.size());
  }
  return text + "\n";
}

Result<ExportSummary> export_project_markdown(project::AppState& state, const std::string& dest_dir) {
  auto found = state.project_folder();
  if (!found) return found.take_error();
  const fs::path project_folder = std::move(*found);
  const fs::path destination(dest_dir);
  std::lock_guard lock(state.db_mutex);
  std::string title;
  if (auto stored = project::get_project_title(state.db); stored && *stored && !tavlen::is_blank(**stored)) {
    title = **stored;
  } else {
    title = project_folder.has_filename() ? utf8_lossy(project_folder.filename().string()) : "Project";
  }
  return export_project_folder(state.db, project_folder, destination, title);
}

Status export_plain(project::AppState& state, const std::string& format, const std::string& output_path,
                    const std::optional<std::vector<std::string>>& include_ids, bool omit_struck_text) {
  if (include_ids && include_ids->empty()) return err(kNothingTicked);
  auto file = state.current_project_path();
  if (auto folder = project::project_folder_of(file.value_or(fs::path{})); !folder) return folder.take_error();
  const fs::path output(output_path);
  if (Status mine = project::check_export_destination(file, output); !mine) return mine;
  std::optional<std::set<std::string>> ids;
  if (include_ids) ids.emplace(include_ids->begin(), include_ids->end());
  if (format == "markdown") {
    const fs::path images = draft_images_dir(output);
    if (Status mine = project::check_export_destination(file, images, tavlen::Destination::folder); !mine) return mine;
    std::lock_guard lock(state.db_mutex);
    return export_draft_markdown(state.db, file->parent_path(), output, ids);
  }
  std::lock_guard lock(state.db_mutex);
  auto text = draft_plain_text(state.db, ids, omit_struck_text);
  if (!text) return text.take_error();
  return save_export_file(output, *text);
}

}  // namespace tavlen::exports
