// The window process: start-up, windows and their frames, quitting, and the services the back end
// calls on the shell.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/shell/context_menu.h"
#include "app/shell/menu.h"
#include "app/shell/page_rules.h"
#include "app/shell/service_route.h"
#include "app/shell/shell_internal.h"
#include "app/shell/window_frame.h"
#include "common/app_paths.h"
#include "common/applog.h"
#include "common/atomic_file.h"
#include "platform/platform.h"

namespace tavlen::app::shell {

namespace detail {

namespace {

Shell* g_shell = nullptr;
// Read by the quit watchdog's thread, which may outlive the shell record.
std::atomic<int> g_window_count{0};
// Counts quits and holds: a watchdog ends the loop only when neither came after its own quit.
std::atomic<unsigned> g_quit_round{0};
// The windows whose pages are saving what was typed before their close: a watchdog waits for them.
std::atomic<int> g_saving_windows{0};

constexpr int kMainWidth = 1400;
constexpr int kMainHeight = 900;
constexpr const char* kMainTitle = "Tavlen";

bool env_present(const char* name) { return std::getenv(name) != nullptr; }

void end_event_loop() {
  if (g_shell && g_shell->loop_running) {
    g_shell->loop_running = false;
    gtk_main_quit();
  }
}

void remember_main_geometry(Window* window) {
  Shell* shell = current();
  if (!shell || window->label != kMainLabel) return;
  GdkWindow* gdk = gtk_widget_get_window(window->window);
  GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  shell->main_geometry.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
  shell->main_geometry.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
  shell->main_geometry.decorated = gtk_window_get_decorated(GTK_WINDOW(window->window));
  // A maximised or full-screen window keeps the frame it had before, which it returns to when
  // restored; one that never had another frame keeps its current one.
  bool normal = !shell->main_geometry.maximized && !shell->main_geometry.fullscreen;
  if (normal || !shell->have_geometry) {
    gtk_window_get_position(GTK_WINDOW(window->window), &shell->main_geometry.x,
                            &shell->main_geometry.y);
    gtk_window_get_size(GTK_WINDOW(window->window), &shell->main_geometry.width,
                        &shell->main_geometry.height);
    shell->have_geometry = shell->main_geometry.width > 0 && shell->main_geometry.height > 0;
  }
}

void save_main_geometry() {
  Shell* shell = current();
  if (!shell || shell->state_file.empty() || !shell->have_geometry) return;
  if (auto saved = save_main_window(shell->state_file, shell->main_geometry); !saved) {
    applog::log("shell", "could not save the window frame: " + saved.error());
  }
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  request_close(static_cast<Window*>(data));
  return TRUE;  // the page decides when the window goes
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  Shell* shell = current();
  if (shell) {
    std::erase(shell->windows, window);
    g_window_count = static_cast<int>(shell->windows.size());
  }
  hold_while_saving(window, false);
  // The workspace learns that a floating window has gone, however it went.
  if (window->label.rfind(kPopoutPrefix, 0) == 0) {
    if (Window* main = find_window(kMainLabel)) {
      send_event(main, "floating-window-closed", tavlen::Json{{"label", window->label}});
    }
  }
  drop_held_input(window);
  delete window;
  if (shell && shell->windows.empty()) end_event_loop();
}

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  remember_main_geometry(static_cast<Window*>(data));
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer data) {
  remember_main_geometry(static_cast<Window*>(data));
  return FALSE;
}

// A floating window carries its page's title (the document's name, also after a rename).
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  const char* title = webkit_web_view_get_title(view);
  if (title && *title) gtk_window_set_title(GTK_WINDOW(static_cast<Window*>(data)->window), title);
}

// Counts a key event handed to the web view, once (see Window::keys_forwarded), unless it waits
// behind a held pointer press.
gboolean on_view_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  return hold_key(static_cast<Window*>(data), event) ? TRUE : FALSE;
}

// Runs only for a key the web view let go on to the window (see key_passed_over).
gboolean on_view_key_passed_on(GtkWidget*, GdkEventKey* event, gpointer data) {
  return key_passed_over(static_cast<Window*>(data), event) ? TRUE : FALSE;
}

gboolean on_view_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  return hold_button(static_cast<Window*>(data), event) ? TRUE : FALSE;
}

// The page closed itself (window.close()) or the automation session closed it.
void on_view_close(WebKitWebView*, gpointer data) { destroy_window(static_cast<Window*>(data)); }

