// Keys and pointer presses reach the page in the order they came. The web view hands key events
// to its page one after the other, each once the page has taken the one before, and pointer events
// on a queue of their own: a click made right after fast typing can reach the page while the last
// keys still wait, move the focus, and leave those keys to the field it opened. So a press made
// while keys are on their way waits until the page says that it has them, and every key and press
// after it waits behind it.
#include <algorithm>

#include "app/shell/shell_internal.h"
#include "common/applog.h"

namespace tavlen::app::shell::detail {

namespace {

// A page that has not answered after this long is asked again: a page that has gone (reloaded
// after a crash) answers at once that it cannot, and gets the held events; one that is only far
// behind answers once it has the keys, however long they take.
constexpr guint kPageAnswerMs = 12000;

bool is_press(const GdkEvent* event) {
  return event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS;
}

bool is_key(const GdkEvent* event) { return event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE; }

void release_held(Window* window);
void ask_for_keys(Window* window);

gboolean on_page_silent(gpointer data) {
  auto* label = static_cast<std::string*>(data);
  if (Window* window = find_window(*label)) {
    window->held_timeout = 0;
    window->keys_awaited = 0;
    ask_for_keys(window);
  }
  return G_SOURCE_REMOVE;
}

// Asks the page to answer once it has every key handed to it so far.
void ask_for_keys(Window* window) {
  if (window->keys_awaited != 0) return;
  window->keys_awaited = window->keys_forwarded;
  std::string count = std::to_string(window->keys_forwarded);
  std::string script = "typeof window.__tavlenKeysUpTo === 'function' ? (window.__tavlenKeysUpTo(" + count +
                       "), true) : false";
  webkit_web_view_evaluate_javascript(
      window->view, script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* label = static_cast<std::string*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A page without the listener (still loading) cannot answer; its keys are not awaited.
        bool asked = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        if (Window* window = find_window(*label); window && !asked) keys_reached(window, window->keys_awaited);
        delete label;
      },
      new std::string(window->label));
  window->held_timeout = g_timeout_add_full(G_PRIORITY_DEFAULT, kPageAnswerMs, on_page_silent,
                                            new std::string(window->label),
                                            [](gpointer data) { delete static_cast<std::string*>(data); });
}

// Hands the held events to the web view in order, up to a press that must wait for keys again.
void release_held(Window* window) {
  std::string label = window->label;
  while (!window->held_input.empty()) {
    GdkEvent* event = window->held_input.front();
    if (is_press(event) && window->keys_forwarded > window->keys_confirmed) {
      ask_for_keys(window);
      return;
    }
    window->held_input.pop_front();
    window->replaying = true;
    gtk_widget_event(GTK_WIDGET(window->view), event);
    gdk_event_free(event);
    window = find_window(label);
    if (!window) return;
    window->replaying = false;
  }
}

bool hold(Window* window, GdkEvent* event) {
  window->held_input.push_back(gdk_event_copy(event));
  return true;
}

// A key event as the window keeps it.
KeySeen seen_of(const GdkEventKey* event) {
  return KeySeen{static_cast<int>(event->type), event->time, event->hardware_keycode};
}

}  // namespace

bool hold_key(Window* window, GdkEventKey* event) {
  const KeySeen seen = seen_of(event);
  auto& recent = window->recent_keys;
  // A key the page left unhandled comes back through the window as a copy; it was counted.
  if (std::find(recent.begin(), recent.end(), seen) != recent.end()) {
    window->unclaimed_key.reset();
    return false;
  }
  if (!window->replaying && !window->held_input.empty()) return hold(window, reinterpret_cast<GdkEvent*>(event));
  recent[window->next_recent] = seen;
  window->next_recent = (window->next_recent + 1) % recent.size();
  ++window->keys_forwarded;
  window->unclaimed_key = seen;
  return false;
}

// The web view takes each new key for its page and hands a key the page left unhandled back to
// the window as a copy; on that copy it lets the event go on to the window. It learns that a copy
// is coming from the page's answer and waits for it, so when a copy never reaches it (the window
// took it first, or it went to a dialog), the next key the author presses is the one it lets go,
// and the page never sees that press. Seen on busy machines, where answers come late. Such a key
// is handed to the web view once more, which then takes it for the page. A key that the web view
// lets go again (it shows a dialog of its own, which takes the keys) never reaches the page, and is
// not counted as handed to it.
bool key_passed_over(Window* window, GdkEventKey* event) {
  if (window->handing_again) {
    window->passed_over_again = true;
    return false;
  }
  if (window->unclaimed_key != seen_of(event)) return false;
  window->unclaimed_key.reset();
  const char* name = gdk_keyval_name(event->keyval);
  applog::log("shell", std::string("the web view passed over the ") + (event->type == GDK_KEY_PRESS ? "press" : "release") +
                           " of " + (name ? name : "a key") + " without giving it to its page; handing it again");
  const std::string label = window->label;
  window->handing_again = true;
  window->passed_over_again = false;
  gtk_widget_event(GTK_WIDGET(window->view), reinterpret_cast<GdkEvent*>(event));
  window = find_window(label);
  if (!window) return true;
  window->handing_again = false;
  if (window->passed_over_again && window->keys_forwarded > 0) --window->keys_forwarded;
  return true;
}

bool hold_button(Window* window, GdkEventButton* event) {
  if (window->replaying) return false;
  auto* any = reinterpret_cast<GdkEvent*>(event);
  if (window->held_input.empty() && (!is_press(any) || window->keys_forwarded <= window->keys_confirmed)) return false;
  hold(window, any);
  ask_for_keys(window);
  return true;
}

void keys_reached(Window* window, std::uint64_t count) {
  window->keys_confirmed = std::max(window->keys_confirmed, count);
  if (window->keys_awaited > window->keys_confirmed) return;  // an older answer
  window->keys_awaited = 0;
  if (window->held_timeout != 0) g_source_remove(window->held_timeout);
  window->held_timeout = 0;
  release_held(window);
}

void drop_held_input(Window* window) {
  for (GdkEvent* event : window->held_input) gdk_event_free(event);
  window->held_input.clear();
  if (window->held_timeout != 0) g_source_remove(window->held_timeout);
  window->held_timeout = 0;
}

std::uint64_t keys_sent_or_held(const Window* window) {
  return window->keys_forwarded +
         static_cast<std::uint64_t>(std::count_if(window->held_input.begin(), window->held_input.end(), is_key));
}

}  // namespace tavlen::app::shell::detail
