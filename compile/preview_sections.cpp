#include "compile/preview_sections.h"

#include <mutex>

#include "binder/document_record.h"
#include "bookparts/special_page.h"
#include "citations/source_store.h"
#include "compile/manuscript_walk.h"

namespace tavlen::compile {


namespace {

// Nested previews stop taking sections once those taken hold this many words.
constexpr std::uint32_t kNestedWordLimit = 30000;

// The chapter number a chapter-opening document has in the walked book: the section with its id,
// else the first chapter opening with its name; 1 when nothing matches or the section has none.
std::uint32_t chapter_number_in(const std::vector<Section>& walked, const binder::Document& doc) {
  const Section* match = nullptr;
  for (const Section& section : walked) {
    if (section.id == doc.id) {
      match = &section;
      break;
    }
  }
  if (!match) {
    for (const Section& section : walked) {
      if (section.opens_chapter && section.title == doc.name) {
        match = &section;
        break;
      }
    }
  }
  return match && match->chapter_number ? *match->chapter_number : 1;
}

// The Draft the last preview walked, and the mark of the book when it was walked. One book's:
// each window's previews are of its own book, and a window's are what follow one another.
struct WalkedDraft {
  project::Database::ChangeMark mark;
  std::shared_ptr<const std::vector<Section>> sections;
};

std::mutex walked_mutex;
WalkedDraft last_walked;

// The Draft of the book as it is, walked unless the last walk was of this book unchanged (a
// novel's forty chapters took 1.5 ms to walk, of a 60 ms preview).
Result<std::shared_ptr<const std::vector<Section>>> walked_draft(project::Database& db) {
  auto before = db.change_mark();
  if (!before) return before.take_error();
  {
    std::lock_guard lock(walked_mutex);
    if (last_walked.sections && last_walked.mark == *before) return last_walked.sections;
  }
  auto walked = compile::walk_draft_uncounted(db);
  if (!walked) return walked.take_error();
  auto sections = std::make_shared<const std::vector<Section>>(std::move(*walked));
  // The walk may have written (the system folders of a book that lacked them): the mark after it
  // is what the next preview finds.
  auto after = db.change_mark();
  if (!after) return after.take_error();
  std::lock_guard lock(walked_mutex);
  last_walked = WalkedDraft{*after, sections};
  return sections;
}

}  // namespace

Result<PreviewChoice> choose_preview_sections(project::Database& db, const std::string& doc_id, bool nested) {
  auto found = binder::get_document_by_id(db, doc_id);
  if (!found) return found.take_error();
  if (!*found) return err("Document " + doc_id + " not found");
  const binder::Document& doc = **found;
  const std::string& type = doc.doc_type;
  const bool front = bookparts::special_page::is_special_frontmatter(type);
  const bool back = bookparts::special_page::is_special_backmatter(type);
  const bool opens_chapter = (type == "folder" || type == "chapter") && !front && !back;

  SectionRole role = SectionRole::body_chapter;
  if (front) {
    role = SectionRole::front_matter;
  } else if (back) {
    role = SectionRole::back_matter;
  } else if (type == "part") {
    role = SectionRole::part;
  } else if (type == "full_page_image") {
    role = SectionRole::full_page_image;
  } else if (type == "scene") {
    auto opens = compile::scene_opens_its_chapter(db, doc_id);
    role = opens && *opens ? SectionRole::opening_scene : SectionRole::scene;
  }

  PreviewChoice choice;
  if (type == "references" || type == "index" || type == "toc" || opens_chapter) {
    auto walked = walked_draft(db);
    if (!walked) return walked.take_error();
    choice.walked = std::move(*walked);
  }
  if (nested) {
    auto under = compile::preview_sections_under(db, doc_id, kNestedWordLimit);
    if (!under) return under.take_error();
    if (*under) choice.nested = std::move((*under)->sections);
  }

  Section& section = choice.section;
  section.id = doc_id;
  section.title = doc.name;
  section.content = doc.content;
  section.kind = type;
  section.title_image_path = doc.title_image_path;
  if (type == "chapter" && opens_chapter) section.chapter_kind = compile::chapter_kind_of(doc);
  if (opens_chapter && !section.chapter_kind) {
    section.chapter_number = choice.walked ? chapter_number_in(*choice.walked, doc) : 1;
  }
  section.is_front_matter = front;
  section.is_back_matter = back;
  section.opens_chapter = opens_chapter;
  section.show_heading = doc.show_heading;
  section.role = role;

  if (choice.nested && !choice.walked) {
    auto walked = walked_draft(db);
    if (!walked) return walked.take_error();
    choice.walked = std::move(*walked);
  }
  choice.citation_sources = citations::get_citation_sources(db);
  return choice;
}

}  // namespace tavlen::compile
