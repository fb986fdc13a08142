// The open-source notices the executable carries name every package of this build: the Debian
// packages of every library the finished executable and its window's module link or load, the npm
// packages of the interface bundle, the engine host and the book fonts, and each dictionary's
// licence; every entry has a licence, a notice and a web link.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "testing/outside_program.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace legal_notices_test {

// A missing asset gives a null value, which the is_object assertion at the start of each test
// catches before at() could throw on it.
json notices() {
  auto asset = tavlen::assets::lookup("/legal-notices.json");
  if (!asset) return json();
  return json::parse(asset->bytes);
}

// The names in the group titled `title`.
std::set<std::string> names_in(const json& all, const std::string& title) {
  // An unknown title gives an empty set instead of an error, so a renamed group shows up as every
  // wanted name missing from it.
  std::set<std::string> names;
  for (const auto& group : all.at("groups")) {
    if (group.at("title") != title) continue;
    for (const auto& entry : group.at("entries")) names.insert(entry.at("name").get<std::string>());
  }
  return names;
}

// A file that cannot be opened reads as empty text. Where the text is JSON, the parser then throws
// and the test fails.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Inside single quotes the shell takes every character literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Empty parts in the middle are kept, but a separator at the end adds none: "a;;b;" gives "a", ""
// and "b". Empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// The shared libraries a program or library loads, as ldd finds them.
std::set<std::string> linked(const std::vector<std::string>& files) {
  std::set<std::string> libraries;
  for (const auto& file : files) {
    auto run = tavlen::testing::run_program_once("ldd " + quoted(file));
    EXPECT_TRUE(run.ok()) << run.output;
    EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
    for (const auto& line : split(run.output, '\n')) {
      // A line such as "libz.so.1 => /lib/libz.so.1 (0x7f00)" yields /lib/libz.so.1, the text from
      // the first slash up to the address. The kernel's virtual library has no path, hence no
      // slash, and is skipped.
      auto slash = line.find('/');
      auto address = line.find(" (0x");
      if (slash != std::string::npos && address != std::string::npos && slash < address) {
        libraries.insert(line.substr(slash, address - slash));
      }
    }
  }
  return libraries;
}

// The Debian packages owning `files`, under any of the names a merged /usr gives a file.
std::set<std::string> owners(const std::set<std::string>& files) {
  std::map<std::string, std::vector<std::string>> forms;
  std::string command = "dpkg-query -S";
  for (const auto& file : files) {
    std::set<std::string> names = {file, fs::canonical(file).string()};
    // The loop walks a copy because it inserts into names. Each name gains its counterpart:
    // /usr/lib/x adds /lib/x, and /lib/x adds /usr/lib/x. The package database may record just one
    // of these forms.
    for (std::string name : std::set<std::string>(names)) {
      names.insert(name.rfind("/usr/", 0) == 0 ? name.substr(4) : "/usr" + name);
    }
    for (const auto& name : names) {
      forms[file].push_back(name);
      command += " " + quoted(name);
    }
  }
  // The exit status is deliberately left unchecked here: dpkg-query reports failure as soon as one
  // name is unknown, which is normal when several forms of each file are asked for. The check for
  // an owner comes at the end, per file.
  auto run = tavlen::testing::run_program_once(command);
  std::map<std::string, std::vector<std::string>> owned;
  for (const auto& line : split(run.output, '\n')) {
    // In "libc6:amd64, libc6:i386: /lib/x" the first colon followed by a space and a slash ends
    // the package list, so the colons before the architectures do not split it. Adding 2 makes the
    // path start at its slash.
    auto colon = line.find(": /");
    if (colon == std::string::npos || line.rfind("dpkg-query:", 0) == 0 || line.rfind("diversion", 0) == 0) continue;
    for (auto name : split(line.substr(0, colon), ',')) {
      name.erase(0, name.find_first_not_of(' '));
      owned[line.substr(colon + 2)].push_back(name.substr(0, name.find(':')));
    }
  }
  std::set<std::string> packages;
  for (const auto& [file, names] : forms) {
    // One owned form is enough, since all the forms stand for the same file.
    bool found = false;
    for (const auto& name : names) {
      for (const auto& package : owned[name]) {
        packages.insert(package);
        found = true;
      }
    }
    EXPECT_TRUE(found) << "no Debian package owns " << file;
  }
  return packages;
}

// The packages npm installed from a lock file (without those of other platforms).
std::set<std::string> installed(const fs::path& folder) {
  std::set<std::string> names;
  json lock = json::parse(read_text(folder / "package-lock.json"));
  for (const auto& [path, info] : lock.at("packages").items()) {
    // The empty path is the root project itself. A package in the lock file without a folder on
    // disk was not installed, as with optional ones for another platform.
    if (path.empty() || info.value("dev", false) || !fs::exists(folder / path / "package.json")) continue;
    names.insert(json::parse(read_text(folder / path / "package.json")).at("name").get<std::string>());
  }
  return names;
}

