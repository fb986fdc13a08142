// The web view's own right-click menu, cut down to what a book application offers: the page's
// menus (binder rows, pictures, misspelt words) stop the web view's menu themselves, and what is
// left of it must never navigate the page.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tavlen::app::shell {

// Keeps in `menu` only the clipboard's Cut, Copy and Paste, and those only where the click fell on
// text the author can edit (`editable`); keeps "Inspect Element" wherever the web view's developer
// tools are on (`developer_tools`). Everything else goes: Back, Forward, Stop and Reload, the
// link, picture and media items, the web view's spelling and input-method items, and the
// separators left with nothing between them. Answers whether anything is left to show.
bool trim_context_menu(WebKitContextMenu* menu, bool editable, bool developer_tools);

// The items of `menu` by their actions' names ("back", "reload", "cut", …; "other" for an action
// without one of its own), separators left out: what the end-to-end tests are told of a menu.
std::vector<std::string> context_menu_names(WebKitContextMenu* menu);

}  // namespace tavlen::app::shell
