// The stored book design: tolerant read, save with write-back, the JSON tree operations behind
// them, the raw text without a style model, and the template scrub.
#include <gtest/gtest.h>

#include "project/project_settings.h"
#include "project/stored_style.h"
#include "project/tests/scratch.h"
#include "project/tests/small_style.h"

using namespace tavlen;
using namespace tavlen::project;
using scratch::one;

namespace {

// Malformed text makes the parser throw, so a slip in a test literal ends the test with an
// exception instead of comparing wrong values.
Json parse(const std::string& text) { return Json::parse(text); }

std::string stored_text(Database& db) { return read_project_style_text(db)->value_or("<none>"); }

// A stored style text with every value this model knows, so cases change only what they test.
std::string full_style(const std::string& page, const std::string& extra = "") {
  // `extra` is pasted in as it stands, so it must bring its own trailing comma, as in
  // `"extra":1,`. `book_metadata` stays last because the save test cuts the written text off where
  // it begins. The author is padded with blanks so that the author test can tell trimmed from
  // untrimmed.
  return R"({"page":)" + page + R"(,"theme":"dark",)" + extra +
         R"("book_metadata":{"title":"T","subtitle":"","author":" Ann Lee ","publisher":"","language":"en",)"
         R"("year":"","author_photo_path":"","cover_image_path":"","contact_info":"","isbn":"","is_fiction":false}})";
}

// The tolerant read and the write-back rest on these four operations. Merge and set results are
// compared as dumped text, so the order of members is checked along with their values.
TEST(JsonTree, MergeSetFindAndCompare) {
  // Only two objects merge member by member; any other pair ends as the source. In the first case
  // `c` keeps 1, `d` goes from 2 to 3, and the new `e` and `f` are appended. A list is replaced
  // whole, and a null overwrites the member instead of deleting it.
  struct MergeCase {
    const char* target;
    const char* source;
    const char* merged;
  } merges[] = {
      {R"({"a":1,"b":{"c":1,"d":2}})", R"({"b":{"d":3,"e":4},"f":5})", R"({"a":1,"b":{"c":1,"d":3,"e":4},"f":5})"},
      {R"({"a":[1,2]})", R"({"a":[3]})", R"({"a":[3]})"},
      {R"({"a":{"b":1}})", R"({"a":null})", R"({"a":null})"},
      {R"(7)", R"({"a":1})", R"({"a":1})"},
  };
  for (const auto& c : merges) {
    Json target = parse(c.target);
    merge_json(target, parse(c.source));
    EXPECT_EQ(target.dump(), c.merged) << c.target << " + " << c.source;
  }

  // A missing step becomes an object, and a value that cannot hold members gives way to one:
  // setting a, c in `{"a":5}` loses the 5. A replaced member keeps its place among its siblings,
  // and an empty path replaces the root.
  struct SetCase {
    const char* root;
    JsonPath path;
    const char* set;
  } sets[] = {
      {R"({"a":1,"b":2})", {"a"}, R"({"a":"v","b":2})"},
      {R"({"a":1})", {"b", "c"}, R"({"a":1,"b":{"c":"v"}})"},
      {R"({"a":5})", {"a", "c"}, R"({"a":{"c":"v"}})"},
      {R"([1])", {"a"}, R"({"a":"v"})"},
      {R"({"a":1})", {}, R"("v")"},
  };
  for (const auto& c : sets) {
    Json root = parse(c.root);
    json_set(root, c.path, "v");
    EXPECT_EQ(root.dump(), c.set) << c.root;
  }

  Json tree = parse(R"({"a":{"b":[1]},"n":null})");
  EXPECT_EQ(json_at(tree, {"a", "b"})->dump(), "[1]");
  // A member stored as null is found and gives a pointer to a null value; only an absent one gives
  // nullptr.
  EXPECT_TRUE(json_at(tree, {"n"})->is_null());
  // Steps are member names only, so "0" does not index into the list `[1]`.
  EXPECT_EQ(json_at(tree, {"a", "b", "0"}), nullptr);
  EXPECT_EQ(json_at(tree, {"x"}), nullptr);

  // Member order is ignored and list order counts. An integer never equals a float here, although
  // the JSON library's own comparison takes 1 and 1.0 as equal. A member holding null differs from
  // a missing one.
  struct EqualCase {
    const char* a;
    const char* b;
    bool equal;
  } equals[] = {
      {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},
      {"1", "1.0", false},
      {"1", "-1", false},
      {"2", "2", true},
      {"1.5", "1.5", true},
      {"[1,2]", "[2,1]", false},
      {R"({"a":1})", R"({"a":1,"b":null})", false},
      {"null", "false", false},
  };
  for (const auto& c : equals) EXPECT_EQ(json_equal(parse(c.a), parse(c.b)), c.equal) << c.a << " vs " << c.b;
}

// Whatever is valid JSON loads, falling back to defaults as narrowly as it can: with size "b5"
// only the size becomes "a5" and the margin 12.5 survives, while a page of 7 loses the whole page
// to the defaults, "a5" and 18.0.
TEST(StoredStyle, ReadsGiveTheDefaultTheStoredOrTheMergedStyle) {
  const Services model = small_style::services();
  const Json defaults = small_style::default_value();
  struct Stored {
    const char* name;
    std::string stored;
    std::string expected;  // the style as the model writes it
  } table[] = {
      {"no row", "", defaults.dump()},
      {"empty object", "{}", defaults.dump()},
      {"number", "5", defaults.dump()},
      {"text", R"("style")", defaults.dump()},
      {"null", "null", defaults.dump()},
      {"reads strictly", full_style(R"({"size":"a4","margin":12.5})"),
       small_style::read_text(full_style(R"({"size":"a4","margin":12.5})"))->dump()},
      {"required root key missing", R"({"page":{"size":"letter","margin":9.0},"theme":"dark"})",
       R"({"page":{"size":"letter","margin":9.0},"theme":"dark","book_metadata":)" +
           defaults["book_metadata"].dump() + "}"},
      {"unknown enumeration deep inside", R"({"page":{"size":"b5","margin":12.5},"theme":"dark"})",
       R"({"page":{"size":"a5","margin":12.5},"theme":"dark","book_metadata":)" + defaults["book_metadata"].dump() +
           "}"},
      {"number where an object belongs", R"({"page":7,"theme":"dark"})",
       R"({"page":{"size":"a5","margin":18.0},"theme":"dark","book_metadata":)" +
           defaults["book_metadata"].dump() + "}"},
  };
  for (const auto& c : table) {
    auto db = Database::open_memory({});
    ASSERT_TRUE(db);
    // An empty `stored` means that no row is written at all, which is a different case from a row
    // holding an empty object.
    if (!c.stored.empty()) {
      ASSERT_TRUE(write_project_style_text(*db, c.stored));
    }
    auto style = load_project_style(*db, model);
    ASSERT_TRUE(style) << c.name << ": " << style.error();
    EXPECT_EQ(style->dump(), c.expected) << c.name;
    if (!c.stored.empty()) {
      EXPECT_EQ(stored_text(*db), c.stored) << c.name << ": a read never writes";
    }
  }

  auto db = Database::open_memory({});
  // Text that does not parse is an error and not a reason for defaults, unlike the number 5 above.
  // The stored text stays in place, so nothing is lost by trying to open it.
  ASSERT_TRUE(write_project_style_text(*db, "{not json"));
  auto broken = load_project_style(*db, model);
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().find("parse error"), std::string::npos) << broken.error();
  EXPECT_EQ(stored_text(*db), "{not json");
}

