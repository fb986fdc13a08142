// The sample book's tool mode and the phases that write it: Draft, notes, research, Trash, codex,
// timeline and presets (the writing history is in seed_history.cpp).
#include "tools/seed_demo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <system_error>

#include "binder/document_create.h"
#include "binder/root_folders.h"
#include "binder/trash.h"
#include "codex/codex_entries.h"
#include "codex/entry_layout.h"
#include "codex/codex_seeds.h"
#include "common/app_paths.h"
#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/json.h"
#include "common/text.h"
#include "document/unicode_chars.h"
#include "platform/platform.h"
#include "project/prepared_folder.h"
#include "project/project_settings.h"
#include "project/stored_style.h"
#include "style/field_table.h"
#include "style/presets.h"
#include "style/project_style.h"
#include "timeline/plotlines_markers.h"
#include "timeline/timeline_events.h"
#include "timeline/timeline_settings.h"
#include "tools/internal/document_record.h"
#include "tools/internal/sample_content.h"
#include "tools/internal/seed_history.h"
#include "typeset/pdf_output.h"

namespace tavlen::tools::seed_demo {

namespace fs = std::filesystem;

namespace {

// "── {label} ───…": the label between two and `tail` box-drawing lines.
void phase(std::FILE* out, const char* label, int tail) {
  // The box-drawing character takes three bytes in UTF-8, so the tail is appended as a string in a
  // loop rather than built with the repeat constructor of std::string, which takes a single char.
  // The caller picks the tail length; nothing here measures the label.
  std::string line = "\u2500\u2500 ";
  line += label;
  line += ' ';
  for (int i = 0; i < tail; ++i) line += "\u2500";
  // The finished line goes in as an argument and not as the format, so a percent sign in a label
  // prints as itself.
  say(out, "%s\n", line.c_str());
}

// One failure that does not stop the run: printed and counted.
struct Failures {
  // Not changed by note() alone: the codex and writing history steps are handed this counter
  // directly, so it can grow without a call to note().
  std::size_t count = 0;
  std::FILE* out = stdout;  // progress lines; null: none
  void note(const std::string& line) {
    // Failures go to stderr whatever `out` is, so a run with null progress still reports them.
    std::fprintf(stderr, "%s\n", line.c_str());
    ++count;
  }
};

// Stores a document; answers its id, or none after the failure line "{what} failed: {why}".
std::optional<std::string> store(project::Database& db, binder::Document doc, const char* what, Failures& failures) {
  // A failure is reported and counted here, so callers only need to skip what depended on the
  // document. Counting it again at the call site would inflate the total.
  Status stored = binder::create_document(db, doc);
  if (!stored) {
    failures.note(std::string(what) + " failed: " + stored.error());
    return std::nullopt;
  }
  return doc.id;
}

// Works one character at a time, so an ampersand it has just written is not escaped again: "a < b
// & c" becomes "a &lt; b &amp; c". Quotes stay as they are, which suits element text; a value
// placed inside an attribute would need more.
std::string html_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// A saved web page on one line: its title in the head and as the heading, then its paragraphs.
std::string page_html(const WebPageSpec& page) {
  const std::string title = html_escaped(page.title);
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" +
                     title + "</h1>";
  for (const auto& paragraph : page.paragraphs) html += "<p>" + html_escaped(paragraph) + "</p>";
  return html + "</body></html>\n";
}

// Writes the sample's content, one public method per phase. Each phase prints a heading and a
// closing tally, and carries on past single failures by adding them to the shared Failures. The
// phases meet through the database: timeline() finds codex entries and documents by name, so
// draft() and codex() must run before it. The database and the Failures are held by reference and
// must outlive the object.
class Seeder {
 public:
  Seeder(project::Database& db, const fs::path& folder, Failures& failures)
      : db_(db), folder_(folder), failures_(failures) {}

