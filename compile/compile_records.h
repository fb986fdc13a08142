// The records of one export: the request the compile dialog sends, and what an export and the
// preflight answer (warnings and issues). Each has its JSON form written out field by field.
//
// Reading a request is strict about types and lenient about absence: unknown keys are ignored, a
// missing key takes the value in the comment of its field (only "format", "target" and
// "output_path" are required), null counts as missing, and a value of another JSON type or an
// unknown enumeration name fails with a sentence that names the key.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bookparts/paper_size.h"
#include "citations/citation_source.h"
#include "common/json.h"
#include "common/result.h"
#include "style/project_style.h"

namespace tavlen::compile {

// The file an export writes.
enum class ExportFormat { epub, pdf, pdfa, docx };
// The store or device an export is made for.
enum class ExportTarget { generic, kindle, apple, kobo, print };
// The flavour of a DOCX file: plain Word styles, or the paragraph style names of a layout program.
enum class DocxVariant { word, indesign };

NLOHMANN_JSON_SERIALIZE_ENUM(ExportFormat, {{ExportFormat::epub, "epub"},
                                            {ExportFormat::pdf, "pdf"},
                                            {ExportFormat::pdfa, "pdfa"},
                                            {ExportFormat::docx, "docx"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ExportTarget, {{ExportTarget::generic, "generic"},
                                            {ExportTarget::kindle, "kindle"},
                                            {ExportTarget::apple, "apple"},
                                            {ExportTarget::kobo, "kobo"},
                                            {ExportTarget::print, "print"}})
NLOHMANN_JSON_SERIALIZE_ENUM(DocxVariant, {{DocxVariant::word, "word"}, {DocxVariant::indesign, "indesign"}})

// The written names ("epub", "kindle", "word" ...).
std::string format_name(ExportFormat format);
std::string target_name(ExportTarget target);

// The paragraph and character style names a layout program's template expects, by the DOCX
// writer's role key ("body" -> "Body", "chapter_title" -> "CT"; the writer's own style name is
// also accepted as a key). On the wire a flat object of texts; a role without an entry, or with
// null or a blank text, keeps the writer's name.
struct InDesignStyleMap {
  std::map<std::string, std::string> styles;
  bool operator==(const InDesignStyleMap&) const = default;
};

// The book's particulars as the export prints them.
struct CompileMeta {
  std::string title;              // ""
  std::string subtitle;           // ""
  std::string author;             // ""
  std::string publisher;          // ""
  std::string language = "en";    // "en"
  std::string year;               // ""
  bool is_fiction = true;         // true
  std::string author_photo_path;  // a stored picture name; ""
  std::string contact_info;       // ""
  bool operator==(const CompileMeta&) const = default;
};

// The choices of the compile dialog.
struct CompileOptions {
  bool scenes_on_new_page = false;  // each scene of a chapter on a new page / EPUB document
  bool include_toc = true;          // a contents page where the book has none of its own
  std::string project_mode = "fiction";
  bool manuscript_format = false;   // standard manuscript format (DOCX)
  bookparts::PaperSize paper_size = bookparts::PaperSize::letter;
  bool omit_struck_text = false;    // struck-through text left out
  bool skip_web_pictures = false;   // web pictures left out, not downloaded (the author chose not to wait)
  // With skip_web_pictures: the web pictures the dialog's check could not fetch, each address
  // with the check's reason, which the export's warning repeats.
  std::map<std::string, std::string> web_picture_failures;
  bool operator==(const CompileOptions&) const = default;
};

// One export as the interface asks for it.
struct CompileRequest {
  ExportFormat format = ExportFormat::pdf;  // required
  ExportTarget target = ExportTarget::print;  // required
  std::string theme_id;                     // ""
  std::string output_path;                  // required: where the finished file goes
  CompileMeta metadata;                     // its defaults
  CompileOptions options;                   // its defaults
  Json overrides = Json::object();          // {}: per-export style overrides, passed through
  std::optional<style::ProjectStyleConfig> theme_config;  // none: the project's stored style
  std::optional<std::string> project_images_dir;  // none: pictures are not looked up
  std::optional<std::string> custom_fonts_dir;    // none: no custom fonts
  DocxVariant docx_variant = DocxVariant::word;   // "word"
  std::optional<InDesignStyleMap> indesign_style_map;  // none
  std::optional<std::vector<std::string>> include_ids;  // none: the whole Draft
  std::vector<citations::CitationSource> citation_sources;  // []: the project's own
};

// Every key in declaration order; absent optionals as null.
Json to_json_value(const CompileMeta& meta);
Json to_json_value(const CompileOptions& options);
Json to_json_value(const CompileRequest& request);

Result<CompileMeta> read_compile_meta(const Json& value);
Result<CompileOptions> read_compile_options(const Json& value);
Result<CompileRequest> read_compile_request(const Json& value);

// Something an export wants the author to know: a picture it could not use, a font face that is
// missing, a proof to order. `doc_id` names the document to open, when there is one.
struct ExportWarning {
  std::string kind;  // "image", "font", "proof_required", "document_order" ...
  std::string message;
  std::optional<std::string> doc_id;
  bool operator==(const ExportWarning&) const = default;
};
// {"kind", "message", "doc_id"}; doc_id null when absent.
void to_json(Json& json, const ExportWarning& warning);

// A problem the preflight found before an export: a picture by web address ("external_url"), a
// picture file that is not there ("missing_file"), a content-addressed copy whose bytes changed
// ("bad_hash"), a file that is no picture the writers can read ("undecodable").
struct PreflightIssue {
  std::string kind;
  std::string document;  // the title of the document that holds the picture
  std::string src;       // the picture reference as written
  bool operator==(const PreflightIssue&) const = default;
};
// {"kind", "document", "src"}.
void to_json(Json& json, const PreflightIssue& issue);

}  // namespace tavlen::compile
