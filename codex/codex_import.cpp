// Importing codex entries from another book: opening it through an upgraded temporary copy,
// reading and matching its entries, the preview, and the copy of the chosen entries.
#include "codex/codex_import.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <utility>

#include "codex/codex_upgrades.h"
#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/json_read.h"
#include "common/text.h"
#include "pictures/image_names.h"
#include "pictures/picture_lookup.h"
#include "project/project_settings.h"
#include "project/services.h"
#include "project/sql_params.h"

namespace tavlen::codex {

namespace fs = std::filesystem;
using project::Database;
using project::Statement;
namespace sql = project::sql;

namespace {

constexpr const char* kChooseBook = "Choose a Tavlen book (a .tavlen file).";
constexpr const char* kSameBook = "That is the book you have open. Choose another book in the series.";
constexpr const char* kNotABook = "That file isn't a Tavlen book.";

void remove_copy(const fs::path& copy) {
  std::error_code ignored;
  fs::remove(copy, ignored);
  fs::remove(fs::path(copy.native() + "-journal"), ignored);
}

bool has_book_extension(const fs::path& path) {
  const std::string ext = path.extension().native();
  if (!is_valid_utf8(ext) || ext.size() != 7) return false;
  static constexpr std::string_view kWanted = ".tavlen";
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kWanted[i]) return false;
  }
  return true;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ea;
  std::error_code eb;
  const fs::path ca = fs::canonical(a, ea);
  const fs::path cb = fs::canonical(b, eb);
  if (!ea && !eb) return ca == cb;
  return a == b;
}

// The book's title when it has more than white space, else the chosen file's stem.
std::string book_title(Database& copy, const fs::path& chosen) {
  auto title = project::get_project_title(copy);
  if (title && *title && !tavlen::trim_white_space(**title).empty()) return **title;
  if (!chosen.has_filename()) return "";
  return utf8_lossy(chosen.stem().native());
}

// The tables `exists` may look in; the name never comes from outside.
enum class Table { sections, entries, template_sections, template_fields };

Result<bool> exists(Database& db, Table table, const std::string& id) {
  const char* query = "SELECT 1 FROM codex_sections WHERE id=?1";
  switch (table) {
    case Table::sections: break;
    case Table::entries: query = "SELECT 1 FROM codex_entries WHERE id=?1"; break;
    case Table::template_sections: query = "SELECT 1 FROM codex_template_sections WHERE id=?1"; break;
    case Table::template_fields: query = "SELECT 1 FROM codex_template_fields WHERE id=?1"; break;
  }
  auto found = sql::first_int(db, query, {std::string_view(id)});
  if (!found) return found.take_error();
  return found->has_value();
}

// The first row's column 0 as text; none when there is no row.
Result<std::optional<std::string>> first_text(Statement& stmt, const char* name) {
  auto row = stmt.step();
  if (!row) return row.take_error();
  if (!*row) return std::optional<std::string>();
  auto text = sql::utf8_text_column(stmt, 0, name);
  if (!text) return text.take_error();
  return std::optional<std::string>(std::move(*text));
}

Result<std::optional<std::string>> first_text(Database& db, std::string_view query,
                                              std::initializer_list<sql::Param> params, const char* name) {
  auto stmt = sql::prepare(db, query, params);
  if (!stmt) return stmt.take_error();
  return first_text(*stmt, name);
}

// Columns 0, 1, 2 ... as valid UTF-8 text into the fields, in order; the first bad value is the answer.
Status utf8_columns(const Statement& row, std::initializer_list<sql::TextField> fields) {
  int column = 0;
  for (const sql::TextField& f : fields) {
    auto text = sql::utf8_text_column(row, column++, f.name);
    if (!text) return text.take_error();
    *f.field = std::move(*text);
  }
  return {};
}

