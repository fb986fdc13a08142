// The patterns every manuscript importer shares: typed paragraph markers ("[Verse] ...",
// "[Synopsis] ..."), paragraphs typed as list items, chapter lines, and the capture of meta lines
// into a chapter's synopsis or notes. Each pattern is compiled once per process and shared by
// all threads; RE2 matches in linear time on any text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace re2 {
class RE2;
}

namespace tavlen::import {

// A paragraph typed as a list item: a bullet ("•", "*", "-", "–", "·"), white space and the
// content (groups bullet, bcontent); or a number or one letter, "." or ")", white space and the
// content (groups num, ncontent). White space and digits are Unicode's.
const re2::RE2& list_item_re();
// A typed block marker, any case: "[Subheading]", "[Attribution]", "[Verse]", "[WrittenNote]",
// "[Conversation]", "[AlignmentBlock]" or "[Blockquote]" and the text after it (groups type,
// content).
const re2::RE2& node_trigger_re();
// A meta line, any case: "[Synopsis]" or "[Note]" and the text after it (groups field, content).
const re2::RE2& meta_trigger_re();

// A paragraph that begins with the word chapter, prologue or epilogue, any case ("Chapters"
// and "Chapter2" do not).
bool is_chapter_line(std::string_view text);

// What a marker pattern captured: its keyword and the text after it.
struct Marker {
  std::string field;
  std::string content;
};
std::optional<Marker> meta_trigger(std::string_view text);
std::optional<Marker> node_trigger(std::string_view text);

// What list_item_re makes of a paragraph.
struct ListItem {
  bool bullet = false;
  std::string content;
};
std::optional<ListItem> list_item(std::string_view text);

// The meta capture: the lines gathered since a "[Synopsis]" or "[Note]" line.
enum class MetaKind { none, synopsis, note };
struct MetaCapture {
  MetaKind kind = MetaKind::none;
  std::vector<std::string> lines;
};

// Ends the capture: its lines joined with "\n" replace the synopsis or the notes of the last
// chapter, or those kept for the text before the first chapter when there is none. A capture
// without lines changes nothing; the capture is empty afterwards either way.
template <class Chapter>
void flush_meta(MetaCapture& capture, std::vector<Chapter>& chapters, std::string& synopsis_before,
                std::string& notes_before) {
  MetaKind kind = std::exchange(capture.kind, MetaKind::none);
  std::vector<std::string> lines = std::exchange(capture.lines, {});
  if (kind == MetaKind::none || lines.empty()) return;
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += '\n';
    joined += lines[i];
  }
  if (chapters.empty()) (kind == MetaKind::synopsis ? synopsis_before : notes_before) = std::move(joined);
  else (kind == MetaKind::synopsis ? chapters.back().synopsis : chapters.back().notes) = std::move(joined);
}

}  // namespace tavlen::import
