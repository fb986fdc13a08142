// The command bridge: page messages arrive through a script message handler with reply and go to
// the command registry; events reach a page by calling its global `__tavlenEvent`.
#include <jsc/jsc.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/shell/bridge_message.h"
#include "app/shell/chooser_folders.h"
#include "app/shell/menu.h"
#include "app/shell/page_rules.h"
#include "app/shell/shell_internal.h"
#include "common/applog.h"
#include "common/json_read.h"
#include "common/text.h"
#include "document/json_text.h"

namespace tavlen::app::shell::detail {

namespace {

constexpr const char* kHandlerName = "tavlen";

// Holds the page's promise until it is answered; answers it once, on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // The page's promise resolves with {"ok": value} or {"error": text} as JSON text, which the
  // page's bridge reads and turns the second into a rejection with the text itself. Text, not a
  // value: WebKit carries a value across to the page member by member, which took a window
  // opening a large codex hundreds of milliseconds a list; one string crosses at once.
  void answer(const tavlen::Json& envelope) {
    std::string text = tavlen::document::write_json(envelope);
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

// The reply and its context belong to the main thread, and so does freeing them: a command that
// answers from a worker may hold the last reference, so the last holder, wherever it lets go, hands
// the record back to the main thread to be freed there.
std::shared_ptr<PendingReply> pending_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  return std::shared_ptr<PendingReply>(new PendingReply(reply, context),
                                       [](PendingReply* done) { run_on_main([done] { delete done; }); });
}

tavlen::Json ok_envelope(tavlen::Json value) {
  return tavlen::Json{{"ok", std::move(value)}};
}
tavlen::Json error_envelope(std::string text) {
  return tavlen::Json{{"error", std::move(text)}};
}

// Answers from any thread; the reply object belongs to the main thread.
std::function<void(bool, tavlen::Json)> responder(std::shared_ptr<PendingReply> pending) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [pending, answered](bool ok, tavlen::Json value) {
    if (answered->exchange(true)) return;
    tavlen::Json envelope = ok ? ok_envelope(std::move(value))
                               : error_envelope(value.is_string() ? value.get<std::string>()
                                                                  : value.dump());
    run_on_main([pending, envelope = std::move(envelope)] { pending->answer(envelope); });
  };
}

void handle_invoke(Window* window, tavlen::Json& message, std::shared_ptr<PendingReply> pending) {
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    pending->answer(error_envelope("The command has no name."));
    return;
  }
  CommandCall call;
  call.name = cmd->get<std::string>();
  auto args = message.find("args");
  // Moved, not copied: a copy walks the value recursively.
  if (args == message.end() || args->is_null()) {
    call.args = tavlen::Json::object();
  } else {
    call.args = std::move(*args);
  }
  call.window = window->label;
  call.respond = responder(pending);
  auto respond = call.respond;
  Shell* shell = current();
  bool known = shell && shell->hooks.dispatch && shell->hooks.dispatch(std::move(call));
  if (!known) respond(false, "Command " + cmd->get<std::string>() + " not found");
}

// A window-to-window event: to the window with the label "to", or to every other window.
void handle_emit(Window* sender, const tavlen::Json& message) {
  auto event = message.find("event");
  if (event == message.end() || !event->is_string() ||
      !is_valid_event_name(event->get<std::string>())) {
    return;
  }
  tavlen::Json payload = message.value("payload", tavlen::Json());
  auto to = message.find("to");
  if (to != message.end() && to->is_string()) {
    if (Window* target = find_window(to->get<std::string>())) {
      send_event(target, event->get<std::string>(), payload);
    }
    return;
  }
  Shell* shell = current();
  if (!shell) return;
  for (Window* w : std::vector<Window*>(shell->windows)) {
    if (w != sender) send_event(w, event->get<std::string>(), payload);
  }
}

tavlen::Json handle_open_window(const tavlen::Json& message) {
  std::string label = message.value("label", "");
  std::string path = message.value("path", "");
  if (!is_popout_label(label)) return error_envelope("A floating window needs a document label.");
  if (!is_interface_path(path)) return error_envelope("A window can only show Tavlen's own pages.");
  if (Window* existing = find_window(label)) {
    gtk_window_present(GTK_WINDOW(existing->window));
    return ok_envelope(nullptr);
  }
  auto number = [&](const char* key, int fallback) {
    auto it = message.find(key);
    if (it == message.end() || !it->is_number()) return fallback;
    double v = it->get<double>();
    return v >= 200 && v <= 10000 ? static_cast<int>(v) : fallback;
  };
  std::string title = message.value("title", "Tavlen");
  open_window(label, path, title, number("width", 800), number("height", 700));
  return ok_envelope(nullptr);
}

// What a file dialog's answer needs once the dialog has closed.
struct DialogAnswer {
  std::shared_ptr<PendingReply> pending;
  std::string kind;    // the kind of choice, whose last folder is kept
  bool folder = false; // a folder was asked for, not a file
  bool multiple = false; // several files may be chosen: the answer is a list of paths
};

