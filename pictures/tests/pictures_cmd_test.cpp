// The picture commands as the interface calls them, through one tavlen-cmd process on a new book.
#include <gtest/gtest.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/json.h"
#include "common/tests/local_http_server.h"
#include "common/text.h"
#include "pictures/picture_sniff.h"
#include "pictures/tests/picture_fixtures.h"
#include "testing/cmd_session.h"
#include "testing/epubcheck.h"

namespace fs = std::filesystem;
using tavlen::Json;
using picture_fixtures::answer;
using picture_fixtures::body_with_image;
using picture_fixtures::make_picture;

namespace {

// The pictures of these tests are served on 127.0.0.1, which the address guard allows only here.
struct LocalSandbox : tavlen::testing::CmdSandbox {
  LocalSandbox() : CmdSandbox("pictures") { extra_environment.push_back("TAVLEN_ALLOW_LOCAL_FETCH=1"); }
};
struct Cmd : LocalSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A new book open in the session; answers its folder.
struct Book {
  Json created;
  fs::path folder;
  explicit Book(Cmd& cmd) : created(cmd.ok("create_project", {{"name", "Pictures"}, {"parentDir", cmd.books}})) {
    folder = fs::path(created["dbPath"].get<std::string>()).parent_path();
  }
  fs::path assets() const { return folder / ".tavlen-assets"; }
  std::string draft() const { return created["draftId"]; }
};

std::string chapter(Cmd& cmd, const std::string& parent, const std::string& name, const std::string& body) {
  Json doc = cmd.ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", "chapter"}, {"position", 99}});
  std::string id = doc["id"];
  cmd.ok("update_document_content", {{"id", id}, {"content", body}});
  return id;
}

std::size_t occurrences(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(PicturesCmd, UploadsAreStoredByContentWithTheirFirstName) {
  Cmd cmd;
  Book book(cmd);
  std::string png = make_picture("png");
  fs::path in = cmd.root / "in";
  write(in / "sea-view.png", png);
  write(in / "other name.png", png);
  std::string name = cmd.ok("upload_image", {{"sourcePath", (in / "sea-view.png").string()}});
  EXPECT_EQ(name, tavlen::sha256_hex(png) + ".png");
  EXPECT_EQ(cmd.ok("upload_image", {{"sourcePath", (in / "other name.png").string()}}), name);
  EXPECT_EQ(cmd.ok("get_image_names"), (Json{{name, "sea view"}}));
  EXPECT_EQ(cmd.ok("list_images"), Json::array({name}));

  write(in / "photo.JPEG", make_picture("jpg"));
  write(in / "noextension", make_picture("png", 3, 3));
  write(in / "phone.heic", make_picture("heic"));
  EXPECT_TRUE(cmd.ok("upload_image", {{"sourcePath", (in / "photo.JPEG").string()}}).get<std::string>().ends_with(".jpeg"));
  EXPECT_TRUE(cmd.ok("upload_image", {{"sourcePath", (in / "noextension").string()}}).get<std::string>().ends_with(".png"));
  std::string heic = cmd.ok("upload_image", {{"sourcePath", (in / "phone.heic").string()}});
  ASSERT_TRUE(heic.ends_with(".jpg"));
  EXPECT_EQ(tavlen::pictures::sniff_mime_type(tavlen::read_file(book.assets() / heic).value_or("")), "image/jpeg");
  EXPECT_EQ(cmd.error("upload_image", {{"sourcePath", (in / "scan.bmp").string()}}), "Unsupported image format: .bmp");

  Json bytes = Json::array();
  for (unsigned char c : png) bytes.push_back(c);
  EXPECT_EQ(cmd.ok("upload_image_bytes", {{"bytes", bytes}, {"extension", ".PNG"}}), name);
  EXPECT_EQ(cmd.error("paste_clipboard_image"),
            "The clipboard contents were not available in the requested format or the clipboard is empty.");

  EXPECT_EQ(cmd.ok("project_images_exist", {{"filenames", {"", "missing.png", name}}}), Json::array({false, false, true}));
  for (const char* bad : {"..", "a/b.png", "a\\b.png", ""})
    EXPECT_EQ(cmd.error("open_project_image", {{"name", bad}, {"reveal", false}}), "Not an image in this project") << bad;
  EXPECT_EQ(cmd.ok("get_image_path", {{"filename", name}}), (book.assets() / name).string());
  EXPECT_EQ(cmd.ok("delete_image", {{"filename", name}}), nullptr);
  EXPECT_FALSE(cmd.ok("get_image_names").contains(name));
  EXPECT_FALSE(fs::exists(book.assets() / name));
}

// A picture is stored under the extension of the format its bytes show, whatever its file was
// called, on every road a picture takes into the store: a PNG saved as "photo.jpg" is stored as
// PNG, so that the print writer and the page preview, which pick their decoder by the name, read
// it. A JPEG keeps "jpeg" where it was called so; TIFF and BMP bytes under a storable name are
// refused with a sentence that says so.
TEST(PicturesCmd, APictureIsStoredByTheFormatItsBytesShow) {
  Cmd cmd;
  Book book(cmd);
  const std::string png = make_picture("png", 5, 4), jpeg = make_picture("jpg"), gif = make_picture("gif");
  // One grey pixel in a BMP of the Windows info header.
  const std::string bmp = std::string("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 30) +
                          std::string(24, '\0') + std::string("\x80\x80\x80\0", 4);
  const std::string chapter_id =
      cmd.ok("create_document", {{"parentId", book.draft()}, {"name", "One"}, {"docType", "chapter"}, {"position", 9}})["id"];
  struct Case {
    const char* command;  // upload_image, upload_image_bytes, upload_document_title_image, set_bg_image
    const char* file;     // the file's name, or the extension sent with the bytes
    std::string bytes;
    std::string answer;   // the stored name's extension, or the error
  };
  const Case cases[] = {
      {"upload_image", "photo.jpg", png, ".png"},
      {"upload_image", "photo.png", jpeg, ".jpg"},
      {"upload_image", "photo.jpeg", jpeg, ".jpeg"},
      {"upload_image", "moving.webp", gif, ".gif"},
      {"upload_image_bytes", "jpg", png, ".png"},
      {"upload_document_title_image", "cover", jpeg, ".jpg"},
      {"upload_document_title_image", "cover.gif", png, ".png"},
      {"set_bg_image", "paper.jpg", png, ".png"},
      {"upload_image", "scan.png", bmp,
       "This file holds a BMP picture, which a book does not keep. Save it as PNG or JPEG and add that instead."},
  };
  for (const auto& c : cases) {
    const std::string command = c.command;
    Json args;
    if (command == "upload_image_bytes") {
      Json bytes = Json::array();
      for (unsigned char byte : c.bytes) bytes.push_back(byte);
      args = {{"bytes", bytes}, {"extension", c.file}};
    } else {
      const fs::path file = cmd.root / "in" / c.file;
      write(file, c.bytes);
      args = {{"sourcePath", file.string()}};
      if (command == "upload_document_title_image") args["documentId"] = chapter_id;
    }
    Json answered = cmd.call(command, args);
    if (!c.answer.starts_with(".")) {
      EXPECT_EQ(answered.value("error", ""), c.answer) << c.command << " " << c.file;
      continue;
    }
    ASSERT_TRUE(answered.contains("ok")) << c.command << " " << c.file << ": " << answered.dump();
    // The background is kept beside the application's settings, and answered by its path.
    const fs::path answered_path = answered["ok"].get<std::string>();
    const std::string stored = answered_path.filename().string();
    EXPECT_EQ(stored, tavlen::sha256_hex(c.bytes) + c.answer) << c.command << " " << c.file;
    // The type libmagic reads from the stored bytes agrees with the name.
    const fs::path file = answered_path.is_absolute() ? answered_path : book.assets() / stored;
    const std::string mime = tavlen::pictures::sniff_mime_type(tavlen::read_file(file).value_or(""));
    EXPECT_EQ(mime, c.answer == ".png" ? "image/png" : c.answer == ".gif" ? "image/gif" : "image/jpeg") << stored;
  }
}

TEST(PicturesCmd, OlderFoldersMoveOnTheFirstPictureCommandAndLogOnce) {
  Cmd cmd;
  Book book(cmd);
  write(book.folder / "Images" / "one.png", make_picture("png", 2, 2));
  write(book.folder / "Images" / "two.jpg", make_picture("jpg"));
  write(book.folder / "Images" / "three.gif", "GIF89a");
  std::string good = make_picture("png", 5, 5);
  std::string hashed = tavlen::sha256_hex(good) + ".png";
  EXPECT_EQ(cmd.ok("list_images"), Json::array({"one.png", "three.gif", "two.jpg"}));
  EXPECT_EQ(cmd.ok("list_images"), Json::array({"one.png", "three.gif", "two.jpg"}));
  EXPECT_FALSE(fs::exists(book.folder / "Images" / "one.png"));

  write(book.assets() / hashed, "damaged");
  write(book.folder / "images" / hashed, good);
  cmd.ok("get_images_dir_path");
  EXPECT_EQ(tavlen::read_file(book.assets() / hashed).value_or(""), good);
  EXPECT_FALSE(fs::exists(book.folder / "images" / hashed));

  std::string log = tavlen::read_file(cmd.data / "com.tavlen.app" / "logs" / "app.log").value_or("");
  EXPECT_EQ(occurrences(log, "[assets] migrated 3 image(s) into .tavlen-assets"), 1u) << log;
  EXPECT_EQ(occurrences(log, "[assets] migrated 1 image(s) into .tavlen-assets"), 1u) << log;
}

TEST(PicturesCmd, WebPicturesAreFetchedCheckedCleanedAndRepaired) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::unsetenv(name);
  std::string jpeg = make_picture("jpg");
  std::string png = make_picture("png", 7, 7);
  tavlen::testing::LocalServer server([&](int fd, const std::string& path) {
    if (path == "/photos/old-harbour_map.jpg?size=large") answer(fd, "200 OK", "image/JPEG; charset=x", jpeg);
    else if (path == "/shared.png") answer(fd, "200 OK", "image/png", png);
    else if (path == "/page") answer(fd, "200 OK", "text/html", "<!doctype html><html><body>Hello</body></html>");
    else answer(fd, "404 Not Found", "text/plain", "no");
  });
  Cmd cmd;
  // No book open: nothing to repair, and no error.
  EXPECT_EQ(cmd.ok("repair_external_images_cmd"), Json::array());
  Book book(cmd);

  std::string fetched = cmd.ok("fetch_and_upload_image", {{"url", server.url("/photos/old-harbour_map.jpg?size=large")}});
  EXPECT_EQ(fetched, tavlen::sha256_hex(jpeg) + ".jpg");
  EXPECT_EQ(cmd.ok("get_image_names"), (Json{{fetched, "old harbour map"}}));
  EXPECT_EQ(cmd.error("fetch_and_upload_image", {{"url", server.url("/page")}}), "That address didn't give a picture.");
  EXPECT_EQ(cmd.error("fetch_and_upload_image", {{"url", server.url("/gone.png")}}), "Request failed: HTTP 404 Not Found");
  EXPECT_EQ(cmd.error("fetch_and_upload_image", {{"url", "ftp://example.org/a.png"}}), "Only http/https URLs are supported");
  EXPECT_EQ(cmd.ok("list_images"), Json::array({fetched}));

  // The fetched picture is used by no document: the clean-up removes it and its name, once.
  EXPECT_EQ(cmd.ok("cleanup_orphaned_images"), 1);
  EXPECT_EQ(cmd.ok("get_image_names"), Json::object());
  EXPECT_EQ(cmd.ok("cleanup_orphaned_images"), 0);

  std::string shared = server.url("/shared.png"), missing = server.url("/missing.png");
  std::string one = chapter(cmd, book.draft(), "One", body_with_image(shared));
  std::string two = chapter(cmd, book.draft(), "Two", body_with_image(shared));
  std::string three = chapter(cmd, book.draft(), "Three", body_with_image(missing));
  Json warnings = cmd.ok("repair_external_images_cmd");
  ASSERT_EQ(warnings.size(), 1u) << warnings;
  EXPECT_EQ(warnings[0]["kind"], "image");
  EXPECT_EQ(warnings[0]["doc_id"], three);
  EXPECT_NE(warnings[0]["message"].get<std::string>().find("HTTP 404"), std::string::npos);
  std::string stored = tavlen::sha256_hex(png) + ".png";
  for (const std::string& id : {one, two})
    EXPECT_EQ(cmd.ok("get_document_content", {{"id", id}}), Json::parse(body_with_image(stored)).dump());
  EXPECT_EQ(cmd.ok("list_images"), Json::array({stored}));
  EXPECT_EQ(cmd.ok("cleanup_orphaned_images"), 0) << "the repaired picture is in use";
}

// A codex entry's gallery is stored as the interface stores it: text under "media" holding a JSON
// list of names, or one name. The clean-up keeps every picture it names.
// Without the tests' switch, a picture on this computer is refused before any request, by the
// paste's fetch, the repair and the export alike.
TEST(PicturesCmd, WebPicturesOnThisComputerAreRefusedWithoutARequest) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::unsetenv(name);
  std::atomic<int> requests{0};
  tavlen::testing::LocalServer server([&](int fd, const std::string&) {
    ++requests;
    answer(fd, "200 OK", "image/png", make_picture("png"));
  });
  tavlen::testing::SandboxSession cmd("pictures-guarded");
  cmd.ok("create_project", {{"name", "Guarded"}, {"parentDir", cmd.books}});
  const std::string address = server.url("/router?reboot=1");
  EXPECT_EQ(cmd.error("fetch_and_upload_image", {{"url", address}}),
            "The address 127.0.0.1 leads to this computer or a local network, which cannot be fetched here.");
  std::string draft = cmd.ok("get_system_folder_ids")["draftId"];
  std::string doc = cmd.ok("create_document", {{"parentId", draft}, {"name", "Local"}, {"docType", "chapter"}, {"position", 0}})["id"];
  cmd.ok("update_document_content", {{"id", doc}, {"content", body_with_image(address)}});
  Json warnings = cmd.ok("repair_external_images_cmd");
  ASSERT_EQ(warnings.size(), 1u) << warnings;
  EXPECT_NE(warnings[0]["message"].get<std::string>().find("leads to this computer"), std::string::npos) << warnings;
  const fs::path output = fs::path(cmd.books) / "Guarded.docx";
  Json exported = cmd.ok("compile_document", {{"request", {{"format", "docx"}, {"target", "generic"}, {"output_path", output.string()}}}});
  EXPECT_NE(exported.dump().find("leads to this computer"), std::string::npos) << exported;
  EXPECT_EQ(requests.load(), 0) << "the server saw no request";
  EXPECT_EQ(cmd.ok("get_document_content", {{"id", doc}}), Json::parse(body_with_image(address)).dump());
}

// A web picture that answers 404 is warned of once in an export's result, with the reason and what
// fits it: the export after the dialog's check repeats the check's reason; one the author chose not
// to wait for says so; one the server would give is fetched by the next export.
TEST(PicturesCmd, AWebPictureNotFetchedIsWarnedOfOnceInTheExport) {
  tavlen::testing::LocalServer server([&](int fd, const std::string&) { answer(fd, "404 Not Found", "text/plain", "gone"); });
  Cmd cmd;
  Book book(cmd);
  const std::string gone = server.url("/gone.png");
  const std::string doc = chapter(cmd, book.draft(), "Harbour", body_with_image(gone));
  const Json checked = cmd.ok("repair_external_images_cmd");
  ASSERT_EQ(checked.size(), 1u) << checked;
  const std::string reason = "Request failed: HTTP 404 Not Found";
  EXPECT_EQ(checked[0]["url"], gone);
  EXPECT_EQ(checked[0]["reason"], reason);
  const std::string not_found = "In \"Harbour\": image could not be downloaded (" + gone + ": " + reason +
                                "). Check the picture's address in a browser, or delete it and insert the picture from a file.";
  EXPECT_EQ(checked[0]["message"], not_found);
  const std::string skipped = "In \"Harbour\": the picture " + gone +
                              " was left out, as the export went on without the web pictures. Export again and wait for them to bring it in.";
  struct Case {
    const char* name;
    Json options;
    std::string said;
  } cases[] = {
      {"plain Export, fetching again", Json::object(), not_found},
      {"plain Export after the check", {{"skip_web_pictures", true}, {"web_picture_failures", {{gone, reason}}}}, not_found},
      {"Export without the web pictures", {{"skip_web_pictures", true}}, skipped},
  };
  for (const char* format : {"epub", "pdf", "docx"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format) + ", " + c.name);
      const fs::path out = cmd.books / (std::string("Harbour.") + format);
      const Json warnings = cmd.ok("compile_document", {{"request", {{"format", format}, {"target", "generic"}, {"output_path", out.string()},
                                                                    {"options", c.options},
                                                                    {"metadata", {{"title", "Harbour"}, {"language", "en"}}}}}});
      Json pictures = Json::array();
      for (const Json& warning : warnings)
        if (warning["kind"] == "image") pictures.push_back(warning);
      EXPECT_EQ(pictures, Json::array({Json{{"kind", "image"}, {"message", c.said}, {"doc_id", doc}}})) << warnings;
    }
  }
}

