// A package (a ZIP container: DOCX, EPUB, a zipped Scrivener project) read member by member
// within its limits: a member past the member limit is refused before it is unpacked, and the
// members read together stay within the unpacked total.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/zip_archive.h"
#include "import/internal/import_limits.h"

namespace tavlen::import {

class PackageReader {
 public:
  PackageReader(const ZipReader& zip, PackageLimits limits) : zip_(zip), limits_(limits), left_(limits.unpacked_bytes) {}

  const ZipReader& zip() const { return zip_; }
  bool has(std::string_view name) const { return zip_.index_of(name).has_value(); }

  // A member's bytes, counted against the total by the size its directory records. Errors: the
  // archive reader's, "the package has no part {name}", or a refusal for the member's own size
  // (`too_large` names it) or for the total (`over_budget` is set).
  Result<std::string> read(std::string_view name) {
    auto index = zip_.index_of(name);
    if (!index) return tavlen::err("the package has no part " + std::string(name));
    return read(*index);
  }
  Result<std::string> read(std::size_t index) {
    const ZipEntryInfo& entry = zip_.entries()[index];
    if (entry.size > limits_.member_bytes) {
      too_large_ = entry.name;
      return tavlen::err("the entry " + entry.name + " unpacks to more than " + std::to_string(limits_.member_bytes) +
                         " bytes");
    }
    if (!claim(entry.size)) return tavlen::err("the package unpacks to more than " + std::to_string(limits_.unpacked_bytes) + " bytes");
    return zip_.read(index);
  }
  // Counts bytes read elsewhere against the total; false (and `over_budget`) when they pass it.
  bool claim(std::uint64_t size) {
    if (size > left_) {
      over_budget_ = true;
      return false;
    }
    left_ -= size;
    return true;
  }

  bool over_budget() const { return over_budget_; }
  // The last member refused for its own size.
  const std::optional<std::string>& too_large() const { return too_large_; }
  const PackageLimits& limits() const { return limits_; }

 private:
  const ZipReader& zip_;
  PackageLimits limits_;
  std::uint64_t left_;
  bool over_budget_ = false;
  std::optional<std::string> too_large_;
};

}  // namespace tavlen::import