// Keeps the folder where a choice ended for the next chooser of its kind; a failure to keep it
// only costs that convenience.
void remember_where_choice_ended(const char* chosen, const DialogAnswer& answer) {
  Shell* shell = current();
  if (!shell || shell->choosers_file.empty()) return;
  std::filesystem::path folder = folder_of_choice(chosen, answer.folder);
  if (auto kept = remember_chooser_folder(shell->choosers_file, answer.kind, folder); !kept) {
    applog::log("shell", "could not keep the chooser's folder: " + kept.error());
  }
}

// The system's file dialog for one file to open, one folder, or a file to save; answers the
// chosen path or null when cancelled. It starts where the last choice of its kind ended (see
// chooser_folders.h); a save dialog given a default folder starts there.
void handle_dialog(Window* window, const tavlen::Json& message,
                   std::shared_ptr<PendingReply> pending) {
  std::string mode = message.value("mode", "open");
  GtkFileChooserAction action = mode == "save"     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : mode == "folder" ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                   : GTK_FILE_CHOOSER_ACTION_OPEN;
  // The kind of choice ("book-folder", "theme"); a dialog without one shares its mode's folder.
  auto chooser_entry = message.find("chooser");
  std::string kind = chooser_entry != message.end() && chooser_entry->is_string() &&
                             is_chooser_kind(chooser_entry->get<std::string>())
                         ? chooser_entry->get<std::string>()
                         : mode;
  std::string title = message.value("title", mode == "save" ? "Save" : "Open");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), GTK_WINDOW(window->window), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto filters = message.find("filters");
  if (filters != message.end() && filters->is_array()) {
    for (const auto& entry : *filters) {
      if (!entry.is_object()) continue;
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, entry.value("name", "").c_str());
      for (const auto& ext : entry.value("extensions", tavlen::Json::array())) {
        if (!ext.is_string()) continue;
        std::string e = ext.get<std::string>();
        if (e == "*") {
          gtk_file_filter_add_pattern(filter, "*");
          continue;
        }
        std::string upper = e;
        for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
        gtk_file_filter_add_pattern(filter, ("*." + e).c_str());
        gtk_file_filter_add_pattern(filter, ("*." + upper).c_str());
      }
      gtk_file_chooser_add_filter(chooser, filter);
    }
  }
  Shell* shell = current();
  tavlen::Json state = shell && !shell->choosers_file.empty()
                           ? read_window_state(shell->choosers_file)
                           : tavlen::Json();
  std::filesystem::path start = chooser_start_folder(state, kind, platform::user_start_places());
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    std::string folder = message.value("defaultFolder", "");
    if (!folder.empty()) start = folder;
  }
  gtk_file_chooser_set_current_folder(chooser, start.c_str());
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    std::string name = message.value("defaultName", "");
    if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  // An open dialog asked for "multiple" files answers a list (empty when cancelled).
  auto multiple_entry = message.find("multiple");
  bool multiple = action == GTK_FILE_CHOOSER_ACTION_OPEN && multiple_entry != message.end() &&
                  multiple_entry->is_boolean() && multiple_entry->get<bool>();
  gtk_file_chooser_set_select_multiple(chooser, multiple ? TRUE : FALSE);
  auto* answer = new DialogAnswer{std::move(pending), kind,
                                  action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response,
                                                      gpointer data) {
                     std::unique_ptr<DialogAnswer> held(static_cast<DialogAnswer*>(data));
                     tavlen::Json chosen = nullptr;
                     if (held->multiple) {
                       chosen = tavlen::Json::array();
                       GSList* paths = response == GTK_RESPONSE_ACCEPT
                                           ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d))
                                           : nullptr;
                       for (GSList* item = paths; item; item = item->next) {
                         auto* path = static_cast<char*>(item->data);
                         chosen.push_back(tavlen::utf8_lossy(path));
                         if (!item->next) remember_where_choice_ended(path, *held);
                       }
                       g_slist_free_full(paths, g_free);
                     } else if (response == GTK_RESPONSE_ACCEPT) {
                       if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                         chosen = tavlen::utf8_lossy(path);
                         remember_where_choice_ended(path, *held);
                         g_free(path);
                       }
                     }
                     held->pending->answer(ok_envelope(std::move(chosen)));
                     g_object_unref(d);
                   }),
                   answer);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// The page's zoom factor (the "App zoom" setting), within what the web view renders sensibly.
