// Which pages reach the commands, and which windows and paths a page may open.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/shell/menu.h"
#include "app/shell/page_rules.h"

using namespace tavlen::app::shell;

TEST(PageRules, OnlyTheApplicationsOwnPagesReachTheBridge) {
  struct Case {
    const char* uri;
    bool accepted;
  } cases[] = {
      {"tavlen://app/index.html", true},
      {"tavlen://app/", true},
      {"tavlen://app", true},
      {"tavlen://app/index.html?popout=1#x", true},
      {"tavlen://app.evil/index.html", false},
      {"tavlen://application/index.html", false},
      {"tavlen://other/index.html", false},
      {"tavlen-asset://localhost/%2Ftmp%2Fx.html", false},
      {"http://127.0.0.1:8080/", false},
      {"https://tavlen.app/", false},
      {"about:blank", false},
      {"data:text/html,<p>x</p>", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_page(c.uri), c.accepted) << c.uri;
}

TEST(PageRules, LocalFileAddresses) {
  EXPECT_TRUE(is_local_file_address("tavlen-asset://localhost/%2Fhome%2Fa%2Fpage.html"));
  EXPECT_FALSE(is_local_file_address("tavlen-asset://elsewhere/x"));
  EXPECT_FALSE(is_local_file_address("tavlen-asset:x"));
  EXPECT_FALSE(is_local_file_address("https://localhost/x"));
}

TEST(PageRules, FloatingWindowLabelsAndPaths) {
  EXPECT_TRUE(is_popout_label("popout-3f2a-11_b"));
  EXPECT_FALSE(is_popout_label("popout-"));
  EXPECT_FALSE(is_popout_label("main"));
  EXPECT_FALSE(is_popout_label("popout-a b"));
  EXPECT_FALSE(is_popout_label("popout-\"x"));
  EXPECT_TRUE(is_interface_path("/index.html?popout=abc"));
  EXPECT_FALSE(is_interface_path("index.html"));
  // An address that begins with two slashes names a host, so it would lead away from the interface
  // despite its leading slash.
  EXPECT_FALSE(is_interface_path("//evil.example/x"));
  EXPECT_FALSE(is_interface_path("/../secret"));
  // The dots here come after the #, outside the path, so they do not count as a step upwards as in
  // "/../secret".
  EXPECT_TRUE(is_interface_path("/index.html#/a/..b"));
}

TEST(PageRules, EventNames) {
  EXPECT_TRUE(is_valid_event_name("menu:find-in-project"));
  EXPECT_TRUE(is_valid_event_name("provide-doc-3f/x_y"));
  EXPECT_FALSE(is_valid_event_name(""));
  EXPECT_FALSE(is_valid_event_name("menu find"));
  EXPECT_FALSE(is_valid_event_name("menu:find');alert(1);('"));
}

TEST(PageRules, EveryMenuIdentifierIsAValidEventName) {
  for (const auto& item : menu_items()) {
    // Entries with an empty identifier are passed over, since the empty name is refused as an
    // event name.
    if (item.id[0]) {
      EXPECT_TRUE(is_valid_event_name(item.id)) << item.id;
    }
  }
}

TEST(PageRules, PreambleNamesTheWindowAndMarksAutomationOnlyWhenAsked) {
  // The whole text is compared, so an automation mark that appeared without being asked for would
  // fail here.
  EXPECT_EQ(tavlen::app::shell::page_preamble("main"),
            "Object.defineProperty(window, '__TAVLEN_SHELL__', {value: Object.freeze({label: \"main\"}), "
            "configurable: false, writable: false});");
  EXPECT_NE(tavlen::app::shell::page_preamble("main", true).find("{label: \"main\", automation: true}"), std::string::npos);
  // A label is written as a JSON string, so it cannot end the script's text.
  EXPECT_NE(tavlen::app::shell::page_preamble("popout-\"x'").find("\"popout-\\\"x'\""), std::string::npos);
}
