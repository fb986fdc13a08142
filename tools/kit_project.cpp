// One build variant of a genre kit written into a fresh project and exported as a template:
// labels, statuses, custom fields, codex, plotlines, target, front matter, the beat chapters,
// back matter, "Kit notes" and the kit's style.
#include <algorithm>
#include <map>
#include <system_error>

#include "annotations/custom_fields.h"
#include "annotations/labels.h"
#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "codex/codex_sections.h"
#include "codex/codex_seeds.h"
#include "codex/codex_templates.h"
#include "common/ids.h"
#include "common/text.h"
#include "export/template_export.h"
#include "project/project_settings.h"
#include "project/stored_style.h"
#include "stats/goals.h"
#include "style/field_table.h"
#include "timeline/plotlines_markers.h"
#include "tools/genre_kits.h"
#include "tools/internal/document_record.h"

namespace tavlen::tools::genre_kits {

namespace fs = std::filesystem;

namespace {

// Starts from an empty array, so that a field without options is stored as "[]" and not as a JSON
// null.
Json text_array(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const auto& text : texts) array.push_back(text);
  return array;
}

// A kit note for the folder "Kit notes".
struct KitNote {
  std::string title;
  // Document JSON, stored as it is; Markdown has to go through md_json before it gets here.
  std::string content;
};

// The rank that orders a kit's own notes: the beat map first, then the conventions, then the
// revision checklist, then everything else.
int note_rank(const std::string& stem) {
  if (stem.starts_with("beat-map")) return 0;
  if (stem.starts_with("conventions")) return 1;
  if (stem.starts_with("revision-checklist")) return 2;
  return 3;
}

// A note file whose name ends "-literary" or "-memoir" belongs to that variant (and to the one
// without an outline, which serves both).
bool note_for_variant(const std::string& stem, const std::string& tag) {
  // The part after the last dash decides: "beat-map" gives "map" and serves all variants, while
  // "conventions-memoir" gives "memoir" and is kept for the tags "memoir" and "bring" alone. A
  // name without a dash is compared whole.
  const auto dash = stem.rfind('-');
  const std::string last = dash == std::string::npos ? stem : stem.substr(dash + 1);
  if (last != "literary" && last != "memoir") return true;
  return tag == last || tag == "bring";
}

// Reads the kit's notes that suit the variant, in the order they will have in the project. A kit
// without a "notes" folder is an error, not an empty list.
Result<std::vector<KitNote>> own_notes(const fs::path& kit_folder, const std::string& tag) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(kit_folder / "notes", ec);
  if (ec) return err(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return err(ec.message());
    const fs::path& path = it->path();
    if (path.extension() == ".md" && note_for_variant(path.stem().string(), tag)) files.push_back(path);
  }
  // Rank decides first and the name settles ties, so "conventions" comes before "a-tips", although
  // the alphabet would put it after.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    const std::string sa = a.stem().string(), sb = b.stem().string();
    return std::pair(note_rank(sa), sa) < std::pair(note_rank(sb), sb);
  });
  std::vector<KitNote> notes;
  for (const auto& file : files) {
    auto text = read(file);
    if (!text) return text.take_error();
    auto [title, body] = after_h1(strip_comments(*text));
    notes.push_back({title, md_json(body)});
  }
  return notes;
}

// Fills one fresh project from one kit. The setup steps record the ids they create and the later
// steps look them up by name, while place_pages sets aside the pages that kit_notes stores at the
// end. That makes the order in write() binding and an object good for a single call. It holds
// references, so the database and the kit must outlive it.
class KitWriter {
 public:
  KitWriter(project::Database& db, const KitProject& kit) : db_(db), kit_(kit) {}

