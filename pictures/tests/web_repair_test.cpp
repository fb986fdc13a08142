// Web pictures: fetching by address against a loopback server, and the three-step repair of the
// Draft's web pictures.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "binder/document_body.h"
#include "common/digest.h"
#include "pictures/picture_sniff.h"
#include "pictures/tests/picture_fixtures.h"
#include "pictures/web_fetch.h"
#include "pictures/web_repair.h"

using namespace tavlen::pictures;
using namespace picture_fixtures;
using namespace std::chrono_literals;

namespace {

// Built on the first call and kept, so the bytes the server sends and the bytes a test hashes are
// the same object. The repair tests work out a stored file's name as the digest of png(), which
// would be fragile if each call encoded a new picture.
const std::string& png() {
  static const std::string bytes = make_picture("png");
  return bytes;
}
const std::string& jpeg() {
  static const std::string bytes = make_picture("jpg");
  return bytes;
}

// The path picks the answer, and it is compared whole, query included, except for the "/silent"
// family. Several routes pair a body with a wrong, empty or oddly written type on purpose, so
// changing a label here changes what the fetch test proves. A path that matches no branch gets no
// answer at all.
void routes(int fd, const std::string& path) {
  if (path == "/pic.png") answer(fd, "200 OK", "image/png", png());
  else if (path == "/photo") answer(fd, "200 OK", "image/JPEG; charset=x", jpeg());
  else if (path == "/mislabelled") answer(fd, "200 OK", "image/png", jpeg());
  else if (path == "/unlabelled") answer(fd, "200 OK", "", png());
  else if (path == "/photo.heic") answer(fd, "200 OK", "application/octet-stream", make_picture("heic"));
  else if (path == "/scan.tiff") answer(fd, "200 OK", "image/tiff", make_picture("tif"));
  else if (path == "/drawing.svg")
    answer(fd, "200 OK", "image/svg+xml", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)");
  else if (path == "/scripted.svg")
    answer(fd, "200 OK", "image/svg+xml",
           R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="4" height="4" onload="alert(1)">)svg"
           R"svg(<script>alert(2)</script><a xlink:href="javascript:alert(3)"><rect width="4" height="4"/></a></svg>)svg");
  else if (path == "/page") answer(fd, "200 OK", "text/html; charset=utf-8", "<!doctype html><html><body>Hi</body></html>");
  else if (path == "/html-with-svg")
    answer(fd, "200 OK", "image/svg+xml", "<!DOCTYPE html><html><body><svg></svg></body></html>");
  else if (path == "/missing") answer(fd, "404 Not Found", "text/plain", "gone");
  else if (path == "/slow.png") {
    std::this_thread::sleep_for(700ms);
    answer(fd, "200 OK", "image/png", png());
  } else if (path.starts_with("/silent")) {
    // Reads and drops whatever the client sends until recv returns 0 or an error, so the
    // connection stays open with no reply. The client has to give up by its own time limit, and
    // its hanging up is what ends this loop. Matching by prefix lets "/silent?n=1" and
    // "/silent?n=2" count as different addresses with the same behaviour.
    char buf[256];
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
  }
}

class WebPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // A proxy set in the environment could otherwise come between the fetch and the loopback
    // server. These changes last for the whole process, not just for one test.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::unsetenv(name);
    ::setenv("TAVLEN_ALLOW_LOCAL_FETCH", "1", 1);  // the pictures are served on 127.0.0.1
  }
  // GoogleTest builds a new fixture for each test, so each one starts with its own server and no
  // earlier requests. The refusal test needs this when it expects last_request() to be empty.
  tavlen::testing::LocalServer server{routes};
};

TEST_F(WebPictures, FetchChoosesTheTypeByContentAndRefusesWhatIsNoPicture) {
  struct Case {
    std::string path;
    std::string extension;  // "" when the fetch must fail
    std::string error;
  };
  const Case cases[] = {
      {"/pic.png", "png", ""},
      {"/photo", "jpg", ""},        // type cut at ";" and lower-cased
      {"/mislabelled", "jpg", ""},  // the body's real type wins over the label
      {"/unlabelled", "png", ""},
      {"/photo.heic", "jpg", ""},   // converted like an upload
      {"/scan.tiff", "png", ""},    // a decodable picture of another type becomes PNG
      {"/drawing.svg", "png", ""},  // drawn, as an imported drawing is
      {"/scripted.svg", "png", ""},
      {"/page", "", "That address didn't give a picture."},
      {"/html-with-svg", "", "That address didn't give a picture."},
      {"/missing", "", "Request failed: HTTP 404 Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto picture = fetch_picture(server.url(c.path));
    if (c.extension.empty()) {
      ASSERT_FALSE(picture);
      EXPECT_EQ(picture.error(), c.error);
      continue;
    }
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->extension, c.extension);
    // The bytes are sniffed as well as the extension, so a picture that was merely renamed fails.
    // For "/photo.heic" this shows that the body really became a JPEG.
    if (c.extension == "jpg") {
      EXPECT_EQ(sniff_mime_type(picture->bytes), "image/jpeg");
    } else if (c.extension == "png") {
      EXPECT_EQ(sniff_mime_type(picture->bytes), "image/png");
    }
  }
}

