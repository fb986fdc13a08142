// The run record of the EPUB writer: the pictures the package carries and the citation plan.
#include "epub/build_state.h"

#include <algorithm>
#include <utility>

namespace tavlen::epub {

bool picture_in_package(EpubRun& run, const std::string& file) {
  // An engaged but empty set is not the same as no set: with it, each picture asked for here is
  // left out.
  if (!run.packaged_pictures || run.packaged_pictures->count(file)) return true;
  note_left_out_picture(run, file);
  return false;
}

void note_left_out_picture(EpubRun& run, const std::string& file) {
  auto& left_out = run.left_out_pictures;
  // Searching a vector, rather than using a set, keeps the names in the order they were first met.
  if (std::find(left_out.begin(), left_out.end(), file) == left_out.end()) left_out.push_back(file);
}

void count_text_picture(EpubRun& run, bool described, std::uint32_t place) {
  ++run.image_alt_stats.first;
  if (described) {
    ++run.image_alt_stats.second;
    return;
  }
  // The current section's id and title are copied here, so they must be set before its pictures
  // are counted.
  run.undescribed_pictures.push_back({run.current_section_id, run.current_section_title, place});
}

void set_citation_plan(EpubRun& run, std::optional<citations::CitationPlan> plan) {
  run.citation_plan = std::move(plan);
  run.citation_cursor = 0;
}

}  // namespace tavlen::epub
