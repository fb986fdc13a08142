// The compile pipeline from request to written file.
#include "compile/run_compile.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>
#include <thread>

#include "binder/root_folders.h"
#include "common/applog.h"
#include "compile/citation_sections.h"
#include "compile/manuscript_walk.h"
#include "compile/picture_repair.h"
#include "compile/section_text.h"
#include "document/deep_nesting.h"
#include "fonts/custom_fonts.h"
#include "pictures/picture_lookup.h"
#include "project/stored_style.h"
#include "stats/counting_switches.h"
#include "style/stored_codec.h"

namespace tavlen::compile {

namespace fs = std::filesystem;

namespace {

// The PDF writer serves both PDF kinds. Word is returned after the switch, so the function answers
// for every value. The reference points into `writers`, and the function behind it may be empty,
// so run_compile tests it before calling.
const ExportWriter& writer_of(const ExportWriters& writers, ExportFormat format) {
  switch (format) {
    case ExportFormat::pdf:
    case ExportFormat::pdfa: return writers.pdf;
    case ExportFormat::epub: return writers.epub;
    case ExportFormat::docx: break;
  }
  return writers.docx;
}

// The words set into the font warning's sentence. body_font_warnings asks for the three styled
// faces only, so "regular" is the answer that completes the function.
std::string face_words(fonts::Variant variant) {
  switch (variant) {
    case fonts::Variant::italic: return "italic";
    case fonts::Variant::bold: return "bold";
    case fonts::Variant::bold_italic: return "bold italic";
    case fonts::Variant::regular: break;
  }
  return "regular";
}

bool is_print(ExportFormat format) { return format == ExportFormat::pdf || format == ExportFormat::pdfa; }

// The plan of the sections on the exports' host; a pipeline handed no host plans nothing it
// would need the host for.
Result<std::optional<citations::CitationPlan>> plan_on(const engine::Hosts& hosts, const std::vector<Section>& sections,
                                                       const style::ProjectStyleConfig& style,
                                                       const std::vector<citations::CitationSource>& sources,
                                                       SectionBodies& bodies) {
  // The shared bodies go along, so planning a second time reuses what the first plan parsed.
  if (hosts.exports) return try_citation_plan_for_sections(sections, style, sources, *hosts.exports, &bodies);
  // Without a host, a book with no sources or with citations switched off succeeds with an empty
  // plan rather than an error. The caller warns only on an error, so such a book exports without a
  // citation warning.
  if (sources.empty() || !style.citations.enabled) return std::optional<citations::CitationPlan>{};
  return err(std::string(engine::kNoHost));
}

// The book's citation plan, built once for the export: the CSL processor runs once however many
// passes the writer makes, whichever the writer. A print book keeps one references section, titled
// as the bibliography, when the plan has a bibliography, and none otherwise; a plan that cannot be
// built costs the citations and, in print and in Word, says so.
std::optional<citations::CitationPlan> export_citation_plan(const CompileRequest& request,
                                                            const style::ProjectStyleConfig& style,
                                                            const engine::Hosts& hosts,
                                                            std::vector<Section>& sections, SectionBodies& bodies,
                                                            std::vector<ExportWarning>& warnings) {
  // Three outcomes have to be kept apart below: an error, a success holding no plan, and a success
  // holding a plan. Only the first is reported; the last two checks treat the first two alike.
  auto plan = plan_on(hosts, sections, style, request.citation_sources, bodies);
  if (!plan) {
    const std::string message = citation_fallback_message(plan.error());
    applog::log("citations", message);
    // Print shows the fallback message and Word the plan's own error. An EPUB export gets no
    // warning, only the log line.
    if (is_print(request.format)) warnings.push_back({"citations", message, std::nullopt});
    if (request.format == ExportFormat::docx) warnings.push_back({"citations", plan.error(), std::nullopt});
  }
  // Outside print the sections are left as the walk made them; settling the references sections is
  // done for print alone.
  if (!is_print(request.format)) return plan ? std::move(*plan) : std::nullopt;
  std::optional<std::string> title;
  // The title stays unset when the plan has no bibliography, and that is what tells
  // settle_references_sections to keep no references section.
  if (plan && *plan && !(*plan)->bibliography.empty()) title = (*plan)->title;
  if (!plan || !*plan) {
    settle_references_sections(sections, title);
    return std::nullopt;
  }
  // The uses are counted before the sections are settled, because settling changes `sections` in
  // place. The same count is taken afterwards with the same arguments: 12 before and 10 after
  // means that two uses went with a dropped section, and the plan is built again from what is
  // left. Equal counts keep the first plan.
  const std::size_t uses = citations_before(sections, {}, &bodies);
  settle_references_sections(sections, title);
  // A references section that goes took its citation uses with it: the plan follows the book.
  if (citations_before(sections, {}, &bodies) != uses) {
    auto again = plan_on(hosts, sections, style, request.citation_sources, bodies);
    if (again) return std::move(*again);
    applog::log("citations", citation_fallback_message(again.error()));
    return std::nullopt;
  }
  return std::move(*plan);
}

}  // namespace

// Changes the contents in place, so it has to run before the bodies are parsed: they are found by
// their text, and a text changed later would be parsed a second time.
std::vector<ExportWarning> flatten_deep_sections(std::vector<Section>& sections) {
  std::vector<ExportWarning> warnings;
  for (Section& section : sections) {
    if (!document::nests_too_deep(section.content)) continue;
    auto flat = document::flatten_deep_nesting(section.content);
    // A section that gives no flattened text keeps its content and gets no warning, so a warning
    // stands only for a section that was really changed.
    if (!flat) continue;
    section.content = std::move(*flat);
    warnings.push_back({"nesting",
                        "“" + section.title + "” nests quotations, lists or other blocks more than " +
                            std::to_string(document::kMaxNodeNesting) +
                            " levels deep; the deeper levels are set at that level, with every word kept.",
                        section.id});
  }
  return warnings;
}

std::string writer_missing_sentence(ExportFormat format) {
  switch (format) {
    case ExportFormat::pdf: return "PDF export is not available yet: this build has no PDF writer.";
    case ExportFormat::pdfa: return "PDF/A export is not available yet: this build has no PDF writer.";
    case ExportFormat::epub: return "EPUB export is not available yet: this build has no EPUB writer.";
    case ExportFormat::docx: break;
  }
  return "DOCX export is not available yet: this build has no DOCX writer.";
}

// Three steps down: the request's own style, then the stored one, then the default. A stored style
// that fails to load or to read does not stop the export; it leaves a line on stderr and the
// default is used.
style::ProjectStyleConfig style_for_export(const CompileRequest& request, project::Database& db) {
  if (request.theme_config) return request.theme_config->clone();
  project::Services services;
  style::provide_style(services);
  auto stored = project::load_project_style(db, services);
  if (stored) {
    if (auto read = style::read_style_config(*stored)) return std::move(*read);
  }
  std::fprintf(stderr, "[compile] stored style unreadable, using the default: %s\n",
               stored ? "it does not read as a style" : stored.error().c_str());
  return style::default_project_style();
}

// Collects the faces that exist in `present`, then warns for each styled face not among them. A
// font with only regular and bold files gives two warnings, for italic and for bold italic. A
// missing regular face is not reported.
std::vector<ExportWarning> body_font_warnings(const style::ProjectStyleConfig& style,
                                              const fonts::FontCache* font_cache,
                                              const std::optional<fs::path>& custom_fonts_dir) {
  std::string family;
  std::set<fonts::Variant> present;
  if (style.custom_body_font) {
    if (!custom_fonts_dir) return {};
    // The display name is only for the sentence; the files are looked up by the stem, which also
    // stands in for an empty display name.
    family = style.custom_body_font->display.empty() ? style.custom_body_font->stem
                                                     : style.custom_body_font->display;
    for (fonts::Variant variant : fonts::kVariants) {
      auto file = fonts::custom_font_file(*custom_fonts_dir, style.custom_body_font->stem,
                                          fonts::variant_name(variant));
      // With an error code the file check does not throw: a path that cannot be examined counts as
      // a missing face.
      std::error_code ec;
      if (file && fs::is_regular_file(*file, ec)) present.insert(variant);
    }
  } else {
    if (!font_cache) return {};
    family = std::string(style::typst_name(style.body_font));
    for (fonts::Variant variant : font_cache->variants_of(style::file_stem(style.body_font))) {
      present.insert(variant);
    }
  }
  std::vector<ExportWarning> warnings;
  for (fonts::Variant variant : {fonts::Variant::italic, fonts::Variant::bold, fonts::Variant::bold_italic}) {
    if (present.count(variant)) continue;
    const std::string face = face_words(variant);
    warnings.push_back({"font",
                        "The body font \"" + family + "\" has no " + face + " face, so " + face +
                            " text will be set in a face made from another. Choose a font with a " +
                            face + " face for the best result.",
                        std::nullopt});
  }
  return warnings;
}

Result<std::vector<ExportWarning>> run_compile(const CompileRequest& request, project::Database& db,
                                               const std::shared_ptr<const fonts::FontCache>& font_cache,
                                               const ExportWriters& writers,
                                               const pictures::WebDownloads* downloaded) {
  // The checks that need no database come first, so a request that cannot succeed ends before the
  // book is read.
  if (request.output_path.empty()) return err("Choose where to save the export first.");
  const ExportWriter& writer = writer_of(writers, request.format);
  // Nothing is touched, pictures included, for a format that cannot be written.
  if (!writer) return err(writer_missing_sentence(request.format));

  const style::ProjectStyleConfig style = style_for_export(request, db);

  // No list means the whole Draft. A list that is present but empty still takes the selection
  // walk. The set drops ids given twice.
  Result<std::vector<Section>> walked = [&] {
    if (!request.include_ids) return walk_draft_with_config(db);
    const std::set<std::string> ids(request.include_ids->begin(), request.include_ids->end());
    return walk_draft_with_selection(db, ids);
  }();
  if (!walked) return walked.take_error();
  std::vector<Section> sections = std::move(*walked);
  // An empty book would come out as a file the stores refuse; nothing is written.
  if (sections.empty()) return err(kNothingToExport);

  // Struck text goes before flattening, citation planning and parsing, so that those see only the
  // words that will be exported. The check for an empty book has already passed and counts
  // sections, not words: a document whose whole text is struck still counts. When the footnote
  // setting cannot be read, footnotes are counted.
  if (request.options.omit_struck_text) {
    omit_struck_text(sections, stats::get_count_footnotes(db).value_or(true));
  }

  std::vector<ExportWarning> warnings = flatten_deep_sections(sections);
  // Each body is parsed once for every pass from here on; a text the picture repair below changes
  // is parsed again when it is first read.
  SectionBodies bodies(sections);
  // Takes `sections` as changeable, since a print export may drop or retitle references sections
  // here. Whatever depends on the final list, such as the book facts below, has to come after it.
  std::optional<citations::CitationPlan> citation_plan =
      export_citation_plan(request, style, writers.engines, sections, bodies, warnings);

  // Downloads handed in take precedence, even when there are none in them: the pipeline then does
  // no repair of its own. Without them, the repair runs only if the request names a pictures
  // folder.
  if (downloaded) {
    for (ExportWarning& warning : apply_web_downloads(sections, *downloaded)) warnings.push_back(std::move(warning));
  } else if (request.project_images_dir) {
    auto images_dir = pictures::ensure_internal_assets_dir(fs::path(*request.project_images_dir));
    if (images_dir) {
      for (ExportWarning& warning : repair_external_images(sections, *images_dir, db)) {
        warnings.push_back(std::move(warning));
      }
    } else {
      // A folder that cannot be made costs the repair, not the export: the sections go on with
      // their pictures as they are.
      std::fprintf(stderr, "[compile] could not create the picture folder: %s\n", images_dir.error().c_str());
      applog::log("compile", "could not create the picture folder: " + images_dir.error());
    }
  }

  std::optional<fs::path> custom_dir;
  if (request.custom_fonts_dir) custom_dir = fs::path(*request.custom_fonts_dir);
  for (ExportWarning& warning : body_font_warnings(style, font_cache.get(), custom_dir)) {
    warnings.push_back(std::move(warning));
  }

  // The Draft folder's id comes from here. `roots` has to stay alive through the writer's call,
  // because WriterInput refers to the id instead of copying it.
  auto roots = binder::seed_system_folders(db);
  if (!roots) return roots.take_error();
  // Decided only now, when the text and the list of sections no longer change before the writer
  // reads them.
  const BookFacts facts = decide_book(request.metadata, request.options, sections, style, bodies);
  // Most of what is handed over is a reference or pointer to locals of this function, so it is
  // valid only until the writer returns. The citation plan is moved in and is not to be read here
  // afterwards.
  auto written = writer(
      WriterInput{request, sections, style, font_cache, roots->draft_id, std::move(citation_plan), facts, &bodies,
                  writers.engines.exports});
  // A writer's error replaces the whole answer: the warnings gathered so far are dropped with it.
  if (!written) return written.take_error();
  for (ExportWarning& warning : *written) warnings.push_back(std::move(warning));
  // A long book's sections and parsed bodies take tens of milliseconds to free, which the answer
  // need not wait for; when no thread can be had they are freed here.
  try {
    // Both are moved into the thread, so nothing after this point may read them. This has to stay
    // behind the writer's call, whose input refers to them. The warnings are a separate list and
    // are not affected.
    std::thread([sections = std::move(sections), bodies = std::move(bodies)] {}).detach();
  } catch (const std::system_error&) {
  }
  return warnings;
}

}  // namespace tavlen::compile
