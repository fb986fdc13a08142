// Golden texts of the tests: a whole file, or a variant kept as its difference from a base golden,
// so that a change of the base touches one file while every variant keeps its own check.
//
// A difference is a list of hunks, each "@@ {line}" (the base line it starts at, 1-based, a hint
// only) followed by lines that begin with " " (kept, the context around a change), "-" (left out of
// the base) or "+" (put in). It applies where its kept and left-out lines stand in the base, the
// place nearest the hint after the previous hunk, so a base that changed elsewhere still takes it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavlen::golden {

// The difference that turns `base` into `text`, with `context` kept lines around each change;
// empty when they are equal.
std::string text_difference(std::string_view base, std::string_view text, std::size_t context = 3);

// `base` with the difference applied, or a sentence naming the hunk that no longer fits.
tavlen::Result<std::string> apply_difference(std::string_view base, std::string_view difference);

// Whether the tests rewrite their goldens (TAVLEN_UPDATE_GOLDEN or TAVLEN_UPDATE_GOLDENS set) rather
// than compare with them. Read the difference before committing rewritten goldens.
bool updating_goldens();

// `text` must equal the file's content; rewritten instead while updating.
void expect_golden(const std::filesystem::path& file, const std::string& text);

// `text` must equal the base golden with the variant's difference applied; while updating, the
// difference is rewritten from the base file as it stands (write the base first).
void expect_golden_difference(const std::filesystem::path& base_file, const std::filesystem::path& difference_file,
                              const std::string& text);

}  // namespace tavlen::golden
