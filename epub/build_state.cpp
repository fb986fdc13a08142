#include "epub/build_state.h"

#include <algorithm>
#include <utility>

namespace tavlen::epub {

BuildState& state() {
  thread_local BuildState slots;
  return slots;
}

FreshBuild::FreshBuild() : saved_(std::exchange(state(), BuildState{})) {}

FreshBuild::~FreshBuild() { state() = std::move(saved_); }

bool picture_in_package(const std::string& file) {
  BuildState& slots = state();
  if (!slots.packaged_pictures || slots.packaged_pictures->count(file)) return true;
  note_left_out_picture(file);
  return false;
}

void note_left_out_picture(const std::string& file) {
  auto& left_out = state().left_out_pictures;
  if (std::find(left_out.begin(), left_out.end(), file) == left_out.end()) left_out.push_back(file);
}

void set_citation_plan(std::optional<citations::CitationPlan> plan) {
  state().citation_plan = std::move(plan);
  state().citation_cursor = 0;
}

}  // namespace tavlen::epub
