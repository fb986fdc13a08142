/*
 * Turns a book's sections and style into a PDF at the requested path, typeset either whole or in
 * parts that are joined afterwards. build_pdf_file drives the work: it settles the bleed, runs
 * build_once (first with a counting build when edge art is named), puts the result under the
 * output's name and gathers the warnings. build_once writes the source, tries compile_in_parts
 * when the source can be cut, and falls back to compile_world_to_pdf for the whole book. The two
 * routes hand back different things: a joined file on disk with its page boxes set, or bytes in
 * memory whose boxes are still to be added. One TypstRun passes through both builds, so its
 * warnings and direction are read after the final build has filled them.
 */
#include "typeset/pdf_output.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

#include "bookparts/rtl.h"
#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/number_text.h"
#include "common/text.h"
#include "compile/citation_sections.h"
#include "compile/text_limits.h"
#include "style/colour_helpers.h"
#include "typeset/book_source.h"
#include "typeset/build_state.h"
#include "typeset/engine_memory.h"
#include "typeset/missing_glyphs.h"
#include "typeset/page_boxes.h"
#include "typeset/pdf_join.h"
#include "typeset/typst_direction.h"

namespace tavlen::typeset {

namespace {

constexpr const char* kLogTag = "compile";

constexpr const char* kProofRequired =
    "Forced edges: how this prints cannot be checked from the PDF. Ink coverage at the trimmed edge varies by "
    "printer, paper and where the blade lands, so order a printed proof before publishing — and order another if "
    "your page count changes, because the artwork is sliced against it.";

bool blank(const std::optional<std::string>& text) { return !text || tavlen::is_blank(*text); }

// White in any spelling the style stores ("#FFF", "ffffff", " #fff ").
bool is_white(const std::string& colour) {
  // Lower-casing lets "#FFF" and "#fff" compare alike. Digits other than three or six f's count as
  // a colour, which makes with_effective_bleed turn the bleed on for a book printed in colour.
  const std::string digits = tavlen::ascii_lower(style::hex_digits_of(colour));
  return digits == "fff" || digits == "ffffff";
}

// Tells whether a section's own picture has to run past the trim. A title page's picture does
// unless its fit is "margins"; with that fit the section still falls through to the chapter rule,
// so it needs bleed if it opens a chapter under a "Background Cover" header.
bool section_needs_bleed(const compile::Section& section, const style::ProjectStyleConfig& style) {
  if (blank(section.title_image_path)) return false;
  if (section.kind == "title_page" && style.special_pages.title_page.image_fit != "margins") return true;
  return section.opens_chapter && style.chapter_header.chapter_image_position == "Background Cover";
}

std::string seconds_text(std::chrono::steady_clock::duration elapsed) {
  return fixed_f64(std::chrono::duration<double>(elapsed).count(), 6) + "s";
}

void report_bare_breaks(const std::string& source) {
  std::istringstream lines(source);
  std::string line;
  for (size_t index = 0; std::getline(lines, line); ++index) {
    auto begin = line.find_first_not_of(" \t\r");
    auto end = line.find_last_not_of(" \t\r");
    // A line of blanks gives npos for its beginning, and substr would throw on that, so such a
    // line becomes an empty string first.
    std::string trimmed = begin == std::string::npos ? "" : line.substr(begin, end - begin + 1);
    if (trimmed == "\\" || trimmed == "\\\\") {
      std::cerr << "[bare-break] line " << index << ": " << tavlen::debug_quoted(line) << "\n";
    }
  }
}

// A part's world: its source, the book's fonts and those of the book's pictures it shows.
ProofWorld part_world(const ProofWorld& book, const PartSource& part, std::size_t book_lines_to) {
  ProofWorld out;
  out.world.source = part.text;
  // The book's font list already includes the fallback fonts that build_once appended, so a part
  // gets them without a glyph check of its own.
  out.world.font_paths = book.world.font_paths;
  for (const auto& [name, file] : book.world.files) {
    // A picture's name may stand in the source as it is or escaped for a Typst string, so both
    // spellings are looked for. A chance match merely hands the engine a file it does not need,
    // while an overlooked name would leave the part without its picture.
    if (part.text.find(name) != std::string::npos || part.text.find(typst_escape_path(name)) != std::string::npos) {
      out.world.files.emplace(name, file);
    }
  }
  out.places = part_places(book.places, part, book_lines_to);
  return out;
}

// A folder of scratch files beside the output (none without one), removed with what it holds when
// it goes.
class ScratchFolder {
 public:
  // Picks the name but creates nothing; make() has to succeed before files are written into the
  // folder. An empty output leaves the path empty, which the destructor takes as nothing to
  // remove.
  explicit ScratchFolder(const std::filesystem::path& output)
      : path_(output.empty() ? std::filesystem::path() : tavlen::temporary_beside(output)) {}
  ~ScratchFolder() {
    std::error_code ec;
    // The error_code form reports a failed removal through ec, where it is dropped, instead of
    // throwing from a destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would be a second owner of the folder and would delete it while the first still uses
  // it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  tavlen::Status make() {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    if (ec) return tavlen::err("Could not write " + tavlen::path_text(path_) + ": " + ec.message() + ".");
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    return {};
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The book typeset part by part and the parts joined into a file beside `output`, with its page
// boxes (neither written nor joined without `output`: only the page count is wanted); an error
// when a part or the join fails, or the contents' page numbers do not settle, for the caller to
// typeset the book whole. Each part's file is written as soon as it is typeset and only its
// source's length and hash are kept, so that what this process holds follows a part, not the book.
tavlen::Result<CompiledPdf> compile_in_parts(const ProofWorld& book, const BuildState& state,
                                             const std::vector<std::size_t>& cuts,
                                             const style::ProjectStyleConfig& style, PdfStandard standard,
                                             bool right_to_left, const std::filesystem::path& output,
                                             engine::EngineHost& host) {
  const std::string& source = book.world.source;
  const std::size_t count = cuts.size() + 1;
  std::vector<std::size_t> line_of_cut;
  for (std::size_t cut : cuts) line_of_cut.push_back(1 + static_cast<std::size_t>(std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(cut), '\n')));
  ScratchFolder scratch(output);
  if (!output.empty()) {
    if (auto made = scratch.make(); !made) return made.take_error();
  }
  // A part's source is known by its length and hash: a part is typeset again when either changed.
  std::vector<std::pair<std::size_t, std::size_t>> texts(count, {std::string::npos, 0});
  // Links depend on the source and the cuts, which stay the same through the rounds, so they are
  // worked out once.
  const std::vector<PartLinks> links = part_links(source, state, cuts);
  std::map<std::string, BookPlace> places;
  std::map<std::string, IndexMarkPlace> index_marks;
  std::vector<PdfPart> pdfs(count);
  std::vector<PartReport> reports(count);
  std::vector<std::uint32_t> pages(count, 0);
  // Page numbers by label, kept from round to round. It starts empty, so in the first round an
  // early part is written before later parts have reported theirs.
  std::map<std::string, std::string> folios;
  // A contents page lists numbers that later parts report: each round typesets again the parts
  // whose source changed, until none does.
  std::size_t typesettings = 0;
  // A round that typesets nothing is what ends the loop well, so at most three rounds can typeset
  // and the fourth has to confirm them. For example, round 0 typesets five parts, round 1 typesets
  // the first again because its contents now have their numbers, and round 2 finds no change and
  // joins.
  for (int round = 0; round < 4; ++round) {
    bool typeset_any = false;
    // Both the start and the page total begin afresh in each round, since parts are walked from
    // the front again and an earlier part may have changed length.
    std::optional<PartStart> start;
    std::uint64_t book_pages = 0;
    for (std::size_t k = 0; k < count; ++k) {
      // The first part begins at the body and not at offset 0; the last runs to the end of the
      // source. With cuts at 5000 and 9000 the parts are body_start to 5000, 5000 to 9000, and
      // 9000 to the end.
      const std::size_t from = k == 0 ? state.body_start : cuts[k - 1];
      const std::size_t to = k + 1 < count ? cuts[k] : std::string::npos;
      PartSource part = part_source(source, state, from, to, start, folios, style, links[k], index_marks);
      const std::pair<std::size_t, std::size_t> known{part.text.size(), std::hash<std::string>{}(part.text)};
      // The stored length starts as npos, which no text has, so the first round typesets each part
      // it reaches.
      if (known != texts[k]) {
        typeset_any = true;
        ++typesettings;
        // The last part has no cut after it, so its upper line is a number beyond any real line.
        // Half the maximum leaves room for additions that would wrap round at the maximum itself.
        const std::size_t lines_to = k + 1 < count ? line_of_cut[k] : std::numeric_limits<std::size_t>::max() / 2;
        auto compiled = compile_world_to_pdf(part_world(book, part, lines_to), host, standard, part_queries());
        if (!compiled) return compiled.take_error();
        auto report = read_part_report(compiled->queried);
        if (!report) return report.take_error();
        if (compiled->page_count <= part.stand_ins) return tavlen::err(std::string("a part set no page of its own"));
        const std::filesystem::path file = scratch.path() / ("part-" + std::to_string(k + 1) + ".pdf");
        if (!output.empty()) {
          // A part typeset again overwrites its earlier file, because the name depends on k alone;
          // the join therefore reads the latest typesetting.
          if (auto written = tavlen::write_scratch_file(file, compiled->bytes); !written) return written.take_error();
        }
        reports[k] = std::move(*report);
        pages[k] = compiled->page_count;
        pdfs[k] = PdfPart{file, part.stand_ins};
        texts[k] = known;
      }
      // From here on the steps also run for a part that was not typeset this round, using its kept
      // report: if an earlier part grew by a page, this part's places in the book move although
      // its own file did not change.
      for (const auto& [label, folio] : reports[k].folios) folios[label] = folio;
      for (const auto& [label, place] : reports[k].places) {
        if (place.page <= static_cast<std::int64_t>(pdfs[k].stand_in_pages)) return tavlen::err(std::string("a linked place fell on a stand-in page"));
        places[label] = BookPlace{static_cast<std::size_t>(static_cast<std::int64_t>(book_pages) + place.page - pdfs[k].stand_in_pages),
                                  place.x, place.y, place.number};
      }
      for (const auto& [label, mark] : reports[k].index_marks) {
        // A copy is shifted, because the report has to keep the part's own page numbers for the
        // next round; shifting it in place would add the offset twice.
        IndexMarkPlace in_book = mark;
        in_book.page = static_cast<std::int64_t>(book_pages) + mark.page - pdfs[k].stand_in_pages;
        index_marks[label] = std::move(in_book);
      }
      // Added after the places are worked out, which need the pages before this part and not those
      // up to its end.
      book_pages += pages[k] - pdfs[k].stand_in_pages;
      // The next part starts from the state this one ended with and the pages so far. Both go into
      // part_source, so a change in one part can alter the text of the next and have it typeset
      // again in the same round.
      start = PartStart{reports[k].end, book_pages};
    }
    // With no output there are no files to join; the settled total is the whole result.
    if (!typeset_any && output.empty()) {
      CompiledPdf out;
      out.page_count = static_cast<std::uint32_t>(book_pages);
      out.parts = static_cast<std::uint32_t>(count);
      return out;
    }
    if (!typeset_any) {
      // The joined file lies outside the scratch folder, which is removed on return together with
      // the part files. The caller now owns it and has to rename or remove it.
      const std::filesystem::path joined = tavlen::temporary_beside(output);
      const float bleed = style.print_specs.bleed_size_in;
      auto done = join_pdf_parts(pdfs, joined, places, [&](QPDF& doc) { set_page_boxes_in(doc, bleed, right_to_left); });
      // A failed join may have left a partly written file beside the output, so it is removed
      // before the error goes up.
      if (!done) {
        std::error_code ec;
        std::filesystem::remove(joined, ec);
        return done.take_error();
      }
      applog::log(kLogTag, "typeset in " + std::to_string(count) + " parts (" + std::to_string(typesettings) + " typesettings)");
      CompiledPdf out;
      out.file = joined;
      out.page_count = static_cast<std::uint32_t>(book_pages);
      out.parts = static_cast<std::uint32_t>(count);
      return out;
    }
  }
  // Reached when the fourth round still had to typeset something; build_once then logs this and
  // typesets the book whole.
  return tavlen::err(std::string("the contents' page numbers did not settle"));
}

// Removes the joined file of a build whose file is not kept (the first build for forced edges).
void discard_joined(const CompiledPdf& compiled) {
  if (compiled.file.empty()) return;
  std::error_code ec;
  std::filesystem::remove(compiled.file, ec);
}

// Gives the finished file `temporary` the name `target`, over what is there: its data synced to
// the disk before the rename, the folder after it. The error is the system's reason alone.
tavlen::Status replace_with(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  // Renaming first could, after a power cut, leave the target's name on a file whose data had not
  // reached the disk.
  if (auto synced = tavlen::sync_to_disk(temporary); !synced) return synced;
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) return tavlen::err(ec.message());
  const std::filesystem::path folder = target.parent_path();
  // A bare file name such as "book.pdf" has an empty parent path, which stands for the current
  // folder.
  return tavlen::sync_to_disk(folder.empty() ? std::filesystem::path(".") : folder);
}

// One build: the source, the world, the compile.
tavlen::Result<CompiledPdf> build_once(TypstRun& run, const compile::CompileRequest& request,
                                       const std::vector<compile::Section>& sections,
                                       const style::ProjectStyleConfig& style, const compile::BookFacts& facts,
                                       const fonts::FontCache* font_cache, bool forced_edges,
                                       std::uint32_t page_count, PdfStandard standard,
                                       const std::optional<citations::CitationPlan>& citation_plan,
                                       engine::EngineHost& host, std::string* source_out = nullptr,
                                       std::uint64_t part_words = kPartWords, bool pages_only = false) {
  // Has to be set before the source is built, because the markup is written differently for a book
  // that may be cut.
  run.markup.typeset_in_parts = may_typeset_in_parts(sections, part_words);
  std::string source =
      build_typst_source(run, request, sections, style, facts, forced_edges, page_count, citation_plan);
  // The debug copy is written while the engine typesets: it is fsynced, and nothing waits for it
  // but the end of this build.
  std::jthread debug_copy;
  if (source_out) {
    report_bare_breaks(source);
    *source_out = source;
    // The jthread joins when this function returns, on whichever path, so the caller's string has
    // to stay alive and unchanged until then. It reads that string and not the local source, which
    // is moved away on the next step.
    debug_copy = std::jthread([source_out] { write_debug_copy(*source_out); });
  }
  ProofWorld world = build_proof_world(std::move(source), run.build, style, font_cache, request.custom_fonts_dir);
  // Scripts the book's fonts lack are drawn by fallback fonts, which the engine is given only when
  // the text needs them: the CJK ones alone are some fifty megabytes to load.
  BookGlyphs glyphs = glyphs_for_book(sections, world.world.font_paths);
  auto& fonts = world.world.font_paths;
  fonts.insert(fonts.end(), glyphs.fallback_files.begin(), glyphs.fallback_files.end());
  // Assigned and not appended, so the final build of a book with edge art replaces the warnings of
  // the counting build instead of doubling them.
  run.build.glyph_warnings = std::move(glyphs.warnings);
  if (run.markup.typeset_in_parts) {
    const std::vector<std::size_t> cuts = part_cuts(world.world.source, run.build, sections, part_words);
    if (!cuts.empty()) {
      // The output path is left empty for a count, which makes compile_in_parts skip the part
      // files and the join.
      auto parts = compile_in_parts(world, run.build, cuts, style, standard, typst_direction(run.direction).rtl_book,
                                    pages_only ? std::filesystem::path() : std::filesystem::path(request.output_path), host);
      if (parts) return parts;
      // A failure in parts does not fail the build: its reason is logged and the whole book is
      // typeset below. No cuts leads to the same place without a log line.
      applog::log(kLogTag, "typeset whole: " + parts.error());
    }
    // The markup was written for parts: a contents entry may ask for page numbers reported by
    // other parts, and there are none.
    const std::string& source = world.world.source;
    const std::size_t body_line =
        1 + static_cast<std::size_t>(std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(run.build.body_start), '\n'));
    const auto added = static_cast<std::size_t>(std::count(kNoFoliosElsewhere.begin(), kNoFoliosElsewhere.end(), '\n'));
    world.world.source.insert(run.build.body_start, kNoFoliosElsewhere);
    for (auto& [line, name] : world.places.from_line) {
      if (line >= body_line) line += added;
    }
  }
  return compile_world_to_pdf(std::move(world), host, standard);
}

// The direction and contents page of a book built outside the pipeline, by the pipeline's rule.
compile::BookFacts own_facts(const compile::CompileRequest& request, const std::vector<compile::Section>& sections,
                             const style::ProjectStyleConfig& style, compile::SectionBodies& bodies) {
  return compile::decide_book(request.metadata, request.options, sections, style, bodies);
}

}  // namespace