  Status write(const project::Services& services) {
    auto roots = binder::seed_system_folders(db_);
    if (!roots) return roots.take_error();
    draft_ = roots->draft_id;
    if (Status done = codex::seed_default_codex_sections(db_); !done) return done;
    if (Status done = codex::seed_builtin_codex_templates(db_); !done) return done;
    if (Status done = project::set_project_title(db_, kit_.name); !done) return done;
    // Labels, statuses and custom fields come before the beats, because chapters refer to them by
    // the ids made here.
    if (Status done = labels(); !done) return done;
    if (Status done = statuses(); !done) return done;
    if (Status done = custom_fields(); !done) return done;
    if (Status done = codex_sections(); !done) return done;
    if (Status done = codex_templates(); !done) return done;
    for (const auto& plotline : kit_.setup.plotlines) {
      auto made = timeline::create_timeline_plotline(db_, plotline.name, plotline.color, std::nullopt);
      if (!made) return made.take_error();
    }
    stats::ManuscriptTarget target;
    target.target_words = kit_.setup.word_target;
    target.writing_days = "0,1,2,3,4,5,6";
    if (Status done = stats::set_manuscript_target_settings(db_, target); !done) return done;
    // Positions in the Draft are handed out in the order of these calls, so front matter, beats
    // and back matter must run in reading order.
    if (Status done = place_pages(kit_.front); !done) return done;
    if (kit_.outline) {
      if (Status done = lay_out_beats(kit_.outline->beats); !done) return done;
    }
    if (Status done = place_pages(kit_.back); !done) return done;
    // Runs after both calls of place_pages, since either may have set pages aside as notes.
    if (Status done = kit_notes(roots->research_id); !done) return done;
    auto style = kit_style(kit_.kit_folder);
    if (!style) return style.take_error();
    return project::save_project_style_value(db_, services, style::write_json_value(*style));
  }

 private:
  // Swaps the labels already in the project for the kit's own and remembers each new id by name,
  // so that lay_out_beats can turn a beat's label into an id.
  Status labels() {
    auto existing = annotations::get_labels(db_);
    if (!existing) return existing.take_error();
    for (const auto& label : *existing) {
      if (Status gone = annotations::delete_from_list(db_, annotations::ColourList::labels, label.id); !gone) return gone;
    }
    std::int32_t position = 0;
    for (const auto& label : kit_.setup.labels) {
      annotations::Label row{new_uuid(), label.name, label.color, position++};
      if (Status made = annotations::create_label(db_, row); !made) return made;
      label_ids_[label.name] = row.id;
    }
    return {};
  }

  // Replaces the statuses in the project with the kit's. The kit gives names without colours, so
  // all of them take the colour of the first status found, or a fixed one if there is none.
  Status statuses() {
    auto existing = annotations::get_statuses(db_);
    if (!existing) return existing.take_error();
    const std::string colour = existing->empty() ? "#8a8578" : existing->front().color;
    for (const auto& status : *existing) {
      if (Status gone = annotations::delete_status(db_, status.id); !gone) return gone;
    }
    std::int32_t position = 0;
    for (const auto& name : kit_.setup.statuses) {
      annotations::WorkflowStatus row{new_uuid(), name, colour, position++};
      if (Status made = annotations::create_status(db_, row); !made) return made;
      // New chapters start in the kit's first status; with no statuses in the kit this stays empty
      // and chapters are stored without one.
      if (!first_status_) first_status_ = row.id;
    }
    return {};
  }

  // Creates the kit's columns as custom fields and keeps their ids by name, which is how
  // lay_out_beats finds "Beat" and "Target %".
  Status custom_fields() {
    double position = 0;
    for (const auto& column : kit_.setup.columns) {
      annotations::CustomFieldDef def{new_uuid(), column.name, position++, column.field_type,
                                      text_array(column.options).dump()};
      if (Status made = annotations::create_custom_field_def(db_, def); !made) return made;
      field_ids_[column.name] = def.id;
    }
    return {};
  }

  Status codex_sections() {
    // A kit that names no sections keeps the default ones; a kit that names some replaces the
    // whole set.
    if (kit_.setup.codex_sections.empty()) return {};
    auto existing = codex::get_codex_sections(db_);
    if (!existing) return existing.take_error();
    for (const auto& section : *existing) {
      if (Status gone = codex::delete_codex_section(db_, section.id); !gone) return gone;
    }
    for (const auto& section : kit_.setup.codex_sections) {
      auto made = codex::create_codex_section(db_, section.name, section.icon);
      if (!made) return made.take_error();
    }
    return {};
  }

