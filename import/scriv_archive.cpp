// Reading a zipped Scrivener project: the binder found, the item files collected by the item's
// folder, their recorded sizes held against the limits, then the texts read and the style lists
// and comments parsed.
#include "import/scriv_archive.h"

#include <pugixml.hpp>

#include "common/text.h"
#include "import/internal/package_reader.h"
#include "import/internal/style_kinds.h"
#include "import/internal/xml_walk.h"
#include "import/rtf_reader.h"

namespace tavlen::import {

namespace {

constexpr const char* kNoBinder = "No .scrivx manifest found in archive";
constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";
constexpr const char* kTooMuchHeld = "This .scriv ZIP holds more text and pictures than Tavlen can import at once.";
// The limit is spelled out in the sentence, so it has to be changed together with
// kMaxScrivUnpacked.
constexpr const char* kTooLarge = "This .scriv ZIP is too large to import: it unpacks to more than 4 GB.";

// The entries of one item, by their index in the archive.
struct RawEntry {
  // An empty index means that the archive has no such file for the item. Nothing is read while
  // these are collected.
  std::optional<std::size_t> content, notes, synopsis, styles, comments, picture;
  bool synopsis_is_text = false;
  std::optional<ScrivContentFile> content_file;
};

// Compares exactly, so the caller must pass the extension in lower case.
bool picture_extension(std::string_view extension) {
  return extension == "jpg" || extension == "png" || extension == "gif" || extension == "jpeg" || extension == "webp";
}

// A file of the older layout (Scrivener 2), all items in one folder named by the item's id:
// "{id}.rtf" (or the package "{id}.rtfd/TXT.rtf"), "{id}_notes.rtf", "{id}_synopsis.txt" and
// "{id}.{ext}" for an item that is no text, as (id, the name the newer layout gives that file).
std::optional<std::pair<std::string, std::string>> scriv2_item_file(std::string_view file) {
  // Trims the id and refuses a blank one, so a file named just ".rtf" belongs to no item.
  auto item = [](std::string_view id, std::string name) -> std::optional<std::pair<std::string, std::string>> {
    std::string key(tavlen::trim_white_space(id));
    if (key.empty()) return std::nullopt;
    return std::pair{std::move(key), std::move(name)};
  };
  // A slash means a package folder: "12.rtfd/TXT.rtf" gives ("12", "content.rtf"), the 5 being the
  // length of ".rtfd". Other files inside a package are passed over.
  if (auto slash = file.find('/'); slash != std::string_view::npos) {
    std::string_view package = file.substr(0, slash);
    if (!package.ends_with(".rtfd") || file.substr(slash + 1) != "TXT.rtf") return std::nullopt;
    return item(package.substr(0, package.size() - 5), "content.rtf");
  }
  // The suffixes are tried before the split at the dot, so "12_notes.rtf" gives ("12",
  // "notes.rtf") and is not taken for an item's main text.
  for (auto [suffix, name] : {std::pair{"_notes.rtf", "notes.rtf"}, std::pair{"_synopsis.txt", "synopsis.txt"},
                              std::pair{"_synopsis.rtf", "synopsis.rtf"}})
    if (file.ends_with(suffix)) return item(file.substr(0, file.size() - std::string_view(suffix).size()), name);
  auto dot = file.find('.');
  // An underscore before the first dot marks a companion file whose suffix is not known here, so
  // it is skipped. Otherwise the id ends at the first dot: "12.pdf" gives ("12", "content.pdf").
  if (dot == std::string_view::npos || file.find('_') < dot) return std::nullopt;
  return item(file.substr(0, dot), "content" + std::string(file.substr(dot)));
}

std::string too_large_text(std::string_view name) {
  return "This .scriv ZIP holds a text too large to import (more than 64 MB): " + tavlen::utf8_lossy(name) + ".";
}

std::string trimmed_element_text(pugi::xml_node node) {
  return tavlen::trimmed(xml::element_text(node));
}

// The parse result is dropped on purpose: after an error pugixml keeps the nodes it had already
// built, and callers use those. load_buffer works on its own copy, so `text` need not outlive the
// document.
pugi::xml_document parse_lenient(std::string_view text, unsigned options) {
  pugi::xml_document doc;
  (void)doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  return doc;
}

}  // namespace

std::map<std::string, std::string> parse_style_names(std::string_view xml_text) {
  std::map<std::string, std::string> names;
  pugi::xml_document doc = parse_lenient(xml_text, pugi::parse_default);
  xml::walk(
      doc,
      [&](pugi::xml_node node) {
        if (std::string_view(node.name()) == "Style") {
          std::string id, name;
          for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
            if (std::string_view(a.name()) == "ID") id = a.value();
            if (std::string_view(a.name()) == "Name") name = a.value();
          }
          // A style lacking either value is left out. When two styles share an id, the later one
          // replaces the earlier.
          if (!id.empty() && !name.empty()) names[id] = name;
        }
        return true;
      },
      [](pugi::xml_node) {});
  return names;
}