  void draft(const std::string& draft_id) {
    phase(failures_.out, "Seeding Draft (parts/chapters/scenes)", 18);
    std::size_t parts = 0, chapters = 0, scenes = 0;
    std::uint64_t words = 0;
    // Sibling positions advance on each attempt, stored or not. If the second of three parts
    // fails, the others keep 0 and 2, so their order holds and no number is used twice. Chapters
    // and scenes count the same way, starting again at 0 under each parent.
    std::int32_t p = 0;
    for (const PartSpec& part : draft_parts()) {
      auto part_id = store(db_, new_document(draft_id, part.title, "part", R"({"type":"doc","content":[{"type":"paragraph"}]})", p++),
                           "create part", failures_);
      // A part that failed takes its chapters with it: they would hang on an id that names nothing.
      if (!part_id) continue;
      ++parts;
      std::int32_t c = 0;
      for (const ChapterSpec& chapter : part.chapters) {
        // A chapter carries its own prose only when it has no scenes. With scenes its content is
        // an empty string, and the text sits in the scene documents below it.
        const std::string content = chapter.scenes.empty() ? doc_json(chapter.paragraphs) : std::string();
        auto chapter_id = store(db_, new_document(*part_id, chapter.title, "chapter", content, c++), "create chapter",
                                failures_);
        // Without a chapter id the scenes would have no parent, so they are passed over; store()
        // has already counted the failure.
        if (!chapter_id) continue;
        ++chapters;
        words += word_count(chapter.paragraphs);
        std::int32_t s = 0;
        for (const SceneSpec& scene : chapter.scenes) {
          // Scene words are added only once the scene is stored, so a failed scene adds to neither
          // tally.
          if (store(db_, new_document(*chapter_id, scene.title, "scene", doc_json(scene.paragraphs), s++),
                    "create scene", failures_)) {
            ++scenes;
            words += word_count(scene.paragraphs);
          }
        }
      }
    }
    // The cast matches %llu on each platform, since std::uint64_t may be unsigned long on one and
    // unsigned long long on another.
    say(failures_.out, "  %zu parts, %zu chapters, %zu scenes, ~%llu words of draft prose\n", parts, chapters, scenes,
                static_cast<unsigned long long>(words));
  }

  void notes_phase(const std::string& notes_id) {
    phase(failures_.out, "Seeding Notes", 43);
    std::size_t stored = 0;
    std::int32_t position = 0;
    for (const TextSpec& note : notes()) {
      if (store(db_, new_document(notes_id, note.title, "note", doc_json(note.paragraphs), position++), "create note",
                failures_)) {
        ++stored;
      }
    }
    say(failures_.out, "  %zu notes\n", stored);
  }

  void research(const std::string& research_id, const fonts::FontCache* font_cache, engine::EngineHost* engine) {
    phase(failures_.out, "Seeding Research (PDFs + web pages)", 21);
    // Holds only the folders that were stored. A missing key is how the two loops below learn that
    // a folder failed, and they then skip its items without a second report.
    std::map<ResearchFolder, std::string> folders;
    std::int32_t position = 0;
    for (auto [key, name] : {std::pair{ResearchFolder::historical, "Historical Reference"},
                             std::pair{ResearchFolder::world, "World Notes"}}) {
      if (auto id = store(db_, new_document(research_id, name, "folder", "", position++), "create research folder",
                          failures_)) {
        folders[key] = *id;
      }
    }
    std::size_t pages = 0, pdfs = 0;
    std::int32_t page_number = 0;
    for (const WebPageSpec& page : web_pages()) {
      // The index is taken before any check can skip the page, so a page keeps its place in
      // web_pages() even when earlier ones fail. The count runs across both folders, so the
      // numbers within one folder may have gaps while their order still holds.
      const std::int32_t index = page_number++;
      auto folder = folders.find(page.folder);
      if (folder == folders.end()) continue;  // its folder failed, and has been counted
      // A fresh UUID names the file, so neither characters in the title nor two equal titles can
      // affect the path.
      const std::string file_name = new_uuid() + ".html";
      // The file is written before its document is created. If the write fails the page is
      // skipped, so no record is made that points to a file that was not written.
      if (Status written = write_file_atomic(folder_ / "research" / "pages" / file_name, page_html(page)); !written) {
        failures_.note("write webpage snapshot failed: " + written.error());
        continue;
      }
      binder::Document doc = new_document(folder->second, page.title, "imported", "", index);
      // Stored relative to the project folder and with forward slashes, the same form
      // relative_to_folder() gives the PDFs.
      doc.file_path = "research/pages/" + file_name;
      doc.file_type = "webpage";
      doc.mime_type = "text/html";
      doc.source_url = std::string(kWebHost) + page.path;
      if (store(db_, std::move(doc), "create webpage doc", failures_)) ++pages;
    }
    // Without an engine (the guided tour's book) the typeset PDFs are left out.
    static const std::vector<ResearchPdfSpec> kNone;
    for (const ResearchPdfSpec& item : engine ? research_pdfs() : kNone) {
      auto folder = folders.find(item.folder);
      if (folder == folders.end()) continue;
      const fs::path pdf = folder_ / "research" / "files" / (new_uuid() + ".pdf");
      // Typesetting comes before the document record for the same reason as with the web pages: a
      // failed build leaves no record behind.
      if (Status built = typeset_research(item, pdf, font_cache, engine); !built) {
        failures_.note("PDF research doc compile failed for '" + item.title + "': " + built.error());
        continue;
      }
      auto count = binder::count_children(db_, folder->second);
      binder::Document doc = new_document(folder->second, item.title, "imported", "", count ? *count : 0);
      doc.file_path = relative_to_folder(pdf);
      doc.file_type = "pdf";
      doc.mime_type = "application/pdf";
      if (store(db_, std::move(doc), "create pdf doc", failures_)) ++pdfs;
    }
    say(failures_.out, "  %zu research folders, %zu web page snapshots, %zu compiled research PDFs\n", folders.size(), pages,
                pdfs);
  }

