// Recent projects: the list of book folders in the settings, newest first, one entry per book.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/config.h"

namespace tavlen::app::recent_projects {

// The most entries the list keeps.
inline constexpr std::size_t kMaxEntries = 10;

// The entries in their order, later entries of a book already listed left out.
std::vector<std::string> unique_by_book(const std::vector<std::string>& entries);

// Records an opened or created book: its folder becomes the last project path and the first
// entry, every other entry of the same book goes, and only the first 10 entries stay. Changes
// the record only; the caller saves it.
void remember(settings::Config& settings, const std::string& book_folder);

// Command "get_recent_projects": the stored list, one entry per book; never fails.
std::vector<std::string> get_recent_projects(settings::ConfigState& state);

// Command "remove_recent_project" {"path"}: removes every entry of the same book as `path` and
// saves the settings file; the error text of locating or writing it (the entries are gone from
// memory even then).
tavlen::Status remove_recent_project(const std::string& path, settings::ConfigState& state);

}  // namespace tavlen::app::recent_projects
