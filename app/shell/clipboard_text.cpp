// The system clipboard's plain text through GTK, for pastes whose text the web view could not hand
// over ("paste_clipboard_text").
#include <gtk/gtk.h>

#include "app/shell/shell.h"
#include "common/text.h"

namespace tavlen::app::shell {

tavlen::Result<std::string> read_clipboard_text() {
  // Tool modes and the command-line driver run without a display: there is no clipboard.
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return tavlen::err("The clipboard can't be opened because no display is open.");
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return tavlen::err("The clipboard can't be opened.");
  // UTF-8 text is taken as the raw bytes: GTK's own text conversion would turn CR LF and lone CR
  // into LF, and the text must come back exactly as it was copied.
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string(target));
    if (!data) continue;
    gint length = -1;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    std::string text;
    if (bytes && length > 0) text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    gtk_selection_data_free(data);
    if (length < 0) continue;
    // Some programs end the text with a NUL byte.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    if (!tavlen::is_valid_utf8(text)) return tavlen::err("The clipboard's text can't be read as UTF-8.");
    return text;
  }
  // Text in older encodings, converted by GTK.
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (!text) return tavlen::err("The clipboard holds no text.");
  std::string answer(text);
  g_free(text);
  return answer;
}

}  // namespace tavlen::app::shell