// Does its best and reports nothing: without a private folder, or when the write fails, the build
// goes on without the debug copy.
void write_debug_copy(const std::string& source) {
  auto folder = private_folder();
  if (folder) (void)tavlen::write_file_atomic(*folder / "tavlen_typst_debug.typ", source);
}

// Gives the style with its bleed decided. A style that asks for bleed comes back unchanged;
// otherwise a page background, edge art, a coloured page in a colour book or a section's full-page
// picture turns it on at the stored size. When none applies the size becomes 0, because the
// page-box steps read the size without looking at the flag: a stored 0.125 must not widen a book
// that has no bleed.
style::ProjectStyleConfig with_effective_bleed(const style::ProjectStyleConfig& style,
                                               const std::vector<compile::Section>& sections) {
  if (style.print_specs.has_bleed) return style;
  style::ProjectStyleConfig out = style;
  bool bleed = !tavlen::is_blank(style.page_background.image) || !tavlen::is_blank(style.forced_edge.image) ||
               (style.print_specs.print_in_colour && !is_white(style.colors.bg));
  if (!bleed && !sections.empty()) {
    for (const auto& section : sections) bleed = bleed || section_needs_bleed(section, style);
  }
  if (bleed) out.print_specs.has_bleed = true;
  else out.print_specs.bleed_size_in = 0.0f;
  return out;
}