// A drawing from the web with a script, an onload handler and a javascript: link, by the paste's
// fetch and by the export's own fetch of a picture still on the web: the e-book passes EPUBCheck,
// which fails one that carries scripts it does not declare.
TEST(PicturesCmd, AnEBookWithAScriptedDrawingFromTheWebPassesEpubcheck) {
  const std::string scripted =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="40" height="20" onload="alert(1)">)svg"
      R"svg(<script>alert(2)</script><a xlink:href="javascript:alert(3)"><rect width="40" height="20" fill="teal"/></a></svg>)svg";
  tavlen::testing::LocalServer server([&](int fd, const std::string&) { answer(fd, "200 OK", "image/svg+xml", scripted); });
  Cmd cmd;
  Book book(cmd);
  const std::string pasted = cmd.ok("fetch_and_upload_image", {{"url", server.url("/pasted.svg")}});
  EXPECT_TRUE(pasted.ends_with(".png")) << pasted;
  chapter(cmd, book.draft(), "Pasted", body_with_image(pasted));
  chapter(cmd, book.draft(), "Linked", body_with_image(server.url("/linked.svg")));
  const fs::path out = cmd.books / "Scripted.epub";
  cmd.ok("compile_document", {{"request", {{"format", "epub"}, {"target", "generic"}, {"output_path", out.string()},
                                           {"metadata", {{"title", "Harbour"}, {"author", "Ann"}, {"language", "en"}}}}}});
  EXPECT_EQ(tavlen::testing::epubcheck_verdict(out), "");
  EXPECT_EQ(server.requests(), 2);
}

