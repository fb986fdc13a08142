/*
 * Merges imported sources into a stored list by comparing normalised keys. Strong matches claim
 * stored sources first, and matches by id then choose among those still unclaimed. Claimed sources
 * are overwritten in place, so the stored order and ids survive, and the remaining imports are
 * appended in their own order. The result is built in a copy, and neither input list is changed.
 */
#include "citations/import_merge.h"

#include <optional>
#include <unordered_set>

#include "citations/source_entry.h"
#include "common/text.h"
#include "document/unicode_chars.h"

namespace tavlen::citations {

namespace {

// The normalised forms that matching compares, made once per source.
struct Keys {
  // An empty key means that the detail is missing or holds no letter or digit.
  std::string doi, isbn, title, year, family;
};

Keys keys_of(const CitationSource& s) {
  // The family part: the first author up to the first comma; empty without an author.
  std::string_view first = s.authors.empty() ? std::string_view() : std::string_view(s.authors.front());
  // "Doe, Jane" gives the family "doe". Without a comma, find returns npos and the whole name is
  // used, so "Jane Doe" gives "janedoe".
  return {norm(s.doi), norm(s.isbn), norm(s.title), norm(s.year), norm(first.substr(0, first.find(',')))};
}

// Two empty keys do not count as equal; otherwise any two sources without a DOI would match.
bool same_nonempty(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

bool strong_match(const Keys& a, const Keys& b) {
  // The years are compared even when empty: equal titles match if both lack a year, but not if
  // only one has it.
  return same_nonempty(a.doi, b.doi) || same_nonempty(a.isbn, b.isbn) ||
         (same_nonempty(a.title, b.title) && a.year == b.year);
}

// This is weak evidence, since works by one author share the family name, so merge_import accepts
// it only together with an equal id.
bool shares_a_detail(const Keys& a, const Keys& b) {
  return same_nonempty(a.doi, b.doi) || same_nonempty(a.isbn, b.isbn) || same_nonempty(a.title, b.title) ||
         same_nonempty(a.family, b.family);
}

}  // namespace

std::string norm(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = document::next_char(text, i);
    if (document::is_alphabetic(c) || document::is_numeric(c)) out += document::to_lower(std::u32string_view(&c, 1));
  }
  return out;
}

std::vector<CitationSource> merge_import(const std::vector<CitationSource>& stored,
                                         const std::vector<CitationSource>& imported) {
  // match_of[i]: the stored source that imported source i refreshes.
  std::vector<std::optional<size_t>> match_of(imported.size());
  std::vector<bool> taken(stored.size(), false);
  std::vector<Keys> stored_keys, imported_keys;
  for (const auto& s : stored) stored_keys.push_back(keys_of(s));
  for (const auto& s : imported) imported_keys.push_back(keys_of(s));
  auto find_match = [&](size_t i, auto matches) {
    // The first free stored source in list order wins. If two imported records carry the DOI of
    // one stored source, the first claims it and the second is appended as new.
    for (size_t k = 0; k < stored.size(); ++k) {
      if (taken[k] || !matches(i, k)) continue;
      taken[k] = true;
      match_of[i] = k;
      return;
    }
  };
  // This pass covers the whole import before ids are looked at, so a match by id cannot take a
  // stored source that a later record matches by DOI.
  for (size_t i = 0; i < imported.size(); ++i)
    find_match(i, [&](size_t i, size_t k) { return strong_match(imported_keys[i], stored_keys[k]); });
  // Then the same id (exactly) with one shared detail, the year aside.
  for (size_t i = 0; i < imported.size(); ++i) {
    if (match_of[i] || tavlen::is_blank(imported[i].id)) continue;
    find_match(i, [&](size_t i, size_t k) {
      return imported[i].id == stored[k].id && shares_a_detail(imported_keys[i], stored_keys[k]);
    });
  }

  std::vector<CitationSource> result = stored;
  for (size_t i = 0; i < imported.size(); ++i) {
    if (!match_of[i]) continue;
    CitationSource& kept = result[*match_of[i]];
    // Apart from the two fields restored below, everything comes from the import, empty fields
    // included: an empty imported note replaces a stored one.
    CitationSource refreshed = imported[i];
    refreshed.id = kept.id;
    refreshed.include_uncited = kept.include_uncited;
    kept = std::move(refreshed);
  }

  std::unordered_set<std::string> used;
  for (const auto& s : result) used.insert(s.id);
  size_t number = 0;  // every new source counts, with an id or without
  for (size_t i = 0; i < imported.size(); ++i) {
    if (match_of[i]) continue;
    CitationSource added = imported[i];
    // The first new source has number 0 and gets no suffix; a third one with a blank id could
    // become "doe2020-2".
    if (tavlen::is_blank(added.id)) added.id = suggest_id(added, static_cast<std::uint32_t>(number));
    ++number;
    // insert both tests the id and reserves it, so later imports also avoid the ids given out
    // here. If "doe2020" is taken, "doe2020-2" is tried next, then "doe2020-3".
    if (used.insert(added.id).second) {
      result.push_back(std::move(added));
      continue;
    }
    for (int n = 2; n <= 9999; ++n) {
      std::string candidate = added.id + "-" + std::to_string(n);
      if (used.insert(candidate).second) {
        added.id = std::move(candidate);
        break;
      }
    }
    result.push_back(std::move(added));  // all candidates taken: the colliding id stays
  }
  return result;
}

}  // namespace tavlen::citations
