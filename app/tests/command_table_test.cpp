// The command table of the application: every registered name is one the interface calls, so a
// misspelt registration cannot hide behind "Command ... not found".
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "app/app_core.h"

TEST(CommandTable, RegistersOnlyNamesTheInterfaceCalls) {
  std::ifstream list(std::string(TAVLEN_TEST_DATA) + "/command_names.txt");
  ASSERT_TRUE(list.good());
  std::set<std::string> known;
  for (std::string line; std::getline(list, line);) known.insert(line);
  ASSERT_EQ(known.size(), 268u);

  // The long commands that answer from the worker pool; every other command runs on the main
  // thread.
  const std::set<std::string> tasks = {
      "compile_document",   "backup_project_now",
      "export_codex_pdf",   "get_recent_books",           "import_manuscript",
      "import_markdown_folder", "import_markdown_manuscript", "share_with_beta_readers",
      "validate_csl_file", "get_estimated_page_counts", "preview_section_svg", "preview_section_proof",
      "import_saved_webpage", "import_citation_file", "check_for_updates", "prepare_tour_project",
      "service_request"};

  // A document's saves leave the main thread too, one at a time in the order sent.
  const std::set<std::string> in_order = {"update_document_content"};

  // Those that wait on a server a page or a book names answer from a pool of their own, so that
  // a silent server holds none of the task threads.
  const std::set<std::string> network = {"repair_external_images_cmd", "fetch_web_snapshot", "reload_web_snapshot",
                                         "fetch_and_upload_image"};

  tavlen::registry::Registry commands;
  tavlen::app::register_all_commands(commands);
  for (const auto& name : commands.names()) {
    EXPECT_TRUE(known.count(name)) << name;
    auto runs = tasks.count(name)      ? tavlen::registry::Runs::task
                : in_order.count(name) ? tavlen::registry::Runs::in_order
                : network.count(name)  ? tavlen::registry::Runs::network
                                       : tavlen::registry::Runs::main;
    EXPECT_EQ(commands.find(name)->runs, runs) << name;
  }
}
