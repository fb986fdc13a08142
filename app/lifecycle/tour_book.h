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
// written into a hidden folder beside it and renamed into place only when whole, so that a tour
// started again after a failure never opens a half-written book.
tavlen::Result<std::string> prepare_tour_project(const std::filesystem::path& data_dir,
                                                 const project::Services& services);

}  // namespace tavlen::app::lifecycle
