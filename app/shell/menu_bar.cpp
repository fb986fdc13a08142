// The GTK menu bar built from the menu table, and the menu-event handler: Quit and Paste and Match
// Style are done here, every other item goes to the windows as an event of its identifier.
#include <map>
#include <vector>

#include "app/shell/menu.h"
#include "app/shell/shell_internal.h"

namespace tavlen::app::shell::detail {

namespace {

// The items that act on the open book, as built (main thread only).
std::vector<GtkWidget*>& book_items() {
  static std::vector<GtkWidget*> items;
  return items;
}

// The window an item acts on: the focused one, else the main window.
Window* acting_window() {
  if (Window* w = focused_window()) return w;
  return find_window(kMainLabel);
}

void run_editing_command(const char* command) {
  if (Window* w = acting_window()) webkit_web_view_execute_editing_command(w->view, command);
}

void show_about() {
  Window* main = find_window(kMainLabel);
  gtk_show_about_dialog(main ? GTK_WINDOW(main->window) : nullptr, "program-name", "Tavlen",
                        "title", "About Tavlen", nullptr);
}

void on_activate(GtkMenuItem*, gpointer data) {
  const MenuItem& item = *static_cast<const MenuItem*>(data);
  switch (item.action) {
    case MenuAction::event:
      handle_menu_event(item.id);
      break;
    case MenuAction::about:
      show_about();
      break;
    case MenuAction::cut:
      run_editing_command(WEBKIT_EDITING_COMMAND_CUT);
      break;
    case MenuAction::copy:
      run_editing_command(WEBKIT_EDITING_COMMAND_COPY);
      break;
    case MenuAction::paste:
      run_editing_command(WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case MenuAction::select_all:
      run_editing_command(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case MenuAction::minimize:
      if (Window* w = acting_window()) gtk_window_iconify(GTK_WINDOW(w->window));
      break;
    case MenuAction::fullscreen:
      if (Window* w = acting_window()) {
        GdkWindow* gdk = gtk_widget_get_window(w->window);
        bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
        if (full) gtk_window_unfullscreen(GTK_WINDOW(w->window));
        else gtk_window_fullscreen(GTK_WINDOW(w->window));
      }
      break;
    case MenuAction::close_window:
      if (Window* w = acting_window()) request_close(w);
      break;
    case MenuAction::separator:
      break;
  }
}

}  // namespace

GtkWidget* build_menu_bar(GtkAccelGroup* accel) {
  GtkWidget* bar = gtk_menu_bar_new();
  std::map<std::string, GtkWidget*> menus;
  for (const MenuItem& item : menu_items()) {
    GtkWidget*& menu = menus[item.menu];
    if (!menu) {
      menu = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(menu), accel);
      // Each menu opens with Alt and its first letter, as on any desktop here.
      const std::string mnemonic = std::string("_") + item.menu;
      GtkWidget* top = gtk_menu_item_new_with_mnemonic(mnemonic.c_str());
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
      gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    }
    if (item.action == MenuAction::separator) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label);
    guint key = 0;
    GdkModifierType mods = GdkModifierType(0);
    if (item.accelerator[0]) {
      gtk_accelerator_parse(item.accelerator, &key, &mods);
      gtk_widget_add_accelerator(entry, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
    } else if (item.shown_accelerator[0]) {
      gtk_accelerator_parse(item.shown_accelerator, &key, &mods);
      GtkWidget* label = gtk_bin_get_child(GTK_BIN(entry));
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
    }
    g_signal_connect(entry, "activate", G_CALLBACK(on_activate),
                     const_cast<MenuItem*>(&item));
    if (item.needs_book) {
      // No book is open when the window is built; the page enables them once one is.
      gtk_widget_set_sensitive(entry, FALSE);
      book_items().push_back(entry);
      g_signal_connect(entry, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer) {
        std::erase(book_items(), gone);
      }), nullptr);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(bar);
  return bar;
}

void set_book_items_enabled(bool book_open) {
  for (GtkWidget* entry : book_items()) gtk_widget_set_sensitive(entry, book_open ? TRUE : FALSE);
}

void handle_menu_event(const std::string& id) {
  if (id == "menu:paste-plain") {
    if (Window* w = focused_window()) {
      webkit_web_view_execute_editing_command(w->view, WEBKIT_EDITING_COMMAND_PASTE_AS_PLAIN_TEXT);
    }
    return;
  }
  if (id == "menu:quit") {
    quit_through_windows();
    return;
  }
  if (!is_valid_event_name(id)) return;
  emit(std::string(), id, nullptr);
}

}  // namespace tavlen::app::shell::detail
