// The template's own rules: entry names made safe, and the manifest's strict reading and its
// stored form.
#include <gtest/gtest.h>

#include "export/template_export.h"

using tavlen::exports::parse_manifest;
using tavlen::exports::safe_entry_path;

// A table of names goes through safe_entry_path, and each result is compared first for presence
// and then for its text in generic form. The manifest is written to one exact string, then read
// from a shared set of fields that is completed once correctly and four times with a single fault.
TEST(TemplateEntries, NamesAreMadeSafeOrRefused) {
  struct Case {
    std::string name;
    std::optional<std::string> path;  // none: unsafe
  };
  const Case cases[] = {
      {"research/files/a.txt", "research/files/a.txt"},
      {"/x", "x"},
      {"\\x", "x"},
      {"C:\\book\\x", "book/x"},
      {"a/../x", "x"},
      {"a/./b\\c", "a/b/c"},
      {"a//b", "a/b"},
      {"../x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"a\\C:\\x", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = safe_entry_path(c.name);
    // This stops the test on a mismatch, because the comparison below reads *c.path, which must
    // not happen when no path is expected.
    ASSERT_EQ(got.has_value(), c.path.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->generic_string(), *c.path) << c.name;
    }
  }
}

TEST(TemplateManifest, IsWrittenPrettyAndReadStrictly) {
  tavlen::exports::TemplateManifest manifest{"Cosy", "", "Ann", "1.8.5", 1};
  EXPECT_EQ(tavlen::exports::manifest_text(manifest).value_or(""),
            "{\n  \"template_name\": \"Cosy\",\n  \"description\": \"\",\n  \"creator_name\": \"Ann\",\n"
            "  \"created_with_version\": \"1.8.5\",\n  \"schema_version\": 1\n}");
  // The byte 0xff cannot occur in UTF-8, so such a name gives no manifest text at all.
  EXPECT_FALSE(tavlen::exports::manifest_text({"\xff", "", "", "", 1}));

  const std::string base = R"("template_name":"T","description":"","creator_name":"","created_with_version":"1")";
  auto ok = parse_manifest("{" + base + R"(,"schema_version":7,"extra":[1]} )" "\n");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->schema_version, 7u);
  // In turn: no schema_version, text after the object, a repeated key, a negative number, and an
  // array instead of an object.
  for (const std::string& text : {"{" + base + "}", "{" + base + R"(,"schema_version":1} x)",
                                 "{" + base + R"(,"schema_version":1,"template_name":"U"})",
                                 "{" + base + R"(,"schema_version":-1})", std::string("[]")}) {
    EXPECT_FALSE(parse_manifest(text)) << text;
  }
}