TEST(StoredStyle, UnreadablePathsAreReportedInOrder) {
  const Services model = small_style::services();
  auto read = read_style_tolerantly(small_style::codec(),
                                    parse(R"({"page":{"size":"b5","margin":"wide"},"theme":3,"extra":{"x":1}})"));
  // Each path leads to the innermost value that failed: `page` is a proper object, so its two
  // members are listed and not `page` itself. Comparing vectors makes the order part of the check.
  EXPECT_EQ(read.unreadable, (std::vector<JsonPath>{{"page", "size"}, {"page", "margin"}, {"theme"}}));
  // Unknown keys that the model ignores are merged in and read.
  EXPECT_EQ(read.merged["extra"].dump(), R"({"x":1})");
}

// Each case loads, edits and saves. The loaded style already shows a default where the stored
// value could not be read, so the save has to compare against the old text: "b5" loads as "a5" and
// returns to the file as "b5" as long as the size still has the value that was loaded.
TEST(StoredStyle, SaveWritesBackOnlyWhatWasNotReadAndNotChanged) {
  const Services model = small_style::services();
  struct Case {
    const char* name;
    std::string stored;
    std::function<void(Json&)> edit;  // the user's change to the style that was read
    // The text up to `book_metadata`, which is why the closing brace is missing.
    std::string written;
  } cases[] = {
      {"unrecognised enumeration kept while untouched", full_style(R"({"size":"b5","margin":12.5})"),
       [](Json& s) { s["theme"] = "light"; },
       R"({"page":{"size":"b5","margin":12.5},"theme":"light")"},
      {"a changed member wins", full_style(R"({"size":"b5","margin":12.5})"),
       [](Json& s) { s["page"]["size"] = "a4"; },
       R"({"page":{"size":"a4","margin":12.5},"theme":"dark")"},
      {"wrong type at an object kept while the object is untouched", full_style("7"), [](Json&) {},
       R"({"page":7,"theme":"dark")"},
      {"wrong type dropped once the object changed", full_style("7"), [](Json& s) { s["page"]["margin"] = 20.0; },
       R"({"page":{"size":"a5","margin":20.0},"theme":"dark")"},
      {"an unknown extra key is not carried over", full_style(R"({"size":"a4","margin":12.5})", R"("extra":1,)"),
       [](Json&) {}, R"({"page":{"size":"a4","margin":12.5},"theme":"dark")"},
  };
  for (const auto& c : cases) {
    auto db = Database::open_memory({});
    ASSERT_TRUE(db);
    ASSERT_TRUE(write_project_style_text(*db, c.stored));
    auto style = load_project_style(*db, model);
    ASSERT_TRUE(style) << c.name << ": " << style.error();
    // The edit sees the defaults filled in. For a stored page of 7, setting the margin to 20.0
    // changes an object that already has size "a5", so the 7 gives way to the whole object.
    c.edit(*style);
    ASSERT_TRUE(save_project_style_value(*db, model, *style)) << c.name;
    std::string written = stored_text(*db);
    // The metadata is the same in all cases, so only the part in front of it is compared.
    EXPECT_EQ(written.substr(0, written.find(R"(,"book_metadata")")), c.written) << c.name;
  }

  // Stored text that is not JSON is replaced without any write-back.
  auto db = Database::open_memory({});
  ASSERT_TRUE(write_project_style_text(*db, "{not json"));
  // The old text offers no values to carry over, so the result must be exactly the dump of the
  // saved style.
  ASSERT_TRUE(save_project_style_value(*db, model, small_style::default_value()));
  EXPECT_EQ(stored_text(*db), small_style::default_value().dump());
}

