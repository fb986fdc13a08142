// The layers of the C++ tree, read from its include lines: no two top-level folders include each
// other, nothing below app/ includes from app/ (the benchmarks beside the layers may), a folder's
// internal/ headers stay its own, the writers are siblings over the model: none includes
// another, none includes project/ (they are handed what the pipeline read from the book), neither
// the shared passes of compile/ nor the style model include a writer, and no writer (nor
// bookparts/, which they share) keeps per-thread state between runs; and the importers' readers
// build their plans alone, also through the headers of import/ they include.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folders that hold no C++ of the back end, or only what the build makes.
bool skipped_folder(const std::string& name) {
  return name.empty() || name[0] == '.' || name == "ui" || name == "node_modules" ||
         name.rfind("build", 0) == 0;
}

bool cxx_file(const fs::path& path) {
  static const std::set<std::string> kinds = {".cpp", ".cc", ".h", ".hpp", ".inc"};
  return kinds.count(path.extension().string()) > 0;
}

struct Include {
  std::string file;   // the including file, from the repository root
  std::string target;  // what it includes, as written
};

// Every quoted include of the C++ files below `root`'s top-level folders.
std::vector<Include> quoted_includes(const fs::path& root) {
  static const std::regex line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> out;
  for (const auto& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || skipped_folder(top.path().filename().string())) continue;
    auto it = fs::recursive_directory_iterator(top.path());
    for (; it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (it->is_directory()) {
        if (name == "node_modules" || name[0] == '.') it.disable_recursion_pending();
        continue;
      }
      if (!cxx_file(it->path())) continue;
      std::ifstream in(it->path());
      std::string text;
      const std::string file = fs::relative(it->path(), root).generic_string();
      while (std::getline(in, text)) {
        std::smatch m;
        if (std::regex_search(text, m, line)) out.push_back({file, m[1].str()});
      }
    }
  }
  return out;
}

std::string first_part(const std::string& path) { return path.substr(0, path.find('/')); }

// Top-level folder to top-level folder, with the files that make each edge.
using Edges = std::map<std::pair<std::string, std::string>, std::set<std::string>>;

Edges folder_edges(const fs::path& root, const std::vector<Include>& includes) {
  Edges edges;
  for (const auto& inc : includes) {
    const std::string to = first_part(inc.target);
    if (inc.target.find('/') == std::string::npos || !fs::is_directory(root / to)) continue;
    const std::string from = first_part(inc.file);
    if (from != to) edges[{from, to}].insert(inc.file + " includes \"" + inc.target + "\"");
  }
  return edges;
}

// The writers: each takes the compile sections and the style and writes one format.
bool writer_folder(const std::string& name) { return name == "typeset" || name == "epub" || name == "docx"; }

std::string listed(const std::set<std::string>& lines) {
  std::ostringstream out;
  for (const auto& l : lines) out << "\n    " << l;
  return out.str();
}

// The files of `folders` whose code (comments aside) matches `pattern`; with `skip_tests`, files
// under a tests/ folder are not read.
std::set<std::string> files_naming(const fs::path& root, std::initializer_list<const char*> folders,
                                   const std::regex& pattern, bool skip_tests) {
  std::set<std::string> out;
  for (const char* folder : folders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !cxx_file(entry.path())) continue;
      const std::string name = fs::relative(entry.path(), root).generic_string();
      if (skip_tests && name.find("/tests/") != std::string::npos) continue;
      std::ifstream in(entry.path());
      std::string text;
      while (std::getline(in, text)) {
        const std::string code = text.substr(0, text.find("//"));
        if (std::regex_search(code, pattern)) {
          out.insert(name);
          break;
        }
      }
    }
  }
  return out;
}

// The writers' run state lives in run records passed along, never in per-thread slots that
// outlive a run: the files of the writers and of bookparts/ that declare `thread_local`.
std::set<std::string> thread_local_files(const fs::path& root) {
  static const std::regex word(R"(\bthread_local\b)");
  return files_naming(root, {"typeset", "epub", "docx", "bookparts"}, word, false);
}

