// Deep recovery of damaged documents: an unreadable documents row rebuilt from what still reads,
// its text taken from the row, a snapshot, a backup archive or a placeholder.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>

#include "common/clock.h"
#include "common/ids.h"
#include "common/text.h"
#include "common/zip_archive.h"
#include "project/backup_archive.h"
#include "project/internal/sqlite_cells.h"
#include "project/recovery.h"

namespace tavlen::project::recovery {

namespace {

// An archive holds a whole project file; the reader's default limit per entry would refuse a
// large book, and the format itself ends at 4 GiB.
constexpr std::uint64_t kMaxProjectEntry = 4ull << 30;

// Steps to the next row; a failed step counts as no row.
bool next_row(project::Statement& stmt) {
  // A failed step and the end of the rows look the same to the caller, which in both cases goes on
  // with its own fallback.
  auto row = stmt.step();
  return row && *row;
}

// Reads each column with a query of its own, so that a cell on a damaged page costs only itself
// and not the whole row. A column missing from the map could not be read, while a stored NULL is
// present as an empty value.
std::map<std::string, Value> salvage(project::Database& damaged, std::int64_t rowid,
                                     const std::vector<std::string>& columns) {
  std::map<std::string, Value> cells;
  for (const std::string& column : columns) {
    auto query = damaged.prepare("SELECT \"" + column + "\" FROM documents WHERE rowid=?1");
    if (!query) continue;
    query->bind_int(1, rowid);
    if (!next_row(*query)) continue;
    if (auto value = project::recovery::sqlite::read_value(*query, 0)) cells.emplace(column, std::move(*value));
  }
  return cells;
}

// Null both for a column that was not salvaged and for one that holds another type, such as NULL
// or an integer. The pointer leads into `cells` and holds as long as that entry does.
const std::string* salvaged_text(const std::map<std::string, Value>& cells, const std::string& column) {
  auto found = cells.find(column);
  if (found == cells.end()) return nullptr;
  return std::get_if<std::string>(&found->second);
}

struct SnapshotText {
  std::string content;
  std::string created_at;
};

// The newest snapshot whose content and time both read as text; a read error ends the search.
std::optional<SnapshotText> newest_snapshot(project::Database& damaged, const std::string& id) {
  auto query = damaged.prepare("SELECT content, created_at FROM snapshots WHERE document_id=?1 ORDER BY created_at DESC");
  if (!query) return std::nullopt;
  query->bind_text(1, id);
  // Rows come in descending order of time, so a snapshot with an unreadable cell is passed over
  // for the next older one.
  while (next_row(*query)) {
    auto content = project::recovery::sqlite::read_text(*query, 0);
    auto created_at = project::recovery::sqlite::read_text(*query, 1);
    if (content && created_at) return SnapshotText{std::move(*content), std::move(*created_at)};
  }
  return std::nullopt;
}

// A column's value when nothing of it could be read: its declared default, else what NOT NULL
// allows, else null.
Value fallback_value(const std::string& column, const std::vector<ColInfo>& info) {
  auto found = std::find_if(info.begin(), info.end(),
                            [&](const ColInfo& c) { return c.name == column; });
  if (found == info.end()) return std::monostate{};
  if (found->default_value) {
    std::string text = tavlen::trimmed(*found->default_value);
    // The default is treated as SQL source text: 'draft' with its quotes becomes draft. The size
    // test keeps a single quote character from counting as both ends.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
      return text.substr(1, text.size() - 2);
    }
    std::string_view number = text;
    // std::from_chars accepts no leading plus, so +5 is read as 5. A second plus is left in place
    // and keeps the text from being taken for a number.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    if (!number.empty() && number.front() != '+') {
      std::int64_t whole = 0;
      auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), whole);
      // The number must use up the whole text. 12 becomes an integer; 1.5 stops at the point and
      // is read again below as a real; 12abc fails both and stays text. An integer too large for
      // 64 bits also ends up as a real.
      if (ec == std::errc() && end == number.data() + number.size()) return whole;
      double real = 0;
      auto [real_end, real_ec] = std::from_chars(number.data(), number.data() + number.size(), real);
      if (real_ec == std::errc() && real_end == number.data() + number.size()) return real;
    }
    return text;
  }
  if (found->not_null) {
    std::string type = tavlen::ascii_upper(found->declared_type);
    // INT is looked for first, as in SQLite's own affinity rules, so a type such as FLOATING POINT
    // counts as an integer because of its last word.
    if (type.find("INT") != std::string::npos) return std::int64_t{0};
    if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
        type.find("DOUB") != std::string::npos) {
      return 0.0;
    }
    return std::string();
  }
  return std::monostate{};
}

