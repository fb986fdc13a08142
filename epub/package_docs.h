// The documents that describe the package rather than the book's text: the package document
// (metadata, manifest, spine), the NCX and the navigation document with its landmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compile/compile_records.h"
#include "compile/section.h"
#include "epub/toc_tree.h"
#include "style/project_style.h"
#include "epub/build_state.h"

namespace tavlen::epub {

struct ManifestItem {
  std::string id;
  std::string href;        // relative to the package document
  std::string media_type;
  std::optional<std::string> properties;
};

// (item id, href); only the id is written.
using SpineEntry = std::pair<std::string, std::string>;

struct OpfInput {
  std::string title;
  std::string author;
  std::string language;
  std::string date;
  std::string identifier;
  const std::vector<ManifestItem>& manifest;
  const std::vector<SpineEntry>& spine;
  compile::ExportTarget target = compile::ExportTarget::generic;
  std::string publisher;
  std::string rights;            // the dc:rights text
  bool fonts_embedded = false;
  std::optional<std::string> cover_id;
  std::string modified;          // "%Y-%m-%dT%H:%M:%SZ"
};

std::string render_opf(EpubRun& run, const OpfInput& input);
std::string render_ncx(EpubRun& run, const std::string& title, const std::string& identifier,
                       const std::vector<compile::Section>& sections, const style::ProjectStyleConfig& style);
std::string render_nav(EpubRun& run, const std::vector<compile::Section>& sections, const style::ProjectStyleConfig& style,
                       bool has_generated_contents);

void render_ncx_nodes(EpubRun& run, const std::vector<TocNode>& nodes, std::uint32_t& play_order, std::string& out,
                      const std::string& indent);
std::uint32_t toc_tree_depth(const std::vector<TocNode>& nodes);

}  // namespace tavlen::epub
