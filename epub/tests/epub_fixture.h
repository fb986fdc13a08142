// Test support for epub/: a small book (cover, title page, copyright, a part, chapters with scenes),
// a project folder with its pictures, and the checks a store runs on a package.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"
#include "compile/compile_records.h"
#include "compile/section.h"

namespace tavlen::epub::testing {

// A one-pixel PNG.
std::string tiny_png();

compile::Section section(std::string id, std::string title, std::string kind, std::string content = "");
// TipTap JSON of blocks: "p:text" a paragraph, "h:text" a heading, "---" a scene break.
std::string tiptap(const std::vector<std::string>& blocks);

struct Book {
  std::filesystem::path folder;  // project folder, removed with the fixture
  compile::CompileRequest request;
  std::vector<compile::Section> sections;
  Book();
  ~Book();
};

// Every entry of a package by name, in order.
std::vector<std::pair<std::string, std::string>> entries_of(const std::string& package);

// EPUBCheck's report of a package; "" when it found no error and no warning.
std::string epubcheck_problems(const std::string& package);

// Faults of the package's own links: an href or src that names no entry, or a fragment that names
// no id in it, and an XHTML file that is not well-formed XML. Empty when there are none.
std::vector<std::string> link_faults(const std::string& package);

}  // namespace tavlen::epub::testing
