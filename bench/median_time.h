// The median wall time of a few runs of a body, for the benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace tavlen::bench {

template <class Body>
double median_ms(int runs, Body body) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace tavlen::bench
