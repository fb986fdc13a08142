// The small shell commands, the recent-entry key and resolving a chosen path to its project file.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/commands/project_path.h"
#include "app/commands/same_book_path.h"
#include "app/commands/shell_commands.h"
#include "app/commands/tests/temp_folder.h"
#include "project/app_state.h"

namespace fs = std::filesystem;

namespace {

// One byte of content is enough: the files are no real projects, so resolving them can depend only
// on their names and on what exists.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

}  // namespace

// The schemes compare in ASCII, the same under a Turkish locale, whose std::tolower keeps "I" from
// "i".
TEST(ExternalUrl, AcceptsWebAndMailAddressesOnly) {
  const std::string file_address = "file:///" + std::string(192, 'a');  // 200 characters
  const std::string refusal = "Tavlen only opens web links. This one points somewhere else: ";
  const std::string kControl =
      "Tavlen doesn't open this link: it holds a line break or another control character. Check the link's address: ";
  // Accepted addresses lose the white space around them, Unicode spaces included, and keep their
  // letter case. A mailto address also loses its attach fields in any spelling, while the other
  // fields stay in order. In a control character refusal each line feed or carriage return is
  // shown as a space, so "\r\n" leaves two.
  struct Case {
    std::string url;
    bool accepted;
    // A refusal quotes the untrimmed address, cut to 80 characters and not bytes: three "é" and 77
    // "y" make 80 characters but 83 bytes.
    std::string expected;  // the address handed on, or the whole refusal
  } cases[] = {
      {"https://example.org/a?b=C", true, "https://example.org/a?b=C"},
      {"HTTPS://EXAMPLE.ORG/Page", true, "HTTPS://EXAMPLE.ORG/Page"},
      {"   http://example.org", true, "http://example.org"},
      {"\t\nhttp://example.org/x \r\n", true, "http://example.org/x"},
      {"\u00a0\u3000https://example.org\u2003", true, "https://example.org"},
      {"mailto:", true, "mailto:"},
      {"MailTo:ann@example.org", true, "MailTo:ann@example.org"},
      {"MAILTO:ann@example.org", true, "MAILTO:ann@example.org"},
      {" mailto:ann@example.org?ATTACH=%2Fetc%2Fpasswd&subject=Hi%20there&body=x&attach=~/.netrc ", true,
       "mailto:ann@example.org?subject=Hi%20there&body=x"},
      {"http:/example.org", false, refusal + "http:/example.org"},
      // A line break or another control character inside would reach the opener as it is.
      {"https://example.org/a\nb", false, kControl + "https://example.org/a b"},
      {"https://example.org/a\r\n--help", false, kControl + "https://example.org/a  --help"},
      {"mailto:ann@example.org?body=a\x7f", false, kControl + "mailto:ann@example.org?body=a\x7f"},
      {"https://example.org/\u0085x", false, kControl + "https://example.org/\u0085x"},
      {"https://example.org/\u2028x", false, kControl + "https://example.org/\u2028x"},
      {"", false, refusal},
      {"   ", false, refusal + "   "},
      {"javascript:alert(1)", false, refusal + "javascript:alert(1)"},
      {"-http://example.org", false, refusal + "-http://example.org"},
      {"relative/page.html", false, refusal + "relative/page.html"},
      {file_address, false, refusal + file_address.substr(0, 80)},
      {std::string(100, 'x') + "\u00e9", false, refusal + std::string(80, 'x')},
      {"\u00e9\u00e9\u00e9" + std::string(90, 'y'), false,
       refusal + "\u00e9\u00e9\u00e9" + std::string(77, 'y')},
  };
  for (const char* locale : {"C", "tr_TR.UTF-8"}) {
    // setlocale returns null and changes nothing when a locale is missing, so without this check
    // the second round would quietly repeat the first.
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is not generated: run scripts/install-deps.sh";
    for (const auto& c : cases) {
      auto checked = tavlen::app::commands::check_external_url(c.url);
      // Asserted, because the next line reads either the value or the error, depending on the
      // expected outcome.
      ASSERT_EQ(checked.ok(), c.accepted) << locale << ": " << c.url;
      EXPECT_EQ(c.accepted ? *checked : checked.error(), c.expected) << locale << ": " << c.url;
    }
  }
  // The locale belongs to the whole process, so it is set back for the tests that follow.
  std::setlocale(LC_ALL, "C");
  // A refused address never reaches the opener.
  EXPECT_EQ(tavlen::app::commands::open_external_url("file:///etc/passwd").error(),
            refusal + "file:///etc/passwd");
}

