// The default sheet with the generic overrides, checked the way a store checks a book: EPUBCheck
// over a small package holding the sheet, the EB Garamond files its faces name and one page that
// uses the sheet's class vocabulary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "common/zip_archive.h"
#include "epub/epub_css.h"
#include "testing/epubcheck.h"

namespace tavlen::epub {

using namespace style;
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the font bytes exact on platforms that translate line ends. A file that cannot
// be opened gives an empty string, not an error, so the caller has to test for emptiness.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The full-path is counted from the archive root and must equal the entry name under which the
// test adds kPackage.
constexpr const char* kContainer = R"(<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>
)";

// The hrefs are relative to OEBPS/, where this document is stored, so "Styles/main.css" means the
// entry OEBPS/Styles/main.css. The manifest and the entries added by the test have to be changed
// together: EPUBCheck reports a listed file that is absent as an error.
constexpr const char* kPackage = R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="bookid" xml:lang="en">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="bookid">urn:uuid:6f1c3a52-8d0e-4b7a-9c55-0d7e2f4b1a90</dc:identifier>
    <dc:title>Sheet check</dc:title>
    <dc:language>en</dc:language>
    <meta property="dcterms:modified">2026-01-01T00:00:00Z</meta>
  </metadata>
  <manifest>
    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
    <item id="page" href="Text/page.xhtml" media-type="application/xhtml+xml"/>
    <item id="css" href="Styles/main.css" media-type="text/css"/>
    <item id="f1" href="fonts/ebgaramond-regular.ttf" media-type="font/ttf"/>
    <item id="f2" href="fonts/ebgaramond-italic.ttf" media-type="font/ttf"/>
    <item id="f3" href="fonts/ebgaramond-bold.ttf" media-type="font/ttf"/>
    <item id="f4" href="fonts/ebgaramond-bold-italic.ttf" media-type="font/ttf"/>
  </manifest>
  <spine>
    <itemref idref="page"/>
  </spine>
</package>
)";

// Stored directly in OEBPS/, so its links carry no "../", unlike those of kPage, which lies one
// level deeper in Text/.
constexpr const char* kNav = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xml:lang="en" lang="en">
<head><title>Contents</title><link rel="stylesheet" type="text/css" href="Styles/main.css"/></head>
<body>
  <nav epub:type="toc" id="toc"><h1>Contents</h1>
    <ol class="toc-list"><li class="toc-h1"><a href="Text/page.xhtml">One</a></li></ol>
  </nav>
</body>
</html>
)";

// Special characters are numeric references because XHTML parsed as XML knows no named ones such
// as nbsp. The noteref's "#n1" needs the aside with id "n1" in this same page; renaming one alone
// leaves a dangling link.
constexpr const char* kPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xml:lang="en" lang="en">
<head><title>One</title><link rel="stylesheet" type="text/css" href="../Styles/main.css"/></head>
<body>
  <section class="sp-title-page"><p>Sheet check</p></section>
  <section class="sp-copyright"><p>Copyright 2026</p></section>
  <section class="sp-centered sp-epigraph"><p>A quotation.</p><p class="se-attribution">Someone</p></section>
  <h1><span class="chapter-label">Chapter</span><span class="chapter-number">1</span>
    <span class="chapter-ornament">&#x2767;</span>One</h1>
  <hr class="chapter-rule"/>
  <p class="se-first-paragraph se-drop-cap se-small-caps-lead"><span class="se-dc-letter">I</span><span
    class="se-dc-body"><span class="sc-lead">t was a</span> night.<a href="#n1" epub:type="noteref">1</a></span></p>
  <aside class="se-footnote" id="n1" epub:type="footnote"><p>A note.</p></aside>
  <p class="se-indent">Next.</p>
  <p class="se-indent se-blank">&#160;</p>
  <div class="scene-break">&#x2767;</div>
  <p class="se-block-paragraph">After the break.</p>
  <h2 class="se-subheading">A subheading</h2>
  <h3 class="se-heading3">A third level</h3>
  <blockquote><p>Quoted <em>words</em>.</p></blockquote>
  <p class="se-attribution">An attribution</p>
  <div class="se-verse"><p>A line of verse</p><p>and another</p></div>
  <div class="se-written-note"><p>A note in hand.</p></div>
  <div class="se-conversation">
    <div class="se-conv-msg"><p class="se-conv-name" data-name-align="right">Ann</p>
      <p class="se-conv-sent">Hello.</p></div>
    <div class="se-conv-msg"><p class="se-conv-name">Bob</p><p class="se-conv-received">Hi.</p></div>
  </div>
  <div class="se-inset"><p>An inset block.</p></div>
  <p class="se-scene-break-rendered">* * *</p>
  <section class="sp-about-author"><p>About me.</p></section>
  <section class="sp-also-by"><ul><li>Another book</li></ul></section>
  <section class="sp-glossary"><p class="sp-glossary-alpha">A</p><dl><dt>Term</dt><dd>Meaning</dd></dl></section>
