#include "epub/build_state.h"

namespace tavlen::epub {

BuildState& state() {
  thread_local BuildState slots;
  return slots;
}

void set_citation_plan(std::optional<citations::CitationPlan> plan) {
  state().citation_plan = std::move(plan);
  state().citation_cursor = 0;
}

}  // namespace tavlen::epub
