// "--validate-epub": the book exported to the four store targets and checked with EPUBCheck,
// exported once per scene-break style with the marker looked for in the XHTML, and its package
// document checked for the accessibility properties; one verdict and a status at the end.
#include "tools/epub_validate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "common/text.h"
#include "common/zip_archive.h"
#include "compile/manuscript_walk.h"
#include "document/tiptap.h"
#include "platform/platform.h"
#include "tools/internal/child_process.h"
#include "compile/page_estimates.h"

namespace tavlen::tools::epub_validate {

namespace fs = std::filesystem;
using compile::ExportFormat;
using compile::ExportTarget;

namespace {

// Exports one project's draft again and again and inspects the packages, gathering failures in a
// single flag that decides the exit status. run() settles the paths, metadata and targets, opens
// the book and counts its scene breaks, then goes through the store targets, the scene-break
// styles and the accessibility properties. That order matters, because the last stage reads the
// package the first stage wrote for the first target. A failed export or check is recorded and the
// run goes on, while a book that won't open or a draft that can't be walked ends it at once. The
// archive helpers return the matching entries as one text, which the checks search without parsing
// it.
constexpr const char* kIndent = "            ";

// The word serves twice, as the label on the progress line and as the file name
// "scene-{word}.epub". The marker is compared byte for byte with the exported markup.
struct SweepRow {
  const char* word;
  style::SceneBreakStyle style;
  const char* marker;
};
// The whitespace row looks for the six characters of the numeric reference, not for the no-break
// space it stands for, since the search sees raw markup in which no reference has been resolved.
constexpr std::array<SweepRow, 5> kSweep = {{{"whitespace", style::SceneBreakStyle::whitespace, "&#160;"},
                                             {"asterisks", style::SceneBreakStyle::asterisks, "* * *"},
                                             {"asterism", style::SceneBreakStyle::asterism, "\u2042"},
                                             {"fleuron", style::SceneBreakStyle::fleuron, "\u2767"},
                                             {"emdashes", style::SceneBreakStyle::em_dashes, "\u2014 \u2014 \u2014"}}};

// These are complete attribute values, prefix included, as states_property() compares the value up
// to its closing quote. run() cuts the prefix off for the label only.
constexpr std::array<const char*, 3> kAccessProperties = {"schema:accessMode", "schema:accessibilityFeature",
                                                          "schema:accessibilityHazard"};

// "── {title} " filled with "─" to 46 characters.
std::string heading(const std::string& title) {
  std::string line = "\u2500\u2500 " + title + " ";
  // The count starts at what is already on the line: two dashes and a space (3), the title, and a
  // closing space (1). "Targets" gives 3 + 7 + 1 = 11, so 35 dashes follow. Characters are counted
  // and not bytes, as one dash takes three bytes in UTF-8.
  for (std::size_t width = 3 + utf8_length(title) + 1; width < 46; ++width) line += "\u2500";
  return line + "\n";
}

// A variable that is unset and one that isn't UTF-8 both give none, but one set to empty text
// gives an empty string and so counts as set. The value is copied because getenv() returns storage
// that later changes to the environment may overwrite.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Only the quote and the backslash get a backslash before them. Both are ASCII, and no byte of
    // a multi-byte UTF-8 character equals either, so glyphs such as the fleuron pass through
    // whole.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool ends_with(const std::string& text, const char* suffix) { return text.ends_with(suffix); }

// An export whose package file is removed first, so that a stale package from an earlier run is
// never checked in its place.
bool fresh_export(const std::string& label_text, const compile::CompileRequest& request, project::Database& db,
                  const std::shared_ptr<const fonts::FontCache>& cache, const compile::ExportWriters& writers) {
  std::error_code ec;
  // remove() doesn't treat a missing file as an error, so the first run into a folder goes
  // straight on to the export.
  fs::remove(request.output_path, ec);
  return export_target(label_text, request, db, cache, writers);
}

}  // namespace

// XML allows either quote around an attribute value, so both spellings are tried.
bool states_property(const std::string& opf, const std::string& property) {
  return opf.find("property=\"" + property + "\"") != std::string::npos ||
         opf.find("property='" + property + "'") != std::string::npos;
}

Result<std::string> read_zip(const fs::path& path, const std::function<bool(const std::string&)>& keep) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    // is_regular_file() also answers false without setting an error, for a folder at this path for
    // example. The message then falls back to the standard text for a missing file, so a reason
    // always follows the colon.
    const std::string reason = ec ? ec.message() : std::make_error_code(std::errc::no_such_file_or_directory).message();
    return err("cannot open " + path_text(path) + ": " + reason);
  }
  auto zip = ZipReader::open_file(path);
  if (!zip) return err("not a readable zip: " + zip.error());
  std::string text;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) {
    const std::string& name = zip->entries()[i].name;
    // When no name passes, the result is a success with empty text and not an error; a caller that
    // needs a match has to test for that, as run() does for the package document.
    if (!keep(name)) continue;
    auto bytes = zip->read(i);
    if (!bytes) return err("cannot read " + name + ": " + bytes.error());
    if (!is_valid_utf8(*bytes)) return err("cannot decode " + name + ": the entry is not UTF-8 text");
    // The line feed keeps the end of one entry and the start of the next from joining into a match
    // that neither contains.
    text += *bytes + "\n";
  }
  return text;
}

