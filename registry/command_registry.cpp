// The command registry: lookup by name, the dispatcher's refusal texts, and running a command on
// the caller's thread or as a task.
#include "registry/command_registry.h"

#include <algorithm>
#include <new>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace tavlen::registry {

namespace {

// Length first, then bytes: the order of `entries_`.
bool shorter_or_before(std::string_view a, std::string_view b) {
  // Different lengths settle the order without looking at the bytes, so "zoo" comes before
  // "apple". `insert` and `find` must both use this order, or the binary search misses entries.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// A body that throws must not take the process down: the call answers an error instead.
Reply run_guarded(const Registry::Entry& entry, const Invocation& call, AppHandle& app) {
  // `std::bad_alloc` is itself a `std::exception`, so its handler has to come first to be reached.
  // The last handler takes thrown values of any other type.
  try {
    return entry.run(call, app);
  } catch (const std::bad_alloc&) {
    return Reply::failure("Tavlen ran out of memory while running " + entry.name +
                          ", so it stopped there. Close other programs and try again.");
  } catch (const std::exception& e) {
    return Reply::failure("The command " + entry.name + " failed unexpectedly: " + e.what());
  } catch (...) {
    return Reply::failure("The command " + entry.name + " failed unexpectedly.");
  }
}

void answer(const Invocation& call, Reply reply) {
  // The body has taken the responder and answers through it; answering here too would give the
  // call a second reply.
  if (reply.later) return;
  if (call.respond) call.respond(std::move(reply));
}

}  // namespace

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "the boolean true" : "the boolean false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // The number is quoted as JSON writes it, such as 2.5, while texts, lists and objects are
      // named only by kind.
      return "the number " + value.dump();
    case Json::value_t::string:
      return "a text";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      // Reached by the library's binary and discarded values.
      return "bytes";
  }
}

std::string expected_but_found(const char* what, const Json& value) {
  return std::string("expected ") + what + ", found " + describe_json(value);
}

tavlen::Result<std::string> read_byte_list(const Json& value) {
  if (!value.is_array()) return tavlen::err(expected_but_found("an array of byte values", value));
  std::string bytes;
  bytes.reserve(value.size());
  for (const Json& item : value) {
    // The type is checked before the value is read. Parsed whole numbers from 0 up are unsigned,
    // so -1 and 1.0 are both refused, as is 256.
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255)
      return tavlen::err(expected_but_found("a byte value from 0 to 255", item));
    bytes.push_back(static_cast<char>(item.get<std::uint64_t>()));
  }
  return bytes;
}

std::string invalid_args(std::string_view key, std::string_view name, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(name).append("`: ").append(reason);
  return text;
}

const Json* find_arg(const Json& args, const std::string& key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  // The pointer leads into `args` and is valid only while that object lives unchanged.
  return it == args.end() ? nullptr : &*it;
}

std::string bytes_payload_reason(std::string_view name, std::string_view key) {
  std::string text = "command ";
  text.append(name).append(" expected a value for key ").append(key);
  text.append(" but the IPC call used a bytes payload");
  return text;
}

std::string state_not_managed(std::string_view field, std::string_view name) {
  std::string text = "state not managed for field `";
  text.append(field).append("` on command `").append(name);
  text.append("`. You must call `.manage()` before using this command");
  return text;
}

std::string Registry::not_found(std::string_view name) {
  std::string text = "Command ";
  text.append(name).append(" not found");
  return text;
}

void Registry::insert(Entry entry) {
  auto at = std::lower_bound(
      entries_.begin(), entries_.end(), entry.name,
      [](const Entry& e, const std::string& name) { return shorter_or_before(e.name, name); });
  // The search stops at the first entry not ordered before the new name, so an equal name can only
  // be at this position.
  if (at != entries_.end() && at->name == entry.name) {
    std::fprintf(stderr, "command %s registered twice\n", entry.name.c_str());
    std::abort();
  }
  // Taken before the entry is moved into the table, which may leave its name empty.
  std::size_t length = entry.name.size();
  // The first entry must set both bounds: `shortest_` starts at 0, and no name is shorter than
  // that.
  if (entries_.empty() || length < shortest_) shortest_ = length;
  if (entries_.empty() || length > longest_) longest_ = length;
  // Inserting shifts or reallocates the entries, so pointers from `find` go stale. Queued tasks
  // hold such pointers, so registration must be finished before the first dispatch.
  entries_.insert(at, std::move(entry));
}

const Registry::Entry* Registry::find(std::string_view name) const {
  if (entries_.empty() || name.size() < shortest_ || name.size() > longest_) return nullptr;
  auto at = std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [](const Entry& e, std::string_view wanted) { return shorter_or_before(e.name, wanted); });
  // The search gives the place where the name would be, which may hold a different, later name.
  if (at == entries_.end() || at->name != name) return nullptr;
  return &*at;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  // The names come out by length and then bytes, not alphabetically.
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

bool Registry::dispatch(Invocation call, AppHandle& app) const {
  const Entry* entry = find(call.name);
  if (!entry) return false;
  if (entry->runs == Runs::main) {
    // Holds the main thread only while ordered work sent before this call is still under way.
    if (app.runtime) app.runtime->wait_in_order(app.runtime->posted_in_order());
    answer(call, run_guarded(*entry, call, app));
    return true;
  }
  if (!app.runtime) {
    // The name is known, so the call counts as handled and returns true although the body never
    // ran.
    answer(call, Reply::failure("The command " + entry->name + " cannot run: no worker pool."));
    return true;
  }
  // The task decodes its own arguments, so its argument errors arrive from the pool as well.
  if (entry->runs == Runs::in_order) {
    // The task owns the call but only points to the entry and the application handle, so both must
    // outlive the queued work.
    app.runtime->post_in_order([entry, call = std::move(call), &app] {
      answer(call, run_guarded(*entry, call, app));
    });
    return true;
  }
  // Counted at dispatch and not inside the task, so that only earlier ordered work is waited for.
  // If three saves were posted before this call, it waits for those three, and a fourth posted
  // afterwards does not hold it up.
  const std::uint64_t before = app.runtime->posted_in_order();
  auto run = [entry, call = std::move(call), &app, before] {
    // The wait takes place on the pool's thread, so the caller is not held.
    app.runtime->wait_in_order(before);
    answer(call, run_guarded(*entry, call, app));
  };
  if (entry->runs == Runs::network) {
    app.runtime->post_network(std::move(run));
  } else {
    app.runtime->post_task(std::move(run));
  }
  return true;
}

}  // namespace tavlen::registry
