// The manuscript walk (rules in the header), the previews' walk below one document and the test of
// a scene that opens its chapter.
#include "compile/manuscript_walk.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "binder/root_folders.h"
#include "bookparts/special_page.h"
#include "common/json.h"
#include "compile/section_text.h"
#include "stats/counting_switches.h"

namespace tavlen::compile {

namespace {

using binder::Document;
namespace special_page = bookparts::special_page;

// The binder tree as lists of children in position order.
struct Tree {
  std::map<std::string, const Document*, std::less<>> by_id;
  std::map<std::string, std::vector<const Document*>, std::less<>> children;

  explicit Tree(const std::vector<Document>& documents) {
    for (const Document& doc : documents) {
      by_id[doc.id] = &doc;
      if (doc.parent_id) children[*doc.parent_id].push_back(&doc);
    }
    for (auto& [parent, list] : children) {
      std::stable_sort(list.begin(), list.end(), [](const Document* a, const Document* b) {
        return a->position < b->position;
      });
    }
  }

  const std::vector<const Document*>& of(std::string_view id) const {
    static const std::vector<const Document*> none;
    auto it = children.find(id);
    return it == children.end() ? none : it->second;
  }
  const Document* find(std::string_view id) const {
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : it->second;
  }
};

bool skipped(const Document& doc) {
  return doc.excluded_from_compile || doc.doc_type == "note" || doc.doc_type == "imported";
}

bool is_container(const Document& doc) {
  return doc.doc_type == "folder" || doc.doc_type == "system_folder";
}

// What the documents above the one being visited give it.
struct Context {
  std::optional<std::string> part_id;
  std::optional<std::string> book_scope;
  std::string book_key;  // the separate book's part id; "" for the main book
};

// Counting the words is most of the walk of a long book, and each section counts on its own: a
// long manuscript is counted on a few threads.
void count_section_words(std::vector<Section>& sections, bool count_footnotes) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < sections.size();) {
      sections[i].word_count = count_words(sections[i].content, count_footnotes);
    }
  };
  constexpr std::size_t kSectionsPerThread = 8;
  const std::size_t threads = std::min<std::size_t>({4, std::max(1u, std::thread::hardware_concurrency()),
                                                     (sections.size() + kSectionsPerThread - 1) / kSectionsPerThread});
  std::vector<std::jthread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
}

// The walk keeps the documents still to visit on a list of its own rather than the call stack, so
// that a binder nested thousands deep is walked like a flat one. Every visit does all its own work
// before anything below it, so a stack of pending visits (the next one last) gives the order of a
// depth-first walk.
class Walker {
 public:
  Walker(const Tree& tree, const WalkOptions& options) : tree_(tree), options_(options) {}

  void children(std::string_view id, const Context& context) {
    then_visit(tree_.of(id), context);
    run();
  }

  void visit(const Document& doc, const Context& context) {
    pending_.push_back(Pending{&doc, context});
    run();
  }

  std::vector<Section> take() {
    if (options_.count_words) count_section_words(sections_, options_.count_footnotes);
    return std::move(sections_);
  }

 private:
  struct Pending {
    const Document* doc;
    Context context;
  };

  // The documents to visit after what is pending now is done, first on top.
  void then_visit(const std::vector<const Document*>& docs, const Context& context) {
    for (auto doc = docs.rbegin(); doc != docs.rend(); ++doc) pending_.push_back(Pending{*doc, context});
  }

  void run() {
    while (!pending_.empty()) {
      Pending next = std::move(pending_.back());
      pending_.pop_back();
      step(*next.doc, next.context);
    }
  }

  // One document's own sections; what lies below it goes on the pending list.
  void step(const Document& doc, const Context& context) {
    if (skipped(doc) || !enter(doc)) return;
    const std::string& type = doc.doc_type;
    if (type == "part") {
      Context inner = context;
      if (doc.is_book) {
        inner.book_scope = doc.name;
        inner.book_key = doc.id;
      }
      if (chosen(doc)) {
        Section section = single(doc, inner, SectionRole::part);
        section.part_id = context.part_id;
        push(std::move(section));
      }
      inner.part_id = doc.id;
      then_visit(tree_.of(doc.id), inner);
    } else if (special_page::is_special_frontmatter(type) || special_page::is_special_backmatter(type) ||
               type == "full_page_image") {
      if (chosen(doc)) {
        SectionRole role = special_page::is_special_frontmatter(type)  ? SectionRole::front_matter
                           : special_page::is_special_backmatter(type) ? SectionRole::back_matter
                                                                       : SectionRole::full_page_image;
        Section section = single(doc, context, role);
        section.is_front_matter = role == SectionRole::front_matter;
        section.is_back_matter = role == SectionRole::back_matter;
        push(std::move(section));
      }
      then_visit(tree_.of(doc.id), context);
    } else if (type == "chapter" || (type == "folder" && holds_only_scenes(doc))) {
      chapter(doc, context);
    } else if (is_container(doc)) {
      then_visit(tree_.of(doc.id), context);
    } else {
      if (chosen(doc)) push(single(doc, context, SectionRole::scene));
      then_visit(tree_.of(doc.id), context);
    }
  }

