// The "paste_clipboard_text" command: the clipboard's text as the system gives it, or an error.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string_view>

#include "app/shell/shell.h"
#include "document/document_commands.h"

namespace {

// Dispatches the command and answers its reply.
tavlen::registry::Reply call_paste(tavlen::registry::AppHandle& app) {
  tavlen::registry::Registry r;
  tavlen::document::register_commands(r);
  tavlen::registry::Reply reply;
  tavlen::registry::Invocation call;
  call.name = "paste_clipboard_text";
  call.respond = [&](tavlen::registry::Reply answer) { reply = std::move(answer); };
  EXPECT_TRUE(r.dispatch(std::move(call), app));
  return reply;
}

}  // namespace

TEST(ClipboardText, WithoutADisplayTheCommandAnswersAnError) {
  const std::string sentence = "The clipboard can't be opened because no display is open.";
  // Without a window (tavlen-cmd, the tool modes) the command has no clipboard to read.
  tavlen::registry::AppHandle app;
  tavlen::registry::Reply reply = call_paste(app);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, sentence);
  if (gdk_display_get_default()) GTEST_SKIP() << "a display is open";
  app.read_clipboard_text = tavlen::app::shell::read_clipboard_text;
  reply = call_paste(app);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, sentence);
}

TEST(ClipboardText, TextComesBackUnchangedAndOtherDataIsAnError) {
  if (!gtk_init_check(nullptr, nullptr)) {
    // CI runs this test on a display of its own (scripts/test.sh), so there a missing one is a fault.
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true") FAIL() << "no display: scripts/test.sh runs the tests labelled \"display\" on one";
    GTEST_SKIP() << "no display: scripts/test.sh runs the tests labelled \"display\" on one";
  }
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  for (const char* text : {"one\r\ntwo\rthree\n", "", "caf\xC3\xA9 \xF0\x9F\x98\x80"}) {
    gtk_clipboard_set_text(clipboard, text, -1);
    auto answer = tavlen::app::shell::read_clipboard_text();
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, text);
  }
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 2);
  gtk_clipboard_set_image(clipboard, picture);
  g_object_unref(picture);
  tavlen::registry::AppHandle app;
  app.read_clipboard_text = tavlen::app::shell::read_clipboard_text;
  tavlen::registry::Reply reply = call_paste(app);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "The clipboard holds no text.");
}