// Warns of chapters placed above front matter, when numbering restarts at chapter one. It finds
// the last front-matter section, then the first chapter before it. For Preface, One, Foreword,
// Two, with the first and third being front matter, the last is at index 2 and the first chapter
// at 1, so the text names Foreword and one warning is made, for One.
std::vector<compile::ExportWarning> chapter_order_warnings(const style::ProjectStyleConfig& style,
                                                           const std::vector<compile::Section>& sections) {
  std::vector<compile::ExportWarning> out;
  if (!style.print_specs.restart_numbering_at_chapter_one) return out;
  std::optional<size_t> last_front;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].role == compile::SectionRole::front_matter) last_front = i;
  }
  // Front matter at index 0 alone has nothing above it that could be out of order.
  if (!last_front || *last_front == 0) return out;
  std::optional<size_t> first_chapter;
  for (size_t i = 0; i < *last_front && !first_chapter; ++i) {
    if (sections[i].opens_chapter) first_chapter = i;
  }
  if (!first_chapter) return out;
  std::string front;
  for (size_t i = *first_chapter; i < sections.size(); ++i) {
    if (sections[i].role != compile::SectionRole::front_matter) continue;
    if (!front.empty()) front += ", ";
    front += sections[i].title;
  }
  for (size_t i = 0; i < *last_front; ++i) {
    if (!sections[i].opens_chapter) continue;
    out.push_back({"document_order",
                   "\u201c" + sections[i].title + "\u201d is a chapter document placed above your front matter (" +
                       front +
                       "). It will be numbered as front matter (roman numerals). Move it below the front matter to "
                       "start arabic page 1 there.",
                   sections[i].id});
  }
  return out;
}

