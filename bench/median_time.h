// The median wall time of a few runs of a body, for the benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace tavlen::bench {

// The middle of the times (the upper middle of an even count).
inline double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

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

// The medians of two bodies run in turn, a then b, `runs` times each, so that both meet the same
// load of the machine and the same warmed caches.
template <class BodyA, class BodyB>
std::pair<double, double> median_pair_ms(int runs, BodyA a, BodyB b) {
  std::vector<double> first, second;
  for (int i = 0; i < runs; ++i) {
    first.push_back(median_ms(1, a));
    second.push_back(median_ms(1, b));
  }
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  return {first[first.size() / 2], second[second.size() / 2]};
}

}  // namespace tavlen::bench
