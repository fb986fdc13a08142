// The services record: what the folders below the assembly need from the subsystems above them,
// handed down as one plain value instead of process-wide hooks. The assembly (app/) builds it once
// at start-up; a folder takes it where it needs one of its services, and the writers to come take
// it the same way, as a typesetter's compiler takes its "world" of fonts and files.
//
// Every service may be left empty; each says what its absence means. Tests build the record with
// just the services they exercise.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/json.h"
#include "common/result.h"

namespace tavlen::project {

class Database;

// The style model as the project folder needs it. Each reader reads strictly (unrecognised keys
// ignored, missing optional keys defaulted; a missing required key, a wrong type or an
// unrecognised enumeration string fail with the JSON reader's message) and answers the style
// written back as a JSON value (every key in declaration order).
struct StyleCodec {
  std::function<Json()> default_value;                          // the default style as a JSON value
  std::function<Result<Json>(std::string_view text)> read_text;  // a whole text; trailing non-space fails
  std::function<Result<Json>(const Json& value)> read_value;     // a JSON value
  // Parses a stored text that does not read strictly into a plain JSON value for the tolerant
  // read, with the model's own messages ("expected value at line 1 column 1"). Empty: a generic
  // JSON parse.
  std::function<Result<Json>(std::string_view text)> parse_text = {};
};

// A document's body as it changed, told by the folder that stores bodies once the new body is
// stored.
struct BodyChange {
  std::string_view doc_id;
  std::string_view before;  // the body stored before, as it was stored ("" when it could not be read)
  std::string_view after;   // the new body, as the editor gave it
  SystemTime at;            // when the change happened
};

struct Services {
  // Recounts every stored word and character count with the current counter (no day given),
  // told the database's own "count_footnotes" choice (false only for a stored "0"), and rewrites
  // the counts that differ, in one transaction. Run by every open of a project at a fixed step
  // of the schema set-up; a failure fails the open. The choice is handed over rather than kept
  // process-wide, so that opening another book only to read from it changes nothing of how the
  // open project counts. Empty: the step is skipped.
  std::function<Status(Database& db, bool count_footnotes)> recount;

  // A body was saved from the editor: the document's counts, the day's writing and the answer the
  // editor shows of the save. Empty: the save answers an empty object.
  std::function<Result<Json>(Database& db, const BodyChange& change)> body_saved;
  // A body was replaced in a way that is not writing (a snapshot restore): its counts follow, the
  // day's writing does not. Empty: nothing more happens.
  std::function<Status(Database& db, const BodyChange& change)> body_replaced;
  // A save from the editor found the document's stored body changed since this process last read
  // or wrote it: another window wrote it (two windows on a book whose lock could not be made).
  // Keeps that body, in editor form, apart before the save replaces it, and answers how it was
  // kept, which the save's answer carries as "keptApart". A failure fails the save. Empty: the
  // save goes on without keeping it.
  std::function<Result<Json>(Database& db, std::string_view doc_id, std::string_view other_body)> body_overtaken;

  // The Draft's word count, which the backups' growth trigger compares. Empty: the trigger never
  // fires.
  std::function<Result<std::int64_t>(Database& db)> draft_words;

  // Documents are about to be deleted for good (a deletion from the binder, an emptied Trash):
  // called inside the deletion's transaction before their rows go, so that what hangs on them goes
  // too (their timeline events). A failure fails the deletion. Empty: nothing more is deleted.
  std::function<Status(Database& db, const std::vector<std::string>& document_ids)> documents_deleted;

  // The style model; none until the style subsystem provides it. Without it the stored style
  // cannot be read or saved as a style (see stored_style.h).
  std::optional<StyleCodec> style;
};

}  // namespace tavlen::project
