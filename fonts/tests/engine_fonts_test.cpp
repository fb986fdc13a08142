// The typesetting engine given the cache's font list: a paragraph set in each built-in family, or
// in an installed custom one, comes out in that family's own face, as pdffonts reads the PDF, with
// no fallback face.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "fonts/font_upload.h"

namespace fs = std::filesystem;

namespace {

// The font names pdffonts lists for a PDF file, subset tags removed ("EBGaramond-Regular").
std::vector<std::string> pdf_font_names(const fs::path& pdf) {
  FILE* pipe = ::popen(("pdffonts '" + pdf.string() + "' 2>&1").c_str(), "r");
  std::vector<std::string> names;
  char line[1024];
  int row = 0;
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    if (++row <= 2) continue;  // the heading and its rule
    std::string name(line);
    name = name.substr(0, name.find(' '));
    if (auto plus = name.find('+'); plus != std::string::npos) name = name.substr(plus + 1);
    names.push_back(name);
  }
  if (pipe) {
    EXPECT_EQ(::pclose(pipe), 0);
  }
  return names;
}

std::string without_blanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

TEST(EngineFonts, EachFamilyIsSetInItsOwnFace) {
  auto cache = tavlen::fonts::FontCache::build_with_dir(TAVLEN_FONTS_DIR);
  ASSERT_EQ(cache->family_names().size(), 30u);
  tavlen::engine::EngineHost host;
  fs::path dir = fs::temp_directory_path() / ("tavlen-engine-fonts-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const std::string& family : cache->family_names()) {
    SCOPED_TRACE(family);
    tavlen::engine::CompileOptions job;
    job.world.source = "#set page(width: 120pt, height: 300pt)\n#set text(font: \"" + family +
                       "\", size: 11pt)\nThe quick brown fox jumps over the lazy dog, 1234.\n";
    job.world.font_paths = cache->font_paths();
    auto pdf = host.compile(job);
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    fs::path file = dir / (without_blanks(family) + ".pdf");
    ASSERT_TRUE(tavlen::write_file_atomic(file, pdf->bytes).ok());
    auto names = pdf_font_names(file);
    ASSERT_FALSE(names.empty());
    // PostScript names are the family name without blanks, then (mostly) "-" and the style.
    const std::string stem = without_blanks(family);
    for (const std::string& name : names) {
      EXPECT_TRUE(name == stem || name.rfind(stem + "-", 0) == 0) << name;
    }
  }
  fs::remove_all(dir);
}

// A variable font installed as static instances is set in its bold instance by the engine.
TEST(EngineFonts, InstancedBoldOfAVariableFontIsSetInItsOwnFace) {
  fs::path dir = fs::temp_directory_path() / ("tavlen-engine-custom-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path custom = dir / "custom_fonts";
  auto stems = tavlen::fonts::upload_custom_fonts(
      custom, {"/usr/share/fonts/truetype/inter-vf/InterDisplay-roman.var.ttf"});
  ASSERT_TRUE(stems.ok()) << stems.error();
  auto cache = tavlen::fonts::FontCache::build_with_dir(TAVLEN_FONTS_DIR, std::nullopt);
  auto world = cache->get_or_build_custom_world(
      tavlen::style::CustomFontSpec{"interdisplay", "Inter Display"}, std::nullopt, {}, custom);
  tavlen::engine::CompileOptions job;
  job.world.source =
      "#set page(width: 200pt, height: 300pt)\n#set text(font: \"Inter Display\", weight: \"bold\", "
      "size: 11pt, fallback: false)\nThe quick brown fox jumps over the lazy dog, 1234.\n";
  job.world.font_paths = world->font_paths;
  tavlen::engine::EngineHost host;
  auto pdf = host.compile(job);
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_TRUE(tavlen::write_file_atomic(dir / "bold.pdf", pdf->bytes).ok());
  EXPECT_EQ(pdf_font_names(dir / "bold.pdf"), std::vector<std::string>{"InterDisplay-Bold"});
  fs::remove_all(dir);
}