// One past the highest position under the parent: siblings at 0, 1 and 4 give 5. With no siblings
// MAX is NULL, and COALESCE turns that into -1+1, which is 0. A failed query also answers 0.
std::int64_t next_position(project::Database& damaged, const std::string& parent) {
  auto query = damaged.prepare("SELECT COALESCE(MAX(position),-1)+1 FROM documents WHERE parent_id=?1");
  if (!query) return 0;
  query->bind_text(1, parent);
  if (!next_row(*query)) return 0;
  return query->int_at(0);
}

std::string sibling_doc_type(project::Database& damaged, const std::string& parent, std::int64_t rowid) {
  // The row itself is left out because its own type is what could not be read. Without an ORDER
  // BY, whichever sibling SQLite meets first decides.
  auto query = damaged.prepare("SELECT doc_type FROM documents WHERE parent_id=?1 AND rowid != ?2 LIMIT 1");
  if (!query) return "chapter";
  query->bind_text(1, parent).bind_int(2, rowid);
  if (!next_row(*query)) return "chapter";
  return project::recovery::sqlite::read_text(*query, 0).value_or("chapter");
}

}  // namespace

const char* const kPlaceholderDocument =
    "{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":"
    "\"This document's content was lost to a data corruption event and could not be found in any "
    "snapshot or backup. The rest of your project was not affected. you can rewrite it here, or "
    "check any backups you keep outside Tavlen.\"}]}]}";

// `source.detail` is the snapshot's time or the backup's label, and is used for those two kinds
// only.
std::string recovery_note(const RecoverySource& source) {
  switch (source.kind) {
    case RecoveryKind::partial_repair:
      return "This document was affected by a data corruption event. Its text content is intact, "
             "but some details (like its position or last-edited date) had to be reconstructed and "
             "may not be exact.";
    case RecoveryKind::snapshot:
      return "This document's live content was lost to a data corruption event. It was restored "
             "from a snapshot saved on " +
             source.detail + ". Any edits made after that snapshot could not be recovered.";
    case RecoveryKind::backup:
      return "This document's live content was lost to a data corruption event. It was restored "
             "from the automatic backup \"" +
             source.detail + "\". Any edits made after that backup could not be recovered.";
    case RecoveryKind::unrecoverable:
      break;
  }
  return "This document's content was lost to a data corruption event and could not be found in "
         "any snapshot or backup. The rest of your project was not affected.";
}