</body>
</html>
)";

TEST(epub_css_epubcheck, DefaultSheetPassesEpubcheck) {
  // Debian installs EPUBCheck as a jar; running it through java needs no binfmt support.
  const fs::path jar = "/usr/share/java/epubcheck.jar";
  // A missing jar fails the test rather than skipping it, and the assertion returns before any
  // work is done.
  ASSERT_TRUE(fs::exists(jar)) << "epubcheck is not installed; scripts/install-deps.sh installs it";
  // Left at its defaults on purpose: another body font would make the sheet name files that are
  // not packed below.
  const ProjectStyleConfig style;
  ZipWriter zip;
  ZipAddOptions stored;
  // The EPUB container format wants "mimetype" as the first entry, uncompressed and without a
  // trailing newline, so this option and its place before the other add_file calls both matter.
  stored.method = ZipMethod::stored;
  ASSERT_TRUE(zip.add_file("mimetype", "application/epub+zip", stored));
  ASSERT_TRUE(zip.add_file("META-INF/container.xml", kContainer));
  ASSERT_TRUE(zip.add_file("OEBPS/content.opf", kPackage));
  ASSERT_TRUE(zip.add_file("OEBPS/nav.xhtml", kNav));
  ASSERT_TRUE(zip.add_file("OEBPS/Text/page.xhtml", kPage));
  // The overrides come second so that, at equal specificity, their declarations win over the
  // sheet's.
  ASSERT_TRUE(zip.add_file("OEBPS/Styles/main.css", bake_epub_css(style) + bake_generic_epub_overrides(style)));
  const fs::path fonts = TAVLEN_EBGARAMOND_DIR;
  // Each pair is the suffix of the packed name and the source below the font directory. "bold"
  // becomes OEBPS/fonts/ebgaramond-bold.ttf, which is manifest item f3 and what the sheet's
  // '../fonts/ebgaramond-bold.ttf' resolves to from Styles/.
  const std::pair<const char*, const char*> files[] = {
      {"regular", "400Regular/EBGaramond_400Regular.ttf"},
      {"italic", "400Regular_Italic/EBGaramond_400Regular_Italic.ttf"},
      {"bold", "700Bold/EBGaramond_700Bold.ttf"},
      {"bold-italic", "700Bold_Italic/EBGaramond_700Bold_Italic.ttf"},
  };
  for (const auto& [variant, source] : files) {
    const std::string bytes = read_file(fonts / source);
    // Catches a wrong font path here, by name, instead of later as a puzzling EPUBCheck message.
    ASSERT_FALSE(bytes.empty()) << source;
    ASSERT_TRUE(zip.add_file(std::string("OEBPS/fonts/ebgaramond-") + variant + ".ttf", bytes));
  }

  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("tavlen-epubcss-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path book = dir / "sheet.epub";
  ASSERT_TRUE(zip.write_to(book));
  const auto [status, output] = tavlen::testing::run_epubcheck(book);
  // The report is already held in output, so the directory can go before the results are judged.
  fs::remove_all(dir);
  EXPECT_EQ(status, 0) << output;
  // The search is case-sensitive, so a summary such as "0 errors" does not match. EXPECT lets all
  // three checks run, each printing the full report on failure.
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
  EXPECT_EQ(output.find("FATAL"), std::string::npos) << output;
}

}  // namespace
}  // namespace tavlen::epub
