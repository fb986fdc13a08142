// Reading and writing the saved frame of the main window.
#include "app/shell/window_state.h"

#include <cmath>

#include "common/atomic_file.h"
#include "common/chosen_file.h"
#include "common/json.h"
#include "common/json_read.h"

namespace tavlen::app::shell {

namespace {

// A saved dimension is usable when it is a number of at least 200 pixels.
std::optional<int> usable_dimension(const tavlen::Json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  // Written as a negation so that NaN is refused too. The test comes before rounding, so 199.6 is
  // too small, and the upper bound keeps the conversion to int in range.
  if (!(value >= 200) || value > 1e6) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

// Unlike a dimension, a position may be zero or negative, down to -1000000.
std::optional<int> position(const tavlen::Json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  // NaN needs its own test, since comparing it with the bound is false and would let it through.
  if (!std::isfinite(value) || std::fabs(value) > 1e6) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

// A missing entry or one of another type, such as the string "true", counts as false.
bool flag(const tavlen::Json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

RestorePlan plan_restore(const std::string& text) {
  RestorePlan plan;
  // Text that does not parse becomes a null value, which the object test below sends to the
  // centred plan.
  tavlen::Json state = tavlen::parse_json_text(text).value_or(tavlen::Json());
  // The order matters: state["main"] on an object without that key would insert it, so contains()
  // is asked first.
  if (!state.is_object() || !state.contains("main") ||
      !state["main"].is_object()) {
    plan.centre = true;
    return plan;
  }
  const tavlen::Json& main = state["main"];
  auto width = usable_dimension(main, "width");
  auto height = usable_dimension(main, "height");
  bool maximized = flag(main, "maximized");
  // Full screen is decided before the size is looked at, so a window saved at 1200 by 800 in full
  // screen comes back maximised with no width or height in the plan.
  if (flag(main, "fullscreen") || ((!width || !height) && maximized)) {
    plan.x = position(main, "x");
    plan.y = position(main, "y");
    plan.maximise = true;
    return plan;
  }
  if (width && height) {
    plan.x = position(main, "x");
    plan.y = position(main, "y");
    plan.width = width;
    plan.height = height;
    // Left unset when the entry is missing or not a boolean, so the plan tells "not saved" from a
    // saved false.
    auto decorated = main.find("decorated");
    if (decorated != main.end() && decorated->is_boolean()) plan.decorated = decorated->get<bool>();
    plan.maximise = maximized;
    return plan;
  }
  // Reached with an unusable width or height and neither state flag set; a saved position is then
  // ignored as well.
  plan.centre = true;
  return plan;
}

tavlen::Status save_main_window(const std::filesystem::path& file, const SavedWindow& window) {
  return replace_window_state_entry(
      file, "main",
      tavlen::Json{{"width", window.width},         {"height", window.height},
                   {"x", window.x},                 {"y", window.y},
                   {"maximized", window.maximized}, {"fullscreen", window.fullscreen},
                   {"decorated", window.decorated}});
}

tavlen::Result<std::string> read_window_state_text(const std::filesystem::path& file) {
  // Read at the start of every window: a pipe in its place must not hold it, nor a link to a
  // device fill the memory.
  return tavlen::read_chosen_file(file, tavlen::FileLimit{"the window state", 4ull * 1024 * 1024, true});
}

tavlen::Json read_window_state(const std::filesystem::path& file) {
  // A failed read and a text that is not an object end alike in an empty object, so callers can
  // add entries without checking for an error.
  if (auto old = read_window_state_text(file); old.ok()) {
    auto parsed = tavlen::parse_json_text(*old);
    if (parsed && parsed->is_object()) return std::move(*parsed);
  }
  return tavlen::Json::object();
}

tavlen::Status replace_window_state_entry(const std::filesystem::path& file, const std::string& key,
                                          tavlen::Json value) {
  // The whole file is read, changed and written back, which is how the other entries survive.
  // Setting a key relies on read_window_state answering an object.
  tavlen::Json state = read_window_state(file);
  state[key] = std::move(value);
  return tavlen::write_file_atomic(file, state.dump(2));
}

}  // namespace tavlen::app::shell