// An entry from its row of small columns (id, entry_type, name, aliases, portrait_path, created_at,
// template_id) and its values text, read by its id through `values`.
Result<SrcEntry> src_entry_from_row(const Statement& row, Statement& values) {
  SrcEntry e;
  auto take = [&](const Statement& from, int column, const char* name, std::string& out) -> Status {
    auto text = sql::utf8_text_column(from, column, name);
    if (!text) return text.take_error();
    out = std::move(*text);
    return {};
  };
  auto take_opt = [&](int column, const char* name, std::optional<std::string>& out) -> Status {
    auto text = sql::optional_utf8_text_column(row, column, name);
    if (!text) return text.take_error();
    out = std::move(*text);
    return {};
  };
  auto take_values = [&]() -> Status {
    values.reset();
    values.bind_text(1, e.id);
    auto found = values.step();
    if (!found) return found.take_error();
    if (!*found) return err("The values of codex entry " + e.id + " could not be read.");
    return take(values, 0, "fields", e.fields);
  };
  // The list is run in its order: the values are looked up once the id is read.
  for (Status s : {take(row, 0, "id", e.id), take(row, 1, "entry_type", e.entry_type), take(row, 2, "name", e.name),
                   take(row, 3, "aliases", e.aliases), take_opt(4, "portrait_path", e.portrait_path), take_values(),
                   take(row, 5, "created_at", e.created_at), take_opt(6, "template_id", e.template_id)}) {
    if (!s) return s.take_error();
  }
  return e;
}

}  // namespace

SourceBook::~SourceBook() {
  db.reset();
  if (copy_path) remove_copy(*copy_path);
}

