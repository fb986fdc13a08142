// The JSON form of the compile request, the export warning and the preflight issue.
#include "compile/compile_records.h"

#include <utility>

#include "style/field_table.h"
#include "style/json_io.h"

namespace tavlen::compile {

namespace {

// Reads the members of one JSON object by key; the first failure is kept and every later read
// does nothing, so a reader lists its fields one per line and checks once at the end.
class Fields {
 public:
  // Holds the JSON by reference, so the value must outlive the reader. A failure recorded here
  // makes member() return before it looks anything up, so the callers need no object check of
  // their own.
  Fields(const Json& value, std::string where) : value_(value), where_(std::move(where)) {
    if (!value.is_object()) fail("expected an object for " + where_);
  }

  // The empty message stands for success, so whatever is passed to fail() must hold some text; an
  // empty one would go unnoticed.
  bool ok() const { return error_.empty(); }
  Error error() const { return err(error_); }

  // The member, or nullptr when it is absent or null.
  const Json* member(const char* key) {
    if (!ok()) return nullptr;
    auto it = value_.find(key);
    // The pointer handed back leads into the caller's JSON and is good only while that JSON lives
    // unchanged.
    if (it == value_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  // Null is reported as missing too, because the lookup goes through member(). The ok() test tells
  // a key that is really absent from the nullptr that follows an earlier failure.
  const Json* required(const char* key) {
    const Json* m = member(key);
    if (!m && ok()) fail("missing field `" + std::string(key) + "` in " + where_);
    return m;
  }

  // `out` is written only when a text was found, so the default the record was built with survives
  // an absent key. The other readers below keep the same rule.
  void text(const char* key, std::string& out, bool need = false) {
    const Json* m = need ? required(key) : member(key);
    if (!m) return;
    if (!m->is_string()) return wrong(key, "a text");
    out = m->get<std::string>();
  }
  // A text of the book's details, held to the limit of the style's texts that it comes from: a
  // title of megabytes would be carried into every page and file of the export.
  void book_text(const char* key, std::string& out) {
    text(key, out);
    // The size is counted in bytes, and a text of exactly the limit passes. The long text is
    // already in `out` by now, which does no harm as long as the caller drops the record when ok()
    // is false.
    if (ok() && out.size() > style::kMaxStyleTextBytes) {
      fail("`" + std::string(key) + "` in " + where_ + " is " + style::too_long_text(out.size()));
    }
  }
  void optional_text(const char* key, std::optional<std::string>& out) {
    const Json* m = member(key);
    if (!m) return;
    if (!m->is_string()) return wrong(key, "a text");
    out = m->get<std::string>();
  }
  void flag(const char* key, bool& out) {
    const Json* m = member(key);
    if (!m) return;
    if (!m->is_boolean()) return wrong(key, "true or false");
    out = m->get<bool>();
  }
  // `names` serves only the error sentence and is not compared with the enumeration's table, so a
  // new value has to be added to the list at the call as well.
  template <class E>
  void name(const char* key, E& out, const char* names, bool need = false) {
    const Json* m = need ? required(key) : member(key);
    if (!m) return;
    if (!m->is_string()) return wrong(key, "a text");
    // The enumeration's table answers its first value for an unknown name, so the name is
    // checked by writing the value back.
    E value = m->get<E>();
    // For `format`, "epud" is unknown and reads as the first value, epub; written back that is
    // "epub", which differs from "epud", so the read fails instead of exporting an EPUB.
    if (Json(value) != *m) {
      return fail("unknown variant `" + m->get<std::string>() + "` for `" + key + "` in " + where_ +
                  ", expected one of " + names);
    }
    out = value;
  }
  // The nested reader's sentence is passed on unchanged, since it names its own place. On success
  // `out` is replaced as a whole, not merged with what it held.
  template <class T>
  void record(const char* key, T& out, Result<T> (*reader)(const Json&)) {
    const Json* m = member(key);
    if (!m) return;
    auto read = reader(*m);
    if (!read) return fail(read.error());
    out = std::move(*read);
  }
  void fail(std::string message) {
    // Only the first failure is kept, so the order of the reads decides which of several mistakes
    // is reported.
    if (ok()) error_ = std::move(message);
  }

 private:
  void wrong(const char* key, const char* what) {
    fail("expected " + std::string(what) + " for `" + key + "` in " + where_);
  }

  const Json& value_;
  std::string where_;
  std::string error_;
};

// The web pictures the dialog's check could not fetch: an object of texts, each address with its
// reason, at most as many as a book's pictures are fetched at once and each text of a bounded length.
Result<std::map<std::string, std::string>> read_web_picture_failures(const Json& value) {
  // Both numbers are repeated as plain text in the messages below and must be changed together
  // with them.
  constexpr std::size_t kMostFailures = 1000, kLongestText = 8192;
  if (!value.is_object() || value.size() > kMostFailures)
    return err("expected an object of at most 1000 texts for `web_picture_failures`");
  std::map<std::string, std::string> failures;
  for (auto it = value.begin(); it != value.end(); ++it) {
    // The type test has to come first: get_ref throws on a value that is not a text. Null is
    // refused here, unlike in the style map. A text of 8192 bytes passes, one of 8193 does not.
    if (!it->is_string() || it.key().size() > kLongestText || it->get_ref<const std::string&>().size() > kLongestText)
      return err("expected a text of at most 8192 bytes for each address in `web_picture_failures`");
    failures[it.key()] = it->get<std::string>();
  }
  return failures;
}

// The keys are not compared with any list of roles, and a blank text is stored as it stands. An
// empty object gives an empty map, not a failure.
Result<InDesignStyleMap> read_style_map(const Json& value) {
  if (!value.is_object()) return err("expected an object of texts for `indesign_style_map`");
  InDesignStyleMap map;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it->is_null()) continue;  // null keeps the writer's name, as a missing key does
    if (!it->is_string()) {
      return err("expected a text for `" + it.key() + "` in `indesign_style_map`");
    }
    map.styles[it.key()] = it->get<std::string>();
  }
  return map;
}

// Order and duplicates are kept as sent. A single entry of another type, null included, refuses
// the whole list.
Result<std::vector<std::string>> read_ids(const Json& value) {
  if (!value.is_array()) return err("expected a list of texts for `include_ids`");
  std::vector<std::string> ids;
  for (const Json& id : value) {
    if (!id.is_string()) return err("expected a list of texts for `include_ids`");
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

}  // namespace

// The name comes from the enumeration's table in the header. A value left out of that table would
// be written as the first entry's name, so a new format needs its row there.
std::string format_name(ExportFormat format) { return Json(format).get<std::string>(); }
std::string target_name(ExportTarget target) { return Json(target).get<std::string>(); }

// The keys must stay the same as those in read_compile_meta, which ignores a key it does not know:
// a name changed on one side only would silently fall back to the default.
Json to_json_value(const CompileMeta& meta) {
  Json json = Json::object();
  json["title"] = meta.title;
  json["subtitle"] = meta.subtitle;
  json["author"] = meta.author;
  json["publisher"] = meta.publisher;
  json["language"] = meta.language;
  json["year"] = meta.year;
  json["is_fiction"] = meta.is_fiction;
  json["author_photo_path"] = meta.author_photo_path;
  json["contact_info"] = meta.contact_info;
  return json;
}

Json to_json_value(const CompileOptions& options) {
  Json json = Json::object();
  json["scenes_on_new_page"] = options.scenes_on_new_page;
  json["include_toc"] = options.include_toc;
  json["project_mode"] = options.project_mode;
  json["manuscript_format"] = options.manuscript_format;
  json["paper_size"] = options.paper_size;
  json["omit_struck_text"] = options.omit_struck_text;
  json["skip_web_pictures"] = options.skip_web_pictures;
  json["web_picture_failures"] = options.web_picture_failures;
  return json;
}

Json to_json_value(const CompileRequest& request) {
  // An empty optional becomes an explicit null, which Fields::member reads back as absent, so none
  // stays none over a round trip.
  auto optional = [](const auto& value) -> Json { return value ? Json(*value) : Json(nullptr); };
  Json json = Json::object();
  json["format"] = request.format;
  json["target"] = request.target;
  json["theme_id"] = request.theme_id;
  json["output_path"] = request.output_path;
  json["metadata"] = to_json_value(request.metadata);
  json["options"] = to_json_value(request.options);
  json["overrides"] = request.overrides;
  json["theme_config"] =
      request.theme_config ? style::write_json_value(*request.theme_config) : Json(nullptr);
  json["project_images_dir"] = optional(request.project_images_dir);
  json["custom_fonts_dir"] = optional(request.custom_fonts_dir);
  json["docx_variant"] = request.docx_variant;
  // A map that is present but empty is written as {} and so stays distinct from null.
  json["indesign_style_map"] =
      request.indesign_style_map ? Json(request.indesign_style_map->styles) : Json(nullptr);
  json["include_ids"] = optional(request.include_ids);
  json["citation_sources"] = citations::sources_to_json(request.citation_sources);
  return json;
}

// Starts from the record's defaults and lets each read overwrite one field. The single check at
// the end is enough because reads after a failure change nothing.
Result<CompileMeta> read_compile_meta(const Json& value) {
  CompileMeta meta;
  Fields f(value, "`metadata`");
  f.book_text("title", meta.title);
  f.book_text("subtitle", meta.subtitle);
  f.book_text("author", meta.author);
  f.book_text("publisher", meta.publisher);
  f.book_text("language", meta.language);
  f.book_text("year", meta.year);
  f.flag("is_fiction", meta.is_fiction);
  f.book_text("author_photo_path", meta.author_photo_path);
  f.book_text("contact_info", meta.contact_info);
  if (!f.ok()) return f.error();
  return meta;
}

Result<CompileOptions> read_compile_options(const Json& value) {
  CompileOptions options;
  Fields f(value, "`options`");
  f.flag("scenes_on_new_page", options.scenes_on_new_page);
  f.flag("include_toc", options.include_toc);
  // Accepted as free text: unlike the paper size, it is not held to a list of names.
  f.text("project_mode", options.project_mode);
  f.flag("manuscript_format", options.manuscript_format);
  f.name("paper_size", options.paper_size, "`letter`, `a4`");
  f.flag("omit_struck_text", options.omit_struck_text);
  f.flag("skip_web_pictures", options.skip_web_pictures);
  f.record("web_picture_failures", options.web_picture_failures, read_web_picture_failures);
  if (!f.ok()) return f.error();
  return options;
}

Result<CompileRequest> read_compile_request(const Json& value) {
  CompileRequest request;
  Fields f(value, "the compile request");
  f.name("format", request.format, "`epub`, `pdf`, `pdfa`, `docx`", true);
  f.name("target", request.target, "`generic`, `kindle`, `apple`, `kobo`, `print`", true);
  f.text("theme_id", request.theme_id);
  f.text("output_path", request.output_path, true);
  f.record("metadata", request.metadata, read_compile_meta);
  f.record("options", request.options, read_compile_options);
  // Only the outer type is checked; the members are copied unread, so a wrong value inside does
  // not fail here.
  if (const Json* overrides = f.member("overrides")) {
    if (!overrides->is_object()) f.fail("expected an object for `overrides` in the compile request");
    else request.overrides = *overrides;
  }
  // The test comes before the read because record() cannot tell its caller that the key was
  // absent. Without it a missing key would leave a default style in the optional, which would no
  // longer mean the project's stored style.
  if (f.member("theme_config")) {
    style::ProjectStyleConfig config;
    f.record("theme_config", config, style::read_style_config);
    request.theme_config = std::move(config);
  }
  f.optional_text("project_images_dir", request.project_images_dir);
  f.optional_text("custom_fonts_dir", request.custom_fonts_dir);
  f.name("docx_variant", request.docx_variant, "`word`, `indesign`");
  if (f.member("indesign_style_map")) {
    InDesignStyleMap map;
    f.record("indesign_style_map", map, read_style_map);
    request.indesign_style_map = std::move(map);
  }
  // An empty list is kept as a present list, which differs from no list at all, the sign for the
  // whole Draft.
  if (f.member("include_ids")) {
    std::vector<std::string> ids;
    f.record("include_ids", ids, read_ids);
    request.include_ids = std::move(ids);
  }
  // An absent key and an empty list both end as an empty vector, which compile_document then fills
  // with the project's own sources.
  f.record("citation_sources", request.citation_sources, citations::read_sources);
  if (!f.ok()) return f.error();
  return request;
}

// The JSON library finds this function through the namespace of its argument, so it has to stay
// beside the type for lists of warnings to convert.
void to_json(Json& json, const ExportWarning& warning) {
  json = Json::object();
  json["kind"] = warning.kind;
  json["message"] = warning.message;
  json["doc_id"] = warning.doc_id ? Json(*warning.doc_id) : Json(nullptr);
}

void to_json(Json& json, const PreflightIssue& issue) {
  json = Json::object();
  json["kind"] = issue.kind;
  json["document"] = issue.document;
  json["src"] = issue.src;
}

}  // namespace tavlen::compile