// The entry is read whole into memory before the file is made, so a failed read leaves nothing on
// the disk. The file answered is the caller's to remove.
std::optional<fs::path> extract_tavlen_entry(const fs::path& archive, const std::string& entry) {
  tavlen::ZipReadOptions options;
  options.max_entry_size = kMaxProjectEntry;
  auto zip = tavlen::ZipReader::open_file(archive, options);
  if (!zip) return std::nullopt;
  auto index = zip->index_of(entry);
  if (!index) return std::nullopt;
  auto bytes = zip->read(*index);
  if (!bytes) return std::nullopt;

  // A whole copy of the book: private to this user, and never a file that was already there.
  fs::path copy = fs::temp_directory_path() / ("tavlen-recover-" + tavlen::new_uuid() + ".tavlen");
  // O_EXCL makes the call fail when the name exists, even as a symbolic link, and 0600 keeps other
  // users out from the moment of creation.
  int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  const char* data = bytes->data();
  size_t left = bytes->size();
  bool written = true;
  while (left > 0) {
    // A write may take fewer bytes than asked, so the loop moves on by what was taken. An
    // interrupted call is simply repeated.
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      written = false;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // Some file systems report a failed write only on close, so a failure here also discards the
  // copy.
  if (::close(fd) != 0) written = false;
  if (!written) {
    std::error_code ignored;
    fs::remove(copy, ignored);
    return std::nullopt;
  }
  return copy;
}

// Goes through the archives in the order `book_archives` gives and stops at the first whose copy
// holds this document's content as readable text. An archive that fails at any stage is skipped.
std::optional<BackupHit> find_in_backups(const fs::path& backup_folder, const std::string& stem,
                                         const std::string& document_id) {
  for (const fs::path& archive : book_archives(backup_folder, stem)) {
    auto copy = extract_book_database(archive, stem);
    if (!copy) continue;
    std::optional<std::string> content;
    // The handle lives only inside this block, so the connection is closed before the copy is
    // removed.
    if (auto db = project::Database::open_read_only(*copy)) {
      if (auto query = db->prepare("SELECT content FROM documents WHERE id=?1")) {
        query->bind_text(1, document_id);
        if (next_row(*query)) content = project::recovery::sqlite::read_text(*query, 0);
      }
    }
    std::error_code ignored;
    fs::remove(*copy, ignored);
    if (content) {
      return BackupHit{std::move(*content), tavlen::utf8_lossy(archive.stem().native())};
    }
  }
  return std::nullopt;
}

// The values answered run parallel to `columns`, one for each in the same order.
std::pair<RecoveredDoc, std::vector<Value>> reconstruct_document_row(
    project::Database& damaged, const fs::path& backup_folder, const std::string& stem, std::int64_t rowid,
    const std::vector<std::string>& columns, const std::vector<ColInfo>& info) {
  std::map<std::string, Value> cells = salvage(damaged, rowid, columns);

  RecoveredDoc doc;
  const std::string* id = salvaged_text(cells, "id");
  // With a fresh id the searches by id below find nothing, so such a document keeps its text only
  // if the row's own content still reads.
  doc.id = (id && !id->empty()) ? *id : tavlen::new_uuid();
  const std::string* parent_cell = salvaged_text(cells, "parent_id");
  std::optional<std::string> parent;
  if (parent_cell) parent = *parent_cell;
  const std::string* name = salvaged_text(cells, "name");
  doc.name = (name && !name->empty()) ? *name : kUnreadableName;

  std::string text;
  std::optional<std::string> snapshot_time;
  // The sources are tried from the row's own text to the backups, and the archives are unpacked
  // only when the row and the snapshots have both failed. Empty text in the row counts as found.
  if (const std::string* content = salvaged_text(cells, "content")) {
    text = *content;
    doc.source = {RecoveryKind::partial_repair, ""};
  } else if (auto snapshot = newest_snapshot(damaged, doc.id)) {
    text = std::move(snapshot->content);
    snapshot_time = snapshot->created_at;
    doc.source = {RecoveryKind::snapshot, snapshot->created_at};
  } else if (auto hit = find_in_backups(backup_folder, stem, doc.id)) {
    text = std::move(hit->content);
    doc.source = {RecoveryKind::backup, hit->label};
  } else {
    text = kPlaceholderDocument;
    doc.source = {RecoveryKind::unrecoverable, ""};
  }
  std::string note = recovery_note(doc.source);

  std::vector<Value> values;
  values.reserve(columns.size());
  for (const std::string& column : columns) {
    auto salvaged = cells.find(column);
    bool have = salvaged != cells.end();
    // These four columns are set before the salvaged cells are considered, since their values may
    // have been replaced above; an older recovery note is overwritten too.
    if (column == "id") {
      values.emplace_back(doc.id);
    } else if (column == "name") {
      values.emplace_back(doc.name);
    } else if (column == "content") {
      values.emplace_back(text);
    } else if (column == "recovery_note") {
      values.emplace_back(note);
    } else if (have) {
      values.push_back(salvaged->second);
    } else if (column == "position") {
      // No parent here means either that the cell was NULL or that it could not be read; both give
      // position 0.
      values.emplace_back(parent ? next_position(damaged, *parent) : std::int64_t{0});
    } else if (column == "doc_type") {
      values.emplace_back(parent ? sibling_doc_type(damaged, *parent, rowid) : std::string("chapter"));
    } else if (column == "created_at" || column == "updated_at") {
      // Text from a snapshot brings its time along for whichever of the two dates was lost.
      // Otherwise, a backup included, the current time stands in.
      values.emplace_back(snapshot_time ? *snapshot_time : tavlen::now_rfc3339());
    } else {
      values.push_back(fallback_value(column, info));
    }
  }
  return {std::move(doc), std::move(values)};
}

}  // namespace tavlen::project::recovery