tavlen::Result<CompiledPdf> compile_world_to_pdf(ProofWorld world, engine::EngineHost& host, PdfStandard standard,
                                                 std::vector<std::string> queries) {
  // What the running host holds is its own to reuse.
  if (auto free = free_memory_bytes()) {
    // The source's size is taken here because the world is moved into the options below. In a book
    // typeset in parts this check runs for a part's source, not the book's. When the free memory
    // cannot be read, the check is skipped.
    if (auto refusal = engine_memory_refusal(world.world.source.size(), *free + host.resident_bytes())) return tavlen::err(*refusal);
  }
  engine::CompileOptions options;
  options.world = std::move(world.world);
  options.places = std::move(world.places);
  options.format = engine::OutputFormat::pdf;
  if (standard == PdfStandard::a_2b) options.pdf_standard = "a-2b";
  options.queries = std::move(queries);
  auto out = host.compile(options);
  if (!out) return out.take_error();
  CompiledPdf compiled;
  compiled.bytes = std::move(out->bytes);
  compiled.page_count = static_cast<std::uint32_t>(out->page_count);
  compiled.queried = std::move(out->queried);
  return compiled;
}

tavlen::Result<std::vector<compile::ExportWarning>> build_pdf_to_standard(
    const compile::CompileRequest& request, const std::vector<compile::Section>& sections,
    const style::ProjectStyleConfig& style, const fonts::FontCache* font_cache, PdfStandard standard,
    engine::EngineHost& host) {
  // Declared here so that it outlives build_pdf_file, which is given a pointer to it after
  // own_facts has used it.
  compile::SectionBodies bodies;
  const compile::BookFacts facts = own_facts(request, sections, style, bodies);
  auto built = build_pdf_file(request, sections, style, facts, &bodies, font_cache, standard,
                              compile::build_citation_plan_for_sections(sections, style, request.citation_sources, host),
                              host);
  if (!built) return built.take_error();
  return std::move(built->warnings);
}