  // Adds the kit's sheets as template, sections and fields, in that order, since each level
  // carries the id of the one above. Built-in sheets stay unless a kit sheet has the same name.
  Status codex_templates() {
    auto existing = codex::get_codex_templates(db_);
    if (!existing) return existing.take_error();
    for (const auto& def : kit_.codex.templates) {
      // A kit sheet replaces the built-in one of the same name.
      for (const auto& old : *existing) {
        if (old.name != def.name) continue;
        if (Status gone = codex::delete_codex_template(db_, old.id); !gone) return gone;
      }
      const std::string id = new_uuid();
      if (Status made = codex::create_codex_template(db_, id, def.name); !made) return made;
      // Runs on across the sections of a sheet: if the first section has three fields, at 0 to 2,
      // the second one's fields start at 3.
      double field_position = 0;
      for (std::size_t s = 0; s < def.sections.size(); ++s) {
        const auto& section = def.sections[s];
        codex::CodexTemplateSection record{new_uuid(), id, section.name, static_cast<double>(s)};
        if (Status made = codex::create_codex_template_section(db_, record); !made) return made;
        for (const auto& field : section.fields) {
          codex::CodexTemplateField made_field{new_uuid(),       id,          field.label,
                                               field.field_type, text_array(field.options).dump(),
                                               field_position++, record.id};
          if (Status made = codex::create_codex_template_field(db_, made_field); !made) return made;
        }
      }
    }
    return {};
  }

  Status store(binder::Document doc) { return binder::create_document(db_, doc); }

  // Stores the pages as documents in the Draft, except those of kind "note".
  Status place_pages(const std::vector<Page>& pages) {
    for (const Page& page : pages) {
      // These are left for kit_notes and use up no position, so the pages around them stay
      // numbered without a gap.
      if (page.kind == "note") {
        note_pages_.push_back({page.title, page.content});
        continue;
      }
      binder::Document doc = new_doc(draft_, page.title, page.kind, page.content, counter_++);
      doc.notes = unwrap_lines(page.guidance);
      if (Status stored = store(std::move(doc)); !stored) return stored;
    }
    return {};
  }

  // Turns each beat into its placeholder chapters, inside a part document when the beat names one
  // and directly in the Draft otherwise. A beat with a chapter count of 0 adds none.
  Status lay_out_beats(const std::vector<Beat>& beats) {
    struct CurrentPart {
      std::string name, id;
      std::int32_t next_index = 0;
    };
    std::optional<CurrentPart> current;
    for (const Beat& beat : beats) {
      std::string parent = draft_;
      if (beat.part) {
        // A new part begins when the name differs from that of the last part, so beats of one part
        // must follow each other: "One", "Two", "One" makes three part documents. A beat without a
        // part in between does not end the current one.
        if (!current || current->name != *beat.part) {
          binder::Document part = new_doc(draft_, *beat.part, "part", blank(), counter_++);
          // The id is copied here because the record is moved away on the next line.
          current = CurrentPart{*beat.part, part.id, 0};
          if (Status stored = store(std::move(part)); !stored) return stored;
        }
        parent = current->id;
      }
      auto label = label_ids_.find(beat.label);
      // An unknown label stops the build, so a misspelt one in the outline is reported with its
      // beat instead of giving chapters without a label.
      if (label == label_ids_.end()) {
        return err("beat \"" + beat.title + "\" has label \"" + beat.label + "\", which setup.md doesn't define");
      }
      for (std::uint64_t i = 1; i <= beat.chapters; ++i) {
        // A beat "Trials" with three chapters gives "Trials (1 of 3)" to "Trials (3 of 3)"; with
        // one chapter it keeps its plain title.
        const std::string name = beat.chapters < 2 ? beat.title
                                                   : beat.title + " (" + std::to_string(i) + " of " +
                                                         std::to_string(beat.chapters) + ")";
        // Chapters in a part are numbered from 0 within it; those outside share the Draft's
        // counter with pages and parts.
        const std::int32_t position = current && beat.part ? current->next_index++ : counter_++;
        binder::Document chapter = new_doc(parent, name, "chapter", blank(), position);
        chapter.synopsis = beat.synopsis;
        chapter.notes = position_line(beat.position, kit_.setup.word_target) + "\n\n" + unwrap_lines(beat.notes);
        chapter.label_id = label->second;
        chapter.status_id = first_status_;
        // Kept for the custom field values, which are set after the record has been moved into the
        // store.
        const std::string id = chapter.id;
        if (Status stored = store(std::move(chapter)); !stored) return stored;
        // Both fields are optional: when the kit's setup has no column of that name, the value is
        // skipped without an error. All chapters of a beat get the same values.
        for (auto [field, value] : {std::pair{"Beat", &beat.title}, std::pair{"Target %", &beat.position}}) {
          auto found = field_ids_.find(field);
          if (found == field_ids_.end()) continue;
          if (Status set = annotations::set_document_custom_field_value(db_, id, found->second, *value); !set) {
            return set;
          }
        }
      }
    }
    return {};
  }

