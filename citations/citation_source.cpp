// The JSON form of citation sources: one table of the 22 keys drives the writer and the reader.
#include "citations/citation_source.h"

#include <array>
#include <type_traits>
#include <variant>

#include "common/json_read.h"
#include "common/text.h"

namespace tavlen::citations {

namespace {

using S = CitationSource;
using Member = std::variant<std::string S::*, std::vector<std::string> S::*, bool S::*>;

// Ties a JSON key to the field it fills; the alternative held by `member` tells the field's type.
// The reader, the writer and the size check all walk the table of these, so a new field without a
// row would be skipped by all three.
struct Key {
  std::string_view name;
  Member member;
};

// The keys in field order, which is the written order.
const std::array<Key, 22> kKeys = {{
    {"id", &S::id},
    {"source_type", &S::source_type},
    {"title", &S::title},
    {"authors", &S::authors},
    {"editors", &S::editors},
    {"translators", &S::translators},
    {"year", &S::year},
    {"container_title", &S::container_title},
    {"publisher", &S::publisher},
    {"publisher_place", &S::publisher_place},
    {"volume", &S::volume},
    {"issue", &S::issue},
    {"pages", &S::pages},
    {"edition", &S::edition},
    {"doi", &S::doi},
    {"isbn", &S::isbn},
    {"url", &S::url},
    {"accessed", &S::accessed},
    {"genre", &S::genre},
    {"organization", &S::organization},
    {"note", &S::note},
    {"include_uncited", &S::include_uncited},
}};

// How a value of the wrong type is named in a reason.
std::string kind_of(const Json& value) {
  // A boolean is named by its value, since "true" tells the user more than its type. The numeric
  // types share the default branch, so 1999 reads "the number 1999".
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::string: return "a text";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "the number " + value.dump();
  }
}

// The error is the tail of a sentence that read_sources opens: "source 2 " and "has `year` as the
// number 1999 where a text belongs". Any new reason must fit after that opening.
Status read_member(const Json& value, std::string_view key, const Member& member, S& source) {
  auto wrong = [&](const char* expected, const Json& found) {
    return err("has `" + std::string(key) + "` as " + kind_of(found) + " where " + expected + " belongs");
  };
  if (auto text = std::get_if<std::string S::*>(&member)) {
    if (!value.is_string()) return wrong("a text", value);
    source.*(*text) = value.get<std::string>();
  } else if (auto flag = std::get_if<bool S::*>(&member)) {
    if (!value.is_boolean()) return wrong("true or false", value);
    source.*(*flag) = value.get<bool>();
  } else {
    if (!value.is_array()) return wrong("a list of texts", value);
    // The text and boolean alternatives are ruled out above, so this std::get cannot throw.
    auto& names = source.*std::get<std::vector<std::string> S::*>(member);
    for (const Json& name : value) {
      if (!name.is_string()) {
        return err("has " + kind_of(name) + " inside `" + std::string(key) + "`, which holds texts only");
      }
      // Appends, which relies on the source being fresh with an empty list. When a later name
      // fails, the half-filled source is dropped by read_source.
      names.push_back(name.get<std::string>());
    }
  }
  return {};
}

// Looks up the table's keys in the object rather than walking the object, which is why unknown
// keys fall away without an error and the first error follows field order.
Result<S> read_source(const Json& value) {
  if (!value.is_object()) return err("is " + kind_of(value) + ", not an object");
  S source;
  bool has_id = false;
  for (const auto& key : kKeys) {
    auto found = value.find(key.name);
    if (found == value.end()) continue;
    if (auto read = read_member(*found, key.name, key.member, source); !read) return read.take_error();
    // Notes only that the key is there: an empty text as `id` passes.
    has_id = has_id || key.name == "id";
  }
  if (!has_id) return err("has no `id`");
  return source;
}

}  // namespace

Status check_source_sizes(const std::vector<CitationSource>& sources) {
  for (const auto& source : sources) {
    auto too_large = [&](std::string_view key, std::string_view what) {
      // The cut at 60 bytes may fall inside a multi-byte character, so the shortened id goes
      // through utf8_lossy before it is put in the message.
      std::string id = source.id.substr(0, 60);
      return err("The source \"" + utf8_lossy(id) + (source.id.size() > 60 ? "…" : "") + "\" has " + std::string(what) +
                 " `" + std::string(key) + "`: a source's field holds at most " + std::to_string(kMaxSourceFieldBytes) +
                 " bytes and " + std::to_string(kMaxSourceNames) + " names.");
    };
    for (const auto& key : kKeys) {
      // The lambda is compiled once for each member type, and `if constexpr` keeps only the branch
      // that fits. A boolean matches neither branch and passes.
      Status checked = std::visit(
          [&](auto member) -> Status {
            using T = std::decay_t<decltype(source.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
              // The limit itself is allowed: a text of 16384 bytes passes and one of 16385 is
              // refused.
              if ((source.*member).size() > kMaxSourceFieldBytes) return too_large(key.name, "too long a text in");
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
              // Checked before the names themselves, so the loop below runs over at most
              // kMaxSourceNames of them.
              if ((source.*member).size() > kMaxSourceNames) return too_large(key.name, "too many names in");
              for (const auto& name : source.*member) {
                if (name.size() > kMaxSourceFieldBytes) return too_large(key.name, "too long a name in");
              }
            }
            return {};
          },
          key.member);
      if (!checked) return checked;
    }
  }
  return {};
}

Json sources_to_json(const std::vector<CitationSource>& sources) {
  // Starting from an explicit array makes an empty list "[]"; a default Json would be null.
  Json list = Json::array();
  for (const auto& source : sources) {
    Json object = Json::object();
    for (const auto& key : kKeys) {
      // The visitor resolves the field's type, so a text, a list of names and a boolean each
      // become their own JSON type through one assignment.
      std::visit([&](auto member) { object[std::string(key.name)] = source.*member; }, key.member);
    }
    list.push_back(std::move(object));
  }
  return list;
}

std::string write_sources_text(const std::vector<CitationSource>& sources) { return sources_to_json(sources).dump(); }

Result<std::vector<CitationSource>> read_sources(const Json& value) {
  if (!value.is_array()) return err("the sources must be a list, not " + kind_of(value));
  std::vector<CitationSource> sources;
  sources.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto source = read_source(value[i]);
    // The index counts from 0, so the first source of the list is "source 0" in the message.
    if (!source) return err("source " + std::to_string(i) + " " + source.error());
    sources.push_back(std::move(*source));
  }
  return sources;
}

Result<std::vector<CitationSource>> read_sources_text(std::string_view text) {
  // The reader keeps the last of repeated keys and reports the first one repeated; it refuses
  // nesting past its depth limit and reads large objects in linear time.
  std::string repeated;
  auto value = parse_json_text(text, {kMaxJsonDepth, &repeated});
  if (!value) return value.take_error();
  // Tested before the sources are read, because the parsed value holds only the last of the
  // repeated values and no longer shows that there was another.
  if (!repeated.empty()) return err("the key `" + repeated + "` is given twice in one object");
  return read_sources(*value);
}

}  // namespace tavlen::citations
