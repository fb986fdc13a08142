// The stored book design: tolerant read, save with write-back, and the template scrub.
#include "project/stored_style.h"

#include <utility>

#include "common/json_read.h"
#include "common/json_write.h"
#include "project/project_settings.h"

namespace tavlen::project {

namespace {

// Both raw-text functions go through this one key, so a changed value here would leave designs
// already stored under the old key unread.
constexpr const char* kStyleKey = "project_style";
// The database layer's refusal of a stored value it cannot read.
const std::string kParameterError = "Invalid parameter name: ";

Result<const StyleCodec*> required_codec(const Services& services) {
  if (!services.style) return err("The book design cannot be read: the style model is not available.");
  // The pointer is borrowed from the services record and holds only while the style stays there.
  return &*services.style;
}

// The cast only gives back the write access that the caller's non-const root already has; the
// lookup itself stays in json_at.
Json* member_at(Json& root, const JsonPath& path) { return const_cast<Json*>(json_at(root, path)); }

// The codec's own reader where it has one, else the depth-limited reader of JSON text.
Result<Json> parse_json(const StyleCodec& codec, std::string_view text) {
  if (codec.parse_text) return codec.parse_text(text);
  return tavlen::parse_json_text(text);
}

// Takes the stored member at `path` into the root where the whole still reads; where it does
// not, descends into objects key by key and records what cannot be used.
void fit(const StyleCodec& codec, Json& root, const JsonPath& path, const Json& stored,
         std::vector<JsonPath>& unreadable) {
  const Json* found = json_at(root, path);
  // A copy, not the pointer: json_set below overwrites this very member, and the old value is
  // needed to undo a failed attempt.
  std::optional<Json> current = found ? std::optional<Json>(*found) : std::nullopt;
  Json candidate = stored;
  if (current && !current->is_null()) {
    candidate = *current;
    // Merged onto the current value, so that members the stored part lacks keep their defaults.
    merge_json(candidate, stored);
  }
  json_set(root, path, std::move(candidate));
  // The codec judges the whole root, not this member alone. A refusal can be blamed on this member
  // only because the root was readable before the attempt; each failed attempt must therefore be
  // undone before the next.
  if (codec.read_value(root)) return;

  if (current) {
    json_set(root, path, *current);
  } else {
    // Without a previous value the key itself has to go, as a null left behind would be a
    // different document. The path must hold at least one key here.
    Json* parent = member_at(root, JsonPath(path.begin(), path.end() - 1));
    if (parent && parent->is_object()) parent->erase(path.back());
  }
  // With {"a": {"b": 1, "c": "bad"}} stored and only c unusable, the attempt with all of a fails
  // and is undone; then a.b is taken and a.c is recorded. A stored object with no object to match
  // it in the root is recorded whole.
  if (stored.is_object() && current && current->is_object()) {
    for (const auto& [key, member] : stored.items()) {
      JsonPath deeper = path;
      deeper.push_back(key);
      fit(codec, root, deeper, member, unreadable);
    }
  } else {
    unreadable.push_back(path);
  }
}

}  // namespace

// An empty path gives the root itself. Arrays are not entered, and a member holding null is found,
// unlike a missing one.
const Json* json_at(const Json& root, const JsonPath& path) {
  const Json* node = &root;
  for (const std::string& key : path) {
    if (!node->is_object()) return nullptr;
    auto member = node->find(key);
    if (member == node->end()) return nullptr;
    node = &*member;
  }
  return node;
}

void json_set(Json& root, const JsonPath& path, Json value) {
  if (path.empty()) {
    root = std::move(value);
    return;
  }
  Json* node = &root;
  // Stops one key short, leaving the node at the parent of the last key. Setting {"a", "b"} to 1
  // in {"a": 5} walks to the 5, which the check after the loop turns into an object, giving {"a":
  // {"b": 1}}.
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (!node->is_object()) *node = Json::object();
    auto member = node->find(path[i]);
    if (member == node->end()) member = node->emplace(path[i], Json::object()).first;
    node = &*member;
  }
  if (!node->is_object()) *node = Json::object();
  (*node)[path.back()] = std::move(value);
}

void merge_json(Json& target, const Json& source) {
  // Arrays and nulls in the source replace the target too: lists are not joined, and a null does
  // not remove a key.
  if (!target.is_object() || !source.is_object()) {
    target = source;
    return;
  }
  for (const auto& [key, member] : source.items()) {
    auto existing = target.find(key);
    if (existing != target.end())
      merge_json(*existing, member);
    else
      target[key] = member;
  }
}