  void trash(const SeedIds& ids) {
    phase(failures_.out, "Seeding Trash", 44);
    std::vector<binder::Document> docs;
    std::int32_t position = 0;
    for (const TextSpec& item : trashed()) {
      // Items start as children of Draft and are then moved by trash_document(), so they reach
      // Trash the way a document does when it is thrown away, not by being created there.
      docs.push_back(new_document(ids.draft, item.title, item.doc_type, doc_json(item.paragraphs), position++));
    }
    std::size_t in_trash = 0;
    for (binder::Document& doc : docs) {
      // The name is copied first because the document is moved into store() on the next line, and
      // the failure message further down still needs it.
      const std::string name = doc.name;
      auto id = store(db_, std::move(doc), "create trash-bound doc", failures_);
      if (!id) continue;
      if (Status moved = binder::trash_document(db_, *id, ids.trash); !moved) {
        failures_.note("trash_document failed for '" + name + "': " + moved.error());
        continue;
      }
      ++in_trash;
    }
    say(failures_.out, "  %zu items in Trash\n", in_trash);
  }

  void codex() {
    phase(failures_.out, "Seeding Codex (12 entries)", 31);
    std::map<std::string, std::size_t> by_section;
    std::size_t entries = 0;
    for (const CodexEntrySpec& entry : codex_entries()) {
      // add_codex_entry() prints and counts its own failures through the counter passed here, so a
      // false result needs no note. True means that the entry exists, even if some of its sections
      // or fields failed.
      if (add_codex_entry(db_, entry, failures_.count)) {
        ++entries;
        ++by_section[entry.section_id];
      }
    }
    // Looking up a section with no entries inserts a zero, so the line prints even when a whole
    // section failed. The entries shown as lore are those with the section id "custom".
    say(failures_.out, "  %zu Codex entries (%zu characters, %zu locations, %zu items, %zu lore)\n", entries,
                by_section["character"], by_section["location"], by_section["item"], by_section["custom"]);
  }

