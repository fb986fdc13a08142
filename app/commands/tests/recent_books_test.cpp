// Recent books read from real project files: titles, authors and covers, with their fallbacks.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <filesystem>

#include "app/commands/recent_books.h"
#include "app/commands/tests/temp_folder.h"
#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/json.h"
#include "project/database.h"
#include "project/project_settings.h"

namespace fs = std::filesystem;
using tavlen::app::recent_covers::read_recent_book;
using tavlen::Json;

namespace {

void start_vips() {
  // The function-local static runs VIPS_INIT once per process, at the first call, however many
  // tests write pictures. The comma expression drops its result and stores true.
  static bool started = (VIPS_INIT("tavlen-tests"), true);
  (void)started;
}

// Writes a picture of the given size; with four bands the fourth is a transparent alpha.
void write_picture(const fs::path& file, int width, int height, int bands = 3) {
  // libvips has to be started before its first operation, so each picture written goes through
  // here. The parent folders are made too, which lets a test name a file such as
  // .tavlen-assets/cover.png without preparing its folder.
  start_vips();
  fs::create_directories(file.parent_path());
  VipsImage* image = nullptr;
  // All pixels are zero in every band, so a fourth band read as alpha means fully transparent. The
  // nullptr ends the list of optional arguments.
  ASSERT_EQ(vips_black(&image, width, height, "bands", bands, nullptr), 0);
  VipsImage* typed = nullptr;
  // vips_black tags a picture of several bands as plain multiband data. The copy is tagged sRGB,
  // so that the first three bands are colour and the fourth is alpha. It holds its own reference
  // to the source, which is why the source can be released next.
  ASSERT_EQ(vips_copy(image, &typed, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr), 0);
  g_object_unref(image);
  // libvips picks the format from the file name's suffix, so a name in .png gives a PNG. A failed
  // ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(vips_image_write_to_file(typed, file.c_str(), nullptr), 0) << vips_error_buffer();
  g_object_unref(typed);
}

struct Decoded {
  int width = 0, height = 0, bands = 0;
  bool jpeg = false;
};

// A text without the JPEG prefix, or with bad Base64, gives an all-zero result. Bytes that start
// like a JPEG but do not decode give jpeg = true with sizes of 0, so a test should check both.
Decoded decode_cover(const std::string& data_url) {
  const std::string prefix = "data:image/jpeg;base64,";
  Decoded out;
  if (data_url.rfind(prefix, 0) != 0) return out;
  auto bytes = tavlen::base64_decode(data_url.substr(prefix.size()));
  if (!bytes) return out;
  // The marker bytes are compared by hand because libvips detects the format itself and would load
  // a PNG under the JPEG prefix just as well.
  out.jpeg = bytes->size() > 2 && (*bytes)[0] == '\xff' && (*bytes)[1] == '\xd8';
  // The image reads from this buffer without copying it, so bytes must outlive it; the image is
  // released below while bytes is still in scope.
  VipsImage* image = vips_image_new_from_buffer(bytes->data(), bytes->size(), "", nullptr);
  if (!image) return out;
  out.width = vips_image_get_width(image);
  out.height = vips_image_get_height(image);
  out.bands = vips_image_get_bands(image);
  g_object_unref(image);
  return out;
}

// A real project file, made by the project database itself, with the rows a test needs.
struct Book {
  fs::path folder;
  fs::path file;
  // The connection stays open as long as the Book lives, so read_recent_book reads a file that is
  // still open here.
  tavlen::project::Database db;

  static Book create(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    fs::path file = folder / (name + ".tavlen");
    auto db = tavlen::project::Database::open(file, {});
    EXPECT_TRUE(db.ok()) << db.error();
    return Book{folder, file, std::move(*db)};
  }
  void set_style(const Json& style) {
    ASSERT_TRUE(tavlen::project::write_project_setting(db, "project_style", style.dump()).ok());
  }
  // Stores the text as it stands, so a test can save a style that is not JSON; set_style can only
  // write well-formed JSON.
  void set_style_text(const std::string& text) {
    ASSERT_TRUE(tavlen::project::write_project_setting(db, "project_style", text).ok());
  }
  void add_document(const std::string& id, const std::optional<std::string>& parent,
                    const std::string& doc_type, int position,
                    const std::optional<std::string>& title_image,
                    const std::optional<std::string>& system_role = std::nullopt) {
    // ?1 is bound once and used twice, so the id is also the document's name. The system role is
    // ?5 and the title image ?6, the reverse of the order of this method's parameters.
    auto st = db.prepare(
        "INSERT INTO documents (id, parent_id, name, doc_type, position, created_at, updated_at,"
        " system_role, title_image_path) VALUES (?1, ?2, ?1, ?3, ?4, 'now', 'now', ?5, ?6)");
    ASSERT_TRUE(st.ok()) << st.error();
    st->bind_text(1, id).bind_optional_text(2, parent).bind_text(3, doc_type);
    st->bind_int(4, position).bind_optional_text(5, system_role);
    st->bind_optional_text(6, title_image);
    auto ran = st->run();
    ASSERT_TRUE(ran.ok()) << ran.error();
  }
};

Json style_with(const Json& metadata) { return Json{{"book_metadata", metadata}}; }

}  // namespace

