// The JSON form of citation sources: the written order, the lenient keys and the strict types.
#include "citations/citation_source.h"

#include <gtest/gtest.h>

namespace tavlen::citations {
namespace {

// Sets only the id and leaves each other field at its default, so the result equals what reading
// an object with nothing but an `id` gives.
CitationSource with_id(std::string id) {
  CitationSource source;
  source.id = std::move(id);
  return source;
}

// The three raw literals join into one string with no spaces or line breaks. The test compares it
// as text, not as parsed JSON, so a moved key or an added space fails it.
const char* kOnlyId =
    R"({"id":"a","source_type":"","title":"","authors":[],"editors":[],"translators":[],"year":"",)"
    R"("container_title":"","publisher":"","publisher_place":"","volume":"","issue":"","pages":"","edition":"",)"
    R"("doi":"","isbn":"","url":"","accessed":"","genre":"","organization":"","note":"","include_uncited":false})";

TEST(CitationSources, WritingGivesEveryKeyInFieldOrder) {
  EXPECT_EQ(write_sources_text({}), "[]");
  EXPECT_EQ(write_sources_text({with_id("a")}), std::string("[") + kOnlyId + "]");

  // The values are given by position, so they must follow the field order of CitationSource. No
  // two fields share a value, which makes two swapped keys show up in the comparison. The quotes,
  // the ü and the leading space in " 1999?" must come back unchanged.
  CitationSource full{"k", "chapter", "T \"q\" ü", {"Doe, J.", "Acme"}, {"Ed, A."}, {"Tr, B."}, " 1999?", "C",
                      "P", "Place", "1", "2", "3-4", "2nd", "10.1/x", "978", "http://x", "May 2", "PhD thesis",
                      "Uni", "n", true};
  auto back = read_sources_text(write_sources_text({full, with_id("a")}));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, (std::vector<CitationSource>{full, with_id("a")}));
}

TEST(CitationSources, ReadingTakesKeysInAnyOrderAndDropsUnknownOnes) {
  // Keys the object leaves out take their defaults, an empty id is accepted, and "zine" is kept as
  // the type it was given.
  auto read = read_sources_text(
      R"( [ {"include_uncited": true, "authors": ["B, C"], "future": {"x": [1]}, "id": "", "source_type": "zine"},)"
      R"( {"id": "a"}, {"id": "a", "title": "Second"} ] )");
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), 3u);
  CitationSource first = with_id("");
  first.source_type = "zine";
  first.authors = {"B, C"};
  first.include_uncited = true;
  EXPECT_EQ((*read)[0], first);
  EXPECT_EQ((*read)[2].title, "Second");  // repeated ids stay, in order
  EXPECT_EQ(read_sources_text("[]")->size(), 0u);
}

// Each case runs through both ways in: the stored text, which must be refused, and the parsed
// value, whose message must match to the letter. An empty `error` marks input that is refused as
// text but accepted once parsed.
TEST(CitationSources, RefusedValues) {
  struct Case {
    std::string json;
    std::string error;  // empty: only the text reader refuses
  };
  // Sources are numbered from 0, so in [{"id":"a"},{"title":"t"}] the second one is "source 1".
  // Null is not taken as a missing value, the number 1 is not taken as true, and "ID" does not
  // match `id`.
  const std::vector<Case> cases = {
      {R"({"id":"a"})", "the sources must be a list, not an object"},
      {R"(["a"])", "source 0 is a text, not an object"},
      {R"([{"id":"a"},{"title":"t"}])", "source 1 has no `id`"},
      {R"([{"id":null}])", "source 0 has `id` as null where a text belongs"},
      {R"([{"id":"b","year":1999}])", "source 0 has `year` as the number 1999 where a text belongs"},
      {R"([{"id":"b","authors":"Doe, J."}])", "source 0 has `authors` as a text where a list of texts belongs"},
      {R"([{"id":"b","editors":["A",3]}])", "source 0 has the number 3 inside `editors`, which holds texts only"},
      {R"([{"id":"b","include_uncited":1}])", "source 0 has `include_uncited` as the number 1 where true or false belongs"},
      {R"([{"id":"b","include_uncited":null}])", "source 0 has `include_uncited` as null where true or false belongs"},
      {R"([{"ID":"b"}])", "source 0 has no `id`"},
      // Only the stored text can hold a repeated key; a parsed value has kept the last one.
      {R"([{"id":"a","title":"x","title":"y"}])", ""},
      {R"([{"id":"a","authors":[{"id":"n","id":"m"}]}])", "source 0 has an object inside `authors`, which holds texts only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_FALSE(read_sources_text(c.json).ok());
    auto value = read_sources(Json::parse(c.json));
    if (c.error.empty()) {
      EXPECT_TRUE(value.ok());
    } else {
      ASSERT_FALSE(value.ok());
      EXPECT_EQ(value.error(), c.error);
    }
  }
  EXPECT_EQ(read_sources_text(R"([{"id":"a","title":"x","title":"y"}])").error(),
            "the key `title` is given twice in one object");
  // An imported file nested past the reading limit is refused, not walked into a crash.
  EXPECT_EQ(read_sources_text(std::string(100000, '[') + std::string(100000, ']')).error(),
            "The JSON text nests arrays and objects more than 512 levels deep.");
  // Keys repeated in separate objects are no repetition.
  EXPECT_TRUE(read_sources_text(R"([{"id":"a"},{"id":"b","x":{"id":1}}])").ok());
  // The whole text must be exactly one list: words or a second list after it, an unclosed bracket,
  // an empty text and a byte that is not UTF-8 are all refused.
  for (const char* text : {"[] x", "[", "", "[{\"id\":\"a\"}] []", "[{\"id\":\"\xff\"}]"}) {
    EXPECT_FALSE(read_sources_text(text).ok()) << text;
  }
  // White space around and inside the list is no trailing content.
  EXPECT_TRUE(read_sources_text(" [ ] \n\t").ok());
}

}  // namespace
}  // namespace tavlen::citations