  void timeline() {
    phase(failures_.out, "Seeding Timeline (plotlines + events)", 20);
    if (Status set = timeline::set_timeline_unit_label(db_, "Day"); !set) {
      failures_.note("set_timeline_unit_label failed: " + set.error());
    }
    // Name-to-id tables read back from the database, because the specs refer to entries and
    // chapters by name. Where two documents share a name, the one later in the list wins, so a
    // chapter that events link to needs a name no other document has. If a listing fails its table
    // stays empty, and the plotlines and events are made without those links.
    std::map<std::string, std::string> entry_ids, document_ids;
    if (auto entries = codex::get_codex_entries(db_)) {
      for (const auto& entry : *entries) entry_ids[entry.name] = entry.id;
    }
    if (auto docs = binder::get_all_documents(db_)) {
      for (const auto& doc : *docs) document_ids[doc.name] = doc.id;
    }
    // Answers none both for a spec that names nothing and for a name that was not found, so a link
    // that cannot be made is left out and the plotline or event is still created.
    auto find = [](const std::map<std::string, std::string>& ids,
                   const std::optional<std::string>& name) -> std::optional<std::string> {
      if (!name) return std::nullopt;
      auto found = ids.find(*name);
      if (found == ids.end()) return std::nullopt;
      return found->second;
    };

    // Runs parallel to plotlines(), because events refer to a plotline by its index there. A
    // failed plotline leaves an empty string in its slot: if the second of three fails, the list
    // is {id, "", id}, and an event with index 2 still gets the third one.
    std::vector<std::string> plotline_ids;
    for (const PlotlineSpec& spec : plotlines()) {
      auto made = timeline::create_timeline_plotline(db_, spec.name, spec.colour, find(entry_ids, spec.entry));
      if (!made) {
        failures_.note("create_timeline_plotline failed for '" + spec.name + "': " + made.error());
        plotline_ids.emplace_back();
        continue;
      }
      plotline_ids.push_back(made->id);
    }
    std::size_t events_made = 0;
    for (const EventSpec& spec : events()) {
      timeline::EventFields fields;
      fields.title = spec.title;
      fields.description = spec.description;
      fields.story_sort_key = spec.sort_key;
      fields.end_sort_key = spec.end_key;
      // Three conditions, in this order: the event names a plotline, the index lies within the
      // list, and that plotline was created. Otherwise the event is stored without a plotline.
      if (spec.plotline && *spec.plotline < plotline_ids.size() && !plotline_ids[*spec.plotline].empty()) {
        fields.plotline_id = plotline_ids[*spec.plotline];
      }
      fields.document_id = find(document_ids, spec.chapter);
      // The linked ids travel as the text of a JSON array. Names that were not found are dropped,
      // and an event that links nothing gets "[]".
      Json linked = Json::array();
      for (const auto& name : spec.entries) {
        if (auto id = find(entry_ids, name)) linked.push_back(*id);
      }
      fields.linked_entry_ids = linked.dump();
      auto made = timeline::create_timeline_event(db_, fields);
      if (!made) {
        failures_.note("create_timeline_event failed for '" + spec.title + "': " + made.error());
        continue;
      }
      ++events_made;
    }
    std::size_t markers = 0;
    for (const PeriodSpec& spec : periods()) {
      auto made = timeline::create_timeline_marker(db_, spec.label, spec.start_key, spec.end_key, spec.colour);
      if (!made) {
        failures_.note("create_timeline_marker failed for '" + spec.label + "': " + made.error());
        continue;
      }
      ++markers;
    }
    // Counts the filled slots, since the size of the list also includes the placeholders of failed
    // plotlines.
    const std::size_t plotlines_made =
        std::count_if(plotline_ids.begin(), plotline_ids.end(), [](const std::string& id) { return !id.empty(); });
    say(failures_.out, "  %zu plotlines, %zu timeline events, %zu periods\n", plotlines_made, events_made, markers);
  }

  // Unlike the other phases this one writes to the application's data folder and not to the
  // project, so the presets are there for other books too. That is why seed_into() makes it
  // optional.
  void style_presets() {
    phase(failures_.out, "Writing app-wide Styler presets", 26);
    // The lambda lets each step return its error early, with one place below that reports it.
    // Non-fatal means that the run goes on; the failure is still counted, and run() then exits
    // with 1.
    Status written = [&]() -> Status {
      auto data_dir = app_paths::app_data_dir();
      if (!data_dir) return data_dir.take_error();
      // The library's own reader and writer: a file this version cannot read keeps its safety copy.
      auto library = style::read_presets(*data_dir);
      if (!library) return library.take_error();
      for (const PresetSpec& spec : presets()) {
        // Presets are matched by name, so seeding again adds no second copy, and a preset that
        // already has the name keeps its settings. The check also covers those added earlier in
        // this loop.
        bool present = false;
        for (const auto& preset : *library) present = present || preset.name == spec.name;
        if (present) continue;
        style::StylePreset preset;
        preset.id = new_uuid();
        preset.name = spec.name;
        preset.config.colors.text = spec.text;
        preset.config.colors.bg = spec.background;
        preset.config.colors.heading = spec.heading;
        preset.config.colors.accent = spec.accent;
        preset.config.chapter_header.sink_pct = spec.sink_pct;
        preset.config.book_metadata = style::BookMetadata{};
        preset.created_at = now_rfc3339();
        library->push_back(std::move(preset));
      }
      // The library is written once, after the loop, with the presets it already held followed by
      // the new ones.
      if (Status saved = style::write_presets(*data_dir, *library); !saved) return saved;
      auto path = style::presets_path(*data_dir);
      say(failures_.out, "  style presets in %s\n", path ? path_text(*path).c_str() : path_text(*data_dir).c_str());
      return {};
    }();
    if (!written) failures_.note("style preset seeding failed (non-fatal): " + written.error());
  }

