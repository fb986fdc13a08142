// The DOCX export as a black box: "compile_document" through tavlen-cmd on a small book.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/atomic_file.h"
#include "common/json.h"
#include "docx/tests/office_check.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// CmdSandbox stands first among the bases, so it is complete before CmdSession's constructor
// receives a reference to it; on the way out the session is destroyed before the sandbox.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  Cmd() : CmdSandbox("docx"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

Json para(const std::string& text) {
  return {{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}};
}

TEST(DocxCommand, CompileDocumentWritesEachFlavour) {
  Cmd cmd;
  Json book = cmd.ok("create_project", {{"name", "Docx Book"}, {"parentDir", cmd.books}});
  const std::string draft = book["draftId"].get<std::string>();
  Json chapter = cmd.ok("create_document", {{"parentId", draft}, {"name", "First Light"}, {"docType", "chapter"}, {"position", 0}});
  // Nothing here creates gone.png, so each compile meets a missing picture to warn about.
  const Json content = {{"type", "doc"},
                        {"content", Json::array({para("The lamp was lit."), Json{{"type", "image"}, {"attrs", {{"src", "gone.png"}}}}})}};
  // The content travels as JSON text inside the request, hence dump() rather than the nested
  // object.
  cmd.ok("update_document_content", {{"id", chapter["id"]}, {"content", content.dump()}});

  // A null style_map sends no mapping at all, while the InDesign case sends an object that mixes a
  // null entry with a named one. The last check tells the cases apart by is_object().
  struct Case {
    const char* file;
    Json variant;
    Json style_map;
    bool manuscript;
  } cases[] = {
      {"word.docx", "word", nullptr, false},
      {"indesign.docx", "indesign", {{"body", nullptr}, {"chapter_title", "CT"}}, false},
      {"manuscript.docx", "word", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path out = cmd.books / c.file;
    Json request = {{"format", "docx"},
                    {"target", "print"},
                    {"output_path", out.string()},
                    {"metadata", {{"title", "Docx Book"}, {"author", "Ann Author"}}},
                    {"options", {{"manuscript_format", c.manuscript}}},
                    {"docx_variant", c.variant},
                    {"indesign_style_map", c.style_map}};
    Json warnings = cmd.ok("compile_document", {{"request", request}});
    // The missing picture is named, with the document that holds it.
    bool named = false;
    // Other warnings may come along; one that matches both the kind and the chapter's id is
    // enough.
    for (const Json& w : warnings) named = named || (w["kind"] == "image" && w["doc_id"] == chapter["id"]);
    EXPECT_TRUE(named) << warnings.dump();
    auto bytes = tavlen::read_file(out);
    // Stops here on failure, because the lines below dereference the result.
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(tavlen::docx::testing::package_problems(*bytes), std::vector<std::string>{});
    const auto parts = tavlen::docx::testing::unpack(*bytes);
    EXPECT_NE(parts.at("word/document.xml").find("The lamp was lit."), std::string::npos);
    // One comparison checks both directions: "CT" must be in the styles for the InDesign case and
    // must be absent for the two cases whose map is null.
    EXPECT_EQ(parts.at("word/styles.xml").find("w:val=\"CT\"") != std::string::npos, c.style_map.is_object());
  }
}

}  // namespace
