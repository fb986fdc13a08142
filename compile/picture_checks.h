// The pictures a section uses and the checks made of them before an export: web addresses,
// files that are missing, content-addressed copies whose bytes changed, files no writer can read.
// Also the addresses that external links are written with, which every writer shares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/web_address.h"
#include "compile/compile_records.h"
#include "compile/section.h"
#include "style/print_specs.h"

namespace tavlen::compile {

// The web-address rules every writer shares live in common/.
using tavlen::href_for_output;
using tavlen::is_absolute_url;

// The "src" of every picture node of a body, at any depth (footnote bodies too), in document
// order.
std::vector<std::string> picture_sources(const std::string& content);

// Whether the file is a PNG, JPEG, GIF or WebP picture that decodes whole, or an SVG drawing.
// Answers are kept per path, size and modification time for the life of the process.
bool picture_is_decodable(const std::filesystem::path& file);

// The most pixels a picture needs on its longer side to fill the printed page at 300 dots an inch:
// the trim's longer side with the bleed on both edges. The writers scale a larger picture down to
// this before the engine or a reader decodes it.
std::uint32_t page_picture_side(const style::PrintSpecsConfig& print);

// The preflight issues of the sections' pictures (the title picture first, then those of the
// content), looked up in the picture folders of `project_folder`; without a project folder only
// web addresses are reported.
std::vector<PreflightIssue> preflight_issues(const std::vector<Section>& sections,
                                             const std::optional<std::filesystem::path>& project_folder);

}  // namespace tavlen::compile
