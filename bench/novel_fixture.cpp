#include "bench/novel_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <future>

#include "app/app_core.h"
#include "project/app_state.h"
#include "registry/app_handle.h"
#include "registry/command_registry.h"
#include "registry/task_runtime.h"

namespace tavlen::bench {

namespace fs = std::filesystem;

namespace {

constexpr int kChapters = 40;
constexpr int kScenesPerChapter = 3;
constexpr std::size_t kWordsPerScene = 1000;
constexpr int kSceneEveryFootnote = 4;  // 120 scenes, 30 notes

const char* const kWords[] = {
    "the",    "harbour", "lamp",    "was",     "lit",     "at",     "dusk",    "and",    "she",      "walked",
    "along",  "wall",    "toward",  "a",       "boat",    "that",   "had",     "come",   "in",       "late",
    "with",   "its",     "sails",   "torn",    "by",      "storm",  "old",     "men",    "watched",  "from",
    "doors",  "of",      "houses",  "where",   "smoke",   "rose",   "into",    "grey",   "morning",  "light",
    "nobody", "spoke",   "about",   "letter",  "he",      "carried", "under",  "coat",   "or",       "why",
    "river",  "turned",  "cold",    "so",      "early",   "this",   "year",    "while",  "children", "ran",
    "across", "bridge",  "laughing", "quietly", "window", "garden", "remembered", "never", "always",  "waited",
};
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// A fixed sequence of numbers: the same novel on every run and machine.
class Sequence {
 public:
  std::uint32_t next(std::uint32_t below) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33) % below;
  }

 private:
  std::uint64_t state_ = 42;
};

Json text_node(const std::string& text, bool italic = false) {
  Json node = {{"type", "text"}, {"text", text}};
  if (italic) node["marks"] = Json::array({Json{{"type", "italic"}}});
  return node;
}

// One paragraph as TipTap inline nodes and as Markdown.
struct Paragraph {
  Json inlines = Json::array();
  std::string markdown;
  std::size_t words = 0;

  void plain(const std::string& text) {
    if (text.empty()) return;
    inlines.push_back(text_node(text));
    markdown += text;
  }
  void italic(const std::string& text) {
    inlines.push_back(text_node(text, true));
    markdown += "*" + text + "*";
  }
};

std::string words_of(Sequence& seq, std::size_t count, bool capital) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string word = kWords[seq.next(kWordCount)];
    if (i == 0 && capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    out += (i ? " " : "") + word;
  }
  return out;
}

// Narration with an italic phrase, or a line of dialogue with its tag.
Paragraph make_paragraph(Sequence& seq, std::size_t words) {
  Paragraph p;
  p.words = words;
  if (seq.next(3) == 0) {
    const std::size_t spoken = words / 2;
    p.plain("\u201c" + words_of(seq, spoken, true) + ",\u201d she said, \u201c" +
            words_of(seq, words - spoken - 2, false) + ".\u201d");
    return p;
  }
  const std::size_t before = words / 3, emphasised = 3;
  p.plain(words_of(seq, before, true) + " ");
  p.italic(words_of(seq, emphasised, false));
  p.plain(" " + words_of(seq, words - before - emphasised, false) + ".");
  return p;
}

}  // namespace

