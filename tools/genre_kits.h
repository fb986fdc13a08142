// Genre kits: folders of hand-written Markdown (setup, codex sheets, front and back pages, beat
// outlines, notes and an optional style) read into plain records, and the kit texts turned into
// documents, notes and a style. Nothing here opens a project.
//
// The conventions every reader shares: files are UTF-8 with CR LF read as LF; a heading counts
// only at the first column and by its exact prefix ("## " does not match "### "); a heading of a
// page file or an item of setup.md may end with variant tags in braces ("{literary, memoir}"),
// and then applies only to a build whose tag is one of them; lines that fit no convention are
// ignored. A reader fails with one line naming the heading, item, field or beat it could not use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binder/document_record.h"
#include "common/json.h"
#include "common/result.h"
#include "project/services.h"
#include "style/project_style.h"
#include "tools/epub_validate.h"

namespace tavlen::tools::genre_kits {

// A name and a colour ("#rrggbb" as written).
struct NamedColour {
  std::string name;
  std::string color;
};

// An outliner column: "text", "date" or "dropdown" (only a dropdown has options).
struct Column {
  std::string name;
  std::string field_type;
  std::vector<std::string> options;
};

struct CodexSectionName {
  std::string name;
  std::string icon;
};

// setup.md.
struct Setup {
  std::vector<NamedColour> labels;
  std::vector<std::string> statuses;
  std::vector<Column> columns;
  std::vector<NamedColour> plotlines;
  std::vector<CodexSectionName> codex_sections;
  std::int64_t word_target = 0;
};

// One page of front or back matter.
struct Page {
  std::string title;     // after the colon of the heading
  std::string content;   // TipTap JSON text of the whole page
  std::string guidance;  // the quoted guidance, paragraphs separated by a blank line
  std::string kind;      // the special-page type ("title_page", "copyright", ..., "note")
};

// One beat of an outline.
struct Beat {
  std::string title;
  std::string label;
  std::string position;  // where it falls, as written ("around 25%", "10-15%", "Midpoint")
  std::string synopsis;
  std::string notes;
  std::optional<std::string> part;  // the part it stands in
  std::uint64_t chapters = 1;
};

struct CodexField {
  std::string label;
  std::string field_type;  // "text", "textarea" or "dropdown"
  std::vector<std::string> options;
  std::string help;
};

struct CodexSectionDef {
  std::string name;
  std::vector<CodexField> fields;
};

struct CodexTemplateDef {
  std::string name;
  std::vector<CodexSectionDef> sections;
};

struct Outline {
  std::string intro;
  std::vector<Beat> beats;
};

struct Codex {
  std::string intro;
  std::vector<CodexTemplateDef> templates;
};

// A text split at headings: what comes before the first, then each heading with its body.
struct Sections {
  std::string preamble;
  std::vector<std::pair<std::string, std::string>> sections;
};

// ---- Reading the kit files ----

// The file's text with CR LF as LF, or "{path}: {why}" (also for a file that is not UTF-8).
Result<std::string> read(const std::filesystem::path& path);

// The text without HTML comments ("<!-->" is a whole comment; an unclosed one takes the rest).
std::string strip_comments(std::string_view text);

// Splits at lines that begin with `prefix`: each heading is the rest of its line, trimmed.
Sections sections(std::string_view text, std::string_view prefix);

// "Name {a, b}" -> ("Name", ["a", "b"]); "{}" gives one empty tag; no braces, no tags.
std::pair<std::string, std::optional<std::vector<std::string>>> split_tag(std::string_view text);

Result<Setup> parse_setup(std::string_view text, std::string_view variant);
Result<std::vector<Page>> parse_pages(std::string_view text, std::string_view variant);
Result<Outline> parse_outline(std::string_view text);
Result<Codex> parse_codex(std::string_view text);

// ---- Kit text to documents ----

// Kit Markdown as the converter takes it: tables become bullet lists ("- **head**. Column: value."),
// task items ("- [ ] ", "- [x] ") become items that begin with an empty ballot box.
std::string kit_markdown(std::string_view text);

// The TipTap JSON text of kit Markdown (headings become subheadings).
std::string md_json(std::string_view text);

// A page body with a hard line break after each short line that another short line follows, so
// that names, addresses and credits keep their lines.
std::string page_markdown(std::string_view text);

// An epigraph page: a quotation, and an attribution line when there are two paragraphs or more.
std::string epigraph_json(std::string_view body);

// A note file's "# " title, and the rest (the non-blank lines before the title kept too).
std::pair<std::string, std::string> after_h1(std::string_view text);

// 1234567 -> "1,234,567".
std::string thousands(std::int64_t n);

// ---- Kit style and note texts ----

// The default style with the genre folder's "style.json" laid over it, or "{path}: {why}".
Result<style::ProjectStyleConfig> kit_style(const std::filesystem::path& genre_folder);

// Lays `overlay` over `base`: objects merge key by key, anything else replaces; a key the base
// lacks fails with `no setting "path.to.key"`.
Status merge(Json& base, const Json& overlay, const std::string& path);

// The kit note that explains the codex sheets, as Markdown.
std::string codex_guide(std::string_view intro, const std::vector<CodexTemplateDef>& templates);

// "Where it falls: around 25% of the book, about 20,000 words in (of a 80,000-word draft). ..."
std::string position_line(std::string_view position, std::int64_t word_target);

// Rejoins hard-wrapped paragraphs; list items and numbered items keep their lines.
std::string unwrap_lines(std::string_view text);

// ---- Kit projects and templates ----

// What one build variant writes: a project in `project_folder`, filled from the kit's records and
// exported as the template at `template_path`.
struct KitProject {
  std::filesystem::path project_folder;
  std::string name;         // the project title and the template's name
  std::string description;  // the template's description
  std::string tag;          // "outline", "literary", "memoir" or "bring"
  Setup setup;
  Codex codex;
  std::vector<Page> front, back;
  std::optional<Outline> outline;  // none: no parts or chapters
  std::filesystem::path kit_folder;
  std::string checklist;  // the shared launch checklist, as read
  std::filesystem::path template_path;
};

// Writes the project and its template; the template at the path is replaced only by a whole new
// one. Errors: the system's, the database's, a kit file's or
// `beat "{}" has label "{}", which setup.md doesn't define`.
Status write_kit_project(const KitProject& kit, const project::Services& services);

// A new document record (nothing stored), and the empty document of parts and chapters.
binder::Document new_doc(const std::string& parent_id, const std::string& name, const std::string& doc_type,
                         std::string content, std::int32_t position);
std::string blank();

// One template to build from a kit.
struct Variant {
  std::string name;
  std::string description;
  std::optional<std::filesystem::path> outline;  // none: the variant for a manuscript brought in
  std::string tag;
};

// The variants of the kits folder, in build order (thirteen).
std::vector<std::pair<std::filesystem::path, Variant>> variants(const std::filesystem::path& kits_folder);

// "Romance: Bring Your Manuscript" -> "Romance - Bring Your Manuscript.tavlentemplate".
std::string template_file_name(const std::string& variant_name);

// Reads the kit's files for the variant and writes its template, in a work folder
// "tavlen-kit-{uuid}" of the temporary folder that is removed on every path.
Status build_variant(const std::filesystem::path& kit_folder, const Variant& variant, const std::string& checklist,
                     const std::filesystem::path& template_path, const project::Services& services);

// "--build-genre-kits [kits folder] [output folder]": "Built 13 templates:" and their paths, status
// 0; the first failure ends the run with "{variant}: {error}" and status 1, earlier templates kept.
int run(const std::vector<std::string>& args, const epub_validate::ToolWorld& world);

// ---- The kit guide e-book ----

// The book's title, which names its project folder and file.
inline constexpr const char* kGuideTitle = "From Tavlen to the Stores";

// A page's Markdown for the book: "---" and "[SCREENSHOT" lines dropped, a quoted "### " heading
// made bold.
std::string ebook_markdown(std::string_view text);

// Builds the guide's project in `output_folder` from the Markdown in `source_folder`, with the
// style of the kit folder `kits_folder`/"non-fiction"; answers the project file.
Result<std::filesystem::path> build_ebook(const std::filesystem::path& source_folder,
                                          const std::filesystem::path& kits_folder,
                                          const std::filesystem::path& output_folder,
                                          const project::Services& services);

// "--build-kit-ebook [source folder] [output folder]": the book built, then exported as a generic
// EPUB and a PDF.
int run_ebook(const std::vector<std::string>& args, const epub_validate::ToolWorld& world);

}  // namespace tavlen::tools::genre_kits