bool json_equal(const Json& a, const Json& b) {
  const bool a_integer = a.is_number_integer(), b_integer = b.is_number_integer();
  if (a.is_number() && b.is_number()) {
    // 1 and 1.0 are told apart here, before their values are compared.
    if (a_integer != b_integer) return false;
    return a == b;
  }
  if (a.is_object() && b.is_object()) {
    // With equal sizes, finding each key of one object in the other is enough to show that neither
    // has extra keys.
    if (a.size() != b.size()) return false;
    for (const auto& [key, member] : a.items()) {
      auto other = b.find(key);
      if (other == b.end() || !json_equal(member, *other)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!json_equal(a[i], b[i])) return false;
    return true;
  }
  return a.type() == b.type() && a == b;
}

TolerantStyle read_style_tolerantly(const StyleCodec& codec, const Json& stored) {
  TolerantStyle result{codec.default_value(), {}};
  if (!stored.is_object()) return result;
  // Top-level keys are fitted one at a time, each on top of those already taken, so one unusable
  // key does not cost the others.
  for (const auto& [key, member] : stored.items()) fit(codec, result.merged, {key}, member, result.unreadable);
  return result;
}

Result<std::optional<std::string>> read_project_style_text(Database& db) {
  return read_project_setting(db, kStyleKey);
}

Status write_project_style_text(Database& db, std::string_view text) {
  return write_project_setting(db, kStyleKey, text);
}

Result<Json> load_project_style(Database& db, const Services& services) {
  auto required = required_codec(services);
  if (!required) return required.take_error();
  const StyleCodec& codec = **required;
  auto text = read_project_style_text(db);
  if (!text || !*text) return codec.default_value();
  if (auto strict = codec.read_text(**text)) return strict;
  auto stored = parse_json(codec, **text);
  if (!stored) return err(kParameterError + stored.error());
  // The tolerant read uses the codec only as a test and keeps the raw merge, so the merge is read
  // once more to return the codec's own form.
  auto merged = codec.read_value(read_style_tolerantly(codec, *stored).merged);
  if (!merged) return err(kParameterError + merged.error());
  return merged;
}

Status save_project_style_value(Database& db, const Services& services, Json style) {
  auto required = required_codec(services);
  if (!required) return required.take_error();
  const StyleCodec& codec = **required;
  auto text = read_project_style_text(db);
  // A text that reads strictly has no unreadable parts, so the new style simply replaces it.
  if (text && *text && !codec.read_text(**text)) {
    if (auto stored = parse_json(codec, **text)) {
      // Carry over the stored parts this version cannot read, but only where the style being
      // saved still holds what the read put in their place: a change made there wins.
      TolerantStyle read = read_style_tolerantly(codec, *stored);
      // The tolerant read is repeated to learn what a load would have put at each unreadable path.
      // If "big" is stored where the default is 12, a style still holding 12 gets "big" back,
      // while one holding 14 keeps 14.
      for (const JsonPath& path : read.unreadable) {
        const Json* now = json_at(style, path);
        const Json* placed = json_at(read.merged, path);
        const Json* kept = json_at(*stored, path);
        // Absent on both sides also counts as unchanged: the read had removed a key that the
        // default lacks. An integer against a float counts as a change.
        const bool unchanged = (!now && !placed) || (now && placed && json_equal(*now, *placed));
        if (unchanged && kept) json_set(style, path, *kept);
      }
    }
  }
  // The style's numbers are 32-bit floats, written with their own shortest digits (123456789 as
  // "123456790.0", not the double's "123456792.0").
  return write_project_style_text(db, write_json_text(style, JsonFloats::floats));
}

Status scrub_for_template(Database& db, const Services& services,
                          const std::function<Status(Database& db)>& clear_binder) {
  if (clear_binder) (void)clear_binder(db);

  // Only the five listed keys leave project_metadata; its other rows stay.
  Status scrubbed = db.exec(
      "DELETE FROM snapshots; DELETE FROM comments; DELETE FROM document_stats;"
      "DELETE FROM writing_activity; DELETE FROM doc_day_baseline; DELETE FROM writing_time_activity;"
      "DELETE FROM writing_events; DELETE FROM research_items; DELETE FROM research_files;"
      "DELETE FROM project_metadata WHERE key IN ('words_at_last_backup', 'manuscript_deadline',"
      " 'manuscript_target_celebrated', 'last_open_doc_id', 'project_author');"
      "UPDATE project_metadata SET value = '1' WHERE key = 'clean_shutdown';");
  if (!scrubbed) return scrubbed;

  // From here on a failure returns with the deletions above already made, so the copy must not be
  // used as a template unless the whole call succeeds.
  auto style = load_project_style(db, services);
  if (!style) return style.take_error();
  for (const char* text : {"title", "subtitle", "author", "publisher", "language", "year", "author_photo_path",
                           "cover_image_path", "contact_info", "isbn"})
    json_set(*style, {"book_metadata", text}, "");
  // Set apart from the loop because this member is a boolean, not text.
  json_set(*style, {"book_metadata", "is_fiction"}, false);
  if (Status saved = save_project_style_value(db, services, std::move(*style)); !saved) return saved;

  // Comes last because deleted rows leave free pages in an SQLite file, and VACUUM rebuilds it
  // without them. SQLite refuses VACUUM inside an open transaction, so the caller must not hold
  // one.
  return db.exec("VACUUM");
}

}  // namespace tavlen::project