TEST(RecentBooks, TitleAuthorAndCoverFromTheStyle) {
  TempFolder root;
  Book book = Book::create(root.path / "Novel", "Novel");
  // The spaces around the title check that it is trimmed.
  book.set_style(style_with(
      {{"title", "  The Long Road "}, {"author", "Ann Writer"}, {"cover_image_path", "cover.png"}}));
  write_picture(book.folder / ".tavlen-assets/cover.png", 1000, 1500);

  // Asked by the project file and by the book's folder (as the recent list stores it).
  for (const std::string& asked : {book.file.string(), book.folder.string() + "/"}) {
    auto card = read_recent_book(asked);
    EXPECT_EQ(card.path, asked);
    EXPECT_EQ(card.title, "The Long Road");
    EXPECT_EQ(card.author, "Ann Writer");
    EXPECT_EQ(card.source, "cover");
    ASSERT_TRUE(card.cover.has_value()) << asked;
    Decoded cover = decode_cover(*card.cover);
    EXPECT_TRUE(cover.jpeg);
    // 1500 pixels shrink to 360 by a factor of 0.24, and 1000 × 0.24 = 240.
    EXPECT_EQ(cover.width, 240);
    EXPECT_EQ(cover.height, 360);
  }

  Json card = read_recent_book(book.file.string());
  std::vector<std::string> keys;
  for (auto& [key, value] : card.items()) keys.push_back(key);
  // Comparing whole vectors checks the order of the keys as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "title", "author", "cover", "source"}));
}

TEST(RecentBooks, CoversAreScaledToAtMost360PixelsHighAndMadeOpaque) {
  TempFolder root;
  // A picture up to 360 high keeps its size whatever its width, as 4000x300 does. A higher one is
  // fitted into 720x360 with its proportions kept: 3000x400 is bound by its width, 720 / 3000 =
  // 0.24, and 400 × 0.24 = 96. 1x5000 would become 0.07 pixels wide and is held at 1.
  struct Case {
    int width, height, bands;
    int out_width, out_height;
  } cases[] = {
      {1000, 1500, 3, 240, 360}, {3000, 400, 3, 720, 96}, {4000, 300, 3, 4000, 300},
      {200, 360, 3, 200, 360},   {300, 301, 4, 300, 301}, {700, 1400, 4, 180, 360},
      {1, 5000, 3, 1, 360},
  };
  Book book = Book::create(root.path / "Sizes", "Sizes");
  book.set_style(style_with({{"cover_image_path", "cover.png"}}));
  for (const auto& c : cases) {
    std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    // Each round overwrites the same file, so the card has to follow the picture now on disk and
    // not one read earlier.
    write_picture(book.folder / ".tavlen-assets/cover.png", c.width, c.height, c.bands);
    auto card = read_recent_book(book.file.string());
    ASSERT_TRUE(card.cover.has_value()) << name;
    Decoded cover = decode_cover(*card.cover);
    EXPECT_TRUE(cover.jpeg) << name;
    EXPECT_EQ(cover.width, c.out_width) << name;
    EXPECT_EQ(cover.height, c.out_height) << name;
    // The four-band cases must come out with three bands too, since JPEG has no alpha.
    EXPECT_EQ(cover.bands, 3) << name;
  }
}