  // False for a document met before: a loop in the parent links (which the open of a project
  // repairs, but a walk must not rely on) is walked once.
  bool enter(const Document& doc) const { return entered_.insert(doc.id).second; }

  bool chosen(const Document& doc) const {
    return !options_.selection || options_.selection->count(doc.id) > 0;
  }

  bool holds_only_scenes(const Document& folder) const {
    bool any = false;
    for (const Document* child : tree_.of(folder.id)) {
      if (skipped(*child)) continue;
      if (child->doc_type != "scene") return false;
      any = true;
    }
    return any;
  }

  Section base(const Document& doc, const Context& context, SectionRole role) const {
    Section section;
    section.id = doc.id;
    section.title = doc.name;
    section.kind = doc.doc_type;
    section.title_image_path = doc.title_image_path;
    section.part_id = context.part_id;
    section.book_scope = context.book_scope;
    section.show_heading = doc.show_heading;
    section.role = role;
    return section;
  }

  Section single(const Document& doc, const Context& context, SectionRole role) const {
    Section section = base(doc, context, role);
    section.content = doc.content;
    return section;
  }

  // The scenes below a chapter, depth first, into `scenes`; everything else below them that is
  // not skipped into `others`, to follow the chapter.
  void gather(const Document& parent, std::vector<const Document*>& scenes,
              std::vector<const Document*>& others) const {
    // Each level's children with the next one to look at.
    std::vector<std::pair<const std::vector<const Document*>*, std::size_t>> levels{{&tree_.of(parent.id), 0}};
    while (!levels.empty()) {
      auto& [children, next] = levels.back();
      if (next == children->size()) {
        levels.pop_back();
        continue;
      }
      const Document* child = (*children)[next++];
      if (skipped(*child)) continue;
      if (child->doc_type == "scene") {
        if (!enter(*child)) continue;
        scenes.push_back(child);
        levels.emplace_back(&tree_.of(child->id), 0);
      } else {
        others.push_back(child);
      }
    }
  }

  void chapter(const Document& doc, const Context& context) {
    std::vector<const Document*> scenes, others;
    gather(doc, scenes, others);
    std::vector<const Document*> pieces;
    if (chosen(doc)) pieces.push_back(&doc);
    for (const Document* scene : scenes) {
      if (chosen(*scene)) pieces.push_back(scene);
    }
    if (!pieces.empty()) {
      Section section = base(doc, context, SectionRole::body_chapter);
      section.kind = "chapter";
      section.opens_chapter = true;
      section.chapter_kind = chapter_kind_of(doc);
      section.content = scenes.empty() ? doc.content : join(doc, pieces);
      if (!section.chapter_kind) section.chapter_number = ++chapter_counts_[context.book_key];
      push(std::move(section));
    }
    then_visit(others, context);
  }

  // The pieces' blocks one after the other, a scene break between two that are not empty. The
  // chapter's own body lends the result its other members.
  static std::string join(const Document& chapter, const std::vector<const Document*>& pieces) {
    Json joined = parse_body(chapter.content);
    if (!blocks_of(joined)) joined = Json{{"type", "doc"}, {"content", Json::array()}};
    Json blocks = Json::array();
    for (const Document* piece : pieces) {
      Json body = parse_body(piece->content);
      const Json* piece_blocks = blocks_of(body);
      if (!piece_blocks || !has_text_blocks(*piece_blocks)) continue;
      if (!blocks.empty()) blocks.push_back(Json{{"type", "sceneBreak"}});
      for (const Json& block : *piece_blocks) blocks.push_back(block);
    }
    joined["content"] = std::move(blocks);
    return joined.dump();
  }

  void push(Section section) {
    if (auto stripped = strip_title_heading(section.content, section.title)) {
      section.content = std::move(*stripped);
    }
    sections_.push_back(std::move(section));
  }

  const Tree& tree_;
  const WalkOptions& options_;
  std::map<std::string, std::uint32_t> chapter_counts_;
  mutable std::set<std::string> entered_;
  std::vector<Section> sections_;
  std::vector<Pending> pending_;
};

// The context the ancestors of a document give it, as the whole walk would have.
Context context_above(const Tree& tree, const Document& doc) {
  std::vector<const Document*> chain;
  for (const Document* up = doc.parent_id ? tree.find(*doc.parent_id) : nullptr;
       up && chain.size() < tree.by_id.size(); up = up->parent_id ? tree.find(*up->parent_id) : nullptr) {
    chain.push_back(up);
  }
  Context context;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Document& above = **it;
    if (above.doc_type != "part") continue;
    context.part_id = above.id;
    if (above.is_book) {
      context.book_scope = above.name;
      context.book_key = above.id;
    }
  }
  return context;
}