TEST(ShellCommands, AppDataDirAndCurrentFile) {
  TempFolder data;
  ::setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  auto folder = tavlen::app::commands::get_app_data_dir();
  ASSERT_TRUE(folder.ok()) << folder.error();
  // The folder is looked up under XDG_DATA_HOME, so the variable has to be set before the call.
  EXPECT_EQ(*folder, (data.path / "com.tavlen.app").string());

  // The result holds a pointer to the state, hence the double dereference in the calls below.
  auto state = tavlen::project::AppState::create({});
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_EQ(tavlen::app::commands::get_current_file(**state), std::nullopt);
  (*state)->pending_file = "/books/Wanted/Wanted.tavlen";  // asked for, but not open
  EXPECT_EQ(tavlen::app::commands::get_current_file(**state), std::nullopt);
  (*state)->project_path = "/books/Novel/Novel.tavlen";
  EXPECT_EQ(tavlen::app::commands::get_current_file(**state), "/books/Novel/Novel.tavlen");
  (*state)->project_path = fs::path("/books/\xff/B.tavlen");
  // The byte 0xFF can stand in a Linux file name but never in UTF-8. It comes back as the
  // replacement character, so the answer is valid text.
  EXPECT_EQ(tavlen::app::commands::get_current_file(**state), "/books/\uFFFD/B.tavlen");
}

TEST(SameBookPath, KeysCompareBooksByText) {
  // Backslashes become slashes, closing slashes go, and then a last part ending in .tavlen, in any
  // letter case, gives way to its folder. So "/books/Novel/Novel.tavlen/" first loses its slash
  // and then its file name. A bare "Novel.tavlen" has no folder to fall back on and stays, as does
  // a .db file; a path of slashes alone keeps one.
  struct Case {
    const char* entry;
    const char* key;
  } cases[] = {
      {"/Users/ann/Books/Novel/", "/Users/ann/Books/Novel"},
      {"/users/ann/books/novel", "/users/ann/books/novel"},
      {"C:\\Books\\Novel\\Novel.TAVLEN", "C:/Books/Novel"},
      {"/books/Novel/Novel.tavlen", "/books/Novel"},
      {"Novel.tavlen", "Novel.tavlen"},
      {"/books/Novel/Novel.tavlen/", "/books/Novel"},
      {"/books/Novel.db", "/books/Novel.db"},
      {"", ""},
      {"/", "/"},
      {"///", "/"},
      {"/B\u00d8KER/\u00c5SA", "/B\u00d8KER/\u00c5SA"},  // letter case kept, in every script
  };
  for (const auto& c : cases) EXPECT_EQ(tavlen::app::same_book_path::key(c.entry), c.key) << c.entry;
  // Both sides reduce to "/Users/ann/Books/Novel".
  EXPECT_TRUE(tavlen::app::same_book_path::same("/Users/ann/Books/Novel/", "\\Users\\ann\\Books\\Novel\\Novel.tavlen"));
  EXPECT_FALSE(tavlen::app::same_book_path::same("/books/book", "/books/Book"));
  // The keys must be equal as a whole; a shared beginning is not enough.
  EXPECT_FALSE(tavlen::app::same_book_path::same("/books/Novel", "/books/Novel2"));
}

TEST(ProjectPath, ResolvesAFolderToItsProjectFile) {
  TempFolder root;
  // Book and Both hold a file named after the folder beside another one, and the namesake wins
  // even as .db against .tavlen. Draft has only a file whose name differs in case, which is taken
  // for want of a namesake.
  touch(root.path / "Book/Book.tavlen");
  touch(root.path / "Book/Old.tavlen");
  touch(root.path / "Draft/draft.db");
  // Here the extension must be in lower case, so this folder counts as having no project, although
  // the recent-entry key accepts .TAVLEN.
  touch(root.path / "Notes/draft.TAVLEN");
  touch(root.path / "Both/Both.db");
  touch(root.path / "Both/other.tavlen");
  fs::create_directories(root.path / "Empty");
  // A folder with a project's name is no project file, so Dirs is refused like Empty.
  fs::create_directories(root.path / "Dirs/folder.tavlen");

  struct Case {
    std::string chosen;
    std::string expected;  // "" for the folder message
  } cases[] = {
      {"Book", "Book/Book.tavlen"},
      {"Book/", "Book/Book.tavlen"},
      {"Draft", "Draft/draft.db"},
      {"Notes", ""},
      {"Both", "Both/Both.db"},
      {"Empty", ""},
      {"Dirs", ""},
      {"Book/Old.tavlen", "Book/Old.tavlen"},
      {"Missing/Missing.tavlen", "Missing/Missing.tavlen"},
  };
  // A path that is not a folder comes back as chosen: Old.tavlen is not swapped for Book.tavlen,
  // and a missing file is no error at this stage.
  for (const auto& c : cases) {
    auto resolved = tavlen::app::commands::resolve_project_path(root.path / c.chosen);
    if (c.expected.empty()) {
      ASSERT_FALSE(resolved.ok()) << c.chosen;
      EXPECT_EQ(resolved.error(), "Could not find a .tavlen or .db project file in that folder.");
    } else {
      ASSERT_TRUE(resolved.ok()) << c.chosen;
      // Normalising works on the text alone, so a doubled or closing slash makes no difference and
      // the missing file can be compared too.
      EXPECT_EQ(fs::path(*resolved).lexically_normal(),
                (root.path / c.expected).lexically_normal())
          << c.chosen;
    }
  }
}
