// The local-file route: only files inside granted folders are served, after resolving links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/shell/asset_scope.h"

using namespace tavlen::app::shell;
namespace fs = std::filesystem;

namespace {

// Builds a small tree of real files and links in the temporary folder and checks which of its
// paths AssetScope resolves, then how address paths decode and which content types file names get.
// The tests that need files make their own Folders, whose constructor fills the tree and whose
// destructor removes it, and grant folders on a fresh AssetScope before asking it to resolve a
// path. The decoding and content type tests touch no files. The root's name holds the process id,
// so test processes running side by side do not share a tree.
struct Folders {
  fs::path root = fs::temp_directory_path() / ("tavlen-scope-" + std::to_string(::getpid()));
  Folders() {
    // A run that stopped before its destructor may have left a tree at this path, and
    // create_symlink throws when the link's name is taken.
    fs::remove_all(root);
    // The folders come before the files because an ofstream creates no missing folder: it would
    // fail without a word and leave the file out.
    for (const char* dir : {"book/research/images", "book/.tavlen-assets/nested", "secret"}) {
      fs::create_directories(root / dir);
    }
    for (const char* file : {"book/research/images/a.png", "book/.tavlen-assets/b.png",
                             "book/.tavlen-assets/nested/c.png", "secret/key.txt",
                             "book/Book.tavlen"}) {
      std::ofstream(root / file) << "x";
    }
    // Each link lies on the other side of the grant from its target, so a check of the path's text
    // alone would get both file links wrong.
    fs::create_symlink(root / "secret/key.txt", root / "book/research/link-out.png");
    fs::create_symlink(root / "book/research/images/a.png", root / "secret/link-in.png");
    fs::create_directory_symlink(root / "secret", root / "book/research/dir-out");
  }
  // remove_all deletes links themselves without following them, so dir-out goes as a link and
  // secret is emptied only as part of the tree.
  ~Folders() { fs::remove_all(root); }
};

}  // namespace

TEST(AssetScope, ServesOnlyInsideGrantedFolders) {
  Folders f;
  AssetScope scope;
  scope.grant(f.root / "book/research", true);
  scope.grant(f.root / "book/.tavlen-assets", false);
  struct Case {
    std::string path;
    bool served;
  } cases[] = {
      {"book/research/images/a.png", true},
      {"book/.tavlen-assets/b.png", true},
      {"book/.tavlen-assets/nested/c.png", false},  // that folder is granted without depth
      {"secret/key.txt", false},
      {"book/Book.tavlen", false},
      {"book/research/../../secret/key.txt", false},
      {"book/research/images/../../Book.tavlen", false},
      {"book/research/link-out.png", false},        // a link leading outside
      {"book/research/dir-out/key.txt", false},
      {"secret/link-in.png", true},                  // a link leading inside is the inside file
      {"book/research/missing.png", false},
      {"book/research", false},                      // folders are not served
  };
  // The "../../secret/key.txt" case ends at a file that exists, so its refusal comes from the
  // scope and not from a missing file.
  for (const auto& c : cases) {
    auto result = scope.resolve(f.root / c.path);
    EXPECT_EQ(result.ok(), c.served) << c.path << ": " << (result.ok() ? "" : result.error());
  }
  EXPECT_FALSE(scope.resolve("book/research/images/a.png").ok()) << "relative paths";
}

TEST(AssetScope, AFolderGrantedBeforeItExistsCountsOnceItDoes) {
  Folders f;
  AssetScope scope;
  // The order is the point here: were a missing folder dropped when granted, the file made
  // afterwards would be refused.
  scope.grant(f.root / "later", true);
  fs::create_directories(f.root / "later");
  std::ofstream(f.root / "later/p.png") << "x";
  EXPECT_TRUE(scope.resolve(f.root / "later/p.png").ok());
}

TEST(AssetScope, AddressPathsDecode) {
  struct Case {
    const char* uri_path;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"/%2Fhome%2Fme%2Fa%20b.png", "/home/me/a b.png"},
      {"/home/me/a%20b.png", "/home/me/a b.png"},
      {"/%2Fhome%2Fme%2F%C3%A9.png", "/home/me/\xC3\xA9.png"},
      {"/%2Fa%00b", nullptr},
      {"/", "/"},  // the folder itself is then refused by the scope
      {"", nullptr},
      {"/%2", "/%2"},
  };
  // A path with its own slash encoded and one with plain slashes both come back with a single
  // leading slash. A NUL is refused, since C file calls would end the path there, and the cut-off
  // escape "%2" stays as written.
  for (const auto& c : cases) {
    auto path = asset_path_from_uri_path(c.uri_path);
    if (!c.expected) {
      EXPECT_FALSE(path.ok()) << c.uri_path;
    } else {
      ASSERT_TRUE(path.ok()) << c.uri_path;
      EXPECT_EQ(path->string(), c.expected) << c.uri_path;
    }
  }
}

// The addresses the back end writes into pages (a style sheet's url('…')) come back to the route
// as the same path, and hold nothing that would end the quoted url() early.
TEST(AssetScope, LocalFileAddressesComeBackAsTheirPath) {
  const std::string origin = "tavlen-asset://localhost";
  for (const char* path : {"/usr/share/tavlen/fonts/lora-regular.ttf", "/home/me/My Fonts (old)/it's 100%.ttf",
                           "/home/me/\xC3\xA9t\xC3\xA9/a\"b\\c#d?e.ttf"}) {
    const std::string address = tavlen::local_file_address(path);
    ASSERT_EQ(address.rfind(origin + "/", 0), 0u) << address;
    // The search starts after the origin. Besides the characters that matter to a quoted url(), it
    // covers # and ?, which would end the path part of an address.
    EXPECT_EQ(address.find_first_of("'\"() \\#?", origin.size()), std::string::npos) << address;
    // Cutting off only the origin keeps the slash after it, which gives the decoder the same form
    // as the addresses in AddressPathsDecode.
    auto back = asset_path_from_uri_path(address.substr(origin.size()));
    ASSERT_TRUE(back.ok()) << address;
    EXPECT_EQ(back->string(), path);
  }
}

TEST(AssetScope, ContentTypes) {
  EXPECT_EQ(content_type_for("/a/B.PNG"), "image/png");
  EXPECT_EQ(content_type_for("/a/notes.md"), "text/plain; charset=utf-8");
  EXPECT_EQ(content_type_for("/a/book.tavlen"), "application/octet-stream");
}
