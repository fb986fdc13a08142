// Project settings: upserts, and the per-key rules for missing rows, failed reads and odd values.
#include <gtest/gtest.h>

#include "project/project_settings.h"
#include "project/tests/scratch.h"

using namespace tavlen;
using namespace tavlen::project;

// Each test opens its own database, stores settings and reads them back through the typed getters,
// with the expected value written beside each call. Values go in through a setter, or through
// write_project_setting when a test needs text of its own choosing under a key. scratch::one then
// looks at the stored rows directly, which shows what a getter's default would hide. The getters
// differ on failure: title and last document return a result that can carry an error, while mode,
// clean shutdown, binder expansion and export settings answer with their default.
TEST(ProjectSettings, NewProjectAnswersTheDefaults) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  EXPECT_EQ(get_project_mode(*db), "fiction");
  // The value() call unwraps the result first, so nullopt here means a read that succeeded and
  // found no title.
  EXPECT_EQ(get_project_title(*db).value(), std::nullopt);
  EXPECT_EQ(get_binder_expansion(*db), std::nullopt);
  EXPECT_EQ(get_export_settings(*db), std::nullopt);
  EXPECT_EQ(get_last_open_doc_id(*db).value(), std::nullopt);
  EXPECT_FALSE(get_clean_shutdown(*db));
  EXPECT_EQ(get_project_author(*db, {}), "");
}

TEST(ProjectSettings, WritesAreUpsertsOfTheTextUnchanged) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  ASSERT_TRUE(set_project_title(*db, "  First  "));
  EXPECT_EQ(get_project_title(*db).value(), "  First  ");
  // Empty text is a stored value, distinct from a missing row: the getter gives "" and not
  // nullopt.
  ASSERT_TRUE(set_project_title(*db, ""));
  EXPECT_EQ(get_project_title(*db).value(), "");
  EXPECT_EQ(scratch::one(*db, "SELECT COUNT(*) FROM project_metadata WHERE key = 'project_title'"), "1");

  ASSERT_TRUE(set_project_mode(*db, "non-fiction"));
  EXPECT_EQ(get_project_mode(*db), "non-fiction");
  // The id need not name a document.
  ASSERT_TRUE(set_last_open_doc_id(*db, "no-such-document"));
  EXPECT_EQ(get_last_open_doc_id(*db).value(), "no-such-document");
}

TEST(ProjectSettings, ModeFallsBackToFictionAndIsSeededAgain) {
  // Declared before the databases so that it is destroyed last, after the connection to the file
  // inside it has closed.
  scratch::Folder folder;
  auto file = folder / "book.tavlen";
  {
    auto db = Database::open(file, {});
    ASSERT_TRUE(db);
    ASSERT_TRUE(delete_project_setting(*db, "project_mode"));
    EXPECT_EQ(get_project_mode(*db), "fiction");
    // Counted after the getter ran: the fallback to fiction is only an answer and writes no row.
    EXPECT_EQ(scratch::one(*db, "SELECT COUNT(*) FROM project_metadata"), "0");
  }
  // The first connection closed with its block, so the row found below comes from this second
  // open.
  auto db = Database::open(file, {});
  ASSERT_TRUE(db);
  EXPECT_EQ(scratch::one(*db, "SELECT value FROM project_metadata WHERE key = 'project_mode'"), "fiction");
}