  // Gathers the notes first and then stores them in that order: the outline's introduction, the
  // kit's own notes, the pages set aside, the launch checklist and the guide to the codex sheets.
  Status kit_notes(const std::string& research_id) {
    std::vector<KitNote> notes;
    if (kit_.outline && !kit_.outline->intro.empty()) notes.push_back({"Start here", md_json(kit_.outline->intro)});
    auto own = own_notes(kit_.kit_folder, kit_.tag);
    if (!own) return own.take_error();
    notes.insert(notes.end(), own->begin(), own->end());
    notes.insert(notes.end(), note_pages_.begin(), note_pages_.end());
    auto [checklist_title, checklist_body] = after_h1(kit_.checklist);
    notes.push_back({checklist_title, md_json(checklist_body)});
    notes.push_back(
        {"Codex sheets: what goes where", md_json(codex_guide(kit_.codex.intro, kit_.codex.templates))});

    binder::Document folder = new_doc(research_id, "Kit notes", "folder", "", 0);
    // Copied before the move, as the notes need it as their parent. The folder is stored ahead of
    // them.
    const std::string folder_id = folder.id;
    if (Status stored = store(std::move(folder)); !stored) return stored;
    std::int32_t position = 0;
    for (auto& note : notes) {
      if (Status stored = store(new_doc(folder_id, note.title, "note", std::move(note.content), position++)); !stored) {
        return stored;
      }
    }
    return {};
  }

  project::Database& db_;
  const KitProject& kit_;
  std::string draft_;
  // The next free position directly under the Draft, shared by pages, parts and chapters without a
  // part.
  std::int32_t counter_ = 0;
  // From the names used in the kit's files to the ids created in this project. A name given twice
  // leads to the later id.
  std::map<std::string, std::string> label_ids_, field_ids_;
  std::optional<std::string> first_status_;
  // Pages of kind "note" from the front and back matter, waiting for kit_notes.
  std::vector<KitNote> note_pages_;
};

}  // namespace

binder::Document new_doc(const std::string& parent_id, const std::string& name, const std::string& doc_type,
                         std::string content, std::int32_t position) {
  return new_document_record(parent_id, name, doc_type, std::move(content), position);
}

// The content of a document with nothing in it yet: a doc holding one empty paragraph.
std::string blank() { return Json{{"type", "doc"}, {"content", Json::array({Json{{"type", "paragraph"}}})}}.dump(); }

// Builds the project in kit.project_folder and exports it to kit.template_path. The folder should
// be new, as build_variant makes it, because an existing database there would be opened and added
// to.
Status write_kit_project(const KitProject& kit, const project::Services& services) {
  std::error_code ec;
  fs::create_directories(kit.project_folder / "research" / "images", ec);
  if (ec) return err(ec.message());
  auto db = project::Database::open(kit.project_folder / "Kit.tavlen", services);
  if (!db) return db.take_error();
  if (Status written = KitWriter(*db, kit).write(services); !written) return written;
  // The export replaces an older template only with a whole new one, so a failed build keeps it.
  exports::TemplateManifest manifest{kit.name, kit.description, "Tavlen", exports::kTemplateAppVersion, 1};
  return exports::export_project_as_template(*db, services, kit.project_folder, kit.template_path, manifest, {});
}

}  // namespace tavlen::tools::genre_kits
