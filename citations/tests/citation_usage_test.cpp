// Counting citation uses over documents: the Trash at any depth, blank contents, broken chains.
#include "citations/citation_usage.h"

#include <gtest/gtest.h>

namespace tavlen::citations {
namespace {

// The parent is optional because a root has none; the Trash itself is such a root here.
binder::Document doc(std::string id, std::optional<std::string> parent, std::string content = "") {
  binder::Document d;
  d.id = std::move(id);
  d.parent_id = std::move(parent);
  d.content = std::move(content);
  return d;
}

const std::string kCiteA =
    R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"citationRef","attrs":{"sourceId":"a"}}]}]})";

TEST(CountCitationUses, PassesOverTheTrashAtAnyDepth) {
  std::vector<binder::Document> docs = {
      doc("trash", std::nullopt), doc("draft", std::nullopt),
      doc("in-draft", "draft", kCiteA),     doc("in-trash", "trash", kCiteA),
      doc("folder", "trash", kCiteA),       doc("deep", "folder", kCiteA),
      doc("orphan", "missing", kCiteA),     doc("loop1", "loop2", kCiteA),
      doc("loop2", "loop1", kCiteA),        doc("blank", "draft", "  \n"),
      doc("not-json", "draft", "{nope"),
  };
  // Seven documents cite "a". The Trash holds three of them ("in-trash", "folder" and, through
  // "folder", "deep"), which leaves 4. "orphan" and the two loops count, since their parent chains
  // do not lead to the Trash, and the walk up a loop has to end. Blank or unreadable content adds
  // nothing and stops nothing.
  EXPECT_EQ(count_citation_uses(docs, "trash"), (UsageCounts{{"a", 4}}));
  // Without the Trash's id nothing is passed over.
  EXPECT_EQ(count_citation_uses(docs, std::nullopt), (UsageCounts{{"a", 7}}));
  EXPECT_EQ(usage_to_json({{"a", 4}, {"b", 1}}), Json::parse(R"({"a":4,"b":1})"));
}

}  // namespace
}  // namespace tavlen::citations