tavlen::Json handle_zoom(Window* window, const tavlen::Json& message) {
  const auto factor = message.find("factor");
  if (factor == message.end() || !factor->is_number() || !std::isfinite(factor->get<double>()) ||
      factor->get<double>() < 0.25 || factor->get<double>() > 5.0) {
    return error_envelope("The zoom factor must be a number from 0.25 to 5.");
  }
  webkit_web_view_set_zoom_level(window->view, factor->get<double>());
  return ok_envelope(nullptr);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* window = static_cast<Window*>(data);
  auto pending = pending_reply(reply, jsc_value_get_context(value));
  // Only the application's own pages reach the back end; a page of any other origin that shows
  // up in a window (a navigation, a blank page) gets a refusal and nothing runs.
  const char* uri = webkit_web_view_get_uri(window->view);
  if (!is_app_page(uri ? uri : "")) {
    applog::log("shell", std::string("refused a bridge call from ") + (uri ? uri : "(no page)"));
    pending->answer(error_envelope("Only Tavlen's own pages can use its commands."));
    return TRUE;
  }
  auto read = read_bridge_message(value);
  if (!read && read.error() == tavlen::too_deep_sentence()) {
    pending->answer(error_envelope(read.error()));
    return TRUE;
  }
  if (!read || !read->is_object()) {
    pending->answer(error_envelope("The bridge received a message it cannot read."));
    return TRUE;
  }
  tavlen::Json& message = *read;
  std::string kind = message.value("kind", "");
  if (kind == "invoke") {
    handle_invoke(window, message, pending);
  } else if (kind == "emit") {
    handle_emit(window, message);
    pending->answer(ok_envelope(nullptr));
  } else if (kind == "dialog") {
    handle_dialog(window, message, pending);
  } else if (kind == "open-window") {
    pending->answer(handle_open_window(message));
  } else if (kind == "close-window") {
    // Only floating windows are closed this way; each still runs its own close handling.
    std::string label = message.value("label", "");
    if (!is_popout_label(label)) {
      pending->answer(error_envelope("Only a floating window can be closed this way."));
    } else {
      if (Window* target = find_window(label)) request_close(target);
      pending->answer(ok_envelope(nullptr));
    }
  } else if (kind == "close-held") {
    hold_quit();
    pending->answer(ok_envelope(nullptr));
  } else if (kind == "close-saving") {
    const auto saving = message.find("saving");
    hold_while_saving(window, saving != message.end() && saving->is_boolean() && saving->get<bool>());
    pending->answer(ok_envelope(nullptr));
  } else if (kind == "keys-forwarded") {
    pending->answer(ok_envelope(keys_sent_or_held(window)));
  } else if (kind == "keys-reached") {
    // The page has the keys it was asked about; pointer presses held for them go on.
    pending->answer(ok_envelope(nullptr));
    if (const auto missing = message.value("missing", std::uint64_t{0}); missing > 0) {
      applog::log("shell", "the page went on without " + std::to_string(missing) +
                               " of the key events handed to it before a click, having waited for them");
    }
    keys_reached(window, message.value("count", std::uint64_t{0}));
  } else if (kind == "book-open") {
    // The main window's page tells whether it has a book open, for the menu items that need one.
    const auto open = message.find("open");
    if (window->label != kMainLabel || open == message.end() || !open->is_boolean()) {
      pending->answer(error_envelope("The bridge received a message it cannot read."));
    } else {
      set_book_items_enabled(open->get<bool>());
      pending->answer(ok_envelope(nullptr));
    }
  } else if (kind == "zoom") {
    pending->answer(handle_zoom(window, message));
  } else if (kind == "destroy") {
    pending->answer(ok_envelope(nullptr));
    // After the answer has been queued, so that the page's promise settles first.
    g_idle_add(
        [](gpointer label) -> gboolean {
          auto* name = static_cast<std::string*>(label);
          if (Window* w = find_window(*name)) destroy_window(w);
          delete name;
          return G_SOURCE_REMOVE;
        },
        new std::string(window->label));
  } else {
    pending->answer(error_envelope("The bridge received a message it cannot read."));
  }
  return TRUE;
}

}  // namespace

void attach_bridge(Window* window, WebKitUserContentManager* content, bool automation) {
  std::string preamble = page_preamble(window->label, automation);
  WebKitUserScript* script = webkit_user_script_new(
      preamble.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tavlen", G_CALLBACK(on_message),
                   window);
}

void send_event(Window* window, const std::string& name, const tavlen::Json& payload) {
  if (!window->view) return;
  tavlen::Json event_name = name;
  std::string script =
      "window.__tavlenEvent && window.__tavlenEvent(" + event_name.dump() + ", " +
      payload.dump(-1, ' ', false, tavlen::Json::error_handler_t::replace) + ");";
  webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void ask_page_to_close(Window* window, std::function<void(bool)> done) {
  auto* callback = new std::function<void(bool)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      window->view,
      "typeof window.__tavlenCloseRequested === 'function' && "
      "window.__tavlenCloseRequested() === true",
      -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool)>> callback(
            static_cast<std::function<void(bool)>*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        bool handled = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        g_clear_error(&error);
        (*callback)(handled);
      },
      callback);
}

}  // namespace tavlen::app::shell::detail
