// Build tool: compresses every file of the built interface (and of the folders given after it, such
// as the interface's copy of the book fonts) with Zstandard into one blob and writes
// the C++ source that carries the blob (by .incbin) and the table of paths and content types.
#include <zstd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/result.h"
#include "common/text.h"

namespace fs = std::filesystem;
using tavlen::err;
using tavlen::Result;
using tavlen::Status;

namespace {

// Zstandard's level, from the build (assets/CMakeLists.txt): quick for the builds of work and tests,
// small for a release, whose slow level takes the better part of a minute.
#ifndef TAVLEN_ASSET_LEVEL
#define TAVLEN_ASSET_LEVEL 3
#endif
constexpr int kLevel = TAVLEN_ASSET_LEVEL;

const std::map<std::string, std::string>& content_types() {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},       {".ico", "image/x-icon"},      {".woff", "font/woff"},
      {".woff2", "font/woff2"},      {".ttf", "font/ttf"},          {".otf", "font/otf"},
      {".wasm", "application/wasm"}, {".dic", "text/plain"},        {".aff", "text/plain"},
      {".txt", "text/plain"},        {"", "text/plain"},  // a dictionary's LICENSE
      // pdf.js's character maps and standard fonts
      {".bcmap", "application/octet-stream"}, {".pfb", "application/octet-stream"},
  };
  return types;
}

struct Entry {
  std::string path;
  std::string content_type;
  std::size_t offset = 0;
  std::size_t compressed_size = 0;
  std::size_t size = 0;
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A C++ string literal holding `text`, safe for any bytes.
std::string cpp_literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

// Every file below the folders, each named by its path inside its own folder.
Result<std::vector<Entry>> pack(const std::vector<fs::path>& folders, std::string& blob) {
  std::error_code ec;
  std::vector<std::pair<fs::path, std::string>> files;
  for (const fs::path& folder : folders) {
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file()) {
        files.emplace_back(it->path(), "/" + it->path().lexically_relative(folder).generic_string());
      }
    }
    if (ec) return err("Could not list " + tavlen::path_text(folder) + ": " + ec.message() + ".");
  }

  std::vector<Entry> entries;
  for (const auto& [file, path] : files) {
    Entry entry;
    entry.path = path;
    auto type = content_types().find(lower(file.extension().string()));
    if (type == content_types().end()) {
      return err("The interface build produced " + entry.path +
                 ", whose extension has no content type; add it to the table in embed_assets.cpp.");
    }
    entry.content_type = type->second;
    auto bytes = tavlen::read_file(file);
    if (!bytes) return bytes.take_error();
    entry.size = bytes->size();
    std::string frame(ZSTD_compressBound(bytes->size()), '\0');
    std::size_t n = ZSTD_compress(frame.data(), frame.size(), bytes->data(), bytes->size(), kLevel);
    if (ZSTD_isError(n))
      return err("Could not compress " + entry.path + ": " + ZSTD_getErrorName(n) + ".");
    entry.offset = blob.size();
    entry.compressed_size = n;
    blob.append(frame.data(), n);
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.path < b.path; });
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].path == entries[i - 1].path)
      return err("Two of the folders to embed hold " + entries[i].path + ".");
  }
  bool has_index = std::any_of(entries.begin(), entries.end(),
                               [](const Entry& e) { return e.path == "/index.html"; });
  if (!has_index)
    return err("The interface build in " + tavlen::path_text(folders[0]) + " has no index.html.");
  return entries;
}

std::string source(const std::vector<Entry>& entries, const fs::path& blob_path,
                   std::uint64_t hash) {
  char hash_text[17];
  std::snprintf(hash_text, sizeof hash_text, "%016llx", static_cast<unsigned long long>(hash));
  // .incbin takes the blob as it is, which compiles in an instant where a byte array of the same
  // size would take the compiler seconds. The hash in the first line makes the source change
  // whenever the blob does.
  std::string out = "// Generated by tavlen_embed_assets from the interface build (blob " +
                    std::string(hash_text) + "); do not edit.\n#include \"assets/embedded_assets.h\"\n\n";
  // The assembler reads the path as a string of its own, with the same escapes as C.
  std::string incbin = ".incbin \"";
  for (char c : fs::absolute(blob_path).string()) {
    if (c == '"' || c == '\\') incbin += '\\';
    incbin += c;
  }
  incbin += "\"\n";
  out +=
      "asm(\".pushsection .rodata,\\\"a\\\",@progbits\\n\"\n"
      "    \".balign 16\\n\"\n"
      "    \"tavlen_embedded_assets_blob:\\n\"\n"
      "    " +
      cpp_literal(incbin) +
      "\n"
      "    \".popsection\\n\");\n\n";
  out += "extern \"C\" const unsigned char tavlen_embedded_assets_blob[];\n\n";
  out += "namespace tavlen::assets::detail {\n\nconst EmbeddedFile kFiles[] = {\n";
  for (const Entry& e : entries) {
    out += "    {" + cpp_literal(e.path) + ", " + cpp_literal(e.content_type) + ", " +
           std::to_string(e.offset) + ", " + std::to_string(e.compressed_size) + ", " +
           std::to_string(e.size) + "},\n";
  }
  out += "};\nconst std::size_t kFileCount = " + std::to_string(entries.size()) + ";\n";
  out +=
      "const unsigned char* const kBlob = tavlen_embedded_assets_blob;\n\n}  // namespace "
      "tavlen::assets::detail\n";
  return out;
}

Status run(const std::vector<fs::path>& folders, const fs::path& source_path,
           const fs::path& blob_path) {
  std::string blob;
  auto entries = pack(folders, blob);
  if (!entries) return entries.take_error();
  if (auto written = tavlen::write_file_atomic(blob_path, blob); !written) return written;
  return tavlen::write_file_atomic(source_path, source(*entries, blob_path, fnv1a(blob)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "Usage: %s <built interface folder> <output .cpp> <output blob> "
                 "[<more folders whose files join the interface's>...]\n",
                 argv[0]);
    return 2;
  }
  std::vector<fs::path> folders = {argv[1]};
  for (int i = 4; i < argc; ++i) folders.emplace_back(argv[i]);
  Status done = run(folders, argv[2], argv[3]);
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().c_str());
    return 1;
  }
  return 0;
}
