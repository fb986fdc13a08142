// Picture lookup against real folders and files: search order, stored-name forms and the damage
// test of content-addressed copies.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/digest.h"
#include "pictures/picture_lookup.h"

namespace fs = std::filesystem;

namespace {

// Each instance makes a fresh folder of its own, so tests running side by side don't meet. The
// destructor deletes the tree, so a copy of this struct would delete the same folder a second
// time.
struct TempFolder {
  fs::path path;
  TempFolder() {
    char pattern[] = "/tmp/tavlen-assets-XXXXXX";
    // mkdtemp writes the final name over the X characters in place, which is why the pattern is a
    // local array and not a pointer to a literal.
    path = ::mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ec;
    // Owner access comes back first, because removal has to list and unlink the entries. Both
    // calls report through the error code, since an exception leaving a destructor would end the
    // process.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
};

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the caller goes on.
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

TEST(PictureLookup, SearchesTheThreeFoldersInOrder) {
  TempFolder book;
  auto dirs = tavlen::pictures::search_dirs(book.path);
  EXPECT_EQ(dirs[0], book.path / ".tavlen-assets");
  // These two names differ only in case, so the test needs a file system that tells them apart.
  EXPECT_EQ(dirs[1], book.path / "Images");
  EXPECT_EQ(dirs[2], book.path / "images");

  // The same name in the first and the last folder: only the order of the search decides which one
  // is answered.
  write(book.path / ".tavlen-assets/both.png", "new");
  write(book.path / "images/both.png", "old");
  write(book.path / "Images/middle.png", "m");
  write(book.path / "images/old.png", "o");
  fs::create_directories(book.path / ".tavlen-assets/folder.png");  // a folder is no match
  write(book.path / "images/folder.png", "f");
  // A link to a regular file counts as a match and is answered by its own path, not by its
  // target's. The next link leads nowhere and is no match.
  fs::create_symlink(book.path / "images/old.png", book.path / ".tavlen-assets/linked.png");
  fs::create_symlink(book.path / "nowhere.png", book.path / ".tavlen-assets/dangling.png");

  // Only the last part of a stored name counts, split at either kind of slash: the Windows path
  // ending in "old.png" is found as "images/old.png", while "images/" has an empty last part and
  // finds nothing.
  struct Case {
    const char* stored;
    const char* expected;  // relative to the book folder; "" for nothing
  } cases[] = {
      {"both.png", ".tavlen-assets/both.png"},
      {"middle.png", "Images/middle.png"},
      {"old.png", "images/old.png"},
      {"folder.png", "images/folder.png"},
      {"linked.png", ".tavlen-assets/linked.png"},
      {"dangling.png", ""},
      {"some/older/path/both.png", ".tavlen-assets/both.png"},
      {"C:\\Users\\ann\\Pictures\\old.png", "images/old.png"},
      {"mixed/parts\\middle.png", "Images/middle.png"},
      {"images/", ""},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"missing.png", ""},
  };
  for (const auto& c : cases) {
    auto found = tavlen::pictures::resolve(book.path, c.stored);
    if (c.expected[0] == '\0') {
      EXPECT_FALSE(found.has_value()) << c.stored << " -> " << found.value_or("");
    } else {
      // A fatal check, because the next line dereferences the optional.
      ASSERT_TRUE(found.has_value()) << c.stored;
      EXPECT_EQ(*found, book.path / c.expected) << c.stored;
    }
  }
}

TEST(PictureLookup, EnsuresTheCurrentFolder) {
  TempFolder root;
  // Neither "deeper" nor "Book" exists yet, so the call has to create the parents as well.
  fs::path book = root.path / "deeper/Book";
  auto made = tavlen::pictures::ensure_internal_assets_dir(book);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(*made, book / ".tavlen-assets");
  EXPECT_TRUE(fs::is_directory(*made));
  EXPECT_TRUE(tavlen::pictures::ensure_internal_assets_dir(book).ok());  // again: no error

  // A regular file stands where the book's folder should be, so no folder can be made below it;
  // that has to come back as an error result.
  write(root.path / "file", "x");
  EXPECT_FALSE(tavlen::pictures::ensure_internal_assets_dir(root.path / "file").ok());
}

TEST(PictureLookup, ContentAddressedCopiesAreDamagedOnlyOnAProvenMismatch) {
  TempFolder folder;
  const std::string bytes = "picture bytes";
  const std::string good = tavlen::sha256_hex(bytes);
  const std::string other = tavlen::sha256_hex("other bytes");
  // Raises the letters of the digest and leaves its digits, to show that the comparison ignores
  // case.
  std::string upper = good;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  // A copy is bad only if its name without the extension is exactly 64 hexadecimal digits and the
  // digest of its bytes differs. A name of another length, or one with a "g" in it, proves
  // nothing, whatever the file holds.
  struct Case {
    std::string name;
    std::string bytes;
    bool bad;
  } cases[] = {
      {good + ".png", bytes, false},
      {upper + ".PNG", bytes, false},
      {good, bytes, false},
      {other + ".png", bytes, true},
      {good + ".png", "changed", true},
      {good.substr(1) + ".png", "anything", false},   // 63 characters
      {good + "0.png", "anything", false},            // 65 characters
      {"g" + good.substr(1) + ".png", "anything", false},
      {"cover.png", "anything", false},
  };
  for (const auto& c : cases) {
    fs::path file = folder.path / c.name;
    write(file, c.bytes);
    EXPECT_EQ(tavlen::pictures::hash_named_copy_is_bad(file), c.bad) << c.name;
    // The check after the loop needs this: the fourth case wrote a mismatching file under the very
    // name that has to be missing there.
    fs::remove(file);
  }
  EXPECT_FALSE(tavlen::pictures::hash_named_copy_is_bad(folder.path / (other + ".png")));  // missing

  if (::geteuid() != 0) {  // root reads any file
    fs::path unreadable = folder.path / (other + ".jpg");
    // These bytes do not match the name, so the file would be judged bad if it could be read. Only
    // the failed read leads to false.
    write(unreadable, bytes);
    fs::permissions(unreadable, fs::perms::none);
    EXPECT_FALSE(tavlen::pictures::hash_named_copy_is_bad(unreadable));
  }
}