// Through the system's proxy (one of the test's own on 127.0.0.1) the guard judges where a
// request goes, not the proxy the author chose: a picture on a public name is fetched through it
// and stored; a local destination is refused before the proxy hears of it; a host that no_proxy
// lists is asked directly.
TEST(PicturesCmd, ThroughTheSystemsProxyTheDestinationIsJudgedAndNotTheProxy) {
  tavlen::testing::LocalServer proxy([&](int fd, const std::string& target) {
    if (target.ends_with("/moved")) tavlen::testing::send_all(fd, tavlen::testing::reply("302 Found", "Location: http://10.1.2.3/a.png\r\n", ""));
    else answer(fd, "200 OK", "image/png", make_picture("png"));
  });
  tavlen::testing::CmdSandbox box("pictures-proxy");
  box.extra_environment = {"http_proxy=" + proxy.url(""), "no_proxy=.direct.example"};
  tavlen::testing::CmdSession cmd(box);
  cmd.ok("create_project", {{"name", "Proxied"}, {"parentDir", box.books}});
  const std::string stored = cmd.ok("fetch_and_upload_image", {{"url", "http://pub.example/harbour.png"}});
  EXPECT_TRUE(proxy.last_request().starts_with("GET http://pub.example/harbour.png HTTP/1.1\r\n")) << proxy.last_request();
  EXPECT_EQ(cmd.ok("list_images"), Json::array({stored}));

  const std::pair<std::string, std::string> refused[] = {
      {"http://127.0.0.1:9/a.png", "127.0.0.1"},     {"http://10.1.2.3/a.png", "10.1.2.3"},
      {"http://[::1]/a.png", "[::1]"},               {"http://[fec0::1]/a.png", "[fec0::1]"},
      {"http://localhost:9/a.png", "localhost"},     {"http://printer.localhost/a.png", "printer.localhost"},
  };
  for (const auto& [url, named] : refused)
    EXPECT_EQ(cmd.error("fetch_and_upload_image", {{"url", url}}),
              "The address " + named + " leads to this computer or a local network, which cannot be fetched here.")
        << url;
  EXPECT_EQ(cmd.error("fetch_and_upload_image", {{"url", "http://shop.direct.example/a.png"}}),
            "Could not find the server shop.direct.example.");
  EXPECT_EQ(proxy.requests(), 1) << "the proxy heard only of the public picture";
  // A redirect to a local address is refused before the proxy is asked for it.
  EXPECT_EQ(cmd.error("fetch_and_upload_image", {{"url", "http://pub.example/moved"}}),
            "The address 10.1.2.3 leads to this computer or a local network, which cannot be fetched here.");
  EXPECT_EQ(proxy.requests(), 2);
}