TEST_F(WebPictures, FetchChecksTheSchemeWithoutRegardToCaseAndTimesOutOnASilentServer) {
  EXPECT_EQ(fetch_picture("ftp://example.org/a.png").error(), "Only http/https URLs are supported");
  EXPECT_EQ(fetch_picture("file:///etc/passwd").error(), "Only http/https URLs are supported");
  std::string upper = server.url("/pic.png");
  upper.replace(0, 4, "HTTP");
  EXPECT_TRUE(fetch_picture(upper)) << "the scheme is compared without regard to case";

  // Starts from the options pictures normally use and shortens just the two time limits, so the
  // wait on "/silent" ends after about a second.
  tavlen::HttpOptions quick = picture_http_options();
  quick.connect_timeout = 1s;
  quick.total_timeout = 1s;
  auto silent = fetch_picture(server.url("/silent"), quick);
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), "The request timed out.");
}

// Parameters after ";" and letter case don't matter, and a type that names no known picture falls
// back to "png". The mapping only names an extension: "image/svg+xml" gives "svg" here, while a
// fetched drawing is turned into a PNG.
TEST(ContentTypes, NameTheStoredExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"image/jpeg", "jpg"}, {"IMAGE/JPEG", "jpg"}, {"image/jpeg; charset=x", "jpg"}, {"image/jpg", "jpg"},
      {"image/svg+xml", "svg"}, {"image/webp", "webp"}, {"image/gif", "gif"}, {"image/avif", "avif"},
      {"text/html", "png"}, {"", "png"}, {"image", "png"},
  };
  for (auto [type, ext] : cases) EXPECT_EQ(extension_for_content_type(type), ext) << type;
}

TEST_F(WebPictures, RepairStoresEachPictureOnceAndRewritesOnlyTheDraftDocumentsThatStillNameIt) {
  Project project;
  fs::path assets = project.folder / ".tavlen-assets";
  std::string pic = server.url("/pic.png"), missing = server.url("/missing");
  std::string one = project.add(project.roots.draft_id, body_with_image(pic), "One");
  std::string two = project.add(project.roots.draft_id, body_with_image(pic), "Two");
  std::string broken = project.add(project.roots.draft_id, body_with_image(missing), "Broken");
  std::string note = project.add(project.roots.notes_id, body_with_image(pic), "Note");
  // A footnote body, kept as JSON text inside the footnote's attributes.
  std::string footnote_body = body_with_image(pic);
  // The footnote's body is a string holding JSON, so its address sits one level deeper, inside
  // escaped text. Finding and rewriting it takes a second parse, which a walk over the outer nodes
  // alone would miss.
  tavlen::Json with_note = {{"type", "doc"},
                            {"content", {{{"type", "paragraph"},
                                          {"content", {{{"type", "footnoteRef"}, {"attrs", {{"noteContent", footnote_body}}}}}}}}}};
  std::string noted = project.add(project.roots.draft_id, with_note.dump(), "Footnoted");
  std::string later = project.add(project.roots.draft_id, body_with_image(pic), "Edited meanwhile");

  auto uses = find_web_pictures(*project.db);
  ASSERT_TRUE(uses) << uses.error();
  std::vector<std::pair<std::string, std::string>> found;
  for (const WebPictureUse& use : *uses) found.emplace_back(use.doc_id, use.url);
  // The search lists uses, not distinct addresses: pic appears four times, once for each document
  // that names it.
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {one, pic}, {two, pic}, {broken, missing}, {noted, pic}, {later, pic}}))
      << "Draft documents only, in book order";

  WebDownloads downloads = download_web_pictures(*uses, assets);
  std::string name = tavlen::sha256_hex(png()) + ".png";
  // Four uses of pic come down to one entry, from address to file name. The failed address has no
  // entry, so the rewrite has nothing to put in its place.
  EXPECT_EQ(downloads.stored, (std::map<std::string, std::string>{{pic, name}}));
  ASSERT_EQ(downloads.warnings.size(), 1u);
  EXPECT_EQ(downloads.warnings[0].url, missing);
  EXPECT_EQ(downloads.warnings[0].message, "Request failed: HTTP 404 Not Found");
  // Lists the whole folder, so a second copy or a leftover partial file would fail the test too.
  std::vector<fs::path> files{fs::directory_iterator(assets), fs::directory_iterator()};
  EXPECT_EQ(files, std::vector<fs::path>{assets / name});

  // The author removes the picture from one document while the download runs.
  ASSERT_TRUE(tavlen::binder::update_document_content(*project.db, later, R"({"type":"doc","content":[]})"));

  auto rewritten = rewrite_web_pictures(*project.db, downloads.stored);
  ASSERT_TRUE(rewritten) << rewritten.error();
  // The three are One, Two and Footnoted. Broken names an address that wasn't stored, and the last
  // document lost its picture after the search, so its newer text must survive.
  EXPECT_EQ(*rewritten, 3);
  EXPECT_EQ(project.content(one), tavlen::Json::parse(body_with_image(name)).dump());
  EXPECT_EQ(project.content(two), project.content(one));
  EXPECT_EQ(project.content(broken), tavlen::Json::parse(body_with_image(missing)).dump()) << "a failed picture stays an address";
  EXPECT_EQ(project.content(note), body_with_image(pic)) << "documents outside the Draft are left alone";
  EXPECT_NE(project.content(noted).find(name), std::string::npos);
  EXPECT_EQ(project.content(noted).find("/pic.png"), std::string::npos);
  EXPECT_EQ(project.content(later), R"({"type":"doc","content":[]})");

  auto again = find_web_pictures(*project.db);
  ASSERT_TRUE(again);
  ASSERT_EQ(again->size(), 1u);
  EXPECT_EQ((*again)[0].url, missing) << "only the failed picture is tried again";
}

