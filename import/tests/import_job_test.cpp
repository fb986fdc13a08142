// The import job through the command registry: the shared connection stays free while an import
// runs, and an exception inside a job is answered as a sentence.
#include "import/import_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <latch>
#include <stdexcept>

#include "binder/binder_commands.h"
#include "binder/document_create.h"
#include "common/ids.h"
#include "registry/command_registry.h"

namespace {

using namespace tavlen;
namespace fs = std::filesystem;

class ImportJobTest : public ::testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("tavlen-import-job-" + new_uuid());
  std::unique_ptr<project::AppState> state;
  registry::AppHandle app;
  registry::Registry commands;
  std::string chapter;
  // Declared last: its threads are joined before anything above goes away.
  registry::TaskRuntime runtime{2, 2};

  // The order matters: the database must be open before the folders are seeded, and the chapter
  // needs the draft folder's id. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    fs::create_directories(folder);
    auto created = project::AppState::create({});
    ASSERT_TRUE(created);
    state = std::move(*created);
    fs::path file = folder / "book.tavlen";
    auto db = project::Database::open(file, {});
    ASSERT_TRUE(db) << db.error();
    state->db = std::move(*db);
    state->project_path = file;
    auto roots = binder::seed_system_folders(state->db);
    chapter = binder::create_document_at(state->db, {roots->draft_id, "One", "chapter", 0})->id;
    app.app_state = state.get();
    app.runtime = &runtime;
    binder::register_binder_commands(commands);
  }
  void TearDown() override { fs::remove_all(folder); }

  void add(const std::string& name, import::Importer importer) {
    // The importer is captured by copy, because the command runs long after add() has returned.
    // Registering it as a task lets it block without holding up the thread that dispatched it.
    commands.add(name, registry::Runs::task,
                 [importer](registry::AppHandle& handle, project::AppState& st, const std::string& path) {
                   return import::run_import_job(handle, st, path, importer);
                 },
                 registry::app(), registry::app_state(), registry::arg<std::string>("path"));
  }

  std::future<registry::Reply> call(const std::string& name, Json args) {
    // The promise is shared with the callback so that it outlives call(), which returns before the
    // reply arrives. It can be set once only; a second reply would throw.
    auto answered = std::make_shared<std::promise<registry::Reply>>();
    auto reply = answered->get_future();
    registry::Invocation invocation;
    invocation.name = name;
    invocation.args = std::move(args);
    invocation.respond = [answered](registry::Reply r) { answered->set_value(std::move(r)); };
    EXPECT_TRUE(commands.dispatch(std::move(invocation), app));
    return reply;
  }
};

TEST_F(ImportJobTest, TheSharedConnectionStaysFreeWhileAnImportRuns) {
  // The two latches fix the interleaving: started tells the test that the importer is running, and
  // release holds it there until the save has been answered.
  std::latch release(1);
  std::latch started(1);
  add("slow_import", [&](project::Database& db, const import::ImportJob& job) -> Result<std::string> {
    started.count_down();
    release.wait();
    auto children = binder::count_children(db, job.roots.draft_id);
    if (!children) return children.take_error();
    return std::to_string(*children);
  });
  auto import = call("slow_import", {{"path", "x"}});
  // Without this wait the save could finish before the import began, and the test would prove
  // nothing.
  started.wait();
  auto saved = call("update_document_content",
                    {{"id", chapter}, {"content", R"({"type":"doc","content":[]})"}});
  // The importer is still blocked here, so a save that had to queue behind it would never finish.
  // The time limit turns that into a failure instead of a hang.
  ASSERT_EQ(saved.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(saved.get().ok);
  release.count_down();
  auto reply = import.get();
  EXPECT_TRUE(reply.ok);
  // The count covers the draft folder's children, and SetUp put just the chapter "One" there.
  EXPECT_EQ(reply.value, "1");
}

TEST_F(ImportJobTest, AnExceptionIsAnsweredAndTheNextCommandWorks) {
  add("failing_import", [](project::Database&, const import::ImportJob&) -> Result<std::string> {
    throw std::runtime_error("boom");
  });
  auto reply = call("failing_import", {{"path", "x"}}).get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "The import stopped unexpectedly: boom");
  // A second command after the throw shows that the registry still accepts and answers work.
  EXPECT_TRUE(call("get_all_documents", Json::object()).get().ok);
}

}  // namespace
