// The guided tour's book: "Tavlen Tour" in the application data folder, written from the sample
// book's content the first time a tour asks for it and kept for later tours. The shelf leaves it
// out (it lies in the application data folder) and backups skip it by its folder's name.
//
//   "prepare_tour_project" -> the tour book's project file, as text (a task)
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"
#include "project/services.h"

namespace tavlen::app::lifecycle {

inline constexpr const char* kTourTitle = "Tavlen Tour";

// The tour book's project file under `data_dir`, written first when it is missing. The book is
// written into a temporary folder beside it and moved into place only when whole and synced to the
// disk, so that a tour started again after a failure or a power cut never opens a half-written
// book; staging folders that a killed process left are swept first.
tavlen::Result<std::string> prepare_tour_project(const std::filesystem::path& data_dir,
                                                 const project::Services& services);

}  // namespace tavlen::app::lifecycle
