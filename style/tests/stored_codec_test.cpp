// The stored book design through the style model: strict reads, the tolerant merge with this
// model's messages, and the write-back of stored parts that this version cannot read.
#include "style/stored_codec.h"

#include <gtest/gtest.h>

#include "project/database.h"
#include "project/project_settings.h"
#include "project/stored_style.h"
#include "style/project_style.h"

namespace tavlen::style {
namespace {

project::Services with_style() {
  project::Services services;
  provide_style(services);
  return services;
}

struct StoredStyle : ::testing::Test {
  const project::Services services = with_style();
  project::Database db = std::move(project::Database::open_memory(services).value());
  std::string stored() { return project::read_project_style_text(db).value().value_or("<none>"); }
  Result<ProjectStyleConfig> load() {
    auto value = project::load_project_style(db, services);
    if (!value) return value.take_error();
    return read_json_value<ProjectStyleConfig>(*value);
  }
};

TEST_F(StoredStyle, NoRowReadsTheDefaultAndASaveStoresTheValueForm) {
  EXPECT_EQ(load().value(), ProjectStyleConfig{});
  ProjectStyleConfig style;
  style.body_size_pt = 12.5f;
  style.special_pages.toc.title_text = "Inhalt";
  ASSERT_TRUE(project::save_project_style_value(db, services, write_json_value(style)));
  EXPECT_EQ(load().value(), style);
  // The stored text is the style's own compact form: each float in its shortest digits, not its
  // exact double's.
  EXPECT_NE(stored().find("\"line_height\":1.72,"), std::string::npos);
  EXPECT_EQ(stored(), write_compact(style));
}

TEST_F(StoredStyle, UnreadableStoredTextsAnswerTheReadersMessage) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"hello", "Invalid parameter name: expected value at line 1 column 1"},
      {"", "Invalid parameter name: EOF while parsing a value at line 1 column 0"},
      {"{\"body_font\": \"lora\",", "Invalid parameter name: EOF while parsing a value at line 1 column 21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(project::write_project_style_text(db, c.text));
    auto read = project::load_project_style(db, services);
    EXPECT_EQ(read.ok() ? "" : read.error(), c.error);
    EXPECT_EQ(stored(), c.text);
  }
}

TEST_F(StoredStyle, APartlyReadableStyleMergesOntoTheDefault) {
  // No body_font (required) and an unknown page size: both take the default; the rest is kept.
  Json text = write_json_value(ProjectStyleConfig{});
  text.erase("body_font");
  text["body_size_pt"] = 13;
  text["print_specs"]["page_size"] = "b5";
  text["special_pages"]["toc"]["style"] = "fancy";
  text["book_metadata"]["author"] = "  Ada Writer ";
  ASSERT_TRUE(project::write_project_style_text(db, text.dump()));
  auto read = load();
  ASSERT_TRUE(read.ok()) << read.error();
  ProjectStyleConfig expected;
  expected.body_size_pt = 13.0f;
  expected.book_metadata.author = "  Ada Writer ";
  EXPECT_EQ(*read, expected);
  // The project author falls back on the style's, trimmed.
  EXPECT_EQ(project::get_project_author(db, services), "Ada Writer");

  // A save that leaves the unreadable members alone writes their stored strings back; a member
  // the save changes takes the new value.
  ProjectStyleConfig edited = *read;
  edited.colors.text = "#000000";
  edited.print_specs.page_size = PageSize::a5148x210;
  ASSERT_TRUE(project::save_project_style_value(db, services, write_json_value(edited)));
  Json after = Json::parse(stored());
  EXPECT_EQ(after["special_pages"]["toc"]["style"], "fancy");
  EXPECT_EQ(after["print_specs"]["page_size"], "a5148x210");
  EXPECT_EQ(after["colors"]["text"], "#000000");
  EXPECT_EQ(after["body_font"], "ebgaramond");
  EXPECT_EQ(load().value(), edited);
}

}  // namespace
}  // namespace tavlen::style
