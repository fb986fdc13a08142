// An e-book of a book with many pictures, through tavlen-cmd: its pictures are prepared on a
// small pool, so the process keeps to a modest address space and number of threads; and under an
// address-space limit below what it needs the export answers a sentence and the process lives.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/atomic_file.h"
#include "common/json.h"
#include "testing/cmd_session.h"
#include "testing/epubcheck.h"

namespace fs = std::filesystem;
using tavlen::Json;
using tavlen::testing::CmdSandbox;
using tavlen::testing::CmdSession;

namespace {

constexpr int kPictures = 800;

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A PNG of `width` × `height` in a colour of its own for `n`, with a stripe, so no two are alike.
std::string picture(int n, int width, int height) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>((width * 3 + 1) * height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x) {
      const bool stripe = (x + y + n) % 97 < 3;
      raw += static_cast<char>(stripe ? 255 : n % 251);
      raw += static_cast<char>(stripe ? 0 : (n / 251) * 60);
      raw += static_cast<char>((x * 255) / width);
    }
  }
  uLongf size = ::compressBound(raw.size());
  std::string packed(size, '\0');
  EXPECT_EQ(::compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                        raw.size(), 6),
            Z_OK);
  packed.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

// A field of /proc/{pid}/status in kB (or a count), or -1.
long status_field(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

Json epub_request(const fs::path& out) {
  return {{"format", "epub"}, {"target", "generic"}, {"output_path", out},
          {"metadata", {{"title", "Pictures"}, {"author", "A. Writer"}}}};
}

// The book of `kPictures` pictures, made once in `box` by `cmd`; answers its project file.
fs::path picture_book(const CmdSandbox& box, CmdSession& cmd) {
  Json book = cmd.ok("create_project", {{"name", "Pictures"}, {"parentDir", box.books}});
  Json content = Json::array();
  const fs::path in = box.root / "in";
  fs::create_directories(in);
  for (int n = 0; n < kPictures; ++n) {
    const fs::path file = in / ("p" + std::to_string(n) + ".png");
    EXPECT_TRUE(tavlen::write_file_atomic(file, picture(n, 1000, 700)));
    const std::string name = cmd.ok("upload_image", {{"sourcePath", file}}).get<std::string>();
    fs::remove(file);
    content.push_back({{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", "Plate " + std::to_string(n)}}})}});
    content.push_back({{"type", "image"}, {"attrs", {{"src", name}, {"alt", "plate"}}}});
  }
  Json chapter = cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", "Plates"}, {"docType", "chapter"}, {"position", 0}});
  cmd.ok("update_document_content", {{"id", chapter["id"]}, {"content", Json{{"type", "doc"}, {"content", content}}.dump()}});
  return book["dbPath"].get<std::string>();
}

}  // namespace

TEST(ManyPictures, AnEbookOfEightHundredPicturesKeepsItsThreadsAndAddressSpaceSmall) {
  CmdSandbox box("many-pictures");
  fs::path book;
  long peak_kb = 0;
  {
    CmdSession cmd(box);
    book = picture_book(box, cmd);
    const fs::path epub = box.books / "Pictures.epub";
    Json answer = cmd.call("compile_document", {{"request", epub_request(epub)}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    peak_kb = status_field(cmd.pid(), "VmPeak");
    const long threads = status_field(cmd.pid(), "Threads");
    EXPECT_GT(peak_kb, 0);
    EXPECT_LT(peak_kb, 2L * 1024 * 1024) << "address space at its peak, kB";
    EXPECT_LT(threads, 32);
    EXPECT_EQ(cmd.finish(), 0);
    const auto checked = tavlen::testing::run_epubcheck(epub);
    EXPECT_TRUE(checked.ok()) << checked.output;
  }

  // Under a limit of half what it needed: a sentence, and the process goes on answering.
  box.launcher = {"prlimit", "--as=" + std::to_string(peak_kb * 1024 / 2), "--"};
  CmdSession limited(box);
  limited.ok("open_project", {{"path", book}});
  const fs::path cut = box.books / "Limited.epub";
  Json answer = limited.call("compile_document", {{"request", epub_request(cut)}});
  ASSERT_TRUE(answer.is_object()) << "the process died";
  ASSERT_TRUE(answer.contains("error")) << answer.dump();
  EXPECT_EQ(answer["error"], "Tavlen ran out of memory while running compile_document, so it stopped there. Close other "
                             "programs and try again.");
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_TRUE(limited.call("get_current_file").contains("ok")) << "the process answers after the export";
  EXPECT_EQ(limited.finish(), 0);
}