// Does a full build, writing the PDF to the request's output path, and returns the page count in
// place of the warnings.
tavlen::Result<std::uint32_t> build_pdf_with_page_count(const compile::CompileRequest& request,
                                                        const std::vector<compile::Section>& sections,
                                                        const style::ProjectStyleConfig& style,
                                                        const fonts::FontCache* font_cache, engine::EngineHost& host) {
  compile::SectionBodies bodies;
  const compile::BookFacts facts = own_facts(request, sections, style, bodies);
  auto built = build_pdf_file(request, sections, style, facts, &bodies, font_cache, PdfStandard::none,
                              compile::build_citation_plan_for_sections(sections, style, request.citation_sources, host),
                              host);
  if (!built) return built.take_error();
  return built->page_count;
}

tavlen::Result<BuiltPdf> build_pdf_file(const compile::CompileRequest& request,
                                        const std::vector<compile::Section>& sections,
                                        const style::ProjectStyleConfig& style, const compile::BookFacts& facts,
                                        const compile::SectionBodies* bodies, const fonts::FontCache* font_cache,
                                        PdfStandard standard,
                                        const std::optional<citations::CitationPlan>& citation_plan,
                                        engine::EngineHost& host, std::uint64_t part_words) {
  TypstRun run;
  run.bodies = compile::SectionBodies(bodies);
  for (const compile::Section& section : sections) {
    // Oversized text is refused before a source is written or the engine is started.
    if (auto refusal = compile::oversized_text(section.title, run.bodies.of(section.content))) return tavlen::err(*refusal);
  }
  style::ProjectStyleConfig effective = with_effective_bleed(style, sections);
  // A reference into run, so the warnings cleared and collected here are the ones both builds
  // write to.
  BuildState& state = run.build;
  state.image_warnings.clear();

  bool forced_edges = !tavlen::is_blank(effective.forced_edge.image);
  std::optional<std::uint32_t> page_count;
  if (forced_edges) {
    // The first build only counts the pages the art is sliced across.
    auto first = build_once(run, request, sections, effective, facts, font_cache, false, 0, PdfStandard::none,
                            citation_plan, host, nullptr, part_words, true);
    // A failed count is not an error here: page_count stays empty, the build below runs without
    // the edge art, and it reports its own error if it fails too.
    if (first) page_count = first->page_count;
    // The next build meets the same pictures again, so keeping these warnings would list them
    // twice.
    state.image_warnings.clear();
  }

  std::string source;
  auto start = std::chrono::steady_clock::now();
  auto compiled = build_once(run, request, sections, effective, facts, font_cache, page_count.has_value(),
                             page_count.value_or(0), standard, citation_plan, host, &source, part_words);
  if (!compiled) return compiled.take_error();
  // A file name means the book was joined from parts and bytes is empty; otherwise the PDF is in
  // bytes.
  if (!compiled->file.empty()) {
    // The joined file is written beside the output with its page boxes: it takes the output's name.
    applog::log(kLogTag, "timing: typst layout+pdf in parts " + seconds_text(std::chrono::steady_clock::now() - start));
    if (auto placed = replace_with(compiled->file, request.output_path); !placed) {
      // If the rename did not happen, the joined file would stay behind beside the output. If it
      // did and the folder's sync failed, there is nothing left under the old name and the removal
      // does nothing.
      discard_joined(*compiled);
      return tavlen::err("Failed to write PDF: Could not write " + tavlen::path_text(request.output_path) + ": " +
                         placed.error() + ".");
    }
  } else {
    applog::log(kLogTag, "timing: typst layout+pdf " + seconds_text(std::chrono::steady_clock::now() - start) + " (" +
                             std::to_string(source.size() / 1024) + " KB source, " +
                             std::to_string(compiled->bytes.size() / 1024) + " KB pdf)");

    // The direction is the one this build decided.
    bool rtl = typst_direction(run.direction).rtl_book;
    std::shared_ptr<void> parsed;
    auto boxes = page_boxes_update(compiled->bytes, effective.print_specs.bleed_size_in, rtl, &parsed);
    // A book whose boxes cannot be worked out is still written, with the reason in the log.
    if (!boxes) applog::log(kLogTag, "trim box: " + boxes.error() + "; written without one");
    // A view into boxes, which therefore has to live until the write below is done.
    const std::string_view update = boxes ? std::string_view(*boxes) : std::string_view();
    // Letting a long book's parsed file go takes a few milliseconds: it goes while the file is written.
    std::jthread release([held = std::move(parsed)]() mutable { held.reset(); });

    start = std::chrono::steady_clock::now();
    // The page-box update follows the PDF's bytes in the same file. Passing two pieces avoids
    // copying a large PDF just to append to it.
    if (auto written = tavlen::write_file_atomic(request.output_path, {compiled->bytes, update}); !written) {
      return tavlen::err("Failed to write PDF: " + written.error());
    }
    applog::log(kLogTag, "timing: pdf write " + seconds_text(std::chrono::steady_clock::now() - start));
  }

  // The order is fixed: pictures, glyphs, the proof notice, then chapter order. The lists are
  // cleared after the move because a moved-from vector has no guaranteed contents.
  std::vector<compile::ExportWarning> warnings = std::move(state.image_warnings);
  state.image_warnings.clear();
  for (auto& warning : state.glyph_warnings) warnings.push_back(std::move(warning));
  state.glyph_warnings.clear();
  if (forced_edges) warnings.push_back({"proof_required", kProofRequired, std::nullopt});
  for (auto& warning : chapter_order_warnings(effective, sections)) warnings.push_back(std::move(warning));
  return BuiltPdf{std::move(warnings), compiled->page_count, compiled->parts};
}

// Adapts build_pdf_file to the export writer's signature: the PDF/A format asks for the A-2b
// standard and other formats for none, and just the warnings are passed on.
compile::ExportWriter pdf_writer() {
  return [](const compile::WriterInput& input) {
    PdfStandard standard =
        input.request.format == compile::ExportFormat::pdfa ? PdfStandard::a_2b : PdfStandard::none;
    // The engine is a pointer that is dereferenced in the call below, so a null one ends here with
    // an error.
    if (!input.engine) return tavlen::Result<std::vector<compile::ExportWarning>>(tavlen::err(std::string(engine::kNoHost)));
    auto built = build_pdf_file(input.request, input.sections, input.style, input.facts, input.bodies,
                                input.font_cache.get(), standard, input.citation_plan, *input.engine);
    if (!built) return tavlen::Result<std::vector<compile::ExportWarning>>(built.take_error());
    return tavlen::Result<std::vector<compile::ExportWarning>>(std::move(built->warnings));
  };
}

}  // namespace tavlen::typeset
