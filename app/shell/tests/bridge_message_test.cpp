// A page's message reads as the same value as its JSON text does, however its string arguments
// cross.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "app/shell/bridge_message.h"
#include "common/json_read.h"

using tavlen::app::shell::read_bridge_message;

namespace {

// What the bridge read before its string arguments crossed as they are: the whole message as JSON
// text.
tavlen::Result<tavlen::Json> read_as_json_text(JSCValue* value) {
  char* json = jsc_value_to_json(value, 0);
  auto read = json ? tavlen::parse_json_text(json) : tavlen::Result<tavlen::Json>(tavlen::Json());
  g_free(json);
  return read;
}

// Evaluates `script` twice, so that each reading gets a message of its own, and compares the two
// readings; answers the message as JSON text after the bridge's reading.
std::string expect_read_as_json_text(const char* script) {
  JSCContext* context = jsc_context_new();
  JSCValue* message = jsc_context_evaluate(context, script, -1);
  JSCValue* copy = jsc_context_evaluate(context, script, -1);
  auto read = read_bridge_message(message);
  auto expected = read_as_json_text(copy);
  EXPECT_EQ(static_cast<bool>(read), static_cast<bool>(expected)) << script;
  if (expected && read) {
    // Written out, so that the order of the members counts too.
    EXPECT_EQ(read->dump(), expected->dump()) << script;
  } else if (!expected && !read && expected.error() == tavlen::too_deep_sentence()) {
    // The one reading error that the page is told as it is.
    EXPECT_EQ(read.error(), expected.error()) << script;
  }
  char* left = jsc_value_to_json(message, 0);
  std::string after = left ? left : "";
  g_free(left);
  g_object_unref(copy);
  g_object_unref(message);
  g_object_unref(context);
  return after;
}

}  // namespace

TEST(BridgeMessage, StringArgumentsReadAsTheirJsonTextDoes) {
  // A chapter's content as the editor sends it: JSON text with quotes, backslashes, control
  // characters, a NUL, accents, emoji and text from beyond the Basic Multilingual Plane.
  std::string left = expect_read_as_json_text(R"js((() => {
    const text = (i) => `"${i}" back\\slash \t tab \n line \u0000 nul é ß 😀 𝔄 </p>`;
    const paragraph = (i) => ({type: 'paragraph', content: [{type: 'text', text: text(i)}]});
    const doc = {type: 'doc', content: Array.from({length: 3000}, (_, i) => paragraph(i))};
    return {
      kind: 'invoke', cmd: 'update_document_content',
      args: {
        id: 'doc-1',
        content: JSON.stringify(doc),
        empty: '',
        pastedWords: 12,
        flag: true,
        nothing: null,
        skipped: undefined,
        list: ['a', 'b\n', 3],
        nested: {text: 'inner "quoted"', deeper: {n: 1.5}}
      }
    };
  })())js");
  // The strings crossed as they are, not as JSON text.
  EXPECT_NE(left.find(R"("content":null)"), std::string::npos) << left.substr(0, 200);
}

TEST(BridgeMessage, WhatItsJsonTextCannotReadFailsAsBefore) {
  // A lone surrogate.
  expect_read_as_json_text(
      "({kind: 'invoke', cmd: 'update_document_content', args: {id: 'd', content: 'a\\ud800b'}})");
  expect_read_as_json_text("({kind: 'invoke', cmd: 'x', args: {text: 'end \\udc00'}})");
  // Nesting too deep beside a string argument.
  expect_read_as_json_text(
      "(() => { let deep = []; for (let i = 0; i < 600; i++) deep = [deep];"
      " return {kind: 'invoke', cmd: 'x', args: {text: 'x', deep}}; })()");
}

TEST(BridgeMessage, MessagesWithoutStringArgumentsReadAsTheirJsonText) {
  expect_read_as_json_text("({kind: 'emit', event: 'x', payload: {text: 'not an argument'}})");
  expect_read_as_json_text("({kind: 'invoke', cmd: 'x'})");
  expect_read_as_json_text("({kind: 'invoke', cmd: 'x', args: ['a', 'b']})");
  expect_read_as_json_text("({kind: 'invoke', cmd: 'x', args: 'text'})");
  expect_read_as_json_text("({kind: 'invoke', cmd: 'x', args: null})");
  expect_read_as_json_text("(['invoke'])");
  expect_read_as_json_text("'invoke'");
}
