// The e-book style sheet: golden sheets of the default style and of its variants, the values the
// default must carry, free texts that try to leave their declaration, the drop-cap clear rules,
// the special-page section and the drop-cap fallback.
//
// The default sheet's golden is the whole sheet; each variant's is its difference from it
// ("{name}.css.diff"), so a change of the default rewrites one file. Goldens are rewritten when
// TAVLEN_UPDATE_GOLDEN is set; read the difference before committing them.
#include "epub/epub_css.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "testing/golden_text.h"

namespace tavlen::epub {

using namespace style;
namespace {

std::filesystem::path golden_path(const std::string& name) {
  return std::filesystem::path(TAVLEN_TEST_DATA) / "epub_css" / name;
}

void expect_golden(const std::string& name, const std::string& text) { golden::expect_golden(golden_path(name), text); }

// Braces outside comments and strings balance and never close more than they opened.
bool balanced(const std::string& css) {
  int depth = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      i = css.find("*/", i + 2);
      if (i == std::string::npos) return false;
      ++i;
    } else if (c == '\'' || c == '"') {
      for (++i; i < css.size() && css[i] != c; ++i)
        if (css[i] == '\\') ++i;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

// The sheet with comments and the insides of strings removed: what a reader takes as code.
std::string outside_strings(const std::string& css) {
  std::string out;
  for (std::size_t i = 0; i < css.size(); ++i) {
    char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      i = css.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (c == '\'' || c == '"') {
      for (++i; i < css.size() && css[i] != c; ++i)
        if (css[i] == '\\') ++i;
      out += "''";
    } else {
      out += c;
    }
  }
  return out;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void expect_parts(const char* name, const std::string& css, const std::vector<std::string>& present,
                  const std::vector<std::string>& absent) {
  for (const std::string& part : present) EXPECT_NE(css.find(part), std::string::npos) << name << ": " << part;
  for (const std::string& part : absent) EXPECT_EQ(css.find(part), std::string::npos) << name << ": " << part;
}

struct Variant {
  const char* name;
  std::function<void(ProjectStyleConfig&)> change;
};

const Variant kVariants[] = {
    {"default", [](ProjectStyleConfig&) {}},
    {"block_paragraphs", [](ProjectStyleConfig& s) { s.body_text.para_style = ParaStyle::block; }},
    {"custom_body_font", [](ProjectStyleConfig& s) { s.custom_body_font = CustomFontSpec{"mybook", "My Book"}; }},
    {"custom_heading_font",
     [](ProjectStyleConfig& s) {
       s.header_font = header_font(BodyFont::lora);  // the custom font wins over it
       s.custom_header_font = CustomFontSpec{"myhead", "My Head"};
     }},
    {"heading_font_same_as_body", [](ProjectStyleConfig& s) { s.header_font = header_font(BodyFont::ebgaramond); }},
    {"element_fonts",
     [](ProjectStyleConfig& s) {
       s.header_font = header_font(BodyFont::lora);
       s.custom_header_font = CustomFontSpec{"myhead", "My Head"};
       AdvancedElementStyles& e = s.advanced_elements;
       // Two elements naming one installed stem: its faces once, with the first display name.
       e.subheading.font_family = "custom:shared";
       e.subheading.custom_font = CustomFontSpec{"shared", "Shared One"};
       e.verse.font_family = "custom:shared";
       e.verse.custom_font = CustomFontSpec{"shared", "Shared Two"};
       // A built-in family twice: once.
       e.blockquote.font_family = "cinzel";
       e.attribution.font_family = "cinzel";
       // The custom heading font's stem: the heading list, no faces.
       e.written_note.font_family = "custom:myhead";
       e.written_note.custom_font = CustomFontSpec{"other", "Other"};
       // A stem no font has: the body list, no faces.
       e.conversation.font_family = "custom:nosuch";
       // The body family and an unknown text: no faces.
       e.inset_block.font_family = "ebgaramond";
       e.heading3.font_family = "Not A Family";
     }},
    {"chapter_align_left", [](ProjectStyleConfig& s) { s.chapter_header.title_align = "left"; }},
    {"chapter_align_right", [](ProjectStyleConfig& s) { s.chapter_header.title_align = "right"; }},
    {"widows_3",
     [](ProjectStyleConfig& s) {
       s.print_specs.widow_orphan_control = true;
       s.print_specs.widow_orphan_lines = 3;
     }},
    {"bubble_80_5", [](ProjectStyleConfig& s) { s.conversation.width_pct = 80.5f; }},
    {"bubble_above_100", [](ProjectStyleConfig& s) { s.conversation.width_pct = 120.0f; }},
    {"italic_attribution", [](ProjectStyleConfig& s) { s.advanced_elements.attribution.italic = true; }},
    {"subheading_dashed_rules",
     [](ProjectStyleConfig& s) {
       SubheadingConfig& sub = s.advanced_elements.subheading;
       sub.rule_above = sub.rule_below = true;
       sub.rule_style = SubheadingRuleStyle::dashed;
     }},
    {"about_author_photo_left",
     [](ProjectStyleConfig& s) { s.special_pages.about_author.layout = AboutAuthorLayout::with_photo; }},
    {"about_author_photo_right",
     [](ProjectStyleConfig& s) {
       s.special_pages.about_author.layout = AboutAuthorLayout::with_photo;
       s.special_pages.about_author.photo_position = PhotoPosition::right;
     }},
    {"about_author_photo_above",
     [](ProjectStyleConfig& s) {
       s.special_pages.about_author.layout = AboutAuthorLayout::with_photo;
       s.special_pages.about_author.photo_position = PhotoPosition::above;
     }},
    {"also_by_prose", [](ProjectStyleConfig& s) { s.special_pages.also_by.layout = AlsoByLayout::prose; }},
    {"glossary_no_letter_headings",
     [](ProjectStyleConfig& s) { s.special_pages.glossary.alphabetical_headers = false; }},
};

TEST(epub_css, GoldenSheets) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    ProjectStyleConfig style;
    v.change(style);
    const std::string css = bake_epub_css(style);
    EXPECT_TRUE(balanced(css));
    if (std::string_view(v.name) == "default") {
      expect_golden("default.css", css);
    } else {
      golden::expect_golden_difference(golden_path("default.css"), golden_path(std::string(v.name) + ".css.diff"), css);
    }
  }
}

TEST(epub_css, DefaultValues) {
  const std::string css = bake_epub_css(ProjectStyleConfig{});
  EXPECT_EQ(css.rfind("/* Generated by Loomstead \u2014 do not edit */\n\n@font-face {\n", 0), 0u);
  for (const char* part : {
           "  font-size: 11pt;\n  line-height: 1.72;\n",
           "p {\n  margin: 0 0 0 0;\n  text-indent: 1.5em;\n}",
           "h1 { font-size: 20.0pt; }\nh2 { font-size: 15.6pt; }\n",
           "  font-size: 0.636em;\n",
           "  margin: 0 auto 0 auto;\n",
           "  margin: 2em 2em 2em 2em;\n",
           "margin-right: 20%;",
           "border-radius: 0 12px 12px 12px;",
           "font-size: 0.77em;",
           "src: url('../fonts/ebgaramond-bold.ttf') format('truetype'),\n       "
           "url('../fonts/ebgaramond-regular.ttf') format('truetype');",
       }) {
    EXPECT_NE(css.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(css.find("widows"), std::string::npos);
  EXPECT_EQ(css.find("::first-letter"), std::string::npos);  // the letter is styled through its span
  // Heading "none": only the body faces.
  EXPECT_EQ(count(css, "@font-face"), 4u);
  EXPECT_EQ(css.find("\nh3 {"), std::string::npos);
}

TEST(epub_css, VariantValues) {
  struct Case {
    const char* name;
    std::function<void(ProjectStyleConfig&)> change;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"block spacing 0", [](ProjectStyleConfig& s) { s.body_text.para_style = ParaStyle::block; },
       {"  margin: 0.6em 0 0 0;\n  text-indent: 0;\n"}, {}},
      {"block spacing 1.25",
       [](ProjectStyleConfig& s) {
         s.body_text.para_style = ParaStyle::block;
         s.body_text.spacing_em = 1.25f;
       },
       {"  margin: 1.25em 0 0 0;\n  text-indent: 0;\n"}, {}},
      {"title left", [](ProjectStyleConfig& s) { s.chapter_header.title_align = "left"; },
       {"  margin: 0 auto 0 0;\n"}, {}},
      {"title right", [](ProjectStyleConfig& s) { s.chapter_header.title_align = "right"; },
       {"  margin: 0 0 0 auto;\n"}, {}},
      {"title Left is no keyword for the margins, but is written as stored",
       [](ProjectStyleConfig& s) { s.chapter_header.title_align = "Left"; },
       {"  margin: 0 auto 0 auto;\n", "  text-align: Left;\n"}, {}},
      {"justify in capitals is written as stored", [](ProjectStyleConfig& s) { s.body_text.text_align = "Justify"; },
       {"  text-align: Justify;\n"}, {}},
      {"empty colour written as stored", [](ProjectStyleConfig& s) { s.colors.text = ""; },
       {"  color: ;\n"}, {}},
      {"widows 3",
       [](ProjectStyleConfig& s) {
         s.print_specs.widow_orphan_control = true;
         s.print_specs.widow_orphan_lines = 3;
       },
       {"\np { widows: 3; orphans: 3; }\n"}, {}},
      {"bubble 80.5", [](ProjectStyleConfig& s) { s.conversation.width_pct = 80.5f; },
       {"margin-right: 20%;", "margin-left: 20%;"}, {}},
      {"bubble above 100", [](ProjectStyleConfig& s) { s.conversation.width_pct = 120.0f; },
       {"p.se-conv-received { margin-right: 0%;", "p.se-conv-sent { margin-left: 0%;"}, {}},
      {"custom body font",
       [](ProjectStyleConfig& s) { s.custom_body_font = CustomFontSpec{"mybook", "My Book"}; },
       {"  font-family: 'My Book';\n  font-style: normal;\n  font-weight: 400;\n"
        "  src: url('../fonts/mybook-regular.ttf') format('truetype');\n",
        "body {\n  font-family: 'My Book', serif;\n"},
       {"ebgaramond"}},
      {"heading none with a custom heading font",
       [](ProjectStyleConfig& s) { s.custom_header_font = CustomFontSpec{"myhead", "My Head"}; },
       {"url('../fonts/myhead-regular.ttf')", "h1, h2, h3 {\n  font-family: 'My Head', serif;\n"}, {}},
      {"epigraph margins each on their side",
       [](ProjectStyleConfig& s) {
         s.special_blocks.blockquote_margin_right_em = 1.5f;
         s.special_blocks.blockquote_margin_left_em = 3.0f;
         s.special_blocks.epigraph_italic = false;
       },
       {".epigraph {\n  text-align: center;\n\n  margin: 2em 1.5em 2em 3em;\n}"}, {}},
  };
  for (const Case& c : cases) {
    ProjectStyleConfig style;
    c.change(style);
    const std::string css = bake_epub_css(style);
    expect_parts(c.name, css, c.present, c.absent);
  }
}

TEST(epub_css, FontFaceCounts) {
  struct Case {
    const char* name;
    std::function<void(ProjectStyleConfig&)> change;
    std::size_t faces;
  };
  const Case cases[] = {
      {"heading none", [](ProjectStyleConfig&) {}, 4},
      {"heading equal to the body, written again",
       [](ProjectStyleConfig& s) { s.header_font = header_font(BodyFont::ebgaramond); }, 8},
      {"custom heading font over a built-in heading",
       [](ProjectStyleConfig& s) {
         s.header_font = header_font(BodyFont::lora);
         s.custom_header_font = CustomFontSpec{"myhead", "My Head"};
       },
       8},
      {"two elements on one installed stem",
       [](ProjectStyleConfig& s) {
         s.custom_body_font = CustomFontSpec{"b", "B"};
         s.custom_header_font = CustomFontSpec{"h", "H"};
         s.advanced_elements.blockquote.font_family = "custom:x";
         s.advanced_elements.blockquote.custom_font = CustomFontSpec{"x", "X"};
         s.advanced_elements.verse.font_family = "custom:x";
         s.advanced_elements.verse.custom_font = CustomFontSpec{"x", "X2"};
       },
       12},
      {"element on the custom heading stem",
       [](ProjectStyleConfig& s) {
         s.custom_header_font = CustomFontSpec{"h", "H"};
         s.advanced_elements.blockquote.font_family = "custom:h";
       },
       8},
      {"element on an unknown stem", [](ProjectStyleConfig& s) { s.advanced_elements.blockquote.font_family = "custom:zz"; },
       4},
      {"element on the body's built-in stem",
       [](ProjectStyleConfig& s) { s.advanced_elements.blockquote.font_family = "ebgaramond"; }, 4},
      {"element on another built-in stem, twice",
       [](ProjectStyleConfig& s) {
         s.advanced_elements.blockquote.font_family = "oswald";
         s.advanced_elements.inset_block.font_family = "oswald";
       },
       8},
  };
  for (const Case& c : cases) {
    ProjectStyleConfig style;
    c.change(style);
    EXPECT_EQ(count(bake_epub_css(style), "@font-face {"), c.faces) << c.name;
  }
}

TEST(epub_css, FreeTextsCannotLeaveTheirDeclaration) {
  // Styles travel in shared preset files: a colour or alignment must not add rules of its own.
  const std::string hostile = "red; } @import url(http://tracker.example/x.css); p { color: red";
  ProjectStyleConfig style;
  style.colors.text = hostile;
  style.colors.heading = hostile;
  style.drop_cap.color = hostile;
  style.body_text.text_align = hostile;
  style.chapter_header.title_align = "center}</style><script>alert(1)</script>";
  style.special_blocks.epigraph_align = hostile;
  style.conversation.received_bg = hostile;
  style.conversation.sent_bg = hostile;
  style.colors.accent = hostile;  // written through the element borders
  style.advanced_elements.subheading.alignment = hostile;
  style.custom_body_font = CustomFontSpec{"evil'x", "Evil'); } @import url(http://tracker.example/y.css); a {('"};
  const std::string css = bake_epub_css(style);
  EXPECT_TRUE(balanced(css));
  const std::string code = outside_strings(css);
  EXPECT_EQ(code.find("@import"), std::string::npos);
  EXPECT_EQ(code.find("<"), std::string::npos);
  EXPECT_EQ(css.find("</"), std::string::npos);
  // The name stays whole, escaped inside its quotes.
  EXPECT_NE(css.find("  font-family: 'Evil\\27 ); } @import url(http://tracker.example/y.css); a {(\\27 ';\n"),
            std::string::npos);
  EXPECT_NE(css.find("url('../fonts/evil\\27 x-regular.ttf')"), std::string::npos);
  // The bubbles keep their rule without the background.
  EXPECT_NE(css.find("p.se-conv-received { margin-right: 20%; text-align: left; padding: 0.45em 1.1em; "
                     "border-radius: 0 12px"),
            std::string::npos);
}

TEST(epub_css, DropCapClearRules) {
  const std::string rules = drop_cap_clear_rules();
  expect_golden("drop_cap_clear_rules.css", rules);
  EXPECT_EQ(rules.rfind("p.se-first-paragraph.se-drop-cap + *,", 0), 0u);
  const std::string end = "clear: both;\n        }";
  ASSERT_GE(rules.size(), end.size());
  EXPECT_EQ(rules.substr(rules.size() - end.size()), end);
  EXPECT_EQ(count(rules, "p.se-first-paragraph.se-drop-cap"), 17u);
  EXPECT_EQ(count(rules, "{"), 3u);
  // The empty paragraph's rule comes after the body paragraphs' rule, which it must override.
  EXPECT_LT(rules.find("clear: none;"), rules.find("+ p.se-blank"));
  EXPECT_NE(rules.find("p.se-first-paragraph.se-drop-cap + * + * + * + * + * {"), std::string::npos);
  EXPECT_NE(rules.find("p.se-first-paragraph.se-drop-cap + * + * + * + p.se-blank {"), std::string::npos);
  // The sheet carries it unchanged, followed by the raised cap's own rule.
  EXPECT_NE(bake_epub_css(ProjectStyleConfig{}).find(rules + "\np.se-first-paragraph.se-raised-cap + * {\n"),
            std::string::npos);
}

TEST(epub_css, GenericOverrides) {
  struct Case {
    const char* name;
    int lines;
    float line_height;
    std::vector<std::string> present;
  };
  const Case cases[] = {
      {"default", 3, 1.72f,
       {"  float: left;\n  font-size: 5.73em;\n  line-height: 0.9;\n",
        "@supports (initial-letter: 3) or (-webkit-initial-letter: 3) {", "    initial-letter: 3;\n",
        "  initial-letter: 3 1;\n"}},
      // Zero lines: the float spans one line, and initial-letter takes the same count, not 0.
      {"lines 0", 0, 1.72f, {"font-size: 1.91em;", "(initial-letter: 1)", "  initial-letter: 1;\n"}},
      {"lines 2", 2, 1.72f, {"font-size: 3.82em;", "(initial-letter: 2)", "  -webkit-initial-letter: 2 1;\n"}},
      // A body line height under 1 counts as 1.
      {"tight body", 3, 0.8f, {"font-size: 3.33em;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectStyleConfig style;
    style.drop_cap.lines = static_cast<std::uint8_t>(c.lines);
    style.body_text.line_height = c.line_height;
    const std::string css = bake_generic_epub_overrides(style);
    EXPECT_TRUE(balanced(css));
    EXPECT_EQ(css.find("initial-letter: 0"), std::string::npos);
    for (const std::string& part : c.present) EXPECT_NE(css.find(part), std::string::npos) << part;
    if (c.line_height == 1.72f) expect_golden("overrides_lines_" + std::to_string(c.lines) + ".css", css);
  }
}

TEST(epub_css, SpecialPages) {
  struct Case {
    const char* name;
    std::function<void(SpecialPagesConfig&)> change;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"defaults", [](SpecialPagesConfig&) {},
       {"justify-content: flex-end; padding-bottom: 2em; padding-top: 12em; padding-top: 0vh; }",
        ".sp-copyright p { text-indent: 0 !important; margin-bottom: 0.4em; font-size: 0.77em; }",
        "justify-content: flex-start; padding-top: 5em; padding-top: 22vh; }",
        "font-size: 1.05em; max-width: 65%; }", ".sp-epigraph .se-attribution { max-width: 65%; }",
        ".sp-also-by ul {", ".sp-glossary dt { font-weight: bold; margin-top: 0.9em; }", ".sp-glossary-alpha {"},
       {"sp-about-author-with-photo"}},
      {"copyright top, dedication centred",
       [](SpecialPagesConfig& p) {
         p.copyright.position = CopyrightPosition::top;
         p.dedication.vertical_position = VerticalPosition::center;
       },
       {".sp-copyright { display: flex; flex-direction: column; min-height: 100%; box-sizing: border-box; "
        "justify-content: flex-start; padding-top: 2em; }",
        "justify-content: center; padding-top: 14em; padding-top: 0vh; }"},
       {}},
      {"copyright centred, dedication low",
       [](SpecialPagesConfig& p) {
         p.copyright.position = CopyrightPosition::center;
         p.dedication.vertical_position = VerticalPosition::lower_third;
       },
       {"justify-content: center; padding-top: 8em; padding-top: 0vh; }",
        "justify-content: flex-end; padding-bottom: 5em; padding-bottom: 22vh; padding-top: 22em; padding-top: 0vh; }"},
       {}},
      {"rule above the attribution",
       [](SpecialPagesConfig& p) {
         p.epigraph.show_rule_above_attribution = true;
         p.epigraph.quote_width_pct = 80;
       },
       {".sp-epigraph .se-attribution { border-top: 1px solid currentColor; padding-top: 0.4em; max-width: 80%; }",
        ".sp-epigraph > p { max-width: 80%; }"},
       {}},
      {"photo left",
       [](SpecialPagesConfig& p) { p.about_author.layout = AboutAuthorLayout::with_photo; },
       {"flex-direction: row; gap: 1.5em; align-items: flex-start;",
        ".sp-about-author-with-photo img { width: 32%; height: auto; border-radius: 6px; flex-shrink: 0; }",
        ".sp-about-author-with-photo .sp-about-body { flex: 1; align-self: stretch; }"},
       {}},
      {"photo right",
       [](SpecialPagesConfig& p) {
         p.about_author.layout = AboutAuthorLayout::with_photo;
         p.about_author.photo_position = PhotoPosition::right;
       },
       {"flex-direction: row-reverse; gap: 1.5em; align-items: flex-start;"}, {}},
      {"photo above",
       [](SpecialPagesConfig& p) {
         p.about_author.layout = AboutAuthorLayout::with_photo;
         p.about_author.photo_position = PhotoPosition::above;
       },
       {"flex-direction: column; gap: 1.5em; align-items: center;"}, {}},
      {"prose pages, plain terms, no letters",
       [](SpecialPagesConfig& p) {
         p.also_by.layout = AlsoByLayout::prose;
         p.glossary.term_bold = false;
         p.glossary.alphabetical_headers = false;
       },
       {".sp-glossary dt { margin-top: 0.9em; }"},
       {".sp-also-by ul", ".sp-also-by li", ".sp-glossary-alpha", "font-weight: bold; margin-top: 0.9em"}},
  };
  for (const Case& c : cases) {
    SpecialPagesConfig pages;
    c.change(pages);
    const std::string css = special_pages_css(pages);
    expect_parts(c.name, css, c.present, c.absent);
  }
}

}  // namespace
}  // namespace tavlen::epub
