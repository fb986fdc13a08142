// The application menu: its items in order, their identifiers and accelerators, and what the
// back end does when one is chosen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavlen::app::shell {

// What choosing an item does.
enum class MenuAction {
  event,          // the identifier goes to the interface (or to the back end's own handling)
  separator,
  about,          // the system's items, which never reach the menu-event handler
  cut,
  copy,
  paste,
  select_all,
  minimize,
  fullscreen,
  close_window,
};

struct MenuItem {
  const char* menu;         // "Tavlen", "File", "Edit", "View", "Window", "Help"
  const char* label;
  const char* id;           // "menu:…" for the application's own items, "" otherwise
  const char* accelerator;  // GTK notation ("<Primary>s"); "" for none
  MenuAction action;
  // Shown beside the label without being bound: the web view's own keys do the work.
  const char* shown_accelerator = "";
  // Acts on the open book: the item is disabled while the window has none.
  bool needs_book = false;
};

// Every item of the menu bar, menu by menu, top to bottom.
const std::vector<MenuItem>& menu_items();

// Event names the shell sends: letters, digits, "-", "/", ":" and "_", at least one.
bool is_valid_event_name(std::string_view name);

}  // namespace tavlen::app::shell
