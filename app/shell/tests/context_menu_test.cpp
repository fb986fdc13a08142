// The web view's right-click menus as WebKit builds them, trimmed as the window trims them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/shell/context_menu.h"

using tavlen::app::shell::context_menu_names;
using tavlen::app::shell::trim_context_menu;

namespace {

// Builds menus from WebKit's stock actions, has trim_context_menu cut them down in place, and
// checks what is left. Each case goes through menu_of, which turns a list of actions into a real
// menu, and is then trimmed for a given pair of editable and developer flags. The result is
// checked three ways: whether the menu is to be shown, the names left in it, and its number of
// items. No window or page is involved, so the lists stand in for what the web view would offer.
constexpr auto kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// A menu of stock items; NO_ACTION stands for a separator, CUSTOM for a submenu (the input
// methods' and the Unicode characters', which carry no stock action of their own).
WebKitContextMenu* menu_of(std::initializer_list<WebKitContextMenuAction> actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (WebKitContextMenuAction action : actions) {
    if (action == kSeparator) {
      webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    } else if (action == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) {
      WebKitContextMenu* inner = webkit_context_menu_new();
      // The submenu holds a navigation item, so keeping the submenu would also keep a way to
      // reload the page.
      webkit_context_menu_append(inner, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
      webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu("Input Methods", inner));
    } else {
      webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
    }
  }
  // The caller owns the menu and must unref it.
  return menu;
}

}  // namespace

TEST(ContextMenu, OnlyTheClipboardInEditableTextAndNeverNavigation) {
  using A = WebKitContextMenuAction;
  // The separator stands before the one item that can survive. With the developer tools on it must
  // go as well, since nothing is left above it, which gives 1 item and not 2.
  const std::initializer_list<A> page = {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                                         WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator,
                                         WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT};
  // Clipboard items sit among spelling, emoji, submenu and separator entries. Paste as plain text
  // and Delete must go although they stand right beside the three that stay.
  const std::initializer_list<A> editable = {
      WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
      WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_CUT,
      WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
      WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator,
      WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, kSeparator,
      WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT};
  // Copy is the only entry here that can stay, and only inside edited text: with selected text
  // elsewhere it goes too, and the menu ends up empty.
  const std::initializer_list<A> link = {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
                                         WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                                         WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                                         WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, kSeparator,
                                         WEBKIT_CONTEXT_MENU_ACTION_COPY};
  const std::initializer_list<A> picture = {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
                                            WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
                                            WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
                                            WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD};
  struct Case {
    const char* what;
    // Copying an initializer_list does not copy its elements. They belong to the lists declared
    // above, which live until the test ends.
    std::initializer_list<A> offered;
    bool editable;
    bool developer;
    std::vector<std::string> shown;
    // Checked apart from the names because those leave separators out: cut, copy, paste and
    // inspect are 4 names but 5 items, with one separator before inspect. Without inspect the
    // count is 3, so no separator trails after paste.
    unsigned items;  // separators included
  } cases[] = {
      {"the page beside the text", page, false, false, {}, 0},
      {"the page with the developer tools on", page, false, true, {"inspect"}, 1},
      {"text the author edits", editable, true, false, {"cut", "copy", "paste"}, 3},
      {"edited text with the developer tools on", editable, true, true, {"cut", "copy", "paste", "inspect"}, 5},
      {"a link with selected text", link, false, false, {}, 0},
      {"a link inside edited text", link, true, false, {"copy"}, 1},
      {"a picture", picture, false, false, {}, 0},
      {"a picture in edited text", picture, true, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebKitContextMenu* menu = menu_of(c.offered);
    // Trimming changes the menu itself, so the checks below read the same object. The answer is
    // false when nothing is left, which keeps an empty menu from being shown.
    const bool show = trim_context_menu(menu, c.editable, c.developer);
    EXPECT_EQ(show, !c.shown.empty());
    // Vectors compare in order, so the items must also keep the order in which they were offered.
    EXPECT_EQ(context_menu_names(menu), c.shown);
    EXPECT_EQ(webkit_context_menu_get_n_items(menu), c.items);
    g_object_unref(menu);
  }
}
