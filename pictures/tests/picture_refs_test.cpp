// The picture references of a body given as JSON text, footnote bodies included.
#include "pictures/picture_refs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavlen::Json;

namespace {

Json image(const std::string& src) { return {{"type", "image"}, {"attrs", {{"src", src}}}}; }
Json doc(Json blocks) { return {{"type", "doc"}, {"content", std::move(blocks)}}; }

// Collects the sources in the order of the callbacks, so the comparisons below also check that
// order.
std::vector<std::string> sources(const std::string& body) {
  std::vector<std::string> out;
  tavlen::pictures::for_each_picture_src(body, [&](const std::string& src) { out.push_back(src); });
  return out;
}

}  // namespace

TEST(PictureRefs, BodiesAsTextIncludingFootnotesOnly) {
  // A footnote keeps its body as JSON text: in the section's text the type reads \"image\".
  Json note = {{"type", "footnoteRef"}, {"attrs", {{"noteContent", doc({image("in-note.png")}).dump()}}}};
  // The inner note is already text inside text, so its quotes are escaped once more, and finding
  // the picture takes one more round of parsing.
  Json nested_note = {{"type", "footnoteRef"}, {"attrs", {{"noteContent", doc({{{"type", "paragraph"}, {"content", {note}}}}).dump()}}}};
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> found;
  } cases[] = {
      {"footnote only", doc({{{"type", "paragraph"}, {"content", {note}}}}).dump(), {"in-note.png"}},
      {"footnote in a footnote", doc({{{"type", "paragraph"}, {"content", {nested_note}}}}).dump(), {"in-note.png"}},
      {"body then footnote", doc({image("a.png"), {{"type", "paragraph"}, {"content", {note}}}}).dump(), {"a.png", "in-note.png"}},
      {"no picture", doc({{{"type", "paragraph"}}}).dump(), {}},
      {"not JSON", "image {", {}},
  };
  for (const auto& c : cases) {
    // Guards the premise of the cases whose name begins with "footnote": their quotes are escaped,
    // so the plain text "image" in quotes never occurs, and a search for it would wrongly rule the
    // body out.
    if (std::string(c.name).rfind("footnote", 0) == 0) {
      ASSERT_EQ(c.body.find("\"image\""), std::string::npos) << c.name;
    }
    // Text that is not JSON has to give an empty list, not an exception.
    EXPECT_EQ(sources(c.body), c.found) << c.name;
  }
}