// The last node_modules counts, so a nested dependency is named and not its parent; 13 is the
// length of "node_modules/". A scoped path such as node_modules/@a/b/c.js gives @a/b, a plain
// node_modules/b/c.js gives b, and a path outside node_modules gives an empty string.
std::string package_of(const std::string& path) {
  auto at = path.rfind("node_modules/");
  if (at == std::string::npos) return "";
  auto parts = split(path.substr(at + 13), '/');
  return parts[0][0] == '@' ? parts[0] + "/" + parts[1] : parts[0];
}

// The wanted set must not be empty, or the loop would pass without comparing anything. A failed
// assertion here leaves only this function, so the calling test goes on to its next group.
template <typename Names>
void expect_listed(const Names& wanted, const std::set<std::string>& listed, const std::string& group) {
  ASSERT_FALSE(wanted.empty()) << group;
  for (const auto& name : wanted) EXPECT_TRUE(listed.count(name)) << name << " is carried but missing from " << group;
}

TEST(LegalNotices, NameEveryLibraryTheExecutableLinksOrLoads) {
  json all = notices();
  ASSERT_TRUE(all.is_object());
  std::vector<std::string> programs = {TAVLEN_EXE, TAVLEN_WINDOW_MODULE};
  std::set<std::string> files;
  // The libraries the program loads itself, and the allocator the engine host loads.
  for (const auto& loaded : split(std::string(TAVLEN_LOADED_LIBRARIES) + ";" + TAVLEN_ENGINE_ALLOCATOR, ';')) {
    if (loaded.empty()) continue;
    // ldd prints what a library needs but not the library itself, so each one goes both into
    // programs, to have its dependencies followed, and into files, to have its own package looked
    // up.
    programs.push_back(loaded);
    files.insert(loaded);
  }
  files.merge(linked(programs));
  expect_listed(owners(files), names_in(all, "Libraries"), "Libraries");
}

TEST(LegalNotices, NameEveryNpmPackageOfTheBundleTheEngineAndTheFonts) {
  json all = notices();
  ASSERT_TRUE(all.is_object());
  // The bundle's modules and the files it carries from npm packages, as the bundler reports them.
  std::set<std::string> bundled;
  for (const auto& item : json::parse(read_text(fs::path(TAVLEN_UI_DIST) / "licences.json"))) {
    bundled.insert(item.at("name").get<std::string>());
  }
  json manifest = json::parse(read_text(fs::path(TAVLEN_UI_DIST) / ".vite" / "manifest.json"));
  // The manifest's keys are source paths; those under node_modules add their package, and the
  // interface's own sources give an empty name and are left out.
  for (const auto& [source, _] : manifest.items()) {
    if (auto name = package_of(source); !name.empty()) bundled.insert(name);
  }
  EXPECT_TRUE(bundled.count("@fontsource-variable/crimson-pro")) << "the interface font's files are bundled";
  expect_listed(bundled, names_in(all, "Interface"), "Interface");
  expect_listed(installed(fs::path(TAVLEN_SOURCE_DIR) / "engine"), names_in(all, "Typesetting and citations"),
                "Typesetting and citations");
  expect_listed(installed(fs::path(TAVLEN_SOURCE_DIR) / "fonts"), names_in(all, "Book fonts"), "Book fonts");
}

TEST(LegalNotices, CarryEachDictionarysLicenceAndEveryEntryIsWhole) {
  json all = notices();
  ASSERT_TRUE(all.is_object());
  std::set<std::string> licences;
  for (const auto& group : all.at("groups")) {
    ASSERT_FALSE(group.at("entries").empty()) << group.at("title");
    for (const auto& entry : group.at("entries")) {
      const std::string name = entry.at("name");
      EXPECT_FALSE(entry.at("licence").get<std::string>().empty()) << name;
      EXPECT_FALSE(entry.at("notice").get<std::string>().empty()) << name;
      const std::string link = entry.at("link");
      EXPECT_TRUE(link.rfind("https://", 0) == 0 || link.rfind("http://", 0) == 0) << name << ": " << link;
      if (group.at("title") == "Spelling dictionaries") licences.insert(entry.at("notice").get<std::string>());
    }
  }
  int dictionaries = 0;
  for (const auto& folder : fs::directory_iterator(fs::path(TAVLEN_DICTIONARIES_DIR) / "dictionaries")) {
    // Licences are matched by their whole text, not by name. Whitespace at the end of the file is
    // trimmed first, so a notice has to be stored without any to match.
    std::string licence = read_text(folder.path() / "LICENSE");
    while (!licence.empty() && std::isspace(static_cast<unsigned char>(licence.back()))) licence.pop_back();
    EXPECT_TRUE(licences.count(licence)) << "the licence of " << folder.path().filename() << " is not among the notices";
    ++dictionaries;
  }
  // An empty folder would otherwise pass with no licence compared.
  EXPECT_GT(dictionaries, 0);
}

}  // namespace legal_notices_test