// The engine hosts are handed down by the assembly: the files of the writers and of the pipeline
// (tests aside, which are callers of their own) that reach for the process's hosts themselves.
std::set<std::string> host_picking_files(const fs::path& root) {
  static const std::regex pick(R"(\b(shared_host|preview_host|process_hosts)\s*\()");
  return files_naming(root, {"typeset", "epub", "docx", "compile"}, pick, true);
}

// The reader a file of import/ belongs to, by its name ("docx", "epub", "md", "scriv"), or empty
// for the plan, the commit, the drivers and the commands. The RTF reader is the Scrivener
// reader's.
std::string reader_of(const std::string& file) {
  static const std::regex name(R"(^import/(docx|epub|md|scriv|rtf)_[^/]*$)");
  std::smatch m;
  if (!std::regex_match(file, m, name)) return {};
  return m[1].str() == "rtf" ? "scriv" : m[1].str();
}

// What a reader may take from pictures/: the type of a picture's bytes, which it finds once as the
// bytes come in and hands on in its plan. The rest of the folder is the store.
bool is_picture_store(const std::string& target) {
  return first_part(target) == "pictures" && target != "pictures/picture_sniff.h";
}

// Readers turn bytes or a walked folder into an import plan: none reaches the book, the picture
// store or the compile passes, and none includes another reader, whether by its own include lines
// or through the headers of import/ it includes.
std::set<std::string> reader_faults(const std::vector<Include>& includes) {
  std::map<std::string, std::vector<std::string>> targets_of;
  for (const auto& inc : includes) targets_of[inc.file].push_back(inc.target);
  std::set<std::string> out;
  for (const auto& [file, ignored] : targets_of) {
    const std::string reader = reader_of(file);
    if (reader.empty()) continue;
    std::set<std::string> reached;
    std::vector<std::string> open = {file};
    while (!open.empty()) {
      const std::string from = open.back();
      open.pop_back();
      const auto listed_from = targets_of.find(from);
      if (listed_from == targets_of.end()) continue;
      for (const auto& target : listed_from->second) {
        if (!reached.insert(target).second) continue;
        const std::string to = first_part(target);
        const std::string other = reader_of(target);
        if (to == "project" || is_picture_store(target) || to == "compile" || (!other.empty() && other != reader))
          out.insert(file + " includes \"" + target + "\"" + (from == file ? "" : " through \"" + from + "\""));
        if (to == "import") open.push_back(target);
      }
    }
  }
  return out;
}

// The findings of the rules, one paragraph each; empty when the tree keeps them.
std::vector<std::string> layer_faults(const fs::path& root) {
  const auto includes = quoted_includes(root);
  const Edges edges = folder_edges(root, includes);
  std::vector<std::string> faults;
  for (const auto& [edge, files] : edges) {
    const auto& [from, to] = edge;
    // The benchmarks stand beside the layers and run the whole application, as app/'s own
    // executables do.
    if (to == "app" && from != "bench") {
      faults.push_back(from + "/ is below app/ and includes from it:" + listed(files));
      continue;
    }
    if (writer_folder(to) && writer_folder(from)) {
      faults.push_back("the writers " + from + "/ and " + to + "/ are siblings, yet " + from + "/ includes " +
                       to + "/:" + listed(files));
      continue;
    }
    if (writer_folder(from) && to == "project") {
      faults.push_back("the writer " + from + "/ includes project/; the pipeline reads the book for it:" +
                       listed(files));
      continue;
    }
    if (writer_folder(to) && (from == "compile" || from == "style")) {
      faults.push_back(from + "/ sits below the writers and includes " + to + "/:" + listed(files));
      continue;
    }
    auto back = edges.find({to, from});
    if (to == "app") continue;
    if (from < to && back != edges.end() && from != "app") {
      faults.push_back(from + "/ and " + to + "/ include each other.\n  " + from + "/ -> " + to +
                       "/:" + listed(files) + "\n  " + to + "/ -> " + from + "/:" +
                       listed(back->second));
    }
  }
  std::set<std::string> internal;
  for (const auto& inc : includes) {
    const auto at = inc.target.find("/internal/");
    if (at != std::string::npos && first_part(inc.target) != first_part(inc.file)) {
      internal.insert(inc.file + " includes \"" + inc.target + "\"");
    }
  }
  if (!internal.empty()) {
    faults.push_back("headers of another folder's internal/ are included:" + listed(internal));
  }
  if (const auto readers = reader_faults(includes); !readers.empty()) {
    faults.push_back("a reader reaches past its plan or into another reader:" + listed(readers));
  }
  if (const auto slots = thread_local_files(root); !slots.empty()) {
    faults.push_back("writer state is kept per thread instead of in the run record:" + listed(slots));
  }
  if (const auto picks = host_picking_files(root); !picks.empty()) {
    faults.push_back("a writer or the pipeline picks an engine host instead of taking the one handed down:" +
                     listed(picks));
  }
  return faults;
}

