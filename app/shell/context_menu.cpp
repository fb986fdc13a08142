// The right-click menu the web view offers, trimmed before it shows.
#include "app/shell/context_menu.h"

#include <utility>

namespace tavlen::app::shell {

namespace {

// An allow list: an action not named here is dropped, so new or custom items stay out until added.
// Copy depends on `editable` as well, so read-only text gets no Copy item.
bool kept(WebKitContextMenuAction action, bool editable, bool developer_tools) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return editable;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return developer_tools;
    default:
      return false;
  }
}

}  // namespace

// Removes unwanted items in one pass and leaves separators only between kept items. For Back,
// separator, Cut, separator, separator, Paste, separator, Inspect, with `editable` true and
// `developer_tools` false, what remains is Cut, separator, Paste. Answers false when nothing is
// left to show.
bool trim_context_menu(WebKitContextMenu* menu, bool editable, bool developer_tools) {
  // Removing an item frees it, so the list is copied first.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  bool after_item = false;               // a kept item stands before this point
  WebKitContextMenuItem* pending = nullptr;  // a separator waiting for a kept item after it
  for (GList* at = items; at; at = at->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // The first separator after a kept item stays in the menu for now; a leading one, or another
      // while one is waiting, goes at once.
      if (after_item && !pending) {
        pending = item;
        continue;
      }
      webkit_context_menu_remove(menu, item);
      continue;
    }
    if (!kept(webkit_context_menu_item_get_stock_action(item), editable, developer_tools)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    // The waiting separator now has a kept item on both sides, so forgetting it here is what lets
    // it stay.
    pending = nullptr;
    after_item = true;
  }
  // No kept item followed this separator, so it would end the menu.
  if (pending) webkit_context_menu_remove(menu, pending);
  // Frees only the copied list's nodes; the items belong to the menu.
  g_list_free(items);
  return webkit_context_menu_get_n_items(menu) > 0;
}

// Names the items in menu order, leaving separators out. An action missing from the table still
// gives an entry, "other", so unexpected items show up in the result.
std::vector<std::string> context_menu_names(WebKitContextMenu* menu) {
  static const std::pair<WebKitContextMenuAction, const char*> kNames[] = {
      {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, "back"},
      {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, "forward"},
      {WEBKIT_CONTEXT_MENU_ACTION_STOP, "stop"},
      {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, "reload"},
      {WEBKIT_CONTEXT_MENU_ACTION_CUT, "cut"},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY, "copy"},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "paste"},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, "paste-as-plain-text"},
      {WEBKIT_CONTEXT_MENU_ACTION_DELETE, "delete"},
      {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "select-all"},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, "open-link"},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "open-link-in-new-window"},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "open-image-in-new-window"},
      {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, "inspect"},
  };
  std::vector<std::string> names;
  for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    const char* name = "other";
    for (const auto& [known, text] : kNames) {
      if (known == action) name = text;
    }
    names.emplace_back(name);
  }
  return names;
}

}  // namespace tavlen::app::shell