Novel generate_novel() {
  Novel novel;
  Sequence seq;
  int scene_number = 0;
  for (int c = 1; c <= kChapters; ++c) {
    NovelChapter chapter;
    chapter.title = "Chapter " + std::to_string(c);
    Json blocks = Json::array();
    std::string markdown = "# " + chapter.title + "\n\n";
    std::string notes;
    for (int s = 0; s < kScenesPerChapter; ++s, ++scene_number) {
      if (s > 0) {
        blocks.push_back({{"type", "sceneBreak"}});
        markdown += "* * *\n\n";
      }
      std::size_t left = kWordsPerScene;
      bool first = true;
      while (left > 0) {
        const std::size_t words = std::min<std::size_t>(left, 60 + seq.next(50));
        Paragraph p = make_paragraph(seq, words);
        left -= words;
        novel.words += words;
        if (first && scene_number % kSceneEveryFootnote == 0) {
          const std::string label = std::to_string(++novel.footnotes);
          const std::string note = "A note on the harbour, number " + label + ".";
          Json note_doc = {{"type", "doc"},
                           {"content", Json::array({Json{{"type", "paragraph"}, {"content", Json::array({text_node(note)})}}})}};
          p.inlines.push_back({{"type", "footnoteRef"}, {"attrs", {{"noteContent", note_doc.dump()}}}});
          p.markdown += "[^" + label + "]";
          notes += "[^" + label + "]: " + note + "\n\n";
        }
        first = false;
        blocks.push_back({{"type", "paragraph"}, {"content", std::move(p.inlines)}});
        markdown += p.markdown + "\n\n";
      }
    }
    chapter.content = Json{{"type", "doc"}, {"content", std::move(blocks)}}.dump();
    novel.chapters.push_back(std::move(chapter));
    novel.markdown += markdown + notes;
  }
  return novel;
}

struct BenchApp::Parts {
  registry::TaskRuntime runtime;
  registry::AppHandle app;
  std::unique_ptr<project::AppState> state;
  std::unique_ptr<settings::ConfigState> config;
  registry::Registry commands;
};

BenchApp::BenchApp(const fs::path& sandbox, const fs::path& fonts_dir) {
  for (const char* folder : {"home", "data", "config", "run"}) fs::create_directories(sandbox / folder);
  fs::permissions(sandbox / "run", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("HOME", (sandbox / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (sandbox / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (sandbox / "home" / ".config").c_str(), 1);
  ::setenv("TAVLEN_CONFIG_DIR", (sandbox / "config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (sandbox / "run").c_str(), 1);
  parts_ = std::make_unique<Parts>();
  auto state = project::AppState::create(app::build_services());
  if (!state) {
    std::fprintf(stderr, "Failed to init DB: %s\n", state.error().c_str());
    std::abort();
  }
  parts_->state = std::move(*state);
  parts_->state->font_cache = fonts::FontCache::build_with_dir(fonts_dir);
  parts_->config = app::load_config_state();
  parts_->app.runtime = &parts_->runtime;
  parts_->app.app_state = parts_->state.get();
  parts_->app.config_state = parts_->config.get();
  app::register_all_commands(parts_->commands);
}

BenchApp::~BenchApp() { parts_->runtime.join(); }

Result<Json> BenchApp::call(const std::string& cmd, const Json& args) {
  registry::Invocation invocation;
  invocation.name = cmd;
  invocation.args = args;
  std::promise<registry::Reply> answered;
  auto reply = answered.get_future();
  invocation.respond = [&answered](registry::Reply r) { answered.set_value(std::move(r)); };
  if (!parts_->commands.dispatch(std::move(invocation), parts_->app)) return err("No command " + cmd);
  registry::Reply r = reply.get();
  if (!r.ok) return err(cmd + ": " + (r.value.is_string() ? r.value.get<std::string>() : r.value.dump()));
  return std::move(r.value);
}

Status write_novel_project(BenchApp& app, const Novel& novel, const fs::path& parent) {
  if (auto made = app.call("create_project", {{"name", "Novel"}, {"parentDir", parent.string()}}); !made) {
    return made.take_error();
  }
  auto ids = app.call("get_system_folder_ids");
  if (!ids) return ids.take_error();
  const Json draft = (*ids)["draftId"];
  int position = 10;
  for (const NovelChapter& chapter : novel.chapters) {
    auto doc = app.call("create_document",
                        {{"parentId", draft}, {"name", chapter.title}, {"docType", "chapter"}, {"position", position++}});
    if (!doc) return doc.take_error();
    if (auto saved = app.call("update_document_content", {{"id", (*doc)["id"]}, {"content", chapter.content}}); !saved) {
      return saved.take_error();
    }
  }
  return {};
}

}  // namespace tavlen::bench
