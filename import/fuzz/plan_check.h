// What every reader's fuzzing target holds a plan to: each planned body reads back as a
// document, each parent is planned before its children or lies outside the plan, and each
// picture is named as the picture store names it.
#pragma once

#include <cstdlib>
#include <string>
#include <unordered_set>

#include "common/digest.h"
#include "document/tiptap.h"
#include "import/import_plan.h"

namespace tavlen::import::fuzz {

inline void check_plan(const ImportPlan& plan, const std::unordered_set<std::string>& roots) {
  std::unordered_set<std::string> planned = roots;
  for (const auto& doc : plan.documents) {
    if (!doc.doc.content.empty() && !document::TiptapDoc::parse_strict(doc.doc.content)) std::abort();
    if (!planned.count(doc.doc.parent_id.value_or(""))) std::abort();
    planned.insert(doc.doc.id);
  }
  for (const auto& picture : plan.pictures.pictures())
    if (picture.name.rfind(tavlen::sha256_hex(picture.bytes), 0) != 0) std::abort();
}

}  // namespace tavlen::import::fuzz
