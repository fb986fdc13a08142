// The special-page commands as a black box: a new book's opening pages, adding a page among them,
// and the default paper by locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "common/json.h"
#include "testing/cmd_session.h"

using tavlen::Json;

namespace {

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("special"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

// The Draft's children as (position, name, doc_type), in position order.
std::vector<std::tuple<int, std::string, std::string>> draft_rows(Cmd& cmd, const std::string& draft_id) {
  std::vector<std::tuple<int, std::string, std::string>> rows;
  for (const Json& doc : cmd.ok("get_all_documents")) {
    if (doc["parent_id"] == draft_id) rows.emplace_back(doc["position"], doc["name"], doc["doc_type"]);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(SpecialPageCommands, NewBookOpensWithTitleAndCopyrightAndTakesMorePagesBetween) {
  Cmd cmd;
  const Json created = cmd.ok("create_project", {{"name", "Book"}, {"parentDir", cmd.books}});
  const std::string draft = created["draftId"];
  using Row = std::tuple<int, std::string, std::string>;
  EXPECT_EQ(draft_rows(cmd, draft), (std::vector<Row>{{0, "Title Page", "title_page"},
                                                        {1, "Copyright", "copyright"}}));
  for (const Json& doc : cmd.ok("get_all_documents")) {
    if (doc["doc_type"] == "title_page") {
      EXPECT_EQ(doc["content"], R"({"type":"doc","content":[{"type":"paragraph"}]})");
    }
    if (doc["doc_type"] == "copyright") {
      EXPECT_NE(doc["content"].get<std::string>().find("Published by [Publisher Name]"), std::string::npos);
      EXPECT_NE(doc["content"].get<std::string>().find("ISBN: [ISBN]"), std::string::npos);
    }
  }

  const Json dedication = cmd.ok("create_special_page", {{"parentId", draft}, {"docType", "dedication"}, {"position", 1}});
  EXPECT_EQ(dedication["name"], "Dedication");
  EXPECT_EQ(dedication["doc_type"], "dedication");
  EXPECT_EQ(dedication["position"], 1);
  EXPECT_EQ(dedication["parent_id"], draft);
  EXPECT_EQ(dedication["created_at"], dedication["updated_at"]);
  EXPECT_EQ(dedication["content"], R"({"type":"doc","content":[{"type":"paragraph"}]})");
  // A full-page picture at an index past the end goes last, with its layout; an unknown type is
  // stored as given under the catalogue's fallback name.
  const Json picture = cmd.ok("create_special_page", {{"parentId", draft}, {"docType", "full_page_image"}, {"position", 99}});
  EXPECT_EQ(Json::parse(picture["content"].get<std::string>())["fullPageImage"]["beginOn"], "right");
  cmd.ok("create_special_page", {{"parentId", draft}, {"docType", "cover_flap"}, {"position", -3}});
  EXPECT_EQ(draft_rows(cmd, draft), (std::vector<Row>{{0, "Special Page", "cover_flap"},
                                                        {1, "Title Page", "title_page"},
                                                        {2, "Dedication", "dedication"},
                                                        {3, "Copyright", "copyright"},
                                                        {4, "Full Page Image", "full_page_image"}}));

  // The answer is what was stored.
  for (const Json& doc : cmd.ok("get_all_documents")) {
    if (doc["id"] == dedication["id"]) {
      EXPECT_EQ(doc["content"], dedication["content"]);
    }
  }

  // Nothing is written under a parent that does not exist, and a missing key is refused.
  const auto count = cmd.ok("get_all_documents").size();
  EXPECT_FALSE(cmd.error("create_special_page", {{"parentId", "no-such-id"}, {"docType", "toc"}, {"position", 0}}).empty());
  EXPECT_FALSE(cmd.error("create_special_page", {{"parentId", draft}, {"position", 0}}).empty());
  EXPECT_EQ(cmd.ok("get_all_documents").size(), count);
}

TEST(SpecialPageCommands, DefaultPaperFollowsTheLocale) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"LC_PAPER=en_US.UTF-8"}, "letter"},
      {{"LC_PAPER=de_DE.UTF-8"}, "a4"},
      {{"LANG=de_DE.UTF-8", "LC_PAPER=en_US.UTF-8"}, "letter"},
      {{"LC_ALL=de_DE.UTF-8", "LC_PAPER=en_US.UTF-8"}, "a4"},
      {{"LANG=C"}, "a4"},
      {{}, "a4"},
  };
  for (const auto& [environment, paper] : cases) {
    tavlen::testing::CmdSandbox box("paper");
    box.extra_environment = environment;
    tavlen::testing::CmdSession cmd(box);
    EXPECT_EQ(cmd.ok("default_paper_size"), paper) << ::testing::PrintToString(environment);
  }
}

}  // namespace
