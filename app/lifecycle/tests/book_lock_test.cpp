// Book locks: the key, the reservation at the check, the one held book, and failures of the lock
// machinery. Another process is stood in for by a second open of the lock file: an exclusive
// flock belongs to one open file, so two opens in one process exclude each other too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/lifecycle/book_lock.h"
#include "app/lifecycle/project_lifecycle.h"
#include "common/digest.h"

namespace fs = std::filesystem;

namespace book_lock_test {

class BookLock : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavlen-lock-XXXXXX";
    root_ = ::mkdtemp(pattern);
    data_ = root_ / "data";
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    books_ = root_ / "books";
    fs::create_directories(books_ / "A");
    fs::create_directories(books_ / "B");
    std::ofstream(books_ / "A" / "A.tavlen").put('x');
    std::ofstream(books_ / "B" / "B.tavlen").put('x');
  }
  void TearDown() override {
    tavlen::app::book_lock::release();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path lock_file(const fs::path& book) const {
    return data_ / "com.tavlen.app" / "open-books" / (tavlen::app::book_lock::key(book) + ".lock");
  }

  // Tries the book's lock as another process would; true when it was free (and leaves it held
  // through the returned descriptor, -1 when it was not free).
  int lock_as_other(const fs::path& book) const {
    fs::create_directories(lock_file(book).parent_path());
    int fd = ::open(lock_file(book).c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (fd >= 0) ::close(fd);
      return -1;
    }
    return fd;
  }
  bool free_for_other(const fs::path& book) const {
    int fd = lock_as_other(book);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

  fs::path root_, data_, books_;
};

TEST_F(BookLock, KeyIsTheDigestOfTheCanonicalPath) {
  const fs::path a = books_ / "A" / "A.tavlen";
  // A missing file is hashed from its own text, in its own letter case.
  EXPECT_EQ(tavlen::app::book_lock::key("/Nowhere/ÄBC/Ünïcode.tavlen"),
            tavlen::sha256_hex("/Nowhere/ÄBC/Ünïcode.tavlen"));
  EXPECT_NE(tavlen::app::book_lock::key("/nowhere/one.tavlen"), tavlen::app::book_lock::key("/nowhere/two.tavlen"));
  EXPECT_EQ(tavlen::app::book_lock::key(a).size(), 64u);

  // One file through a link, a relative path or ".." gives one key.
  fs::create_directory_symlink(books_ / "A", books_ / "link");
  const fs::path cwd = fs::current_path();
  fs::current_path(books_);
  const std::string relative_key = tavlen::app::book_lock::key("A/A.tavlen");
  fs::current_path(cwd);
  for (const fs::path& same : {books_ / "link" / "A.tavlen", books_ / "B" / ".." / "A" / "A.tavlen"}) {
    EXPECT_EQ(tavlen::app::book_lock::key(same), tavlen::app::book_lock::key(a)) << same;
  }
  EXPECT_EQ(relative_key, tavlen::app::book_lock::key(a));
  // Names that differ in letter case are two files here, and two books.
  EXPECT_NE(tavlen::app::book_lock::key(books_ / "a" / "a.tavlen"), tavlen::app::book_lock::key(a));
}

TEST_F(BookLock, TheCheckReservesTheBookUntilItIsClaimedOrDropped) {
  const fs::path a = books_ / "A" / "A.tavlen";
  {
    auto claim = tavlen::app::book_lock::ensure_book_free(a);
    ASSERT_TRUE(claim.ok()) << claim.error();
    // No gap between the check and the claim: another process is shut out already.
    EXPECT_FALSE(free_for_other(a));
  }
  // A reservation that was never claimed (the opening failed) gives the book up.
  EXPECT_TRUE(free_for_other(a));
  EXPECT_FALSE(tavlen::app::book_lock::held_here(tavlen::app::book_lock::key(a)));
  // The lock file stays on disk, empty.
  EXPECT_TRUE(fs::exists(lock_file(a)));
  EXPECT_EQ(fs::file_size(lock_file(a)), 0u);
}

TEST_F(BookLock, AProcessHoldsOneBookAndNeverFindsItsOwnBookTaken) {
  const fs::path a = books_ / "A" / "A.tavlen";
  const fs::path b = books_ / "B" / "B.tavlen";
  auto claim_a = tavlen::app::book_lock::ensure_book_free(a);
  ASSERT_TRUE(claim_a.ok());
  tavlen::app::book_lock::claim_book(std::move(*claim_a));
  EXPECT_TRUE(tavlen::app::book_lock::held_here(tavlen::app::book_lock::key(a)));
  EXPECT_FALSE(free_for_other(a));

  // Opening A again, also through another spelling of its path, passes and keeps the lock.
  auto again = tavlen::app::book_lock::ensure_book_free(books_ / "A" / "." / "A.tavlen");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_FALSE(again->file.is_open());
  tavlen::app::book_lock::claim_book(std::move(*again));
  EXPECT_TRUE(tavlen::app::book_lock::held_here(tavlen::app::book_lock::key(a)));
  EXPECT_FALSE(free_for_other(a));

  // Claiming B gives A up.
  auto claim_b = tavlen::app::book_lock::ensure_book_free(b);
  ASSERT_TRUE(claim_b.ok());
  tavlen::app::book_lock::claim_book(std::move(*claim_b));
  EXPECT_TRUE(free_for_other(a));
  EXPECT_FALSE(free_for_other(b));
  EXPECT_FALSE(tavlen::app::book_lock::held_here(tavlen::app::book_lock::key(a)));

  tavlen::app::book_lock::release();
  EXPECT_TRUE(free_for_other(b));
  EXPECT_FALSE(tavlen::app::book_lock::held_here(tavlen::app::book_lock::key(b)));
}

TEST_F(BookLock, ABookHeldElsewhereIsRefusedByItsName) {
  struct Case {
    fs::path book;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {books_ / "A" / "A.tavlen",
       "“A” is already open in another Tavlen window. Switch to that window to keep writing in "
       "it."},
      {books_ / "A" / "My Novel.tavlen",
       "“My Novel” is already open in another Tavlen window. Switch to that window to keep "
       "writing in it."},
      {books_ / "A" / "",
       "This book is already open in another Tavlen window. Switch to that window to keep "
       "writing in it."},
  };
  for (const auto& c : cases) {
    int other = lock_as_other(c.book);
    ASSERT_GE(other, 0) << c.book;
    auto claim = tavlen::app::book_lock::ensure_book_free(c.book);
    ASSERT_FALSE(claim.ok()) << c.book;
    EXPECT_EQ(claim.error(), c.expected);
    ::close(other);
    // A lock left by a process that ended blocks nobody.
    EXPECT_TRUE(tavlen::app::book_lock::ensure_book_free(c.book).ok()) << c.book;
  }
}

TEST_F(BookLock, AFailingLockMachineryOpensTheBookUnlockedAndSaysSo) {
  // "open-books" cannot be made: a file stands in its place.
  fs::create_directories(data_ / "com.tavlen.app");
  std::ofstream(data_ / "com.tavlen.app" / "open-books").put('x');
  auto claim = tavlen::app::book_lock::ensure_book_free(books_ / "A" / "A.tavlen");
  ASSERT_TRUE(claim.ok()) << claim.error();
  EXPECT_FALSE(claim->file.is_open());
  EXPECT_EQ(claim->unlocked.rfind("Tavlen couldn't lock “A” for this window: the folder ", 0), 0u) << claim->unlocked;
}

TEST_F(BookLock, TheBookAskedForAtStartUpIsOpenedOnlyWhenItIsFree) {
  const fs::path book = books_ / "Start" / "Start.tavlen";
  fs::create_directories(book.parent_path());
  int other = lock_as_other(book);
  ASSERT_GE(other, 0);
  EXPECT_FALSE(tavlen::app::lifecycle::open_requested_book(book, {}).has_value());
  EXPECT_FALSE(fs::exists(book));
  ::close(other);

  auto db = tavlen::app::lifecycle::open_requested_book(book, {});
  ASSERT_TRUE(db.has_value());
  EXPECT_TRUE(tavlen::app::book_lock::held_here(tavlen::app::book_lock::key(book)));
  EXPECT_FALSE(free_for_other(book));
  // The root folders are made at once.
  auto count = db->prepare("SELECT COUNT(*) FROM documents WHERE doc_type = 'system_folder'");
  ASSERT_TRUE(count.ok());
  ASSERT_TRUE(count->step().value_or(false));
  EXPECT_EQ(count->int_at(0), 4);
}

}  // namespace book_lock_test
