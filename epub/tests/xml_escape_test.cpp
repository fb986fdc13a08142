// The escaping of author text for XHTML.
#include "epub/xml_escape.h"

#include <gtest/gtest.h>

namespace tavlen::epub {
namespace {

TEST(XmlEscape, EscapesTheFiveMarkupCharacters) {
  EXPECT_EQ(xml_escape(R"(Tom & "Jerry's" <b>)"), "Tom &amp; &quot;Jerry&apos;s&quot; &lt;b&gt;");
  EXPECT_EQ(xml_escape("&amp;"), "&amp;amp;");
  EXPECT_EQ(xml_escape("caf\u00e9 \u2014 plain"), "caf\u00e9 \u2014 plain");
}

}  // namespace
}  // namespace tavlen::epub