TEST(RecentBooks, FallsBackToTheFirstTitlePageOutsideTheTrash) {
  TempFolder root;
  Book book = Book::create(root.path / "Atlas", "Atlas");
  // Each field fails in its own way: a blank title, an author that is not text, and a cover file
  // that does not exist, which sends the search on to the title pages.
  book.set_style(style_with({{"title", "   "}, {"author", 42}, {"cover_image_path", "gone.png"}}));
  // "trashed" is out as a direct child of the Trash, "no-picture" for its empty image path, and
  // "chapter" for its type, although all three have lower positions. That leaves "nested" at 5 and
  // "later" at 7.
  book.add_document("trash", std::nullopt, "system_folder", 3, std::nullopt, "trash");
  book.add_document("in-trash-folder", "trash", "folder", 0, std::nullopt);
  book.add_document("trashed", "trash", "title_page", 0, "trashed.png");
  book.add_document("no-picture", std::nullopt, "title_page", 1, "");
  book.add_document("nested", "in-trash-folder", "title_page", 5, "nested.png");
  book.add_document("later", std::nullopt, "title_page", 7, "later.png");
  book.add_document("chapter", std::nullopt, "chapter", 0, "chapter.png");
  for (const char* name : {"trashed.png", "nested.png", "later.png", "chapter.png"}) {
    write_picture(book.folder / "images" / name, 10, 20);
  }

  auto card = read_recent_book(book.file.string());
  EXPECT_EQ(card.title, "Atlas");  // a blank title falls back to the file name
  EXPECT_EQ(card.author, "");      // a number is no author
  EXPECT_EQ(card.source, "title_page");
  ASSERT_TRUE(card.cover.has_value());
  // All the pictures are 10x20, so the height shows only that one was read unscaled. Which page it
  // came from is shown by removing nested.png below.
  EXPECT_EQ(decode_cover(*card.cover).height, 20);

  // Only the lowest position counts: the nested page (in a folder inside the Trash, not directly
  // in it) comes first; without a picture file on disk there is no cover at all.
  fs::remove(book.folder / "images/nested.png");
  auto without = read_recent_book(book.file.string());
  EXPECT_EQ(without.cover, std::nullopt);
  EXPECT_EQ(without.source, "");
}

TEST(RecentBooks, MissingAndForeignFilesGiveTheFileNameOnly) {
  TempFolder root;
  fs::create_directories(root.path / "Foreign");
  ASSERT_TRUE(tavlen::write_file_atomic(root.path / "Foreign/Foreign.tavlen", "not a database"));
  Book broken = Book::create(root.path / "Broken", "Broken");
  // A real database whose style does not parse: the title comes from the file name.
  broken.set_style_text("{not json");
  Book undecodable = Book::create(root.path / "Odd", "Odd");
  undecodable.set_style(style_with({{"title", "Odd One"}, {"cover_image_path", "cover.png"}}));
  // The file named as the cover holds text, not a picture. The card loses only its cover and keeps
  // the title from the style.
  ASSERT_TRUE(tavlen::write_file_atomic(undecodable.folder / "Images/cover.png", "no picture"));

  // Without a readable title, the last part of the path is used, minus its extension. A closing
  // slash is ignored, and a folder's name is cut as well, so "Empty folder.v2" gives "Empty
  // folder".
  struct Case {
    std::string path;
    std::string title;
  } cases[] = {
      {(root.path / "Deleted/Deleted.tavlen").string(), "Deleted"},
      {(root.path / "Deleted").string() + "/", "Deleted"},
      {(root.path / "Foreign").string(), "Foreign"},
      {broken.file.string(), "Broken"},
      {undecodable.file.string(), "Odd One"},
      {(root.path / "Empty folder.v2").string(), "Empty folder"},
      {"", ""},
  };
  // The table above holds only the path, so making the folder here is early enough for the loop.
  fs::create_directories(root.path / "Empty folder.v2");
  for (const auto& c : cases) {
    auto card = read_recent_book(c.path);
    EXPECT_EQ(card.path, c.path);
    EXPECT_EQ(card.title, c.title) << c.path;
    EXPECT_EQ(card.author, "") << c.path;
    EXPECT_EQ(card.cover, std::nullopt) << c.path;
    EXPECT_EQ(card.source, "") << c.path;
  }

  // The command answers one card per path, in the order asked.
  auto cards = tavlen::app::recent_covers::get_recent_books({undecodable.file.string(), cases[0].path});
  // A deleted book still gets its card. The size is asserted because the lines below index into
  // the vector.
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].title, "Odd One");
  EXPECT_EQ(cards[1].title, "Deleted");
}