TEST_F(WebPictures, ADamagedStoredCopyIsWrittenAgain) {
  Project project;
  fs::path assets = project.folder / ".tavlen-assets";
  std::string name = tavlen::sha256_hex(png()) + ".png";
  fs::create_directories(assets);
  { std::ofstream(assets / name, std::ios::binary) << "damaged"; }
  // The damaged file already has the right name, so a check that the file exists would wrongly
  // keep it. The document id can be made up because this step is given no database.
  auto downloads = download_web_pictures({{"id", server.url("/pic.png")}}, assets);
  EXPECT_TRUE(downloads.warnings.empty());
  EXPECT_EQ(tavlen::sha256_file_hex((assets / name).string()).value_or(""), tavlen::sha256_hex(png()));
}

TEST_F(WebPictures, ARepairOfSilentServersEndsWithinItsLimitsAndNamesEveryPictureLeftOut) {
  Project project;
  fs::path assets = project.folder / ".tavlen-assets";
  std::vector<WebPictureUse> uses;
  for (int i = 1; i <= 5; ++i) uses.push_back({"doc", server.url("/silent") + "?n=" + std::to_string(i)});
  WebRepairLimits limits;
  // The first picture stalls out at 1 s, inside the 1.5 s allowed for the whole run. Later ones
  // may meet either limit, so the loop accepts both messages for them.
  limits.deadline = 1500ms;
  limits.stall = 1s;
  limits.max_pictures = 3;
  WebDownloads downloads = download_web_pictures(uses, assets, limits);
  EXPECT_TRUE(downloads.stored.empty());
  ASSERT_EQ(downloads.warnings.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(downloads.warnings[i].url, uses[i].url);
    const std::string& why = downloads.warnings[i].message;
    // With max_pictures at 3, indexes 0 to 2 are tried and 3 and 4 are turned away by count.
    // Warnings keep the order of the uses.
    if (i >= 3) EXPECT_EQ(why, kRepairTooMany);
    else EXPECT_TRUE(why == "The request timed out." || why == kRepairOutOfTime) << why;
  }
  EXPECT_EQ(downloads.warnings[0].message, "The request timed out.") << "the first gives up when its server stalls";
}

TEST_F(WebPictures, AddressesOfThisComputerAreRefusedWithoutARequestUnlessTheTestsAllowThem) {
  ::unsetenv("TAVLEN_ALLOW_LOCAL_FETCH");
  auto refused = fetch_picture(server.url("/pic.png"));
  // If this stops the test early the variable stays unset, but SetUp sets it again before the next
  // test.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The address 127.0.0.1 leads to this computer or a local network, which cannot be fetched here.");
  EXPECT_EQ(server.last_request(), "") << "no request reached the server";
  ::setenv("TAVLEN_ALLOW_LOCAL_FETCH", "1", 1);
  // The same address now succeeds, so the refusal came from the address check and not from a
  // server that was down.
  EXPECT_TRUE(fetch_picture(server.url("/pic.png")));
  EXPECT_NE(server.last_request(), "");
}

}  // namespace
