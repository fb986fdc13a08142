#include "epub/note_refs.h"

#include "bookparts/rtl.h"
#include "compile/section_text.h"
#include "epub/build_state.h"
#include "epub/kindle_hyphenation.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

namespace {

std::string shown_number(const EpubRun& run, std::uint32_t n) { return bookparts::rtl::digits(run.direction, std::to_string(n)); }

constexpr std::string_view kEndnotesFile = "endnotes.xhtml";
constexpr std::string_view kNotesFile = "notes.xhtml";

}  // namespace

std::string note_body_href(const EpubRun& run, style::NoteStyle note_style) {
  if (note_style == style::NoteStyle::endnote) return std::string(kEndnotesFile);
  if (run.notes_in_separate_file) return std::string(kNotesFile);
  return run.current_section_href;
}

std::string note_marker_xhtml(EpubRun& run, std::string_view note_xhtml, style::NoteStyle note_style) {
  EpubRun& s = run;
  if (note_style == style::NoteStyle::endnote) {
    const std::uint32_t n = ++s.endnote_counter;
    const std::string id = std::to_string(n);
    s.endnote_collector.push_back({n, std::string(note_xhtml), s.current_section_href + "#note-ref-" + id});
    return "<a id=\"note-ref-" + id + "\" href=\"" + std::string(kEndnotesFile) + "#note-" + id + "\"><sup>" +
           shown_number(run, n) + "</sup></a>";
  }
  if (s.notes_in_separate_file) {
    const std::uint32_t n = ++s.separate_file_note_counter;
    const std::string id = std::to_string(n);
    s.separate_file_notes.push_back({n, std::string(note_xhtml), s.current_section_href + "#fnref-" + id});
    return "<a epub:type=\"noteref\" role=\"doc-noteref\" href=\"" + std::string(kNotesFile) + "#fn-" + id +
           "\" id=\"fnref-" + id + "\"><sup>" + shown_number(run, n) + "</sup></a>";
  }
  const std::uint32_t n = ++s.section_footnote_counter;
  const std::string id = std::to_string(n);
  s.section_footnote_asides.emplace_back(n, std::string(note_xhtml));
  return "<a epub:type=\"noteref\" role=\"doc-noteref\" href=\"#fn-" + id + "\" id=\"fnref-" + id + "\"><sup>" +
         shown_number(run, n) + "</sup></a>";
}

std::string prefix_note_number(const EpubRun& run, std::uint32_t number, std::string_view note_xhtml) {
  const std::string mark = "<sup class=\"se-footnote-num\">" + shown_number(run, number) + "</sup> ";
  const auto start = note_xhtml.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos) {
    const std::string_view body = note_xhtml.substr(start);
    if (body.size() > 2 && (body.starts_with("<p>") || body.starts_with("<p "))) {
      const auto close = note_xhtml.find('>', start);
      return std::string(note_xhtml.substr(0, close + 1)) + mark + std::string(note_xhtml.substr(close + 1));
    }
  }
  return mark + std::string(note_xhtml);
}

std::string drain_section_footnote_asides_xhtml(EpubRun& run) {
  auto asides = std::move(run.section_footnote_asides);
  run.section_footnote_asides.clear();
  std::string out;
  for (const auto& [n, xhtml] : asides) {
    out += "\n<aside epub:type=\"footnote\" role=\"doc-footnote\" class=\"se-footnote\" id=\"fn-" + std::to_string(n) +
           "\">" + prefix_note_number(run, n, xhtml) + "</aside>";
  }
  return out;
}

std::string build_notes_page(const EpubRun& run, const std::vector<CollectedNote>& notes) {
  std::string out = xhtml_header(run, "Notes") +
                    "<section epub:type=\"footnotes\" role=\"doc-endnotes\" class=\"sp-notes\">\n  <h1>Notes</h1>\n";
  for (const auto& note : notes) {
    out += "\n<aside epub:type=\"footnote\" role=\"doc-footnote\" class=\"se-footnote\" id=\"fn-" +
           std::to_string(note.number) + "\">" + prefix_note_number(run, note.number, note.xhtml) + " <a href=\"" +
           xml_escape(note.back_link) + "\" epub:type=\"backlink\" role=\"doc-backlink\">↩</a></aside>";
  }
  return out + std::string(kCloseSection);
}

std::string build_endnotes_page(EpubRun& run, const std::vector<CollectedNote>& notes, compile::ExportTarget target,
                                std::string_view language) {
  std::string items;
  for (const auto& note : notes) {
    items += "    <li id=\"note-" + std::to_string(note.number) + "\">" + note.xhtml + " <a href=\"" +
             xml_escape(note.back_link) + "\" epub:type=\"backlink\">↩</a></li>\n";
  }
  if (target == compile::ExportTarget::kindle) items = apply_kindle_hyphenation(items, language);
  return xhtml_header(run, "Endnotes") + "<section epub:type=\"endnotes\" role=\"doc-endnotes\">\n  <h1>Endnotes</h1>\n  <ol>\n" +
         items + "  </ol>\n</section>\n</body>\n</html>";
}

}  // namespace tavlen::epub
