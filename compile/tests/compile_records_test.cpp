// The compile request's JSON form: what the dialog sends reads back, defaults fill the rest, and
// wrong values are named.
#include <gtest/gtest.h>

#include "compile/compile_records.h"

namespace tavlen::compile {
namespace {

TEST(CompileRecords, AFullRequestReadsAndWritesBackTheSame) {
  // Key order counts here: Json keeps the order in which keys are put in, and the last check
  // compares dumped text. A key moved or left out in this literal fails the test even when every
  // value is read correctly.
  Json sent = {
      {"format", "docx"},
      {"target", "kindle"},
      {"theme_id", "active"},
      {"output_path", "/tmp/book.docx"},
      {"metadata", {{"title", "T"}, {"subtitle", "S"}, {"author", "A"}, {"publisher", "P"},
                    {"language", "de"}, {"year", "2026"}, {"is_fiction", false},
                    {"author_photo_path", "me.png"}, {"contact_info", "a@b"}}},
      {"options", {{"scenes_on_new_page", true}, {"include_toc", false}, {"project_mode", "nonfiction"},
                   {"manuscript_format", true}, {"paper_size", "a4"}, {"omit_struck_text", true},
                   {"skip_web_pictures", true},
                   {"web_picture_failures", {{"https://pub.example/a.png", "Request failed: HTTP 404 Not Found"}}}}},
      {"overrides", {{"x", 1}}},
      {"theme_config", nullptr},
      {"project_images_dir", "/books/b"},
      {"custom_fonts_dir", nullptr},
      {"docx_variant", "indesign"},
      {"indesign_style_map", {{"Body Text", "Body"}}},
      {"include_ids", {"a", "b"}},
      {"citation_sources", Json::array()},
  };
  // The two null entries, theme_config and custom_fonts_dir, are accepted as unset and must come
  // back as explicit nulls, and the empty citation_sources as an empty list.
  auto request = read_compile_request(sent);
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request->format, ExportFormat::docx);
  EXPECT_EQ(request->target, ExportTarget::kindle);
  EXPECT_EQ(request->metadata.language, "de");
  EXPECT_FALSE(request->metadata.is_fiction);
  EXPECT_EQ(request->options.paper_size, bookparts::PaperSize::a4);
  EXPECT_EQ(request->docx_variant, DocxVariant::indesign);
  EXPECT_EQ(request->indesign_style_map->styles.at("Body Text"), "Body");
  // Comparing the whole text covers the fields that have no check of their own above, such as
  // skip_web_pictures and include_ids, and catches a field that is read but not written.
  EXPECT_EQ(to_json_value(*request).dump(), sent.dump());
}

TEST(CompileRecords, AMinimalRequestTakesTheDefaults) {
  auto request = read_compile_request({{"format", "epub"}, {"target", "apple"}, {"output_path", "/o.epub"}});
  ASSERT_TRUE(request.ok()) << request.error();
  // Comparing with a default-built struct ties an absent block to the struct's own initial values,
  // so the reader can't keep a second set of defaults that drifts apart.
  EXPECT_EQ(request->metadata, CompileMeta{});
  EXPECT_EQ(request->options, CompileOptions{});
  EXPECT_FALSE(request->theme_config.has_value());
  // An absent list stays unset, which callers can tell apart from a list that was sent empty.
  EXPECT_FALSE(request->include_ids.has_value());
  EXPECT_EQ(request->docx_variant, DocxVariant::word);
}

TEST(CompileRecords, ANullStyleNameKeepsTheWritersName) {
  auto request = read_compile_request({{"format", "docx"}, {"target", "print"}, {"output_path", "/o.docx"},
                                       {"indesign_style_map", {{"body", nullptr}, {"chapter_title", "CT"}}}});
  ASSERT_TRUE(request.ok()) << request.error();
  // The null entry is dropped from the map rather than stored as an empty name, so a lookup of
  // "body" finds nothing and only "chapter_title" is left.
  EXPECT_EQ(request->indesign_style_map->styles, (std::map<std::string, std::string>{{"chapter_title", "CT"}}));
}

TEST(CompileRecords, AStyleInTheRequestIsReadAsAStyle) {
  Json sent = {{"format", "pdf"}, {"target", "print"}, {"output_path", "/o.pdf"},
               {"theme_config", {{"body_font", "lora"}}}};
  // One key is enough to show that a non-null theme_config goes through the style reader and fails
  // the whole request, instead of being kept unread.
  auto request = read_compile_request(sent);
  // A style lacks its required keys: the style reader's message comes through.
  ASSERT_FALSE(request.ok());
  EXPECT_NE(request.error().find("missing field"), std::string::npos) << request.error();
}

TEST(CompileRecords, WrongValuesAreNamed) {
  // This base is valid by itself, so a failure below can come only from the one key that a case
  // replaces.
  const Json base = {{"format", "pdf"}, {"target", "print"}, {"output_path", "/o.pdf"}};
  struct Case {
    const char* key;
    Json value;
    const char* says;
  } cases[] = {
      {"format", "pdfx", "unknown variant `pdfx` for `format`"},
      {"target", "nook", "unknown variant `nook` for `target`"},
      {"format", nullptr, "missing field `format`"},
      {"output_path", 3, "expected a text for `output_path`"},
      {"options", {{"paper_size", "legal"}}, "unknown variant `legal` for `paper_size`"},
      {"metadata", {{"is_fiction", "yes"}}, "expected true or false for `is_fiction`"},
      {"include_ids", {1}, "expected a list of texts for `include_ids`"},
      {"docx_variant", "pages", "unknown variant `pages` for `docx_variant`"},
      {"options", {{"web_picture_failures", {{"https://pub.example/a.png", 404}}}}, "for each address in `web_picture_failures`"},
      {"options", {{"web_picture_failures", Json::array()}}, "expected an object of at most 1000 texts"},
  };
  for (const Case& c : cases) {
    Json sent = base;
    // The assignment replaces the key's whole value in a fresh copy, so wrong values don't pile
    // up. A null format gives the same message as a missing one, and the empty list for
    // web_picture_failures fails because it isn't an object.
    sent[c.key] = c.value;
    auto request = read_compile_request(sent);
    ASSERT_FALSE(request.ok()) << c.key;
    EXPECT_NE(request.error().find(c.says), std::string::npos) << request.error();
  }
  // A root that is no object is refused outright, not read as a request with everything missing.
  EXPECT_FALSE(read_compile_request(Json::array()).ok());
}

TEST(CompileRecords, WarningAndIssueKeys) {
  // An unset doc_id is written as null, not left out, so the three keys are present either way and
  // in this order.
  EXPECT_EQ(Json(ExportWarning{"font", "m", std::nullopt}).dump(), R"({"kind":"font","message":"m","doc_id":null})");
  EXPECT_EQ(Json(ExportWarning{"image", "m", "d1"}).dump(), R"({"kind":"image","message":"m","doc_id":"d1"})");
  EXPECT_EQ(Json(PreflightIssue{"missing_file", "Ch", "a.png"}).dump(),
            R"({"kind":"missing_file","document":"Ch","src":"a.png"})");
}

}  // namespace
}  // namespace tavlen::compile
