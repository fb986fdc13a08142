// The command registry: the one table that maps each command name of the interface to its body,
// decodes the call's arguments by key and answers on the main thread or from a task.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "registry/app_handle.h"
#include "registry/command_args.h"

namespace tavlen::registry {

// Where a command's body runs: inside `dispatch` on the caller's (main) thread, as a task on the
// worker pool, answering later, or `in_order`: off the caller's thread as well, but one at a time
// in the order dispatched (a book's saves, which must never overtake each other). A command of any
// kind starts only once the `in_order` commands dispatched before it have finished, so it sees
// what they stored, as it would had they run on the main thread. `network` is a task that waits
// on a server of the author's or a page's choosing: it runs on a pool of its own, never on the
// task threads.
enum class Runs { main, task, in_order, network };

// A command's answer: its value, or its error text carried as a JSON string.
struct Reply {
  bool ok = true;
  tavlen::Json value;
  // The body answers through the call's responder itself, later (see `AnswersLater`).
  bool later = false;

  static Reply success(tavlen::Json value) { return Reply{true, std::move(value)}; }
  static Reply failure(std::string text) { return Reply{false, tavlen::Json(std::move(text))}; }
};

// Answered exactly once per dispatched call, from any thread.
using Responder = std::function<void(Reply)>;

// One call as the bridge delivers it.
struct Invocation {
  std::string name;
  // Normally a JSON object; anything else has no members, so every keyed argument is absent.
  tavlen::Json args = tavlen::Json::object();
  // The bridge carried a raw byte payload instead of JSON: every keyed argument fails.
  bool bytes_payload = false;
  // Label of the calling window ("main", "popout-<id>"); empty outside the window shell.
  std::string window;
  Responder respond;
  // The calling window's display scale factor, read on the main thread as the call arrived; none
  // outside the window shell or when the window cannot tell.
  std::optional<double> window_scale = std::nullopt;
};

// What the parameter decoders see of one call.
struct CallView {
  const Invocation& call;
  AppHandle& app;
};

// "invalid args `{key}` for command `{name}`: {reason}"
std::string invalid_args(std::string_view key, std::string_view name, std::string_view reason);
// The member `key` of the arguments object, or null when absent (or the arguments no object).
const tavlen::Json* find_arg(const tavlen::Json& args, const std::string& key);
// The reason used for every keyed argument of a call that carried bytes.
std::string bytes_payload_reason(std::string_view name, std::string_view key);
// "state not managed for field `{field}` on command `{name}`. You must call `.manage()` before
// using this command"
std::string state_not_managed(std::string_view field, std::string_view name);

// ---- Parameters ---------------------------------------------------------------------------
// A body's parameters are listed when it is registered, in the body's order. Each decodes one
// value from the call (`decode`, which sets `error` and answers nothing on failure) and hands it
// to the body (`pass`).

// A required keyed argument, read by `reader` (the built-in reader for plain types, the record's
// own reader for records).
template <class T>
struct Arg {
  using stored = T;
  std::string key;
  tavlen::Result<T> (*reader)(const tavlen::Json&);

  std::optional<T> decode(const CallView& view, std::string& error) const {
    const std::string& name = view.call.name;
    if (view.call.bytes_payload) {
      error = invalid_args(key, name, bytes_payload_reason(name, key));
      return std::nullopt;
    }
    const tavlen::Json* member = find_arg(view.call.args, key);
    if (!member) {
      error = invalid_args(key, name, "command " + name + " missing required key " + key);
      return std::nullopt;
    }
    auto value = reader(*member);
    if (!value) {
      error = invalid_args(key, name, value.error());
      return std::nullopt;
    }
    return std::move(*value);
  }
  static T&& pass(T& value) { return std::move(value); }
};

// An optional keyed argument: absent and null both leave it empty.
template <class T>
struct OptArg {
  using stored = std::optional<T>;
  std::string key;
  tavlen::Result<T> (*reader)(const tavlen::Json&);