// Pages stay on the application's own origin: other navigations of a window are not followed,
// and pages open no windows of their own (floating windows go through the bridge). A frame
// whose page the interface wrote itself (the e-reader preview) loads as "about:srcdoc"; the
// research viewer's frame loads a saved page from the asset route, which serves it with a
// policy that runs no script, and the bridge answers no page from there.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  if (is_app_page(target) || is_local_file_address(target) || target == "about:blank" || target == "about:srcdoc")
    return FALSE;
  applog::log("shell", "did not follow a navigation to " + target);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The web view's own menu never navigates the book away: what is left of it is the clipboard's
// items in editable text (the page's own menus stop this one before it is asked for). Under the
// end-to-end tests the page is told what the web view offered and what showed, since the tests
// cannot read a native menu.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer data) {
  const bool editable = hit && webkit_hit_test_result_context_is_editable(hit);
  const bool developer = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view));
  const bool automation = current() && current()->automation;
  std::vector<std::string> offered;
  if (automation) offered = context_menu_names(menu);
  const bool show = trim_context_menu(menu, editable, developer);
  if (automation) {
    send_event(static_cast<Window*>(data), "shell:context-menu",
               tavlen::Json{{"offered", offered}, {"shown", show ? context_menu_names(menu) : std::vector<std::string>{}},
                            {"editable", editable}});
  }
  return show ? FALSE : TRUE;
}

gboolean on_view_button_press(GtkWidget* view, GdkEventButton* event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  if (hold_button(window, event)) return TRUE;
  window->tooltip_held = true;
  window->press_x = event->x_root;
  window->press_y = event->y_root;
  gtk_widget_trigger_tooltip_query(view);
  return FALSE;
}

gboolean on_view_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  // A hand's tremble while clicking is not moving on.
  constexpr double kSlack = 3;
  if (window->tooltip_held &&
      (std::abs(event->x_root - window->press_x) > kSlack || std::abs(event->y_root - window->press_y) > kSlack))
    window->tooltip_held = false;
  return FALSE;
}

// Runs before the web view's own answer, which it stops while the tooltip is held.
gboolean on_view_query_tooltip(GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer data) {
  if (!static_cast<Window*>(data)->tooltip_held) return FALSE;
  g_signal_stop_emission_by_name(view, "query-tooltip");
  return FALSE;
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) {
  Window* main = find_window(kMainLabel);
  if (!main) main = open_window(kMainLabel, "/index.html", kMainTitle, kMainWidth, kMainHeight);
  return main->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Tavlen");
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

WebKitWebContext* create_context(bool automation) {
  std::string data_dir, cache_dir;
  if (auto dir = app_paths::app_data_dir(); dir.ok()) {
    data_dir = (*dir / "webview").string();
    cache_dir = (*dir / "webview-cache").string();
  }
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.empty() ? nullptr : data_dir.c_str(),
      "base-cache-directory", cache_dir.empty() ? nullptr : cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_schemes(context);
  apply_test_service_route(context, automation);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  return context;
}

// Gives the main window back its saved frame, or maximises it when none was saved.
void restore_main_frame(Window* main, const std::filesystem::path& state_file) {
  GtkWindow* window = GTK_WINDOW(main->window);
  std::error_code ec;
  if (state_file.empty() || !std::filesystem::exists(state_file, ec)) {
    gtk_window_maximize(window);
    return;
  }
  auto text = read_window_state_text(state_file);
  RestorePlan plan = plan_restore(text.ok() ? *text : std::string());
  if (plan.centre) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    return;
  }
  if (plan.width && plan.height) gtk_window_resize(window, *plan.width, *plan.height);
  if (plan.x && plan.y) gtk_window_move(window, *plan.x, *plan.y);
  if (plan.decorated) gtk_window_set_decorated(window, *plan.decorated);
  if (plan.maximise) gtk_window_maximize(window);
}