// The first character after white space decides the format: "<" means a property list, anything
// else a comma-separated list. The position in the result is the style's number, so an entry whose
// style is unknown still takes up a place.
std::vector<std::string> parse_doc_styles(std::string_view styles, const std::map<std::string, std::string>& style_names) {
  std::vector<std::string> types;
  auto type_of = [&](const std::string& id) {
    // An empty or unknown id falls back to "paragraph" instead of being skipped, which would shift
    // the numbers of the styles after it.
    auto name = id.empty() ? style_names.end() : style_names.find(id);
    types.emplace_back(name == style_names.end() ? "paragraph" : style_name_to_node_type(name->second));
  };
  std::string_view rest = tavlen::trim_start_white_space(styles);
  if (rest.starts_with("<")) {
    pugi::xml_document doc = parse_lenient(styles, pugi::parse_default);
    pugi::xml_node array;
    xml::walk(
        doc,
        [&](pugi::xml_node node) {
          // Keeps the first array in document order; the walk goes no deeper once it is found.
          if (!array && std::string_view(node.name()) == "array") array = node;
          return !array;
        },
        [](pugi::xml_node) {});
    // A property list without an array gives no styles, and is not tried again as a
    // comma-separated list.
    if (!array) return types;
    // The dicts of the array not nested in another dict are its entries; only their own keys count.
    pugi::xml_node entry;
    // These two and `entry` are the state of the walk: `entry` is null between dicts, and
    // `id_follows` is true while the last key seen was one that names the style.
    std::string id;
    bool id_follows = false;
    xml::walk(
        array,
        [&](pugi::xml_node node) {
          std::string_view name = node.name();
          if (name == "dict" && !entry) {
            // The id is cleared for each dict, so one without an id cannot inherit the id of the
            // dict before it.
            entry = node;
            id.clear();
            id_follows = false;
            return true;
          }
          if (entry && node.parent() == entry) {
            if (name == "key") {
              std::string key = trimmed_element_text(node);
              // Each key sets the flag anew. With the key "Name", a string, the key "ID" and the
              // string "7", only "7" becomes the id.
              id_follows = key == "ID" || key == "StyleID" || key == "_uniqueID";
            } else if (name == "string" && id_follows) {
              id = trimmed_element_text(node);
              id_follows = false;
            }
            // Children of the entry are never entered, which keeps the keys of a nested dict from
            // being read as the entry's own.
            return false;
          }
          return !entry;
        },
        [&](pugi::xml_node node) {
          // The style is added when its dict closes, as the id may stand anywhere among the keys.
          // Resetting `entry` lets the next dict begin a new one.
          if (node == entry) {
            type_of(id);
            entry = pugi::xml_node();
          }
        });
    return types;
  }
  // Without a comma, substr takes all that is left and the loop ends after that piece. Blank
  // pieces are dropped: "a, ,b" gives two styles, not three.
  while (true) {
    auto comma = styles.find(',');
    std::string_view piece = tavlen::trim_white_space(styles.substr(0, comma));
    if (!piece.empty()) type_of(std::string(piece));
    if (comma == std::string_view::npos) break;
    styles.remove_prefix(comma + 1);
  }
  return types;
}