TEST(StoredStyle, WithoutAStyleModelTheTextPassesThroughExactly) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  // The read succeeds and holds an empty optional: a missing row is not an error.
  EXPECT_EQ(read_project_style_text(*db)->has_value(), false);
  // The spacing, 1.50 and 1e2 would not survive parsing and dumping, so equal text proves that it
  // was stored untouched.
  const std::string text = "{ \"page\" : {\"margin\": 1.50, \"size\":\"a5\"},\n \"x\": 1e2 }";
  ASSERT_TRUE(write_project_style_text(*db, text));
  EXPECT_EQ(stored_text(*db), text);
  // A default-built `Services` has no style model, so loading and saving a style value are both
  // refused while the raw text functions keep working.
  const Services without_model;
  EXPECT_FALSE(load_project_style(*db, without_model));
  EXPECT_FALSE(save_project_style_value(*db, without_model, Json::object()));
  EXPECT_EQ(stored_text(*db), text);
}

// A stored author that is empty or only blanks counts as missing, and the style's author " Ann Lee
// " answers in trimmed form. A stored author with content is returned exactly, blanks included.
TEST(ProjectAuthor, StoredAuthorOrTheTrimmedStyleAuthor) {
  const Services model = small_style::services();
  struct Case {
    const char* stored_author;  // nullptr: no row
    const char* answered;
  } cases[] = {
      {nullptr, "Ann Lee"},
      {"   ", "Ann Lee"},
      {" Bo Ek ", " Bo Ek "},
      {"", "Ann Lee"},
  };
  for (const auto& c : cases) {
    auto db = Database::open_memory({});
    ASSERT_TRUE(write_project_style_text(*db, full_style(R"({"size":"a4","margin":1.0})")));
    if (c.stored_author) {
      ASSERT_TRUE(write_project_setting(*db, "project_author", c.stored_author));
    }
    EXPECT_EQ(get_project_author(*db, model), c.answered) << (c.stored_author ? c.stored_author : "none");
  }
  auto db = Database::open_memory({});
  ASSERT_TRUE(write_project_style_text(*db, "{not json"));
  // With no author row and a style that cannot be parsed, the answer is an empty text and not an
  // error.
  EXPECT_EQ(get_project_author(*db, model), "");
}

