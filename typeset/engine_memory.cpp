#include "typeset/engine_memory.h"

#include <fstream>

#include "common/number_text.h"

namespace tavlen::typeset {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// Books of 0.5, 1 and 2 million words took 546, 1,012 and 1,955 MiB for 3.3, 6.6 and 13.2 MB of
// markup: 155 to 174 bytes for each byte, beside a host that starts at some 60 MiB.
constexpr std::uint64_t kBytesPerSourceByte = 140;
constexpr std::uint64_t kHostBytes = 60 * kMiB;

std::string gigabytes_text(std::uint64_t bytes) {
  return tavlen::fixed_f64(static_cast<double>(bytes) / (1024.0 * kMiB), 1);
}

}  // namespace

std::uint64_t engine_bytes_for(std::uint64_t source_bytes) { return kHostBytes + source_bytes * kBytesPerSourceByte; }

std::optional<std::uint64_t> free_memory_bytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::optional<std::uint64_t> available;
  std::uint64_t swap = 0;
  for (std::string key; meminfo >> key;) {
    std::uint64_t kib = 0;
    if (!(meminfo >> kib)) break;
    if (key == "MemAvailable:") available = kib * 1024;
    if (key == "SwapFree:") swap = kib * 1024;
    meminfo.ignore(16, '\n');
  }
  if (!available) return std::nullopt;
  return *available + swap;
}

std::optional<std::string> engine_memory_refusal(std::uint64_t source_bytes, std::uint64_t free_bytes) {
  const std::uint64_t needed = engine_bytes_for(source_bytes);
  if (needed <= free_bytes) return std::nullopt;
  return "This book needs about " + gigabytes_text(needed) + " GB of memory to typeset, and this computer has " +
         gigabytes_text(free_bytes) + " GB free: close other programs and export again.";
}

}  // namespace tavlen::typeset