// Handles both layouts in one walk. A comment without a "Text" child is finished as soon as its
// element is entered; otherwise the id is remembered and the text is gathered until "Text" closes.
void parse_scriv_comments(std::string_view bytes, ScrivDocData& into) {
  // Bytes that are not UTF-8 are replaced rather than refused, so a damaged comment file does not
  // stop the import.
  std::string text = tavlen::utf8_lossy(bytes);
  pugi::xml_document doc = parse_lenient(text, pugi::parse_default | pugi::parse_trim_pcdata);
  std::string id, collected;
  bool collecting = false;
  xml::walk_with_text(
      doc,
      [&](pugi::xml_node node) {
        if (!node.first_child()) return false;
        std::string_view name = node.name();
        if (name == "Comment") {
          id.clear();
          for (auto a = node.first_attribute(); a; a = a.next_attribute())
            if (std::string_view(a.name()) == "ID") id = a.value();
          // Scrivener 3 writes a comment's text as RTF inside the element itself, with no "Text".
          if (!id.empty() && !node.child("Text")) {
            // The text may be split over several text and CDATA nodes, so they are joined before
            // looking for RTF.
            std::string own;
            for (auto child = node.first_child(); child; child = child.next_sibling())
              if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) own += child.value();
            std::string_view text = tavlen::trim_white_space(own);
            if (!text.empty()) {
              // Only text that begins as RTF is converted; anything else is kept as written.
              std::string read = text.starts_with("{\\rtf") ? rtf_to_plain_text(text) : std::string(text);
              auto [at, added] = into.comments.insert_or_assign(id, std::move(read));
              // The order list gets an id only the first time. Ids 1, 2, 1 give the order 1, 2,
              // with comment 1 holding the later text, so the list has no duplicates.
              if (added) into.comment_order.push_back(id);
            }
            // The element has been dealt with in full, so its children are not walked.
            return false;
          }
        } else if (name == "Text") {
          collecting = true;
          collected.clear();
        }
        return true;
      },
      [&](pugi::xml_node node) {
        if (collecting) collected += node.value();
      },
      [&](pugi::xml_node node) {
        if (std::string_view(node.name()) != "Text" || !collecting) return;
        collecting = false;
        if (id.empty()) return;
        // `id` is still that of the last "Comment" entered with content, since the walk follows
        // document order.
        auto [at, added] = into.comments.insert_or_assign(id, collected);
        if (added) into.comment_order.push_back(id);
      });
}

