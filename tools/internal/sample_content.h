// The fixed content of the sample book "The Cartographer's Daughter": its Draft, notes, research,
// trashed documents, codex, timeline and style presets, in the order they are written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/seed_demo.h"

namespace tavlen::tools::seed_demo {

using Paragraphs = std::vector<std::string>;

struct SceneSpec {
  std::string title;
  Paragraphs paragraphs;
};

// A chapter has either paragraphs of its own or scenes.
struct ChapterSpec {
  std::string title;
  Paragraphs paragraphs;
  std::vector<SceneSpec> scenes;
};

struct PartSpec {
  std::string title;
  std::vector<ChapterSpec> chapters;
};

// A note, or a document bound for the Trash with its type.
struct TextSpec {
  std::string title;
  std::string doc_type;
  Paragraphs paragraphs;
};

enum class ResearchFolder { historical, world };

// A saved web page: its title, folder, address path and the three paragraphs of its body.
struct WebPageSpec {
  std::string title;
  ResearchFolder folder;
  std::string path;
  Paragraphs paragraphs;
};

// A research note typeset as a PDF.
struct ResearchPdfSpec {
  std::string title;
  ResearchFolder folder;
  Paragraphs paragraphs;
};

struct PlotlineSpec {
  std::string name;
  std::string colour;
  std::optional<std::string> entry;  // the codex entry it follows
};

struct EventSpec {
  std::string title;
  std::string description;
  double sort_key = 0;
  std::optional<double> end_key;
  std::optional<std::size_t> plotline;  // an index into the plotlines
  std::vector<std::string> entries;     // codex entry names
  std::optional<std::string> chapter;   // the Draft chapter it happens in
};

struct PeriodSpec {
  std::string label;
  double start_key = 0;
  double end_key = 0;
  std::string colour;
};

struct PresetSpec {
  std::string name;
  std::string text, background, heading, accent;
  std::uint8_t sink_pct = 0;
};

// The book's particulars, which its design carries onto the title page and into every export.
struct BookParticulars {
  const char* title;
  const char* subtitle;
  const char* author;
  const char* language;
};
inline constexpr BookParticulars kSampleBook{"The Cartographer's Daughter", "A Voyage along the Salt Road",
                                             "Wren Halloway", "en"};

// Where the saved web pages say they came from: a host that cannot resolve.
inline constexpr const char* kWebHost = "https://archive.tavlen-sample.invalid";

const std::vector<PartSpec>& draft_parts();
const std::vector<TextSpec>& notes();
const std::vector<WebPageSpec>& web_pages();
const std::vector<ResearchPdfSpec>& research_pdfs();
const std::vector<TextSpec>& trashed();
const std::vector<CodexEntrySpec>& codex_entries();
const std::vector<PlotlineSpec>& plotlines();
const std::vector<EventSpec>& events();
const std::vector<PeriodSpec>& periods();
const std::vector<PresetSpec>& presets();

}  // namespace tavlen::tools::seed_demo