TEST(PicturesCmd, TheCleanUpKeepsTheCodexGalleries) {
  Cmd cmd;
  Book book(cmd);
  fs::path in = cmd.root / "in";
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) {
    write(in / ("p" + std::to_string(i) + ".png"), make_picture("png", 2 + i, 2));
    names.push_back(cmd.ok("upload_image", {{"sourcePath", (in / ("p" + std::to_string(i) + ".png")).string()}}));
  }
  const std::string& portrait = names[0];
  const struct {
    std::string entry;
    std::string media;
  } galleries[] = {
      {"Ann", Json::array({names[1], names[2]}).dump()},  // as the entry page writes it
      {"Bea", Json(names[3]).dump()},                     // one name as a JSON text
      {"Cal", names[4]},                                  // one name as it is
  };
  for (const auto& gallery : galleries) {
    std::string id = cmd.ok("create_codex_entry", {{"entryType", "character"}, {"name", gallery.entry}})["id"];
    cmd.ok("update_codex_entry", {{"id", id}, {"name", gallery.entry}, {"aliases", "[]"},
                                  {"portraitPath", gallery.entry == "Ann" ? Json(portrait) : Json(nullptr)},
                                  {"fields", Json{{"media", gallery.media}}.dump()}});
  }
  EXPECT_EQ(cmd.ok("cleanup_orphaned_images"), 0);
  for (const std::string& name : names) EXPECT_TRUE(fs::exists(book.assets() / name)) << name;
}

