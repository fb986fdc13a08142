// The heading-levels test book: a project "Heading Levels" whose part, chapters and scenes hold
// every heading and subheading level, to check how each writer sets them.
//
// Tool mode "--seed-heading-fixture <folder>": makes "<folder>/Heading Levels/Heading
// Levels.tavlen" (the folder "." when none is given), prints where it is and answers status 0; a
// failure prints its sentence on standard error and answers 1. An existing book is left alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace tavlen::compile::heading_fixture {

inline constexpr const char* kTitle = "Heading Levels";

// Writes the book into `parent_folder`; answers its project file.
Result<std::filesystem::path> write(const std::filesystem::path& parent_folder);

// The tool mode: the arguments after the switch; answers the process status.
int run(const std::vector<std::string>& args);

}  // namespace tavlen::compile::heading_fixture
