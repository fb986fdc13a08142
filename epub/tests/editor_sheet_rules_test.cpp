// The rules of the e-book style sheet that the editor's style sheet (ui/src/editor/bookStyleSheet.ts)
// builds again in the interface: for each case of a table of styles, the declarations of the
// paragraph, block and bubble rules as a generic EPUB package's sheet holds them, kept in one
// golden file that the interface's tests read to hold the editor's rules to the same values.
//
// TAVLEN_UPDATE_GOLDEN=1 rewrites the golden; read the difference before committing it, then run
// the interface's test of the editor sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "epub/package_sheet.h"
#include "style/field_table.h"
#include "style/project_style.h"

namespace tavlen::epub {
namespace {

const std::string kGolden = std::string(TAVLEN_TEST_DATA) + "/editor_sheet_rules.json";

// The style keys the editor's sheet reads for the rules compared here.
const char* const kStyleKeys[] = {"colors", "body_text", "conversation", "verse_style", "advanced_elements"};

// The rules compared, by their selectors in the e-book sheet. An italic block's emphasis rules
// exist only for an italic block, so their presence is part of what is compared.
const char* const kSelectors[] = {
    "p",
    "blockquote",
    "blockquote em",
    "p.se-attribution, .se-attribution p",
    "p.se-attribution em, .se-attribution p em",
    "div.se-verse",
    "div.se-verse em",
    "div.se-verse p + p, div.se-verse li + li",
    "div.se-written-note",
    "div.se-written-note em",
    "div.se-conversation",
    "div.se-conversation em",
    "div.se-conversation p.se-conv-received",
    "div.se-conversation p.se-conv-sent",
    "div.se-conversation p.se-conv-name",
    "div.se-inset",
    "div.se-inset em",
};

struct Case {
  const char* name;
  const char* patch;  // merged onto the default style (a JSON merge patch)
};

const Case kCases[] = {
    {"default", "{}"},
    {"short and odd colours",
     R"({"colors": {"accent": "#abc"},
         "advanced_elements": {
           "blockquote": {"background_style": "tinted"},
           "inset_block": {"background_style": "filled", "background_color": "  #1a2B3c ",
                           "border_style": "dashed", "border_color": "#F0a"},
           "written_note": {"background_style": "filled", "background_color": "12zz56"},
           "conversation": {"background_style": "tinted", "background_color": "#abcd"}}})"},
    {"alignments and side margins",
     R"({"advanced_elements": {
           "verse": {"alignment": "center", "margin_left_em": 1.5},
           "attribution": {"alignment": "justified", "margin_right_em": 2.25, "margin_top": 0.4},
           "written_note": {"alignment": "center_block", "width_percent": 62.5, "margin_left_em": 1},
           "inset_block": {"alignment": "left", "padding_internal": 0}}})"},
    {"bold, small capitals and corners",
     R"({"advanced_elements": {
           "conversation": {"bold": true, "small_caps": true, "italic": true, "border_style": "dotted",
                            "border_width": 2.25, "border_radius": 6.5},
           "blockquote": {"italic": false, "border_style": "solid", "border_width": 0.5}}})"},
    {"bubbles and verse spacing",
     R"({"conversation": {"width_pct": 62.5, "bubble_radius_pt": 10, "bubble_padding_x_em": 0.8,
                          "bubble_padding_y_em": 0.3, "name_font_size_em": 0.9},
         "verse_style": {"block_spacing_em": 0.5}})"},
    {"indented paragraphs", R"({"body_text": {"para_style": "indented", "indent_em": 2.25}})"},
};

std::string trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1));
}

// The sheet's rules outside @-blocks, as selector and body, in order. Comments are dropped; the
// bodies compared here hold no braces inside strings.
std::vector<std::pair<std::string, std::string>> top_level_rules(const std::string& css) {
  std::string text;
  for (std::size_t i = 0; i < css.size(); ++i) {
    if (css.compare(i, 2, "/*") == 0) {
      const auto end = css.find("*/", i + 2);
      if (end == std::string::npos) break;
      i = end + 1;
    } else {
      text += css[i];
    }
  }
  std::vector<std::pair<std::string, std::string>> rules;
  std::size_t at = 0;
  while (true) {
    const auto open = text.find('{', at);
    if (open == std::string::npos) break;
    const std::string selector = trimmed(std::string_view(text).substr(at, open - at));
    // Skip a whole block: an @-rule's nested rules, or a rule's body.
    int depth = 0;
    std::size_t close = open;
    for (; close < text.size(); ++close) {
      if (text[close] == '{') ++depth;
      if (text[close] == '}' && --depth == 0) break;
    }
    if (!selector.starts_with("@")) rules.emplace_back(selector, text.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  return rules;
}

// The declarations of every rule with the selector, merged in order (a later one wins).
Json declarations(const std::vector<std::pair<std::string, std::string>>& rules, std::string_view selector) {
  Json out = nullptr;
  for (const auto& [sel, body] : rules) {
    if (sel != selector) continue;
    if (out.is_null()) out = Json::object();
    std::stringstream lines(body);
    std::string declaration;
    while (std::getline(lines, declaration, ';')) {
      const auto colon = declaration.find(':');
      if (colon == std::string::npos) continue;
      out[trimmed(declaration.substr(0, colon))] = trimmed(declaration.substr(colon + 1));
    }
  }
  return out;
}

Json golden_text() {
  Json defaults = style::write_reply_value(style::ProjectStyleConfig{});
  Json shared = Json::object();
  for (const char* key : kStyleKeys) shared[key] = defaults.at(key);
  Json cases = Json::array();
  for (const Case& c : kCases) {
    Json full = defaults;
    const Json patch = Json::parse(c.patch);
    full.merge_patch(patch);
    auto style = style::read_style_config(full);
    EXPECT_TRUE(style.ok()) << c.name;
    if (!style.ok()) continue;
    const std::string sheet =
        package_style_sheet(*style, compile::ExportTarget::generic, PackageFonts{}, bookparts::rtl::Direction{}, std::nullopt);
    const auto rules = top_level_rules(sheet);
    Json found = Json::object();
    for (const char* selector : kSelectors) {
      Json declared = declarations(rules, selector);
      if (!declared.is_null()) found[selector] = std::move(declared);
    }
    EXPECT_TRUE(found.contains("blockquote")) << c.name << ": the sheet's element rules were not found";
    cases.push_back(Json{{"name", c.name}, {"patch", patch}, {"rules", std::move(found)}});
  }
  Json golden = Json::object();
  golden["about"] =
      "The e-book sheet's rules that the editor's sheet must agree with, for each style: the "
      "default style's keys that those rules read, each case as a merge patch onto them, and the "
      "declarations the e-book sheet writes. Written by epub/tests/editor_sheet_rules_test.cpp.";
  golden["default_style"] = std::move(shared);
  golden["cases"] = std::move(cases);
  return golden;
}

TEST(editor_sheet_rules, GoldenMatchesTheEbookSheet) {
  const std::string text = golden_text().dump(2) + "\n";
  if (std::getenv("TAVLEN_UPDATE_GOLDEN")) {
    std::ofstream(kGolden, std::ios::binary) << text;
    return;
  }
  std::ifstream in(kGolden, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << kGolden;
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_EQ(text, stored.str()) << "the e-book sheet changed: rewrite " << kGolden
                                << " with TAVLEN_UPDATE_GOLDEN=1 and run the editor sheet's test";
}

}  // namespace
}  // namespace tavlen::epub