TEST(Layout, FoldersDependOneWayAndNothingBelowIncludesApp) {
  const auto faults = layer_faults(TAVLEN_SOURCE_DIR);
  std::string all;
  for (const auto& f : faults) all += "\n" + f;
  EXPECT_TRUE(faults.empty()) << all;
}

// The rules themselves, on a small tree written for the purpose.
TEST(Layout, FindsBackEdgesAppIncludesAndInternalHeaders) {
  const fs::path root = fs::temp_directory_path() / ("tavlen-layout-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto put = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  put("common/result.h", "#pragma once\n");
  put("project/database.h", "#include \"common/result.h\"\n");
  put("stats/goals.cpp", "#include \"project/database.h\"\n#include <vector>\n");
  put("app/main.cpp", "#include \"stats/goals.h\"\n");
  EXPECT_TRUE(layer_faults(root).empty());

  put("project/backup.cpp", "  #  include \"stats/goals.h\"\n");
  put("binder/tree.cpp", "#include \"app/app_core.h\"\n#include \"stats/internal/sql.h\"\n");
  put("ui/src/app.ts", "#include \"app/app_core.h\"\n");
  const auto faults = layer_faults(root);
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_NE(faults[0].find("binder/ is below app/"), std::string::npos) << faults[0];
  EXPECT_NE(faults[0].find("binder/tree.cpp includes \"app/app_core.h\""), std::string::npos);
  EXPECT_NE(faults[1].find("project/ and stats/ include each other"), std::string::npos)
      << faults[1];
  EXPECT_NE(faults[1].find("project/backup.cpp includes \"stats/goals.h\""), std::string::npos);
  EXPECT_NE(faults[1].find("stats/goals.cpp includes \"project/database.h\""), std::string::npos);
  EXPECT_NE(faults[2].find("binder/tree.cpp includes \"stats/internal/sql.h\""),
            std::string::npos);
  fs::remove_all(root);
}

// The writers' rules on a small tree: a writer's include of another or of project/, a writer
// included by compile/ or style/, per-thread state in a writer or bookparts/ and a writer that
// picks an engine host are found; the writers' own includes of the model below them, and a
// writer's test that picks the host it calls the writer with, are not.
TEST(Layout, WritersAreSiblingsOverTheModel) {
  const fs::path root = fs::temp_directory_path() / ("tavlen-layout-writers-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto put = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  put("style/project_style.h", "#pragma once\n");
  put("compile/section.h", "#include \"style/project_style.h\"\n");
  put("typeset/book_source.cpp", "#include \"compile/section.h\"\n");
  put("epub/epub_package.cpp", "#include \"compile/section.h\"\n");
  put("docx/book.cpp", "#include \"compile/section.h\"\n#include \"style/project_style.h\"\n");
  EXPECT_TRUE(layer_faults(root).empty());

  put("epub/notes.cpp", "// no thread_local here: the notes live in the run record\nint notes;\n");
  put("typeset/tests/pdf_test.cpp", "auto pdf = compile_world_to_pdf(world, engine::shared_host());\n");
  EXPECT_TRUE(layer_faults(root).empty());

  put("typeset/contents_page.h", "#include \"epub/toc_tree.h\"\n");
  put("compile/run_compile.cpp", "#include \"docx/book.h\"\n");
  put("bookparts/rtl.cpp", "namespace rtl {\nthread_local int BOOK = 0;\n}\n");
  put("project/database.h", "#pragma once\n");
  put("epub/tests/proof_test.cpp", "#include \"project/database.h\"\n");
  put("typeset/pdf_output.cpp", "auto out = engine::shared_host().compile(options);\n");
  const auto faults = layer_faults(root);
  ASSERT_EQ(faults.size(), 5u);
  EXPECT_NE(faults[0].find("compile/ sits below the writers and includes docx/"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("the writer epub/ includes project/; the pipeline reads the book for it:\n"
                           "    epub/tests/proof_test.cpp includes \"project/database.h\""),
            std::string::npos)
      << faults[1];
  EXPECT_NE(faults[2].find("typeset/contents_page.h includes \"epub/toc_tree.h\""), std::string::npos) << faults[2];
  EXPECT_NE(faults[3].find("per thread instead of in the run record:\n    bookparts/rtl.cpp"), std::string::npos)
      << faults[3];
  EXPECT_NE(faults[4].find("picks an engine host instead of taking the one handed down:\n    typeset/pdf_output.cpp"),
            std::string::npos)
      << faults[4];
  fs::remove_all(root);
}

// The readers' rule on a small tree: a reader's include of the book, the picture store, the
// compile passes or another reader is found, also through a shared header of import/; the
// drivers' and the readers' own includes are not.
TEST(Layout, ReadersBuildPlansAlone) {
  const fs::path root = fs::temp_directory_path() / ("tavlen-layout-readers-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto put = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  put("project/database.h", "#pragma once\n");
  put("pictures/picture_store.h", "#include \"project/database.h\"\n");
  put("import/import_plan.h", "#pragma once\n");
  put("import/md_convert.h", "#include \"import/import_plan.h\"\n");
  put("import/md_reader.cpp", "#include \"import/md_convert.h\"\n#include \"import/imported_docs.h\"\n");
  put("import/imported_docs.h", "#include \"binder/document_record.h\"\n");
  put("import/docx_runs.cpp", "#include \"import/imported_pictures.h\"\n");
  put("import/imported_pictures.h", "#include \"pictures/picture_sniff.h\"\n");
  put("import/scriv_paragraphs.cpp", "#include \"import/rtf_reader.h\"\n");
  put("import/import_commit.cpp", "#include \"pictures/picture_store.h\"\n#include \"project/database.h\"\n");
  put("import/tests/md_reader_test.cpp", "#include \"project/database.h\"\n");
  EXPECT_TRUE(layer_faults(root).empty());

  put("import/epub_nav.cpp", "#include \"import/md_convert.h\"\n#include \"pictures/picture_store.h\"\n");
  put("import/docx_import.h", "#include \"project/database.h\"\n");
  put("import/imported_docs.h", "#include \"project/database.h\"\n");
  put("import/imported_pictures.h", "#include \"import/md_convert.h\"\n");
  const auto faults = layer_faults(root);
  ASSERT_EQ(faults.size(), 1u);
  for (const char* line : {"import/docx_import.h includes \"project/database.h\"",
                           "import/md_reader.cpp includes \"project/database.h\" through \"import/imported_docs.h\"",
                           "import/docx_runs.cpp includes \"import/md_convert.h\" through \"import/imported_pictures.h\"",
                           "import/epub_nav.cpp includes \"import/md_convert.h\"",
                           "import/epub_nav.cpp includes \"pictures/picture_store.h\""})
    EXPECT_NE(faults[0].find(line), std::string::npos) << faults[0];
  fs::remove_all(root);
}

}  // namespace
