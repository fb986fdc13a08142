// The pictures a section uses and the checks made of them before an export: web addresses,
// files that are missing, content-addressed copies whose bytes changed, files no writer can read.
// Also the addresses that external links are written with, which every writer shares.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compile/compile_records.h"
#include "compile/section.h"

namespace tavlen::compile {

// True when the trimmed text starts with a URL scheme of at least two characters (an ASCII
// letter, then letters, digits, "+", "-" or "."), a colon and more text. "C:\..." is no URL.
bool is_absolute_url(std::string_view text);

// The address an external link is written with, or none when the run stays plain text. Only http,
// https and mailto addresses (scheme in any case) become links, and only with something after
// "mailto:", or a host after "http://" or "https://"; other schemes ("javascript:", "file:") and
// addresses without one stay text. Surrounding white space is dropped; white space and control
// characters inside, '"', '<', '>', the backslash, '^', '`', '{', '|', '}', '[' and ']' outside
// the host, a '%' not followed by two hex digits and every '#' after the first are percent-encoded.
// A host name beyond ASCII is written in its IDNA form; other characters, letters beyond ASCII
// among them, are kept as written.
std::optional<std::string> href_for_output(std::string_view href);

// The "src" of every picture node of a body, at any depth (footnote bodies too), in document
// order.
std::vector<std::string> picture_sources(const std::string& content);

// Whether the file is a PNG, JPEG, GIF or WebP picture that decodes whole, or an SVG drawing.
// Answers are kept per path, size and modification time for the life of the process.
bool picture_is_decodable(const std::filesystem::path& file);

// The preflight issues of the sections' pictures (the title picture first, then those of the
// content), looked up in the picture folders of `project_folder`; without a project folder only
// web addresses are reported.
std::vector<PreflightIssue> preflight_issues(const std::vector<Section>& sections,
                                             const std::optional<std::filesystem::path>& project_folder);

}  // namespace tavlen::compile
