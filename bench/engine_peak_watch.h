// The engine host's peak resident size while an export runs, and one print export timed with it,
// for the benchmarks that print both.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_app.h"
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "typeset/engine_world.h"

namespace tavlen::bench {

// The largest resident size of the export engine's process while it runs, read from the
// system's own high-water mark, which is reset when watching starts.
class PeakWatch {
 public:
  PeakWatch() : thread_([this] { watch(); }) {}
  ~PeakWatch() {
    stop_ = true;
    thread_.join();
  }
  long peak_kib() const { return peak_; }

 private:
  static long high_water_kib(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
  }
  void watch() {
    int reset_pid = 0;
    while (!stop_) {
      const int pid = engine::shared_host().host_pid();
      if (pid > 0 && pid != reset_pid) {
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
        reset_pid = pid;
      }
      if (pid > 0) peak_ = std::max(peak_.load(), high_water_kib(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::atomic<bool> stop_ = false;
  std::atomic<long> peak_ = 0;
  std::thread thread_;
};

// One print PDF of the open book as the window asks for it, into `out`: its answer, its wall time
// and the engine host's peak. Untimed before it, a host that retired after the export before is
// started and given its fonts.
struct PrintExport {
  Result<Json> answer;
  double ms = 0;
  long peak_kib = 0;
};

inline PrintExport timed_print_export(BenchApp& app, const fonts::FontCache& fonts, const std::filesystem::path& out) {
  if (auto ready = typeset::ready_engine(engine::shared_host(), fonts); !ready) {
    std::fprintf(stderr, "%s\n", ready.error().c_str());
    std::exit(1);
  }
  const Json request = {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()}};
  const auto start = std::chrono::steady_clock::now();
  PeakWatch watch;
  Result<Json> answer = app.call("compile_document", {{"request", request}});
  const long peak = watch.peak_kib();
  return {std::move(answer), std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), peak};
}

}  // namespace tavlen::bench