 private:
  std::string relative_to_folder(const fs::path& file) const {
    // Purely lexical, without touching the disk. With the folder /b/book, the file
    // /b/book/research/files/x.pdf becomes research/files/x.pdf.
    const fs::path relative = file.lexically_relative(folder_);
    // An empty result means that no relative path exists, and a leading ".." that the file lies
    // outside the folder; in both cases the path is kept as given. The empty test must come first,
    // because the second one dereferences the first element.
    std::string text = relative.empty() || *relative.begin() == ".." ? path_text(file) : path_text(relative);
    // Backslashes become slashes so that the stored path reads the same on each platform.
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
    return text;
  }

  Status typeset_research(const ResearchPdfSpec& item, const fs::path& pdf, const fonts::FontCache* font_cache,
                          engine::EngineHost* engine) {
    if (!engine) return err(std::string(engine::kNoHost));
    // The item is typeset as a book of a single section that opens a chapter, so it passes through
    // the same PDF builder as an export.
    compile::Section section;
    section.id = "research-note";
    section.title = item.title;
    section.content = doc_json(item.paragraphs);
    section.kind = "chapter";
    section.word_count = static_cast<std::uint32_t>(word_count(item.paragraphs));
    section.opens_chapter = true;
    section.show_heading = true;
    section.role = compile::SectionRole::body_chapter;

    compile::CompileRequest request;
    request.format = compile::ExportFormat::pdf;
    request.target = compile::ExportTarget::print;
    request.theme_id = "default";
    request.output_path = path_text(pdf);
    request.metadata.title = item.title;
    request.metadata.author = "Research Notes";
    request.metadata.language = "en";
    request.metadata.is_fiction = true;
    request.options.project_mode = "fiction";
    request.options.include_toc = true;
    request.options.paper_size = bookparts::PaperSize::a4;
    style::ProjectStyleConfig style;
    style.print_specs.running_headers = false;
    style.print_specs.page_numbers = false;
    // The style is passed twice, in the request and as an argument of its own. Changes to it
    // belong above this line, or the two would differ.
    request.theme_config = style;
    auto built =
        typeset::build_pdf_to_standard(request, {section}, style, font_cache, typeset::PdfStandard::none, *engine);
    if (!built) return built.take_error();
    return {};
  }

