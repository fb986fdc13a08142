// The table of the menu bar. The macOS-only items (Services, Hide, Hide Others, Show All) have no
// Linux form and are left out; accelerators use Ctrl where the Mac uses Command. The items that act
// on the open book are disabled while the window has none (the page says when that changes).
#include "app/shell/menu.h"

namespace tavlen::app::shell {

// The table is built on the first call and lives until the program ends, so every caller gets the
// same rows. build_menu_bar relies on this: it hands the address of each row that isn't a
// separator to that entry's "activate" signal, and on_activate reads the row through it at every
// click. Returning a copy, or adding rows after the bar is built, would leave those addresses
// dangling.
const std::vector<MenuItem>& menu_items() {
  using A = MenuAction;
  // Row order is screen order, and a menu takes its place in the bar from the first row that names
  // it. The first letter of a menu's name becomes its Alt key, so the names need different
  // initials. An A::event row needs an id, since handle_menu_event acts on nothing else; the other
  // rows are told apart by their action and leave it empty. A shown accelerator is read only when
  // the bound one is "", and a row that sets needs_book must fill the shown accelerator before it,
  // hence the "", true endings.
  static const std::vector<MenuItem> items = {
      {"Tavlen", "About Tavlen", "", "", A::about},
      {"Tavlen", "", "", "", A::separator},
      {"Tavlen", "Settings…", "menu:settings", "<Primary>comma", A::event},
      {"Tavlen", "", "", "", A::separator},
      {"Tavlen", "Quit Tavlen", "menu:quit", "<Primary>q", A::event},

      {"File", "New Project…", "menu:new-project", "<Primary>n", A::event},
      {"File", "New Window", "menu:new-window", "<Primary><Shift>n", A::event},
      {"File", "Open…", "menu:open", "<Primary>o", A::event},
      {"File", "", "", "", A::separator},
      {"File", "Save", "menu:save", "<Primary>s", A::event},
      {"File", "Save As…", "menu:save-as", "<Primary><Shift>s", A::event, "", true},
      {"File", "Export as Template…", "menu:export-template", "", A::event, "", true},
      {"File", "Back Up Now", "menu:backup-now", "", A::event},
      {"File", "", "", "", A::separator},
      {"File", "Export…", "menu:compile", "<Primary>e", A::event, "", true},
      {"File", "Close Project", "menu:close-project", "", A::event},

      {"Edit", "Undo", "menu:undo", "", A::event},
      {"Edit", "Redo", "menu:redo", "", A::event},
      {"Edit", "", "", "", A::separator},
      {"Edit", "Cut", "", "", A::cut, "<Primary>x"},
      {"Edit", "Copy", "", "", A::copy, "<Primary>c"},
      {"Edit", "Paste", "", "", A::paste, "<Primary>v"},
      {"Edit", "Paste and Match Style", "menu:paste-plain", "<Primary><Alt><Shift>v", A::event},
      {"Edit", "Select All", "", "", A::select_all, "<Primary>a"},
      {"Edit", "", "", "", A::separator},
      {"Edit", "Find…", "menu:find", "<Primary>f", A::event, "", true},
      {"Edit", "Find in Project…", "menu:find-in-project", "<Primary><Shift>f", A::event, "", true},

      {"View", "Toggle Styles", "menu:toggle-styles", "", A::event},
      {"View", "Outliner", "menu:toggle-outliner", "", A::event},
      {"View", "Codex", "menu:toggle-codex", "", A::event},
      {"View", "Find in the Codex…", "menu:codex-quick-open", "<Primary>k", A::event},
      {"View", "Continuous View", "menu:toggle-continuous", "", A::event},
      {"View", "Timeline", "menu:toggle-timeline", "", A::event},
      {"View", "", "", "", A::separator},
      {"View", "Toggle Binder", "menu:toggle-binder", "", A::event},
      {"View", "Toggle Inspector", "menu:toggle-inspector", "", A::event},
      {"View", "Focus Mode", "menu:focus-mode", "", A::event},
      {"View", "Writing Stats", "menu:writing-stats", "", A::event},
      {"View", "", "", "", A::separator},
      {"View", "Show Formatting Marks", "menu:show-invisibles", "", A::event},

      {"Window", "Minimize", "", "<Primary>m", A::minimize},
      {"Window", "Full Screen", "", "F11", A::fullscreen},
      {"Window", "", "", "", A::separator},
      {"Window", "Close Window", "", "<Primary>w", A::close_window},

      {"Help", "Tavlen Wiki…", "menu:open-wiki", "", A::event},
      {"Help", "", "", "", A::separator},
      {"Help", "Report a Bug / Send Feedback…", "menu:report-bug", "", A::event},
      {"Help", "Take the Tour…", "menu:resume-tour", "", A::event},
  };
  return items;
}

// handle_menu_event asks this before it emits, so an id that fails is dropped without a message:
// "menu:save-as" passes, "menu:save as" stops at the space.
bool is_valid_event_name(std::string_view name) {
  // The loop would find nothing wrong with an empty name and accept it.
  if (name.empty()) return false;
  for (char c : name) {
    // Plain ASCII ranges don't depend on the locale, and the bytes of an accented letter fall
    // outside them all.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace tavlen::app::shell
