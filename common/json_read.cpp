// The JSON reader for outside text: a SAX builder over nlohmann's iterative parser.
#include "common/json_read.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavlen {

namespace {

// Below this many keys an object is searched in place; from there on through a hashed index.
constexpr std::size_t kIndexFrom = 16;

using Members = Json::object_t::Container;

class Builder {
 public:
  explicit Builder(const JsonReadOptions& options) : options_(options) {}

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return place(Json(value));
  }
  bool string(Json::string_t& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return place(Json(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& name) {
    key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  Result<Json> finish(bool parsed) {
    if (too_deep_) return err(too_deep_sentence(options_.max_depth));
    if (!parsed) return err(error_.empty() ? "The text is not valid JSON." : error_);
    return std::move(root_);
  }

 private:
  struct Open {
    Json* value;
    std::unordered_map<std::string, std::size_t> index;  // built from kIndexFrom keys on
    // The key it stands under in its parent object, kept only when a repeat's place is asked.
    std::optional<std::string> under = std::nullopt;
  };

  bool open(Json container) {
    if (open_.size() >= options_.max_depth) {
      too_deep_ = true;
      return false;
    }
    std::optional<std::string> under;
    if (options_.repeated_in && !open_.empty() && open_.back().value->is_object()) under = key_;
    Json* placed = put(std::move(container));
    open_.push_back(Open{placed, {}, std::move(under)});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool place(Json value) {
    put(std::move(value));
    return true;
  }

  // Puts the value where the parse stands: the root, the end of the open array, or under the
  // last key read in the open object. A container stays put while it is open, as nothing is
  // added to its parent until it closes.
  Json* put(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& top = open_.back();
    if (top.value->is_array()) {
      auto& items = top.value->get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    auto& members = static_cast<Members&>(top.value->get_ref<Json::object_t&>());
    if (auto at = find(top, members)) {
      if (options_.repeated_key && !reported_repeat_) {
        *options_.repeated_key = key_;
        if (options_.repeated_in) {
          options_.repeated_in->clear();
          for (const Open& around : open_) {
            if (around.under) options_.repeated_in->push_back(*around.under);
          }
        }
        reported_repeat_ = true;
      }
      members[*at].second = std::move(value);
      return &members[*at].second;
    }
    members.emplace_back(std::move(key_), std::move(value));
    if (!top.index.empty() || members.size() == kIndexFrom) {
      if (top.index.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i) top.index.emplace(members[i].first, i);
      } else {
        top.index.emplace(members.back().first, members.size() - 1);
      }
    }
    return &members.back().second;
  }

  std::optional<std::size_t> find(const Open& top, const Members& members) const {
    if (!top.index.empty()) {
      auto hit = top.index.find(key_);
      if (hit == top.index.end()) return std::nullopt;
      return hit->second;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == key_) return i;
    }
    return std::nullopt;
  }

  const JsonReadOptions& options_;
  Json root_;
  std::vector<Open> open_;
  std::string key_;
  std::string error_;
  bool too_deep_ = false;
  bool reported_repeat_ = false;
};

}  // namespace

std::string too_deep_sentence(std::size_t max_depth) {
  return "The JSON text nests arrays and objects more than " + std::to_string(max_depth) +
         " levels deep.";
}

Result<Json> parse_json_text(std::string_view text, const JsonReadOptions& options) {
  Builder builder(options);
  bool parsed = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                                /*strict=*/true, /*ignore_comments=*/false);
  return builder.finish(parsed);
}

}  // namespace tavlen