TEST(ProjectSettings, ReadersThatNeverFailGiveTheirDefaultOnAFailedRead) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  // Both stored values differ from the defaults, so the defaults read after the rename can't come
  // from the rows.
  ASSERT_TRUE(set_project_mode(*db, "memoir"));
  ASSERT_TRUE(write_project_setting(*db, "clean_shutdown", "1"));
  // With the table renamed, statements that name project_metadata fail while the connection itself
  // stays usable.
  ASSERT_TRUE(db->exec("ALTER TABLE project_metadata RENAME TO project_metadata_gone"));
  EXPECT_EQ(get_project_mode(*db), "fiction");
  EXPECT_FALSE(get_clean_shutdown(*db));
  EXPECT_EQ(get_binder_expansion(*db), std::nullopt);
  EXPECT_EQ(get_export_settings(*db), std::nullopt);
  // The title and the last document pass the failure on.
  EXPECT_EQ(get_project_title(*db).error(), "no such table: project_metadata");
  EXPECT_FALSE(get_last_open_doc_id(*db));
  EXPECT_FALSE(set_project_title(*db, "x"));
}

TEST(ProjectSettings, CleanShutdownIsTrueOnlyForExactlyOne) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  struct Case {
    const char* stored;
    bool clean;
  } cases[] = {{"1", true}, {"0", false}, {"1 ", false}, {"true", false}, {"", false}, {"01", false}};
  // Each write replaces the previous value. Text such as "01" or "1 " must read false, though a
  // lenient number parser could take it as 1.
  for (const auto& c : cases) {
    ASSERT_TRUE(write_project_setting(*db, "clean_shutdown", c.stored));
    EXPECT_EQ(get_clean_shutdown(*db), c.clean) << '"' << c.stored << '"';
  }
}

TEST(ProjectSettings, BinderExpansionIsCheckedThenStoredAsReceived) {
  const std::string shape_error = "binder expansion must be an object of id → true/false";
  struct Case {
    const char* text;
    const char* error;  // nullptr: accepted; "" : the JSON reader's message
  } cases[] = {
      {"{}", nullptr},
      {R"({ "a" : true,"b":false })", nullptr},
      {R"({"a":1})", shape_error.c_str()},
      {R"({"a":"true"})", shape_error.c_str()},
      {R"({"a":null})", shape_error.c_str()},
      {R"({"a":{"b":true}})", shape_error.c_str()},
      {R"([true])", shape_error.c_str()},
      {R"(true)", shape_error.c_str()},
      {R"({"a":tru})", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto checked = check_binder_expansion(c.text);
    if (!c.error) {
      EXPECT_TRUE(checked) << c.text << ": " << checked.error();
    } else if (*c.error) {
      EXPECT_EQ(checked.error(), c.error) << c.text;
    } else {
      // Stops the test if the text was accepted, since error() may only be read on a failure.
      ASSERT_FALSE(checked) << c.text;
      EXPECT_NE(checked.error().find("parse error"), std::string::npos) << checked.error();
    }
  }
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  // The uneven spacing matters: parsing and writing the JSON out again would change it, so
  // equality below shows the text was kept as is.
  const std::string text = R"({ "a" : true,"b":false })";
  ASSERT_TRUE(set_binder_expansion(*db, text));
  EXPECT_EQ(get_binder_expansion(*db), text);
}

TEST(ProjectSettings, BackupMarkReadsOnlyAStrictDecimal) {
  auto db = Database::open_memory({});
  ASSERT_TRUE(db);
  EXPECT_EQ(get_words_at_last_backup(*db), 0);
  // The whole text must be an integer with an optional sign: "12.5" gives 0, not 12, and " 5"
  // gives 0 for its leading space. Only the first entry names std::pair; the others take its type.
  for (auto [stored, read] : {std::pair{"1200", 1200}, {"-4", -4}, {"+7", 7}, {"12.5", 0}, {"", 0}, {" 5", 0}}) {
    ASSERT_TRUE(write_project_setting(*db, "words_at_last_backup", stored));
    EXPECT_EQ(get_words_at_last_backup(*db), read) << stored;
  }
  ASSERT_TRUE(delete_project_setting(*db, "words_at_last_backup"));
  EXPECT_EQ(get_words_at_last_backup(*db), 0);
  ASSERT_TRUE(set_words_at_last_backup(*db, 4321));
  EXPECT_EQ(get_words_at_last_backup(*db), 4321);
}