// A drawing with the SVG 1.1 document type that drawing programs write is stored without that
// declaration, whose DTD nothing ever loads; one that declares its own subset or entities is
// refused. An import reads its drawings by the same rule.
TEST(PicturesCmd, DrawingsWithABareDocumentTypeAreStoredWithoutIt) {
  Cmd cmd;
  Book book(cmd);
  const std::string drawing =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10"/></svg>)";
  const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::pair<std::string, bool> cases[] = {
      {prolog + R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)" "\n" +
           drawing,
       true},
      {prolog + "<!DOCTYPE svg SYSTEM 'svg11.dtd' >\n" + drawing, true},
      {"<!doctype svg>" + drawing, true},
      {prolog + R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "svg11.dtd" [<!ATTLIST svg width CDATA "5">]>)" + drawing,
       false},
      {prolog + "<!DOCTYPE svg [<!ENTITY e \"x\">]>" + drawing, false},
      {prolog + "<!DOCTYPE svg SYSTEM \"svg11.dtd\">\n<!ENTITY e \"x\">" + drawing, false},
      {prolog + "<!DOCTYPE svg SYSTEM >" + drawing, false},
  };
  fs::path in = cmd.root / "in";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& [bytes, stored] = cases[i];
    fs::path file = in / ("drawing" + std::to_string(i) + ".svg");
    write(file, bytes);
    Json answer = cmd.call("upload_image", {{"sourcePath", file.string()}});
    if (!stored) {
      EXPECT_NE(answer.value("error", std::string()).find("This SVG drawing declares a document type or entities"),
                std::string::npos)
          << i << ": " << answer.dump();
      continue;
    }
    ASSERT_TRUE(answer.contains("ok")) << i << ": " << answer.dump();
    std::string kept = tavlen::read_file(book.assets() / answer["ok"].get<std::string>()).value_or("");
    EXPECT_EQ(tavlen::ascii_lower(kept).find("<!doctype"), std::string::npos) << i;
    EXPECT_NE(kept.find(drawing), std::string::npos) << i;
    EXPECT_EQ(answer["ok"].get<std::string>(), tavlen::sha256_hex(kept) + ".svg") << i;
  }

  // A Markdown note's drawings: the bare document type is read, the declared entity never is.
  fs::path notes = cmd.root / "notes";
  write(notes / "bare.svg", cases[0].first);
  write(notes / "subset.svg", cases[4].first);
  write(notes / "Pictures.md", "![bare](bare.svg)\n\n![subset](subset.svg)\n");
  std::string folder = cmd.ok("import_markdown_folder", {{"path", notes.string()}});
  std::string content;
  for (const auto& d : cmd.ok("get_all_documents"))
    if (d["parent_id"] == folder && d["doc_type"] == "note") content = d["content"];
  EXPECT_EQ(occurrences(content, "\"type\":\"image\""), 1u) << content;
}