Result<std::string> xhtml_of(const fs::path& path) {
  // Both suffixes are needed: "page.xhtml" doesn't end in ".html", because the dot stands before
  // the x.
  return read_zip(path, [](const std::string& name) { return ends_with(name, ".xhtml") || ends_with(name, ".html"); });
}

Result<std::string> opf_of(const fs::path& path) {
  return read_zip(path, [](const std::string& name) { return ends_with(name, ".opf"); });
}

bool epubcheck(const std::string& label_text, const fs::path& epub, const std::optional<std::string>& jar) {
  // Without a jar nothing is printed and the answer is true, so callers can call this
  // unconditionally and the verdict rests on the other checks.
  if (!jar) return true;
  std::printf("%s  epubcheck ... ", label(label_text).c_str());
  std::fflush(stdout);
  // A check is a short run: one compiler tier and the serial collector start it in about a third
  // of the processor time of the JVM's defaults.
  auto ran = run_capturing({"java", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-jar", *jar, path_text(epub)});
  // A java that can't be started counts as a failed check, not as a skipped one, since a jar was
  // configured.
  if (!ran) {
    std::printf("error running java: %s\n", ran.error().c_str());
    return false;
  }
  // The exit status alone decides. Warnings in the output of a run that ended with 0 are therefore
  // not shown.
  if (ran->status == 0) {
    std::printf("PASS\n");
    return true;
  }
  std::printf("FAIL\n");
  // Both streams are searched, standard error first, with a line feed between them so that an
  // unfinished last line of one doesn't run into the other.
  const std::string errors = utf8_lossy(ran->err) + "\n" + utf8_lossy(ran->out);
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find('\n', start);
    // A last line without a line feed ends at the end of the text; start then becomes size + 1,
    // which ends the loop.
    if (end == std::string::npos) end = errors.size();
    std::string line = errors.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("ERROR") != std::string::npos || line.find("FATAL") != std::string::npos ||
        line.find("WARNING") != std::string::npos) {
      std::printf("%s%s\n", kIndent, line.c_str());
    }
    start = end + 1;
  }
  return false;
}