  std::optional<stored> decode(const CallView& view, std::string& error) const {
    const std::string& name = view.call.name;
    if (view.call.bytes_payload) {
      error = invalid_args(key, name, bytes_payload_reason(name, key));
      return std::nullopt;
    }
    const tavlen::Json* member = find_arg(view.call.args, key);
    // Built in place: GCC 12 takes a moved empty optional<bool> for uninitialised at -O2.
    if (!member || member->is_null()) return std::optional<stored>(std::in_place);
    auto value = reader(*member);
    if (!value) {
      error = invalid_args(key, name, value.error());
      return std::nullopt;
    }
    return std::optional<stored>(std::in_place, std::move(*value));
  }
  static stored&& pass(stored& value) { return std::move(value); }
};

template <class T>
Arg<T> arg(std::string key) {
  return Arg<T>{std::move(key), &read_arg<T>};
}
template <class T>
Arg<T> arg(std::string key, tavlen::Result<T> (*reader)(const tavlen::Json&)) {
  return Arg<T>{std::move(key), reader};
}
template <class T>
OptArg<T> opt(std::string key) {
  return OptArg<T>{std::move(key), &read_arg<T>};
}
template <class T>
OptArg<T> opt(std::string key, tavlen::Result<T> (*reader)(const tavlen::Json&)) {
  return OptArg<T>{std::move(key), reader};
}

// The application handle itself.
struct AppParam {
  using stored = AppHandle*;
  std::optional<stored> decode(const CallView& view, std::string&) const { return &view.app; }
  static AppHandle& pass(stored value) { return *value; }
};
// The label of the calling window.
struct WindowParam {
  using stored = std::string;
  std::optional<stored> decode(const CallView& view, std::string&) const {
    return view.call.window;
  }
  static const std::string& pass(const stored& value) { return value; }
};
// The calling window's display scale factor as a 32-bit float, 1 when it is not known.
struct WindowScaleParam {
  using stored = float;
  std::optional<stored> decode(const CallView& view, std::string&) const {
    return static_cast<float>(view.call.window_scale.value_or(1.0));
  }
  static float pass(stored value) { return value; }
};
// `AppState`, as registered with the shell.
struct AppStateParam {
  using stored = project::AppState*;
  std::optional<stored> decode(const CallView& view, std::string& error) const {
    if (!view.app.app_state) {
      error = state_not_managed("state", view.call.name);
      return std::nullopt;
    }
    return view.app.app_state;
  }
  static project::AppState& pass(stored value) { return *value; }
};
// `ConfigState`, as registered with the shell.
struct ConfigStateParam {
  using stored = settings::ConfigState*;
  std::optional<stored> decode(const CallView& view, std::string& error) const {
    if (!view.app.config_state) {
      error = state_not_managed("configState", view.call.name);
      return std::nullopt;
    }
    return view.app.config_state;
  }
  static settings::ConfigState& pass(stored value) { return *value; }
};

// The call's responder, for a body that answers later from elsewhere (`AnswersLater`) rather
// than holding a thread until it knows its answer.
struct ResponderParam {
  using stored = Responder;
  std::optional<stored> decode(const CallView& view, std::string&) const {
    return view.call.respond ? view.call.respond : Responder([](Reply) {});
  }
  static Responder pass(stored value) { return value; }
};

inline AppParam app() { return {}; }
inline ResponderParam responder() { return {}; }
inline WindowParam window() { return {}; }
inline WindowScaleParam window_scale() { return {}; }
inline AppStateParam app_state() { return {}; }
inline ConfigStateParam config_state() { return {}; }

// ---- Answers ------------------------------------------------------------------------------
// A body answers `tavlen::Status` (null on success), `tavlen::Result<T>`, or a plain value; `T`
// is anything a JSON value is built from, `std::optional` answering null when empty.

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
tavlen::Json answer_json(T&& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, std::nullopt_t>) {
    return nullptr;
  } else if constexpr (is_optional<V>::value) {
    if (!value) return nullptr;
    return answer_json(std::move(*value));
  } else {
    return tavlen::Json(std::forward<T>(value));
  }
}

template <class R>
struct is_result : std::false_type {};
template <class T>
struct is_result<tavlen::Result<T>> : std::true_type {};

// What a body answers that has handed its responder on: the answer comes through it, once.
struct AnswersLater {};

template <class R>
Reply to_reply(R&& answer) {
  using V = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<V, AnswersLater>) {
    return Reply{true, nullptr, true};
  } else if constexpr (std::is_same_v<V, tavlen::Status>) {
    if (!answer) return Reply::failure(answer.error());
    return Reply::success(nullptr);
  } else if constexpr (is_result<V>::value) {
    if (!answer) return Reply::failure(answer.error());
    return Reply::success(answer_json(std::move(answer.value())));
  } else {
    return Reply::success(answer_json(std::forward<R>(answer)));
  }
}

// ---- The registry -------------------------------------------------------------------------

class Registry {
 public:
  // One command entry. `run` decodes the parameters and runs the body; it never throws.
  struct Entry {
    std::string name;
    Runs runs;
    std::function<Reply(const Invocation&, AppHandle&)> run;
  };

  // Registers a command: its name, where it runs, its body and the body's parameters in order.
  // Registering one name twice is a programming error and stops the program at start-up.
  template <class Body, class... P>
  void add(std::string name, Runs runs, Body body, P... params) {
    auto run = [body = std::move(body), params = std::make_tuple(std::move(params)...)](
                   const Invocation& call, AppHandle& app) -> Reply {
      return run_body(body, params, CallView{call, app}, std::index_sequence_for<P...>{});
    };
    insert(Entry{std::move(name), runs, std::move(run)});
  }

  // Handles one call. An unknown name answers false and leaves the responder alone (the bridge
  // then answers `not_found`). A main command has answered when this returns; a task command is
  // handed to the task pool and an `in_order` one to the ordered lane, and answers from there.
  bool dispatch(Invocation call, AppHandle& app) const;

  // "Command {name} not found"
  static std::string not_found(std::string_view name);

  const Entry* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  template <class Body, class Params, std::size_t... I>
  static Reply run_body(const Body& body, const Params& params, const CallView& view,
                        std::index_sequence<I...>) {
    std::tuple<std::optional<typename std::tuple_element_t<I, Params>::stored>...> values;
    std::string error;
    // Decoded in order; the first failure stops the rest.
    bool decoded = ((std::get<I>(values) = std::get<I>(params).decode(view, error),
                     std::get<I>(values).has_value()) &&
                    ...);
    if (!decoded) return Reply::failure(std::move(error));
    using R = decltype(body(std::tuple_element_t<I, Params>::pass(*std::get<I>(values))...));
    if constexpr (std::is_void_v<R>) {
      body(std::tuple_element_t<I, Params>::pass(*std::get<I>(values))...);
      return Reply::success(nullptr);
    } else {
      return to_reply(body(std::tuple_element_t<I, Params>::pass(*std::get<I>(values))...));
    }
  }

  void insert(Entry entry);

  // Sorted by length, then bytes, so a lookup narrows by length before it compares.
  std::vector<Entry> entries_;
  std::size_t shortest_ = 0;
  std::size_t longest_ = 0;
};

}  // namespace tavlen::registry