// One row goes into each table that the scrub must empty, next to rows that must survive, so both
// sides show in a single run.
TEST(TemplateScrub, KeepsTheBookAndDropsThePersonal) {
  const Services model = small_style::services();
  scratch::Folder folder;
  // `folder` is declared before `db`, so the database object is destroyed first.
  auto db = Database::open(folder / "copy.tavlen", {});
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec(
      std::string("INSERT INTO documents (id, parent_id, name, doc_type, created_at, updated_at, system_role) VALUES"
       " ('draft', NULL, 'Draft', 'system_folder', 't', 't', 'draft'),"
       " ('trash', NULL, 'Trash', 'system_folder', 't', 't', 'trash'),"
       " ('chap', 'draft', 'One', 'chapter', 't', 't', NULL),"
       " ('gone', 'trash', 'Old', 'scene', 't', 't', NULL);"
       "INSERT INTO snapshots (id, document_id, content, message, created_at) VALUES ('s', 'chap', '', '', 't');"
       "INSERT INTO comments (id, document_id, anchor_id, created_at) VALUES ('c', 'chap', 'a', 't');"
       "INSERT INTO document_stats VALUES ('chap', 1, 1);"
       "INSERT INTO writing_activity (date) VALUES ('2024-01-01');"
       "INSERT INTO doc_day_baseline (date, doc_id, words) VALUES ('2024-01-01', 'chap', 1);"
       "INSERT INTO writing_time_activity VALUES ('2024-01-01', 5);"
       "INSERT INTO writing_events (at) VALUES ('t');"
       "INSERT INTO research_items (id, parent_id, name, file_type, created_at) VALUES ('r', 'p', 'n', '', 't');"
       "INSERT INTO research_files VALUES ('f', 'p', 'n', 's', 't', 'p', 't');"
       "INSERT INTO codex_sections (id, name) VALUES ('character', 'Characters');"
       "INSERT INTO project_metadata VALUES ('words_at_last_backup', '10'), ('manuscript_deadline', 'd'),"
       " ('manuscript_target_celebrated', '1'), ('last_open_doc_id', 'chap'), ('project_author', 'Me'),"
       " ('clean_shutdown', '0'), ('goal_mode', 'daily');")
          .c_str()));
  // This style has personal metadata to clear and a size the model cannot read, which must outlast
  // the rewriting of the style.
  ASSERT_TRUE(write_project_style_text(*db, full_style(R"({"size":"b5","margin":12.5})")));

  // The binder's part, as the binder would do it: here only the trash is emptied.
  int binder_parts = 0;
  // The count shows that the scrub calls this part exactly once.
  auto clear_binder = [&](Database& on) -> Status {
    ++binder_parts;
    return on.exec("DELETE FROM documents WHERE parent_id = 'trash'");
  };
  ASSERT_TRUE(scrub_for_template(*db, model, clear_binder));

  EXPECT_EQ(binder_parts, 1);
  // The two system folders are left out by the filter. "One" lies under the draft and stays; "Old"
  // went with the trash.
  EXPECT_EQ(scratch::rows(*db, "SELECT name FROM documents WHERE system_role IS NULL"),
            std::vector<std::string>{"One"});
  for (const char* table : {"snapshots", "comments", "document_stats", "writing_activity", "doc_day_baseline",
                            "writing_time_activity", "writing_events", "research_items", "research_files"})
    EXPECT_EQ(one(*db, std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
  // The two counts are joined as text, not added: "6" labels and "1" codex section give "61".
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM labels") + one(*db, "SELECT COUNT(*) FROM codex_sections"), "61");
  // The mark inserted as 0 comes out as 1, `goal_mode` is kept, and the backup count, deadline,
  // celebration, last open document and author are gone. The style row is left out because it is
  // checked separately below.
  EXPECT_EQ(scratch::rows(*db, "SELECT key || '=' || value FROM project_metadata WHERE key <> 'project_style'"
                               " ORDER BY key"),
            (std::vector<std::string>{"clean_shutdown=1", "goal_mode=daily", "project_mode=fiction"}));
  auto style = parse(stored_text(*db));
  Json emptied_metadata = small_style::default_value()["book_metadata"];
  // The title "T" and the author are emptied, but the stored false is kept because it describes
  // the kind of book.
  emptied_metadata["is_fiction"] = false;
  EXPECT_EQ(style["book_metadata"].dump(), emptied_metadata.dump());
  // The page size this version cannot read is still carried by the template.
  EXPECT_EQ(style["page"]["size"], "b5");

  // A copy without the clean-shutdown mark does not gain one.
  ASSERT_TRUE(delete_project_setting(*db, "clean_shutdown"));
  // An empty callback is accepted and skips the binder's part, and scrubbing an already scrubbed
  // copy succeeds.
  ASSERT_TRUE(scrub_for_template(*db, model, nullptr));
  EXPECT_EQ(one(*db, "SELECT COUNT(*) FROM project_metadata WHERE key = 'clean_shutdown'"), "0");
}

}  // namespace