bool has_descendant_besides_notes(const Tree& tree, const Document& doc) {
  // Only notes need looking below; each is looked below once, so a loop ends the search.
  std::vector<const Document*> notes{&doc};
  std::set<std::string_view> met{doc.id};
  while (!notes.empty()) {
    const Document* note = notes.back();
    notes.pop_back();
    for (const Document* child : tree.of(note->id)) {
      if (child->doc_type != "note") return true;
      if (met.insert(child->id).second) notes.push_back(child);
    }
  }
  return false;
}

struct Loaded {
  std::vector<Document> documents;
  std::string draft_id;
  bool count_footnotes = true;
};

Result<Loaded> load(project::Database& db) {
  auto roots = binder::seed_system_folders(db);
  if (!roots) return roots.take_error();
  auto documents = binder::get_all_documents(db);
  if (!documents) return documents.take_error();
  Loaded loaded;
  loaded.documents = std::move(*documents);
  loaded.draft_id = roots->draft_id;
  loaded.count_footnotes = stats::get_count_footnotes(db).value_or(true);
  return loaded;
}

Result<std::vector<Section>> walk_loaded_draft(project::Database& db, const std::set<std::string>* selection,
                                               bool count_words = true) {
  auto loaded = load(db);
  if (!loaded) return loaded.take_error();
  WalkOptions options;
  options.selection = selection;
  options.count_footnotes = loaded->count_footnotes;
  options.count_words = count_words;
  return walk_tree(loaded->documents, loaded->draft_id, options);
}

}  // namespace

std::vector<Section> walk_tree(const std::vector<Document>& documents, const std::string& root_id,
                               const WalkOptions& options) {
  Tree tree(documents);
  Walker walker(tree, options);
  walker.children(root_id, Context{});
  return walker.take();
}

Result<std::vector<Section>> walk_draft_with_config(project::Database& db) {
  return walk_loaded_draft(db, nullptr);
}

Result<std::vector<Section>> walk_draft_uncounted(project::Database& db) {
  return walk_loaded_draft(db, nullptr, false);
}

Result<std::vector<Section>> walk_draft_with_selection(project::Database& db,
                                                       const std::set<std::string>& ids) {
  return walk_loaded_draft(db, &ids);
}

Result<std::optional<PreviewSections>> preview_sections_under(project::Database& db,
                                                              std::string_view doc_id,
                                                              std::uint32_t word_limit) {
  auto loaded = load(db);
  if (!loaded) return loaded.take_error();
  Tree tree(loaded->documents);
  const Document* doc = tree.find(doc_id);
  if (!doc || !has_descendant_besides_notes(tree, *doc)) return std::optional<PreviewSections>{};

  WalkOptions options;
  options.count_footnotes = loaded->count_footnotes;
  Walker walker(tree, options);
  walker.visit(*doc, context_above(tree, *doc));
  std::vector<Section> below = walker.take();
  if (below.empty()) return std::optional<PreviewSections>{};

  // The whole book is walked only for its chapter numbers.
  WalkOptions numbering = options;
  numbering.count_words = false;
  const std::vector<Section> whole = walk_tree(loaded->documents, loaded->draft_id, numbering);
  PreviewSections preview;
  std::uint64_t words = 0;
  for (Section& section : below) {
    if (!preview.sections.empty() && words >= word_limit) {
      preview.left_out = true;
      break;
    }
    section.chapter_number.reset();
    for (const Section& same : whole) {
      if (same.title == section.title && same.kind == section.kind) {
        section.chapter_number = same.chapter_number;
        break;
      }
    }
    words += section.word_count;
    preview.sections.push_back(std::move(section));
  }
  return std::optional<PreviewSections>(std::move(preview));
}

Result<bool> scene_opens_its_chapter(project::Database& db, std::string_view doc_id) {
  auto loaded = load(db);
  if (!loaded) return loaded.take_error();
  Tree tree(loaded->documents);
  const Document* scene = tree.find(doc_id);
  if (!scene || scene->doc_type != "scene" || !scene->parent_id) return false;
  const Document* parent = tree.find(*scene->parent_id);
  if (!parent || (parent->doc_type != "folder" && parent->doc_type != "chapter")) return false;
  auto first = first_text_block(scene->content);
  if (!first) return false;
  WalkOptions options;
  options.count_words = false;  // only the chapters' openings are compared
  for (const Section& section : walk_tree(loaded->documents, loaded->draft_id, options)) {
    if (!section.opens_chapter || section.title != parent->name) continue;
    if (first_text_block(section.content) == first) return true;
  }
  return false;
}

std::optional<std::string> chapter_kind_of(const Document& doc) {
  if (doc.chapter_kind && (*doc.chapter_kind == "prologue" || *doc.chapter_kind == "epilogue")) {
    return doc.chapter_kind;
  }
  return std::nullopt;
}

}  // namespace tavlen::compile