// A process started by "New Window" goes 32 points right of and below the frame it was given
// (or its own), kept inside the monitor's work area.
void place_new_window_frame(Window* main, const std::vector<std::string>& args) {
  GtkWindow* window = GTK_WINDOW(main->window);
  gtk_widget_realize(main->window);
  GdkWindow* gdk = gtk_widget_get_window(main->window);
  if (!gdk) return;
  GdkRectangle outer;
  gdk_window_get_frame_extents(gdk, &outer);
  int inner_width = 0, inner_height = 0;
  gtk_window_get_size(window, &inner_width, &inner_height);
  Size decoration{std::max(outer.width - inner_width, 0), std::max(outer.height - inner_height, 0)};
  WindowFrame frame = window_frame_arg(args).value_or(
      WindowFrame{outer.x, outer.y, static_cast<std::uint32_t>(std::max(outer.width, 1)),
                  static_cast<std::uint32_t>(std::max(outer.height, 1))});
  std::optional<Rect> work_area;
  if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk)) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    work_area = Rect{area.x, area.y, area.width, area.height};
  }
  // GTK positions and sizes are in logical pixels already, so the scale here is 1.
  Placement placement = place_new_window(frame, decoration, 1.0, work_area);
  gtk_window_unmaximize(window);
  gtk_window_resize(window, placement.inner_size.width, placement.inner_size.height);
  gtk_window_move(window, placement.x, placement.y);
}

}  // namespace

Shell* current() { return g_shell; }

void run_on_main(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

Window* find_window(const std::string& label) {
  if (!g_shell) return nullptr;
  for (Window* w : g_shell->windows) {
    if (w->label == label) return w;
  }
  return nullptr;
}

Window* find_window(WebKitWebView* view) {
  if (!g_shell) return nullptr;
  for (Window* w : g_shell->windows) {
    if (w->view == view) return w;
  }
  return nullptr;
}

Window* focused_window() {
  if (!g_shell) return nullptr;
  for (Window* w : g_shell->windows) {
    if (gtk_window_is_active(GTK_WINDOW(w->window))) return w;
  }
  return nullptr;
}

Window* open_window(const std::string& label, const std::string& path, const std::string& title,
                    int width, int height) {
  Shell* shell = current();
  auto* window = new Window{label};
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  attach_bridge(window, content, shell->automation);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  window->view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", shell->context, "user-content-manager", content,
      "settings", settings, "is-controlled-by-automation", shell->automation ? TRUE : FALSE,
      nullptr));
  g_object_unref(content);
  g_object_unref(settings);

  window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window->window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window->window), width, height);
  gtk_window_add_accel_group(GTK_WINDOW(window->window), shell->accel);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (label == kMainLabel) {
    gtk_box_pack_start(GTK_BOX(box), build_menu_bar(shell->accel), FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(window->view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window->window), box);

  g_signal_connect(window->window, "delete-event", G_CALLBACK(on_delete), window);
  g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window);
  if (label == kMainLabel) {
    g_signal_connect(window->window, "configure-event", G_CALLBACK(on_configure), window);
    g_signal_connect(window->window, "window-state-event", G_CALLBACK(on_window_state), window);
  }
  g_signal_connect(window->view, "close", G_CALLBACK(on_view_close), window);
  g_signal_connect(window->view, "key-press-event", G_CALLBACK(on_view_key), window);
  g_signal_connect(window->view, "key-release-event", G_CALLBACK(on_view_key), window);
  g_signal_connect_after(window->view, "key-press-event", G_CALLBACK(on_view_key_passed_on), window);
  g_signal_connect_after(window->view, "key-release-event", G_CALLBACK(on_view_key_passed_on), window);
  if (label != kMainLabel) {
    g_signal_connect(window->view, "notify::title", G_CALLBACK(on_title_changed), window);
  }
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  g_signal_connect(window->view, "context-menu", G_CALLBACK(on_context_menu), window);
  g_signal_connect(window->view, "button-press-event", G_CALLBACK(on_view_button_press), window);
  g_signal_connect(window->view, "button-release-event", G_CALLBACK(on_view_button_release), window);
  g_signal_connect(window->view, "motion-notify-event", G_CALLBACK(on_view_motion), window);
  g_signal_connect(window->view, "query-tooltip", G_CALLBACK(on_view_query_tooltip), window);

  shell->windows.push_back(window);
  g_window_count = static_cast<int>(shell->windows.size());
  std::string uri = std::string(kAppOrigin) + path;
  webkit_web_view_load_uri(window->view, uri.c_str());
  if (label != kMainLabel) gtk_widget_show_all(window->window);
  return window;
}

void request_close(Window* window) {
  std::string label = window->label;
  ask_page_to_close(window, [label](bool handled) {
    if (handled) return;  // the page saves, then destroys its window itself
    if (Window* w = find_window(label)) destroy_window(w);
  });
}

void hold_quit() { ++g_quit_round; }

void hold_while_saving(Window* window, bool saving) {
  if (window->saving == saving) return;
  window->saving = saving;
  g_saving_windows += saving ? 1 : -1;
}

