/*
 * Decides whether a style's custom fonts are still unknown to the cache and, if so, has them built
 * on a worker thread. The prepare functions only check and submit; FontPreparer holds one waiting
 * request, which its worker takes, builds without holding the mutex, and looks for again until
 * none is left. The mutex guards the waiting request, the two flags and the run count.
 */
#include "fonts/font_preparation.h"

#include "common/applog.h"
#include "fonts/custom_fonts.h"
#include "fonts/font_bundle.h"
#include "fonts/font_cache.h"

namespace tavlen::fonts {

bool needs_preparation(const FontCache& cache, const CustomFontRequest& request) {
  auto unknown = [&](const std::optional<style::CustomFontSpec>& font) {
    return font && !cache.knows_custom(font->stem);
  };
  if (unknown(request.body) || unknown(request.heading)) return true;
  for (const auto& font : request.others) {
    if (!cache.knows_custom(font.stem)) return true;
  }
  return false;
}

bool prepare_custom_fonts(const FontCache& cache, CustomFontRequest request) {
  if (!needs_preparation(cache, request)) return false;
  cache.preparer().submit(std::move(request));
  return true;
}

// The folder is asked for only once a font turns out to be unknown, so a style whose fonts are all
// known does not touch it.
bool prepare_custom_fonts(const FontCache& cache, const std::optional<style::CustomFontSpec>& body,
                          const std::optional<style::CustomFontSpec>& heading,
                          const std::vector<style::CustomFontSpec>& others) {
  CustomFontRequest request{body, heading, others, {}};
  if (!needs_preparation(cache, request)) return false;
  auto dir = custom_fonts_dir();
  if (!dir) return false;
  request.dir = std::move(*dir);
  return prepare_custom_fonts(cache, std::move(request));
}

FontPreparer::~FontPreparer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Drops a request not yet begun. One being built runs to its end, and the join waits for it,
    // because the worker uses the cache by reference.
    waiting_.reset();
  }
  if (worker_.joinable()) worker_.join();
}

void FontPreparer::submit(CustomFontRequest request) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  // With one request running, submitting B and then C leaves only C to be built next.
  waiting_ = std::move(request);
  if (running_) return;                    // the running worker takes it next
  // Assigning to a joinable thread would end the program. Joining under the lock cannot deadlock,
  // since the worker does not take the mutex again after clearing `running_`.
  if (worker_.joinable()) worker_.join();  // finished: it cleared running_ on its way out
  running_ = true;
  worker_ = std::thread([this] { work(); });
}

void FontPreparer::work() {
  for (;;) {
    CustomFontRequest request;
    {
      std::lock_guard lock(mutex_);
      if (!waiting_ || stopping_) {
        // Cleared under the same lock that found nothing waiting, so submit either leaves its
        // request in time or sees that it must start a new worker.
        running_ = false;
        idle_.notify_all();
        return;
      }
      request = std::move(*waiting_);
      waiting_.reset();
    }
    // A request that waited may have been covered by the one before it.
    if (needs_preparation(cache_, request)) {
      // The typesetting warm-up of these fonts belongs first, once the writers can typeset with
      // a font set; until then the set itself is built.
      cache_.get_or_build_custom_world(request.body, request.heading, request.others, request.dir);
      cache_.get_or_build_custom_css_subs(request.body, request.heading, request.dir);
      for (const auto& font : request.others) {
        cache_.get_or_build_custom_css_subs(font, std::nullopt, request.dir);
      }
      std::string stems;
      for (const auto& font :
           font_bundle::fonts_referenced_by(request.body, request.heading, request.others)) {
        stems += (stems.empty() ? "" : ", ") + font.stem;
      }
      applog::log("custom_fonts", "Prepared " + stems);
    }
    std::lock_guard lock(mutex_);
    // Also counts a request that the check above found to be covered already.
    ++runs_;
  }
}

void FontPreparer::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !running_ && !waiting_; });
}

std::size_t FontPreparer::runs() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

void prepare_style_fonts(const std::shared_ptr<const FontCache>& cache, const style::ProjectStyleConfig& saved) {
  if (!cache) return;
  prepare_custom_fonts(*cache, saved.custom_body_font, saved.custom_header_font,
                       font_bundle::element_custom_fonts(saved));
}

}  // namespace tavlen::fonts
