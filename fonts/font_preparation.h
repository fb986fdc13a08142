// Preparing custom fonts that a saved style names and the font cache does not know yet: their
// font set and style-sheet substitutions are built on a worker thread, so that the first preview
// and the first e-book do not wait for them. One preparation runs at a time; a request made while
// one runs waits, and a newer request replaces the waiting one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "style/font_refs.h"
#include "style/project_style.h"

namespace tavlen::fonts {

class FontCache;

// The custom fonts of a style: its body and heading fonts and the further ones its elements and
// running header name.
struct CustomFontRequest {
  std::optional<style::CustomFontSpec> body;
  std::optional<style::CustomFontSpec> heading;
  std::vector<style::CustomFontSpec> others;
  std::filesystem::path dir;  // the custom-font folder
};

// Whether any of the request's fonts is neither a start-up custom font nor built since.
bool needs_preparation(const FontCache& cache, const CustomFontRequest& request);

// Hands the request to the cache's worker when a font of it needs preparation; answers whether it
// did. Never waits for the work.
bool prepare_custom_fonts(const FontCache& cache, CustomFontRequest request);

// The same for a style's fonts, with the custom-font folder of the application data folder
// (created when missing); nothing is prepared when that folder cannot be had.
// The same for a saved style: its body, heading, element and running-header fonts. Does nothing
// without a cache.
void prepare_style_fonts(const std::shared_ptr<const FontCache>& cache, const style::ProjectStyleConfig& saved);

bool prepare_custom_fonts(const FontCache& cache, const std::optional<style::CustomFontSpec>& body,
                          const std::optional<style::CustomFontSpec>& heading,
                          const std::vector<style::CustomFontSpec>& others);

// One worker thread at a time per font cache, owned by the cache and joined when it goes.
class FontPreparer {
 public:
  explicit FontPreparer(const FontCache& cache) : cache_(cache) {}
  ~FontPreparer();
  FontPreparer(const FontPreparer&) = delete;
  FontPreparer& operator=(const FontPreparer&) = delete;

  // Queues the request in place of a waiting one and starts the worker when none runs.
  void submit(CustomFontRequest request);
  // Waits until no preparation runs or waits.
  void wait_idle();
  // Preparations run to their end so far.
  std::size_t runs() const;

 private:
  void work();

  const FontCache& cache_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::optional<CustomFontRequest> waiting_;
  bool running_ = false;
  bool stopping_ = false;
  std::size_t runs_ = 0;
  std::thread worker_;
};

}  // namespace tavlen::fonts