void destroy_window(Window* window) {
  if (window->label == kMainLabel) {
    remember_main_geometry(window);
    save_main_geometry();
  }
  gtk_widget_destroy(window->window);
}

}  // namespace detail

using namespace app::shell::detail;

std::optional<std::string> requested_project_path(const std::vector<std::string>& args) {
  if (args.size() < 2) return std::nullopt;
  const std::string& first = args[1];
  constexpr std::string_view ext = ".tavlen";
  if (first.size() >= ext.size() && first.compare(first.size() - ext.size(), ext.size(), ext) == 0) {
    return first;
  }
  return std::nullopt;
}

// Without a graphics device the web view's GPU painting runs on a software GL (llvmpipe), whose
// shader compiler is slow and has been seen to crash the page's process on a busy machine; there
// the web view paints on the CPU instead. A choice already made in the environment stands.
namespace {
void paint_on_cpu_without_a_gpu() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return;
  }
  setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
}
}  // namespace

int run_application(const Options& options, const Hooks& hooks) {
  paint_on_cpu_without_a_gpu();
  int argc = 1;
  std::string program = options.args.empty() ? std::string("tavlen") : options.args[0];
  char* argv_storage[] = {program.data(), nullptr};
  char** argv = argv_storage;
  g_set_prgname("tavlen");
  g_set_application_name("Tavlen");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Tavlen could not open a window: no display is available.\n");
    return 101;
  }
  // The toolkit's start took the whole process locale from the environment. Numbers stay in the
  // "C" form, so that no library the window runs writes or reads a decimal comma; the book's own
  // writers do not depend on it.
  std::setlocale(LC_NUMERIC, "C");

  Shell shell;
  shell.options = options;
  shell.hooks = hooks;
  for (const auto& arg : options.args) {
    if (arg == "--automation") shell.automation = true;
  }
  g_shell = &shell;

  // 1. The log, before anything else.
  auto data_dir = app_paths::app_data_dir();
  if (data_dir.ok()) {
    applog::init(*data_dir);
    shell.scope.grant(*data_dir, true);
  }

  shell.context = create_context(shell.automation);
  shell.accel = gtk_accel_group_new();
  Window* main = open_window(kMainLabel, "/index.html", kMainTitle, kMainWidth, kMainHeight);

  // 2. The main window's frame.
  if (auto config_dir = app_paths::app_config_dir(); config_dir.ok()) {
    shell.choosers_file = *config_dir / kWindowStateFile;
  }
  if (!options.fixed_window) {
    shell.state_file = shell.choosers_file;
    restore_main_frame(main, shell.state_file);
  }

  // 3. The application's records and the project it was asked to open.
  int status = 0;
  if (hooks.setup) {
    if (auto ready = hooks.setup(requested_project_path(options.args)); !ready) {
      std::fprintf(stderr, "Tavlen could not start: %s\n", ready.error().c_str());
      status = 101;
    }
  }

  if (status == 0) {
    // 4. A process started as a new window goes beside the window that started it.
    for (const auto& arg : options.args) {
      if (arg == "--new-window") {
        place_new_window_frame(main, options.args);
        break;
      }
    }
    gtk_widget_show_all(main->window);
    shell.loop_running = true;
    gtk_main();
    // A quit that ended the loop with windows still open keeps the main window's frame too.
    if (Window* still_open = find_window(kMainLabel)) {
      remember_main_geometry(still_open);
      save_main_geometry();
    }
  }

  for (Window* w : std::vector<Window*>(shell.windows)) gtk_widget_destroy(w->window);
  if (hooks.shutdown) hooks.shutdown();
  g_object_unref(shell.accel);
  g_object_unref(shell.context);
  g_shell = nullptr;
  return status;
}

void emit(const std::string& window, const std::string& name, const tavlen::Json& payload) {
  if (!is_valid_event_name(name)) return;
  run_on_main([window, name, payload] {
    if (!current()) return;
    if (!window.empty()) {
      if (Window* target = find_window(window)) send_event(target, name, payload);
      return;
    }
    for (Window* w : std::vector<Window*>(current()->windows)) send_event(w, name, payload);
  });
}

void allow_asset_folder(const std::filesystem::path& folder, bool recursive) {
  run_on_main([folder, recursive] {
    if (Shell* shell = current()) shell->scope.grant(folder, recursive);
  });
}