// Works in four passes: find the binder, group the entries by item, add up the recorded sizes,
// then read. The first read that fails ends the import, except for the style table, which is
// optional.
Result<ScrivProject> read_scriv_archive(const ZipReader& zip) {
  const auto& entries = zip.entries();
  std::optional<std::size_t> binder;
  for (std::size_t i = 0; i < entries.size() && !binder; ++i) {
    std::string_view name = entries[i].name;
    auto slash = name.rfind('/');
    // macOS puts "._" companion files into ZIP archives. Such a copy can also end in ".scrivx"
    // without holding the binder, so the base name is tested first.
    if (name.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with("._")) continue;
    if (name.ends_with(".scrivx")) binder = i;
  }
  if (!binder) return tavlen::err(kNoBinder);
  const std::string& binder_name = entries[*binder].name;
  // The folder of the binder with its slash: "Novel.scriv/Novel.scrivx" gives "Novel.scriv/", and
  // a binder at the top of the archive gives an empty prefix. Item files are looked up only below
  // it, so those of a second project in the same ZIP are left alone.
  const std::string prefix = binder_name.substr(0, binder_name.rfind('/') == std::string::npos ? 0 : binder_name.rfind('/') + 1);
  const std::string data_prefix = prefix + "Files/Data/";
  const std::string docs_prefix = prefix + "Files/Docs/";

  std::map<std::string, RawEntry> raw;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string name = tavlen::utf8_lossy(entries[i].name);
    std::optional<std::pair<std::string, std::string>> item_file;
    if (name.starts_with(data_prefix)) {
      std::string_view rest = std::string_view(name).substr(data_prefix.size());
      auto slash = rest.find('/');
      // A file lying directly in "Files/Data/" belongs to no item.
      if (slash == std::string_view::npos) continue;
      item_file.emplace(tavlen::trim_white_space(rest.substr(0, slash)), rest.substr(slash + 1));
    } else if (name.starts_with(docs_prefix)) {
      item_file = scriv2_item_file(std::string_view(name).substr(docs_prefix.size()));
    }
    if (!item_file) continue;
    const std::string& uuid = item_file->first;
    std::string_view file = item_file->second;
    // The record is made even if the file name matches nothing below, so an item with only a
    // folder entry still appears in the result, with no texts. A std::map keeps the items in id
    // order, whatever the order of the archive.
    RawEntry& entry = raw[uuid];
    if (file == "content.rtf") entry.content = i;
    else if (file == "notes.rtf") entry.notes = i;
    else if (file == "synopsis.rtf") {
      // RTF overwrites a plain synopsis, while plain text is taken only when no synopsis was found
      // yet. RTF therefore wins in either archive order.
      entry.synopsis = i;
      entry.synopsis_is_text = false;
    } else if (file == "synopsis.txt") {
      if (!entry.synopsis) {
        entry.synopsis = i;
        entry.synopsis_is_text = true;
      }
    } else if (file == "comments.xml" || file == "content.comments") entry.comments = i;
    else if (file == "content.styles") entry.styles = i;
    else if (file.starts_with("content.")) {
      // The 8 is the length of "content.". The texts, styles and comments that share this prefix
      // were taken by the branches above, so what remains is a file that is no text.
      std::string extension = tavlen::ascii_lower(file.substr(8));
      // Clearing the index for other extensions keeps `picture` and `content_file` on the same
      // entry when an item has several content files.
      entry.picture = picture_extension(extension) ? std::optional<std::size_t>(i) : std::nullopt;
      entry.content_file = ScrivContentFile{std::move(extension), i, entries[i].size};
    }
  }

  // Every size the directory records is checked before a single entry is read, so a small
  // archive that claims gigabytes is refused at once.
  PackageReader held(zip, {kMaxScrivText, kMaxScrivHeld}), all(zip, {kMaxScrivText, kMaxScrivUnpacked});
  // Two totals are kept: `held` counts what stays in memory, which is texts and pictures, and
  // `all` counts texts and every content file. A picture is counted in both, a PDF only in `all`.
  bool held_ok = true, all_ok = true;
  std::optional<std::string> oversized;
  auto text_entry = [&](std::optional<std::size_t> index) {
    if (!index) return;
    const ZipEntryInfo& info = entries[*index];
    if (info.size > kMaxScrivText && !oversized) oversized = info.name;
    // claim stands on the left of && so that it runs even after an earlier failure; the other way
    // round, later sizes would no longer be counted.
    held_ok = held.claim(info.size) && held_ok;
    all_ok = all.claim(info.size) && all_ok;
  };
  text_entry(binder);
  std::optional<std::size_t> style_table = zip.index_of(prefix + "Files/styles.xml");
  // An oversized style table is ignored instead of failing the import; the styles then have no
  // names and become "paragraph".
  if (style_table && entries[*style_table].size > kMaxScrivText) style_table.reset();
  text_entry(style_table);
  for (const auto& [uuid, entry] : raw) {
    for (auto index : {entry.content, entry.notes, entry.synopsis, entry.styles, entry.comments}) text_entry(index);
    if (entry.picture) held_ok = held.claim(entries[*entry.picture].size) && held_ok;
    if (entry.content_file) all_ok = all.claim(entries[entry.content_file->entry].size) && all_ok;
  }
  // The widest limit is reported first: an archive that breaks several gets the message about its
  // total size, and a single oversized text is named only when both totals fit.
  if (!all_ok) return tavlen::err(kTooLarge);
  if (!held_ok) return tavlen::err(kTooMuchHeld);
  if (oversized) return tavlen::err(too_large_text(*oversized));

  ScrivProject project;
  auto text = zip.read(*binder);
  if (!text) return text.take_error();
  if (!tavlen::is_valid_utf8(*text)) return tavlen::err(kNotUtf8);
  project.binder = std::move(*text);

  std::map<std::string, std::string> style_names;
  if (style_table)
    if (auto table = zip.read(*style_table); table && tavlen::is_valid_utf8(*table)) style_names = parse_style_names(*table);

  // A missing index is a success that leaves `into` empty; only an entry that exists and cannot be
  // read is an error.
  auto read = [&](std::optional<std::size_t> index, std::optional<std::string>& into) -> Status {
    if (!index) return {};
    auto bytes = zip.read(*index);
    if (!bytes) return bytes.take_error();
    into = std::move(*bytes);
    return {};
  };
  for (auto& [uuid, entry] : raw) {
    ScrivDocData data;
    // These three are read into locals because they do not go into the record as they are: styles
    // and comments are parsed, and the picture belongs to the project's own map.
    std::optional<std::string> styles, comments, picture;
    for (auto [index, into] : {std::pair{entry.content, &data.content}, std::pair{entry.notes, &data.notes},
                               std::pair{entry.synopsis, &data.synopsis}, std::pair{entry.styles, &styles},
                               std::pair{entry.comments, &comments}, std::pair{entry.picture, &picture}})
      if (Status done = read(index, *into); !done) return done.take_error();
    if (styles) {
      if (!tavlen::is_valid_utf8(*styles)) return tavlen::err(kNotUtf8);
      // Needs the style names, so the table has to be parsed before this loop.
      data.paragraph_types = parse_doc_styles(*styles, style_names);
    }
    if (comments) parse_scriv_comments(*comments, data);
    data.synopsis_is_text = entry.synopsis_is_text;
    // Only the index, size and extension are handed on; the content file itself is not read here.
    data.content_file = std::move(entry.content_file);
    if (picture) project.pictures.emplace(uuid, std::move(*picture));
    project.items.emplace(uuid, std::move(data));
  }
  return project;
}

}  // namespace tavlen::import