  project::Database& db_;
  // The folder is the Seeder's own copy, unlike its two neighbours, which are references.
  fs::path folder_;
  Failures& failures_;
};

// The parent folder of the sample: the argument, else the XDG documents folder, else
// "$HOME/Documents", else the working folder.
fs::path parent_folder(const std::vector<std::string>& args) {
  if (!args.empty()) return fs::path(args[0]);
  if (auto documents = platform::user_documents_dir()) return *documents;
  // HOME is tested for null before it is read. An unset, empty or non-UTF-8 value falls through to
  // the working folder.
  if (const char* home = std::getenv("HOME"); home && *home && is_valid_utf8(home)) {
    return fs::path(home) / "Documents";
  }
  return fs::path(".");
}

}  // namespace

binder::Document new_document(const std::string& parent_id, const std::string& name, const std::string& doc_type,
                              std::string content, std::int32_t position) {
  return new_document_record(parent_id, name, doc_type, std::move(content), position);
}

// Each string becomes one paragraph node with one text node, so {"a"} gives a doc whose content is
// [{"type":"paragraph","content":[{"type":"text","text":"a"}]}], apart from key order. An empty
// list gives a doc with an empty content array.
std::string doc_json(const std::vector<std::string>& paragraphs) {
  Json content = Json::array();
  for (const auto& text : paragraphs) {
    content.push_back(Json{{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}});
  }
  return Json{{"type", "doc"}, {"content", std::move(content)}}.dump();
}

// Counts the steps from white space into a word, so runs of spaces and spaces at either end add
// nothing: "  two  words " gives 2. The flag starts afresh for each paragraph, which keeps the
// last word of one and the first of the next apart.
std::uint64_t word_count(const std::vector<std::string>& paragraphs) {
  std::uint64_t words = 0;
  for (const auto& text : paragraphs) {
    bool in_word = false;
    for (std::size_t i = 0; i < text.size();) {
      // next_char() moves the index on, which is why the loop header has no step. It reads a whole
      // character at a time, so white space outside ASCII is recognised too.
      const bool space = tavlen::is_white_space(document::next_char(text, i));
      if (!space && !in_word) ++words;
      in_word = !space;
    }
  }
  return words;
}

// Works from the top down, because each level needs the id of the one above: the entry, then its
// sections, then their fields. The field values go in last, in a single update. Only a failure to
// create the entry itself returns false; later failures are printed and added to failed_steps.
bool add_codex_entry(project::Database& db, const CodexEntrySpec& entry, std::size_t& failed_steps) {
  auto fail = [&](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    ++failed_steps;
  };
  auto made = codex::create_codex_entry(db, entry.section_id, entry.name);
  if (!made) {
    fail("create_codex_entry failed for '" + entry.name + "': " + made.error());
    return false;
  }
  // Collects the values under the ids of their fields, not their labels, so two fields with the
  // same label do not overwrite each other.
  Json values = Json::object();
  for (std::size_t s = 0; s < entry.sections.size(); ++s) {
    const EntrySectionSpec& spec = entry.sections[s];
    // The loop index becomes the sort position: 0.0, 1.0, 2.0 and so on. A section that fails
    // leaves a gap, and its fields are skipped because their section id would name nothing.
    codex::CodexEntrySection section{new_uuid(), made->id, spec.title, static_cast<double>(s), std::nullopt};
    if (Status stored = codex::create_codex_entry_section(db, section); !stored) {
      fail("create_codex_entry_section failed for '" + entry.name + "' / '" + spec.title + "': " + stored.error());
      continue;
    }
    for (std::size_t f = 0; f < spec.fields.size(); ++f) {
      const FieldSpec& field = spec.fields[f];
      codex::CodexEntryField record{new_uuid(), section.id, field.label, field.field_type, "[]", static_cast<double>(f),
                                    std::nullopt};
      if (Status stored = codex::create_codex_entry_field(db, record); !stored) {
        fail("create_codex_entry_field failed for '" + entry.name + "' / '" + field.label + "': " + stored.error());
        continue;
      }
      // Reached only when the field was stored, so the values hold no key for a field that does
      // not exist.
      values[record.id] = field.value;
    }
  }
  Json aliases = Json::array();
  for (const auto& alias : entry.aliases) aliases.push_back(alias);
  if (Status updated =
          codex::update_codex_entry(db, made->id, entry.name, aliases.dump(), std::nullopt, values.dump(), std::nullopt);
      !updated) {
    fail("update_codex_entry failed for '" + entry.name + "': " + updated.error());
  }
  return true;
}

// Lays the base that seed_into() builds on. Only a failure to create the system folders ends it,
// since their ids are what everything else hangs on; the other steps are counted and passed over.
Result<Seeded> seed_empty(project::Database& db, const std::string& title) {
  auto roots = binder::seed_system_folders(db);
  if (!roots) return err("seed_system_folders failed: " + roots.error());
  Failures failures;
  if (Status seeded = codex::seed_default_codex_sections(db); !seeded) {
    failures.note("seed_default_codex_sections failed: " + seeded.error());
  }
  if (Status seeded = codex::seed_builtin_codex_templates(db); !seeded) {
    failures.note("seed_builtin_codex_templates failed: " + seeded.error());
  }
  if (Status titled = project::set_project_title(db, title); !titled) {
    failures.note("set_project_title failed: " + titled.error());
  }
  // The ids are filled by position, so their order here must match the order of the fields in
  // SeedIds.
  return Seeded{{roots->draft_id, roots->notes_id, roots->research_id, roots->trash_id}, failures.count};
}

namespace {

// The book's particulars in its design, over whatever design it holds: the title page, the
// running heads and every export's metadata read them from there. A novel, written this year.
Status write_particulars(project::Database& db) {
  auto stored = project::read_project_style_text(db);
  if (!stored) return stored.take_error();
  // A project with no stored design starts from the default style written as JSON. Parsing runs
  // with exceptions off, so broken text gives a value that is not an object and ends in the error
  // below, with the stored text left unchanged.
  Json design = *stored ? Json::parse(**stored, nullptr, false) : style::write_json_value(style::ProjectStyleConfig{});
  if (!design.is_object()) return err("the stored book design is not JSON");
  // Indexing adds a null member when the key is absent, and the next line turns that into an
  // object. Other keys of the design, and other members already in this object, are kept.
  Json& particulars = design["book_metadata"];
  if (!particulars.is_object()) particulars = Json::object();
  particulars["title"] = kSampleBook.title;
  particulars["subtitle"] = kSampleBook.subtitle;
  particulars["author"] = kSampleBook.author;
  particulars["language"] = kSampleBook.language;
  // An RFC 3339 time starts with its four-digit year. The year is stored as a string, not a
  // number.
  particulars["year"] = now_rfc3339().substr(0, 4);
  particulars["is_fiction"] = true;
  return project::write_project_style_text(db, design.dump());
}

}  // namespace

// Fills a prepared project from start to finish. An error comes back only when seed_empty() fails;
// after that each failure is counted, and the total is returned with the folder ids.
Result<Seeded> seed_into(project::Database& db, const fs::path& project_folder, const std::string& title,
                         bool presets, const fonts::FontCache* font_cache, engine::EngineHost* engine,
                         std::FILE* progress) {
  auto empty = seed_empty(db, title);
  if (!empty) return empty.take_error();
  // Starts from the failures seed_empty() has already counted, so the total covers both stages.
  // The Seeder and the history steps add to this same object.
  Failures failures{empty->failed_steps, progress};
  if (Status written = write_particulars(db); !written) failures.note("writing the book's particulars failed: " + written.error());
  const SeedIds& ids = empty->ids;
  Seeder seeder(db, project_folder, failures);
  seeder.draft(ids.draft);
  seeder.notes_phase(ids.notes);
  seeder.research(ids.research, font_cache, engine);
  seeder.trash(ids);
  seeder.codex();
  seeder.timeline();
  // The days written by the activity step are the input of the sessions step, so these two calls
  // keep their order.
  const std::vector<WrittenDay> days = seed_writing_activity(db, failures.count, failures.out);
  seed_writing_sessions(db, days, failures.count, failures.out);
  if (presets) seeder.style_presets();
  return Seeded{ids, failures.count};
}

int run(const std::vector<std::string>& args, const epub_validate::ToolWorld& world) {
  const fs::path folder = parent_folder(args) / project::kSampleTitle;
  const fs::path project_file = folder / (std::string(project::kSampleTitle) + ".tavlen");
  std::error_code ec;
  // With the error code overload a failed check reads as "not there" and does not throw. The test
  // comes before anything is written, so a second run with the same parent folder stops here and
  // leaves the existing sample as it is.
  if (fs::exists(project_file, ec)) {
    std::fprintf(stderr, "A sample project already exists at %s.\n", path_text(project_file).c_str());
    return 1;
  }
  auto db = project::prepare_project(folder, project_file, world.services);
  if (!db) {
    std::fprintf(stderr, "%s\n", db.error().c_str());
    return 1;
  }
  // The builder may be unset, which gives a null cache. This variable owns the cache and must live
  // until seed_into() returns, since that call gets only the raw pointer.
  const auto font_cache = world.build_font_cache ? world.build_font_cache() : nullptr;
  auto seeded = seed_into(*db, folder, project::kSampleTitle, true, font_cache.get(), world.writers.engines.exports);
  if (!seeded) {
    std::fprintf(stderr, "%s\n", seeded.error().c_str());
    return 1;
  }
  std::printf("\nDemo project ready:\n  %s\nOpen it from Tavlen's home screen (Open Project) or double-click the .tavlen file.\n",
              path_text(project_file).c_str());
  // Flushed so that the message on stdout comes out before the failure count on stderr when both
  // go to the same place.
  std::fflush(stdout);
  // The project stays on disk even if some steps failed, but the exit code is 0 only when none
  // did, so a script can tell a complete sample from a partial one.
  if (seeded->failed_steps > 0) {
    std::fprintf(stderr, "%zu step(s) failed\n", seeded->failed_steps);
    return 1;
  }
  return 0;
}

}  // namespace tavlen::tools::seed_demo