tavlen::Result<registry::ClipboardPicture> read_clipboard_picture() {
  static const char* kEmpty = "The clipboard contents were not available in the requested format or the clipboard is empty.";
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return tavlen::err("The clipboard can't be opened because no display is open.");
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  GdkPixbuf* image = clipboard ? gtk_clipboard_wait_for_image(clipboard) : nullptr;
  if (!image) return tavlen::err(kEmpty);
  // Every picture the clipboard gives becomes 8-bit RGBA, whatever its channels.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0);
  g_object_unref(image);
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba) != 8 || gdk_pixbuf_get_n_channels(rgba) != 4) {
    if (rgba) g_object_unref(rgba);
    return tavlen::err(kEmpty);
  }
  registry::ClipboardPicture picture;
  picture.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
  picture.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
  int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  std::size_t row_bytes = static_cast<std::size_t>(picture.width) * 4;
  picture.rgba.reserve(row_bytes * picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    picture.rgba.append(reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(y) * stride, row_bytes);
  g_object_unref(rgba);
  return picture;
}

std::optional<double> window_scale_factor(const std::string& label) {
  Window* window = find_window(label);
  if (!window || !window->window) return std::nullopt;
  int factor = gtk_widget_get_scale_factor(window->window);
  if (factor <= 0) return std::nullopt;
  return static_cast<double>(factor);
}

void note_recent_document(const std::filesystem::path& file) {
  run_on_main([file] {
    if (!current()) return;
    GFile* gfile = g_file_new_for_path(file.c_str());
    char* uri = g_file_get_uri(gfile);
    gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri);
    g_free(uri);
    g_object_unref(gfile);
  });
}

tavlen::Status open_new_window() {
  auto program = platform::executable_path();
  if (!program) return tavlen::err("Couldn't find Tavlen to open a new window: " + program.error());
  std::vector<std::string> argv = {program->string(), "--new-window"};
  if (Window* main = find_window(kMainLabel)) {
    if (GdkWindow* gdk = gtk_widget_get_window(main->window)) {
      GdkRectangle outer;
      gdk_window_get_frame_extents(gdk, &outer);
      if (outer.width > 0 && outer.height > 0) {
        argv.push_back("--window-frame");
        argv.push_back(frame_arg_text(WindowFrame{outer.x, outer.y,
                                                  static_cast<std::uint32_t>(outer.width),
                                                  static_cast<std::uint32_t>(outer.height)}));
      }
    }
  }
  if (auto started = platform::spawn_detached(argv); !started) {
    return tavlen::err("Couldn't open a new window: " + started.error());
  }
  return {};
}

void show_main_window() {
  run_on_main([] {
    Window* main = find_window(kMainLabel);
    if (!main) return;
    GtkWindow* window = GTK_WINDOW(main->window);
    if (!env_present("TAVLEN_WINDOW_NO_FOCUS")) {
      gtk_widget_show(main->window);
      gtk_window_present(window);
    } else if (!gtk_widget_get_visible(main->window)) {
      gtk_window_set_focus_on_map(window, FALSE);
      gtk_widget_show(main->window);
    }
  });
}

tavlen::Status paste_as_plain_text(const std::string& window) {
  run_on_main([window] {
    if (Window* w = find_window(window)) {
      webkit_web_view_execute_editing_command(w->view, WEBKIT_EDITING_COMMAND_PASTE_AS_PLAIN_TEXT);
    }
  });
  return {};
}

void quit_through_windows() {
  run_on_main([] {
    Shell* shell = current();
    if (!shell || shell->windows.empty()) {
      end_event_loop();
      return;
    }
    // Floating windows first, then the main window; none waits for another.
    std::vector<std::string> order;
    for (Window* w : shell->windows) {
      if (w->label != kMainLabel) order.push_back(w->label);
    }
    if (find_window(kMainLabel)) order.push_back(kMainLabel);
    for (const auto& label : order) {
      g_idle_add(
          [](gpointer data) -> gboolean {
            auto* name = static_cast<std::string*>(data);
            if (Window* w = find_window(*name)) request_close(w);
            delete name;
            return G_SOURCE_REMOVE;
          },
          new std::string(label));
    }
    const unsigned round = ++g_quit_round;
    std::thread([round] {
      // A window still bringing in and saving what the author typed is waited for however far
      // behind it is: the process never ends with text in it unsaved. The time for a close that
      // hangs after that counts from when the last such window has saved.
      auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        if (g_window_count.load() == 0 || g_quit_round.load() != round) break;
        if (g_saving_windows.load() > 0) start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (g_quit_round.load() == round) run_on_main(end_event_loop);
    }).detach();
  });
}

}  // namespace tavlen::app::shell