int run(const std::vector<std::string>& args, const ToolWorld& world) {
  std::string project_text;
  if (!args.empty()) {
    project_text = args[0];
  } else {
    auto chosen = run_capturing({"zenity", "--file-selection", "--title=Select Project Database",
                                 "--file-filter=Tavlen Projects (*.tavlen) | *.tavlen"});
    if (!chosen) {
      std::fprintf(stderr, "Failed to launch zenity: %s\nInstall it with: sudo apt install zenity\n",
                   chosen.error().c_str());
      return 1;
    }
    // A dialog closed without a choice is not a failure, so the run ends quietly with status 0.
    if (chosen->status != 0) return 0;
    const std::string picked = utf8_lossy(chosen->out);
    const auto first = picked.find_first_not_of(" \t\r\n");
    const auto last = picked.find_last_not_of(" \t\r\n");
    // The dialog ends its answer with a line feed, which must not become part of the path:
    // "/a/b.tavlen" plus a line feed has first 0 and last 10, so 11 characters are kept. Blank
    // output is caught first, as substr() throws on a start of npos.
    project_text = first == std::string::npos ? "" : picked.substr(first, last - first + 1);
  }
  const fs::path project_path = tool_path(project_text);
  fs::path out_dir;
  if (args.size() >= 2) {
    out_dir = args[1];
  } else if (auto downloads = platform::user_download_dir()) {
    out_dir = *downloads;
  } else {
    std::error_code ec;
    out_dir = fs::temp_directory_path(ec);
    // The last resort after the argument, the user's download folder and the system's temporary
    // folder.
    if (ec) out_dir = "/tmp";
  }

  auto db = open_book(project_path, world.services);
  if (!db) return 1;
  // tool_path() may return a bare relative name when the working folder can't be read; that has no
  // parent, and "." then stands for the book's folder.
  const fs::path project_folder = project_path.has_parent_path() ? project_path.parent_path() : fs::path(".");

  compile::CompileMeta meta;
  const std::string stem = project_path.stem().string();
  // A file name that isn't valid UTF-8 is not used as a title; "Untitled" takes its place.
  meta.title = args.size() >= 3 ? args[2] : (is_valid_utf8(stem) ? stem : "Untitled");
  meta.author = args.size() >= 4 ? args[3] : "Validation Export";
  meta.language = "en";
  meta.is_fiction = true;

  std::vector<TargetRow> targets(kTargets.begin(), kTargets.end());
  const auto only = environment("TAVLEN_VALIDATE_ONLY");
  if (only) {
    const std::string word = tavlen::ascii_lower(*only);
    std::erase_if(targets, [&](const TargetRow& row) { return word != row.word; });
    // Ending here also guarantees at least one target, which targets.front() and written.front()
    // rely on further down.
    if (targets.empty()) {
      std::fprintf(stderr, "TAVLEN_VALIDATE_ONLY=%s matches no target (generic, apple, kindle, kobo)\n", word.c_str());
      return 1;
    }
  }

  // An empty std::function would throw when called, so a missing builder gives a null cache
  // instead.
  const auto font_cache = world.build_font_cache ? world.build_font_cache() : nullptr;
  std::printf("Project : %s\nDB      : %s\nOutput  : %s\n", meta.title.c_str(), path_text(project_path).c_str(),
              path_text(out_dir).c_str());
  auto sections = compile::walk_draft_with_config(*db);
  if (!sections) {
    std::fprintf(stderr, "Failed to walk draft: %s\n", sections.error().c_str());
    return 1;
  }
  std::uint32_t scene_breaks = 0;
  for (const auto& section : *sections) {
    // The count runs on across all sections and takes both node types as scene breaks. At zero the
    // style sweep is skipped, since there would be no marker to find.
    for (const auto& node : document::TiptapDoc::parse(section.content).content) {
      compile::count_node_types::walk(node, {"horizontalRule", "sceneBreak"}, scene_breaks);
    }
  }
  std::printf("Scene breaks in draft: %u\n\n", scene_breaks);

  const auto jar = environment("EPUBCHECK_JAR");
  if (!jar) std::printf("EPUBCHECK_JAR not set \u2014 skipping epubcheck, exporting only.\n\n");

  bool failed = false;
  std::printf("%s", heading("Targets").c_str());
  // Kept in step with targets, one entry per row, so that its first entry tells whether the first
  // target's package was written in this run.
  std::vector<bool> written;
  for (const auto& row : targets) {
    const fs::path out = out_dir / (std::string(row.word) + ".epub");
    auto request = build_request_fmt(ExportFormat::epub, path_text(out), row.target, meta, project_folder,
                                     std::nullopt, false);
    bool ok = fresh_export(row.word, request, *db, font_cache, world.writers);
    written.push_back(ok);
    if (!ok) {
      failed = true;
    } else if (!epubcheck(row.word, out, jar)) {
      failed = true;
    }
  }

  std::printf("\n%s", heading("Scene-break styles").c_str());
  if (only) {
    std::printf("Skipped \u2014 TAVLEN_VALIDATE_ONLY narrows the run to one target.\n");
  } else if (scene_breaks == 0) {
    std::printf("No scene breaks in this manuscript \u2014 sweep skipped.\n"
                "Point --validate-epub at a project that has some to check this.\n");
  } else {
    const style::ProjectStyleConfig stored = style_or_default(*db, world.services);
    for (const auto& row : kSweep) {
      // Each round starts from a fresh copy of the stored style, so nothing set for one row
      // carries over to the next, and the copy can be moved into the request.
      style::ProjectStyleConfig styled = stored;
      styled.scene_break.style = row.style;
      // The project's own glyphs are cleared so that they don't compete with the style under test.
      styled.scene_break.custom_glyph.clear();
      styled.scene_break.break_glyph.clear();
      // The prefix keeps these files apart from the target packages, of which the first is read
      // again for the accessibility check.
      const fs::path out = out_dir / ("scene-" + std::string(row.word) + ".epub");
      auto request = build_request_fmt(ExportFormat::epub, path_text(out), ExportTarget::generic, meta,
                                       project_folder, std::move(styled), false);
      if (!fresh_export(row.word, request, *db, font_cache, world.writers)) {
        failed = true;
        continue;
      }
      std::printf("%s  markup ... ", label(row.word).c_str());
      std::fflush(stdout);
      auto xhtml = xhtml_of(out);
      if (!xhtml) {
        std::printf("FAIL\n%s%s\n", kIndent, xhtml.error().c_str());
        failed = true;
      } else if (xhtml->find("class=\"scene-break\"") == std::string::npos) {
        std::printf("FAIL\n%sno scene-break div in any XHTML file\n", kIndent);
        failed = true;
      } else if (xhtml->find(row.marker) == std::string::npos) {
        std::printf("FAIL\n%sexpected marker %s not found\n", kIndent, quoted(row.marker).c_str());
        // XML predefines only amp, lt, gt, quot and apos, so a bare &nbsp; can make an XHTML page
        // ill-formed; the numeric form needs no declaration.
        failed = true;
      } else if (xhtml->find("&nbsp;") != std::string::npos) {
        std::printf("FAIL\n%snamed entity &nbsp; leaked into XHTML\n", kIndent);
        failed = true;
      } else {
        std::printf("ok\n");
      }
      // This runs even after a markup failure, so one style can report both kinds of problem.
      if (!epubcheck(row.word, out, jar)) failed = true;
    }
  }

  std::printf("\n%s", heading("Accessibility metadata").c_str());
  const fs::path first = out_dir / (std::string(targets.front().word) + ".epub");
  // Only a package this run wrote is read: a failed export leaves none behind to mislead.
  auto opf = written.front() ? opf_of(first) : Result<std::string>(err("cannot open " + path_text(first) +
                                                                          ": this run did not write it"));
  // Empty text means that no entry name matched: an .opf entry with no content would still have
  // given one line feed.
  if (opf && opf->empty()) opf = err("no .opf package document in the archive");
  if (!opf) {
    std::printf("FAIL reading content.opf: %s\n", opf.error().c_str());
    failed = true;
  } else {
    for (const char* property : kAccessProperties) {
      const std::string name = std::string(property).substr(std::string("schema:").size());
      std::printf("%s  ... ", label(name).c_str());
      std::fflush(stdout);
      if (states_property(*opf, property)) {
        std::printf("present\n");
      } else {
        std::printf("MISSING\n");
        failed = true;
      }
    }
    // Reported for information only; neither answer changes the verdict.
    std::printf("[alternativeText]  %s\n", opf->find("alternativeText") != std::string::npos
                                               ? "claimed (every body image has alt text)"
                                               : "not claimed (at least one image lacks alt text, or there are no images)");
  }

  std::printf("\n");
  // A skipped sweep or an unset jar leaves the flag alone, so a run with fewer checks can still
  // end with 0.
  if (!failed) {
    std::printf("All checks passed.\n");
    std::fflush(stdout);
    return 0;
  }
  std::printf("One or more checks failed.\n");
  std::fflush(stdout);
  return 1;
}

}  // namespace tavlen::tools::epub_validate