Result<std::unique_ptr<SourceBook>> open_source(const fs::path& chosen, const std::optional<fs::path>& open_book) {
  if (!has_book_extension(chosen)) return err(kChooseBook);
  if (open_book && !open_book->empty() && same_file(chosen, *open_book)) return err(kSameBook);
  // SQLite would wait for good on a named pipe in the book's place.
  if (Status regular = check_regular_file(chosen); !regular) return regular.take_error();

  auto book = std::make_unique<SourceBook>();
  {
    auto original = Database::open_foreign_read_only(chosen);
    if (!original) return err("Could not open that book: " + original.error());
    auto tables =
        sql::first_int(*original, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='documents'");
    if (!tables || !*tables || **tables == 0) return err(kNotABook);

    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return err("Could not read that book: " + ec.message());
    const fs::path copy = temp / ("tavlen-codex-import-" + new_uuid() + ".tavlen");
    // From here the copy is the book's to delete, whatever fails.
    book->copy_path = copy;
    // The copy is private and thrown away after the command: nothing waits for the disk to hold it.
    if (Status unsynced = original->exec("PRAGMA synchronous=OFF"); !unsynced) {
      return err("Could not read that book: " + unsynced.error());
    }
    auto vacuum = original->prepare("VACUUM INTO ?1");
    if (!vacuum) return err("Could not read that book: " + vacuum.error());
    vacuum->bind_text(1, utf8_lossy(copy.native()));
    if (Status written = vacuum->run(); !written) return err("Could not read that book: " + written.error());
  }  // the chosen file is closed here and not touched again

  auto copy = Database::open_foreign(*book->copy_path, project::Services{});
  if (!copy) return err("Could not read that book: " + copy.error());
  book->db.emplace(std::move(*copy));
  if (Status migrated = migrate_codex(*book->db); !migrated) return migrated.take_error();

  book->title = book_title(*book->db, chosen);
  if (chosen.has_parent_path()) book->folder = chosen.parent_path();
  return book;
}

Status each_src_entry(Database& db, const std::function<Status(SrcEntry&&)>& visit) {
  // Sorted with their values, the rows would carry every values text through SQLite's sorter (for
  // a book of long entries, out to temporary files and back): the order is taken on the small
  // columns, and each entry's values are read by its id as its row comes.
  auto stmt = db.prepare(
      "SELECT e.id, e.entry_type, e.name, e.aliases, e.portrait_path, e.created_at, e.template_id "
      "FROM codex_entries e LEFT JOIN codex_sections s ON s.id = e.entry_type "
      "ORDER BY COALESCE(s.position, 1e9), e.entry_type, e.position, e.name COLLATE NOCASE");
  if (!stmt) return stmt.take_error();
  auto values = db.prepare("SELECT fields FROM codex_entries WHERE id = ?1");
  if (!values) return values.take_error();
  return stmt->each_row([&]() -> Status {
    auto entry = src_entry_from_row(*stmt, *values);
    if (!entry) return entry.take_error();
    return visit(std::move(*entry));
  });
}

Result<std::vector<SrcEntry>> src_entries(Database& db) {
  std::vector<SrcEntry> entries;
  Status walked = each_src_entry(db, [&](SrcEntry&& entry) -> Status {
    entries.push_back(std::move(entry));
    return {};
  });
  if (!walked) return walked.take_error();
  return entries;
}

Result<std::optional<SectionRow>> section_row(Database& db, const std::string& id) {
  auto stmt = sql::prepare(db, "SELECT name, icon FROM codex_sections WHERE id=?1", {std::string_view(id)});
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return std::optional<SectionRow>();
  auto name = sql::utf8_text_column(*stmt, 0, "name");
  if (!name) return name.take_error();
  auto icon = sql::utf8_text_column(*stmt, 1, "icon");
  if (!icon) return icon.take_error();
  return std::optional<SectionRow>(SectionRow{std::move(*name), std::move(*icon)});
}

Result<std::optional<std::string>> matching_section(Database& here, Database& src, const std::string& id) {
  auto own = section_row(here, id);
  if (!own) return own.take_error();
  if (*own) return std::optional<std::string>(id);
  auto theirs = section_row(src, id);
  if (!theirs) return theirs.take_error();
  if (!*theirs) return std::optional<std::string>(id);
  return first_text(here,
                    "SELECT id FROM codex_sections WHERE lower(trim(name)) = lower(trim(?1)) "
                    "ORDER BY position LIMIT 1",
                    {std::string_view((*theirs)->name)}, "id");
}

namespace {

// The open book's entries standing for the other book's, looked up through statements prepared
// once, each section matched once: the preview looks up every entry of the other book while the
// open book stays as it is.
class EntriesHere {
 public:
  static Result<EntriesHere> prepare(Database& here, Database& src) {
    auto by_id = here.prepare("SELECT id FROM codex_entries WHERE id=?1");
    if (!by_id) return by_id.take_error();
    auto by_name = here.prepare(
        "SELECT id FROM codex_entries WHERE entry_type=?1 AND lower(trim(name)) = lower(trim(?2)) "
        "ORDER BY position LIMIT 1");
    if (!by_name) return by_name.take_error();
    return EntriesHere(here, src, std::move(*by_id), std::move(*by_name));
  }

  // The same id, else one of the same name in the matching section.
  Result<std::optional<std::string>> find(const SrcEntry& entry) {
    by_id_.reset();
    by_id_.bind_text(1, entry.id);
    auto same_id = first_text(by_id_, "id");
    if (!same_id || *same_id) return same_id;
    auto section = sections_.find(entry.entry_type);
    if (section == sections_.end()) {
      auto matched = matching_section(here_, src_, entry.entry_type);
      if (!matched) return matched.take_error();
      section = sections_.emplace(entry.entry_type, std::move(*matched)).first;
    }
    if (!section->second) return std::optional<std::string>();
    by_name_.reset();
    by_name_.bind_text(1, *section->second).bind_text(2, entry.name);
    return first_text(by_name_, "id");
  }

 private:
  EntriesHere(Database& here, Database& src, Statement by_id, Statement by_name)
      : here_(here), src_(src), by_id_(std::move(by_id)), by_name_(std::move(by_name)) {}
  Database& here_;
  Database& src_;
  Statement by_id_, by_name_;
  std::map<std::string, std::optional<std::string>> sections_;  // the other book's section -> here's
};

// The ids of every entry's dropdown fields, by entry section position, then field position, read
// in one query; empty when the query fails (the details then go without them).
std::map<std::string, std::vector<std::string>> dropdown_fields(Database& src) {
  std::map<std::string, std::vector<std::string>> by_entry;
  auto stmt = src.prepare(
      "SELECT s.entry_id, f.id FROM codex_entry_fields f JOIN codex_entry_sections s ON s.id = f.section_id "
      "WHERE f.field_type = 'dropdown' ORDER BY s.entry_id, s.position, f.position");
  if (!stmt) return by_entry;
  Status read = stmt->each_row([&]() -> Status {
    std::string entry, id;
    if (Status s = utf8_columns(*stmt, {{&entry, "entry_id"}, {&id, "id"}}); !s) return s;
    by_entry[entry].push_back(std::move(id));
    return {};
  });
  if (!read) by_entry.clear();
  return by_entry;
}

// The detail the preview shows beside an entry: its first non-blank dropdown value, then "role",
// "type" or "category"; "" when none. One statement serves every entry.
class EntryDetails {
 public:
  static EntryDetails prepare(Database& src) {
    // SQLite's JSON reader walks a large values text much faster than building it as a tree here,
    // once: the keys of an array's items are numbers and a lone value's is NULL, neither of them a
    // key asked for. Only the top level's text values count, the later of a repeated key winning.
    auto texts = src.prepare("SELECT key, value FROM json_each(?1) WHERE type = 'text'");
    return EntryDetails(texts ? std::optional<Statement>(std::move(*texts)) : std::nullopt, dropdown_fields(src));
  }

  std::string of(const SrcEntry& entry) {
    if (!texts_) return "";
    std::vector<std::string> keys;
    if (auto own = dropdowns_.find(entry.id); own != dropdowns_.end()) keys = own->second;
    for (const char* fixed : {"role", "type", "category"}) keys.emplace_back(fixed);
    // Only the values of those keys are read out: the rest (a long summary) stays in SQLite.
    std::map<std::string, std::string> texts;
    texts_->reset();
    texts_->bind_text(1, entry.fields);
    Status read = texts_->each_row([&]() -> Status {
      if (texts_->type_at(0) != SQLITE_TEXT) return {};
      auto key = sql::utf8_text_column(*texts_, 0, "key");
      if (!key) return key.take_error();
      if (std::find(keys.begin(), keys.end(), *key) == keys.end()) return {};
      auto value = sql::utf8_text_column(*texts_, 1, "value");
      if (!value) return value.take_error();
      texts[std::move(*key)] = std::move(*value);
      return {};
    });
    if (!read) return "";
    for (const std::string& key : keys) {
      auto found = texts.find(key);
      if (found == texts.end()) continue;
      std::string_view trimmed = tavlen::trim_white_space(found->second);
      if (!trimmed.empty()) return std::string(trimmed);
    }
    return "";
  }

 private:
  EntryDetails(std::optional<Statement> texts, std::map<std::string, std::vector<std::string>> dropdowns)
      : texts_(std::move(texts)), dropdowns_(std::move(dropdowns)) {}
  std::optional<Statement> texts_;
  std::map<std::string, std::vector<std::string>> dropdowns_;
};

}  // namespace

Result<std::optional<std::string>> existing_entry(Database& here, Database& src, const SrcEntry& entry) {
  auto lookup = EntriesHere::prepare(here, src);
  if (!lookup) return lookup.take_error();
  return lookup->find(entry);
}

Result<Json> preview_codex_import(Database& here, SourceBook& src) {
  Database& copy = *src.db;
  auto lookup = EntriesHere::prepare(here, copy);
  if (!lookup) return lookup.take_error();
  EntryDetails details = EntryDetails::prepare(copy);
  std::map<std::string, std::string> section_names;  // by the other book's section id
  Json list = Json::array();
  // Each entry is listed as it is read: its values, long as they may be, are not kept.
  Status listed = each_src_entry(copy, [&](SrcEntry&& e) -> Status {
    auto shown = section_names.find(e.entry_type);
    if (shown == section_names.end()) {
      auto row = section_row(copy, e.entry_type);
      shown = section_names.emplace(e.entry_type, row && *row ? (*row)->name : e.entry_type).first;
    }
    auto already = lookup->find(e);
    if (!already) return already.take_error();
    Json candidate = Json::object();
    candidate["id"] = e.id;
    candidate["name"] = e.name;
    candidate["section"] = shown->second;
    candidate["detail"] = details.of(e);
    candidate["already_here"] = already->has_value();
    list.push_back(std::move(candidate));
    return {};
  });
  if (!listed) return listed.take_error();
  Json answer = Json::object();
  answer["book"] = src.title;
  answer["entries"] = std::move(list);
  return answer;
}

Json to_json(const CodexImportSummary& summary) {
  Json out = Json::object();
  out["added"] = summary.added;
  out["updated"] = summary.updated;
  return out;
}

namespace {

struct Books {
  Database& src;
  const std::optional<fs::path>& src_folder;
  Database& here;
  const std::optional<fs::path>& here_folder;
};

// A template field or entry field of the other book: id, label, field_type, options, position and
// its link (column 5), kept only when the open book has the linked row in `link_table`.
struct FieldRow {
  std::string id, label, field_type, options;
  double position = 0;
  std::optional<std::string> link;
};

Result<FieldRow> read_field(const Statement& row, const char* link_name, Database& here, Table link_table) {
  FieldRow f;
  if (Status s = utf8_columns(row, {{&f.id, "id"}, {&f.label, "label"}, {&f.field_type, "field_type"},
                                    {&f.options, "options"}});
      !s)
    return s.take_error();
  auto position = sql::real_column(row, 4, "position");
  if (!position) return position.take_error();
  f.position = *position;
  auto link = sql::optional_utf8_text_column(row, 5, link_name);
  if (!link) return link.take_error();
  if (*link) {
    auto known = exists(here, link_table, **link);
    if (!known) return known.take_error();
    if (*known) f.link = std::move(*link);
  }
  return f;
}

// Whether the open book has template `id` afterwards: copied with its sections and fields when
// it lacks it; a template it has is left as it stands.
Result<bool> ensure_template(Database& here, Database& src, const std::string& id) {
  auto have = sql::first_int(here, "SELECT 1 FROM codex_templates WHERE id=?1", {std::string_view(id)});
  if (!have) return have.take_error();
  if (*have) return true;
  auto name = first_text(src, "SELECT name FROM codex_templates WHERE id=?1", {std::string_view(id)}, "name");
  if (!name) return name.take_error();
  if (!*name) return false;
  if (Status s = sql::run(here, "INSERT INTO codex_templates (id, name) VALUES (?1, ?2)",
                          {std::string_view(id), std::string_view(**name)});
      !s)
    return s.take_error();

  auto sections = sql::prepare(src, "SELECT id, title, position FROM codex_template_sections WHERE template_id=?1",
                               {std::string_view(id)});
  if (!sections) return sections.take_error();
  Status copied = sections->each_row([&]() -> Status {
    auto sid = sql::utf8_text_column(*sections, 0, "id");
    if (!sid) return sid.take_error();
    auto title = sql::utf8_text_column(*sections, 1, "title");
    if (!title) return title.take_error();
    auto position = sql::real_column(*sections, 2, "position");
    if (!position) return position.take_error();
    return sql::run(here,
                    "INSERT OR IGNORE INTO codex_template_sections (id, template_id, title, position) "
                    "VALUES (?1,?2,?3,?4)",
                    {std::string_view(*sid), std::string_view(id), std::string_view(*title), *position});
  });
  if (!copied) return copied.take_error();

  auto fields = sql::prepare(
      src, "SELECT id, label, field_type, options, position, section_id FROM codex_template_fields WHERE template_id=?1",
      {std::string_view(id)});
  if (!fields) return fields.take_error();
  copied = fields->each_row([&]() -> Status {
    auto f = read_field(*fields, "section_id", here, Table::template_sections);
    if (!f) return f.take_error();
    return sql::run(here,
                    "INSERT OR IGNORE INTO codex_template_fields "
                    "(id, template_id, label, field_type, options, position, section_id) VALUES (?1,?2,?3,?4,?5,?6,?7)",
                    {std::string_view(f->id), std::string_view(id), std::string_view(f->label),
                     std::string_view(f->field_type), std::string_view(f->options), f->position,
                     sql::optional_text(f->link)});
  });
  if (!copied) return copied.take_error();
  return true;
}

// The name under which the open book keeps picture `stored` of the other book: its last path part,
// trimmed; the file is copied into ".tavlen-assets" unless the open book already finds one of that
// name. None when the name is empty, "." or "..", or the picture cannot be found or copied.
std::optional<std::string> copy_portrait(const Books& books, std::string_view stored) {
  const size_t cut = stored.find_last_of("/\\");
  const std::string name(tavlen::trim_white_space(cut == std::string_view::npos ? stored : stored.substr(cut + 1)));
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  if (books.here_folder) {
    if (!pictures::resolve(*books.here_folder, name)) {
      if (!books.src_folder) return std::nullopt;
      auto found = pictures::resolve(*books.src_folder, name);
      if (!found) return std::nullopt;
      auto assets = pictures::ensure_internal_assets_dir(*books.here_folder);
      if (!assets) return std::nullopt;
      if (!tavlen::copy_file_synced(*found, *assets / fs::path(name))) return std::nullopt;
    }
  }
  if (auto display = pictures::get_image_name(books.src, name); display && *display) {
    pictures::set_image_name_if_unset(books.here, name, **display);
  }
  return name;
}

// The other book's dropdown options of the built-in categories and of the sections entries came
// from, under the open book's section ids; an option the open book has (by lower(trim(name)))
// is skipped.
Status copy_type_options(Database& here, Database& src, const std::map<std::string, std::string>& section_map) {
  static constexpr std::string_view kCustom = "custom_category:";
  auto options = src.prepare("SELECT category, name, color FROM codex_type_options");
  if (!options) return options.take_error();
  return options->each_row([&]() -> Status {
    std::string category, name;
    if (Status s = utf8_columns(*options, {{&category, "category"}, {&name, "name"}}); !s) return s;
    auto color = sql::optional_utf8_text_column(*options, 2, "color");
    if (!color) return color.take_error();
    if (category.rfind(kCustom, 0) == 0) {
      auto mapped = section_map.find(category.substr(kCustom.size()));
      if (mapped == section_map.end()) return {};
      category = std::string(kCustom) + mapped->second;
    } else if (category != "item_type" && category != "location_type" && category != "character_role") {
      return {};
    }
    auto there = sql::first_int(here,
                                "SELECT 1 FROM codex_type_options WHERE category=?1 AND lower(trim(name))=lower(trim(?2))",
                                {std::string_view(category), std::string_view(name)});
    if (!there) return there.take_error();
    if (*there) return {};
    const std::string id = new_uuid();
    return sql::run(here, "INSERT INTO codex_type_options (id, category, name, color) VALUES (?1,?2,?3,?4)",
                    {std::string_view(id), std::string_view(category), std::string_view(name),
                     sql::optional_text(*color)});
  });
}

// The entry's values keyed by the new field ids, with the pictures of "media" copied; a text that
// is not a JSON object is kept as it is.
std::string rewrite_values(const Books& books, const std::string& fields,
                           const std::map<std::string, std::string>& field_map) {
  auto values = parse_json_text(fields);
  if (!values || !values->is_object()) return fields;
  Json out = Json::object();
  for (auto& [key, value] : values->items()) {
    auto renamed = field_map.find(key);
    out[renamed == field_map.end() ? key : renamed->second] = std::move(value);
  }
  auto media = out.find("media");
  if (media != out.end() && media->is_string()) {
    std::vector<std::string> names;
    if (auto list = parse_json_text(media->get_ref<const std::string&>())) {
      if (list->is_array()) {
        for (const Json& item : *list) {
          if (item.is_string()) names.push_back(item.get<std::string>());
        }
      } else if (list->is_string()) {
        names.push_back(list->get<std::string>());
      }
    }
    Json kept = Json::array();
    for (const std::string& name : names) {
      if (name.empty()) continue;
      if (auto stored = copy_portrait(books, name)) kept.push_back(std::move(*stored));
    }
    *media = kept.dump();
  }
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The other book's entry sections of `from` with their fields, under new ids, in entry `to`;
// answers the map from the other book's field ids to the new ones.
Result<std::map<std::string, std::string>> copy_layout(Database& here, Database& src, const std::string& from,
                                                       const std::string& to) {
  std::map<std::string, std::string> field_map;
  struct SectionCopy {
    std::string id, title;
    double position = 0;
    std::optional<std::string> template_section_id;
  };
  std::vector<SectionCopy> sections;
  auto read = sql::prepare(src,
                           "SELECT id, title, position, template_section_id FROM codex_entry_sections "
                           "WHERE entry_id=?1 ORDER BY position",
                           {std::string_view(from)});
  if (!read) return read.take_error();
  Status walked = read->each_row([&]() -> Status {
    SectionCopy s;
    if (Status ok = utf8_columns(*read, {{&s.id, "id"}, {&s.title, "title"}}); !ok) return ok;
    auto position = sql::real_column(*read, 2, "position");
    if (!position) return position.take_error();
    s.position = *position;
    auto link = sql::optional_utf8_text_column(*read, 3, "template_section_id");
    if (!link) return link.take_error();
    s.template_section_id = std::move(*link);
    sections.push_back(std::move(s));
    return {};
  });
  if (!walked) return walked.take_error();

  for (SectionCopy& section : sections) {
    if (section.template_section_id) {
      auto known = exists(here, Table::template_sections, *section.template_section_id);
      if (!known) return known.take_error();
      if (!*known) section.template_section_id.reset();
    }
    const std::string section_id = new_uuid();
    if (Status s = sql::run(here,
                            "INSERT INTO codex_entry_sections (id, entry_id, title, position, template_section_id) "
                            "VALUES (?1,?2,?3,?4,?5)",
                            {std::string_view(section_id), std::string_view(to), std::string_view(section.title),
                             section.position, sql::optional_text(section.template_section_id)});
        !s)
      return s.take_error();
    auto fields = sql::prepare(src,
                               "SELECT id, label, field_type, options, position, template_field_id "
                               "FROM codex_entry_fields WHERE section_id=?1",
                               {std::string_view(section.id)});
    if (!fields) return fields.take_error();
    walked = fields->each_row([&]() -> Status {
      auto f = read_field(*fields, "template_field_id", here, Table::template_fields);
      if (!f) return f.take_error();
      const std::string field_id = new_uuid();
      if (Status s = sql::run(here,
                              "INSERT INTO codex_entry_fields "
                              "(id, section_id, label, field_type, options, position, template_field_id) "
                              "VALUES (?1,?2,?3,?4,?5,?6,?7)",
                              {std::string_view(field_id), std::string_view(section_id), std::string_view(f->label),
                               std::string_view(f->field_type), std::string_view(f->options), f->position,
                               sql::optional_text(f->link)});
          !s)
        return s;
      field_map[f->id] = field_id;
      return {};
    });
    if (!walked) return walked.take_error();
  }
  return field_map;
}

// The open book's section for the other book's section `id`, created with the other book's id,
// name and icon after the existing ones when nothing matches.
Result<std::string> target_section(Database& here, Database& src, const std::string& id) {
  auto matched = matching_section(here, src, id);
  if (!matched) return matched.take_error();
  if (*matched) return **matched;
  auto row = section_row(src, id);
  if (!row) return row.take_error();
  if (!*row) return id;  // cannot happen: matching_section answers the id itself then
  auto last = sql::prepare(here, "SELECT COALESCE(MAX(position), -1) + 1 FROM codex_sections");
  if (!last) return last.take_error();
  if (auto stepped = last->step(); !stepped) return stepped.take_error();
  auto position = sql::real_column(*last, 0, "position");
  if (!position) return position.take_error();
  auto taken = exists(here, Table::sections, id);
  if (!taken) return taken.take_error();
  const std::string new_id = *taken ? new_uuid() : id;
  if (Status s = sql::run(here, "INSERT INTO codex_sections (id, name, icon, position) VALUES (?1,?2,?3,?4)",
                          {std::string_view(new_id), std::string_view((*row)->name), std::string_view((*row)->icon),
                           *position});
      !s)
    return s.take_error();
  return new_id;
}

}  // namespace

Result<CodexImportSummary> copy_entries(Database& src, const std::optional<fs::path>& src_folder, Database& here,
                                        const std::optional<fs::path>& here_folder,
                                        const std::vector<std::string>& ids) {
  const Books books{src, src_folder, here, here_folder};
  const std::set<std::string> chosen(ids.begin(), ids.end());
  auto entries = src_entries(src);
  if (!entries) return entries.take_error();
  const std::string now = now_rfc3339();
  std::map<std::string, std::string> section_map;
  CodexImportSummary summary;

  for (const SrcEntry& e : *entries) {
    if (!chosen.count(e.id)) continue;
    auto mapped = section_map.find(e.entry_type);
    if (mapped == section_map.end()) {
      auto section = target_section(here, src, e.entry_type);
      if (!section) return section.take_error();
      mapped = section_map.emplace(e.entry_type, std::move(*section)).first;
    }
    const std::string& section_id = mapped->second;

    std::optional<std::string> template_id;
    if (e.template_id) {
      auto have = ensure_template(here, src, *e.template_id);
      if (!have) return have.take_error();
      if (*have) template_id = e.template_id;
    }
    std::optional<std::string> portrait;
    if (e.portrait_path) portrait = copy_portrait(books, *e.portrait_path);

    auto existing = existing_entry(here, src, e);
    if (!existing) return existing.take_error();
    std::string target;
    if (*existing) {
      target = **existing;
      if (Status s = sql::run(here, "DELETE FROM codex_entry_sections WHERE entry_id=?1", {std::string_view(target)});
          !s)
        return s.take_error();
      ++summary.updated;
    } else {
      auto taken = exists(here, Table::entries, e.id);
      if (!taken) return taken.take_error();
      target = *taken ? new_uuid() : e.id;
      auto position = sql::first_int(here, "SELECT COALESCE(MAX(position), -1) + 1 FROM codex_entries WHERE entry_type=?1",
                                     {std::string_view(section_id)});
      if (!position) return position.take_error();
      if (Status s = sql::run(here,
                              "INSERT INTO codex_entries (id, entry_type, name, aliases, portrait_path, fields, "
                              "position, created_at, updated_at) VALUES (?1,?2,?3,'[]',NULL,'{}',?4,?5,?6)",
                              {std::string_view(target), std::string_view(section_id), std::string_view(e.name),
                               position->value_or(0), std::string_view(e.created_at), std::string_view(now)});
          !s)
        return s.take_error();
      ++summary.added;
    }

    auto field_map = copy_layout(here, src, e.id, target);
    if (!field_map) return field_map.take_error();
    const std::string values = rewrite_values(books, e.fields, *field_map);
    if (Status s = sql::run(here,
                            "UPDATE codex_entries SET name=?1, aliases=?2, portrait_path=?3, fields=?4, "
                            "template_id=?5, updated_at=?6 WHERE id=?7",
                            {std::string_view(e.name), std::string_view(e.aliases), sql::optional_text(portrait),
                             std::string_view(values), sql::optional_text(template_id), std::string_view(now),
                             std::string_view(target)});
        !s)
      return s.take_error();
  }
  if (Status s = copy_type_options(here, src, section_map); !s) return s.take_error();
  return summary;
}

Result<CodexImportSummary> import_codex_entries(Database& here, const std::optional<fs::path>& here_folder,
                                                SourceBook& src, const std::vector<std::string>& ids) {
  auto transaction = project::Transaction::begin(here);
  if (!transaction) return transaction.take_error();
  auto summary = copy_entries(*src.db, src.folder, here, here_folder, ids);
  if (!summary) return summary;  // dropping the transaction rolls it back
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return summary;
}

}  // namespace tavlen::codex
