/*
 * Finds GTK, GDK, GLib and Xlib functions by name at run time and calls them on the native handles
 * of wx windows. Function pointers are checked before use, so a missing symbol costs a feature
 * rather than a crash. The folder and file queries share chooserFileName, which also frees what
 * GTK hands out. Both watches go through connectSignal and disconnectSignal, so the number a watch
 * returns must be kept and given back with the same window.
 */
#include "native_dialog.h"

#include <dlfcn.h>

#include <cstring>

namespace wizard {

namespace {

// A function of the loaded GTK or GLib library, by name; null when none is loaded.
template <class Function>
Function* toolkitFunction(const char* name) {
  // RTLD_DEFAULT searches what the process has already loaded and loads nothing itself. The
  // address comes back untyped, so the alias at each call must match the C signature exactly. A
  // caller that keeps the result in a static keeps a null for the rest of the process too.
  return reinterpret_cast<Function*>(::dlsym(RTLD_DEFAULT, name));
}

}  // namespace

std::string fileNameBytes(const wxString& name) {
  const wxScopedCharBuffer bytes = name.fn_str();
  // A failed conversion leaves a null buffer, from which a std::string must not be built.
  return bytes.data() != nullptr ? std::string(bytes.data(), bytes.length()) : std::string();
}

wxString fileNameText(const std::string& bytes) { return wxString(bytes.c_str(), *wxConvFileName); }

namespace {

// The file name that the chooser of `dialog` gives through its GTK function `name` (one that
// returns a file name of GLib's, to be freed): its bytes as they are, UTF-8 or not.
std::string chooserFileName(const wxFileDialog& dialog, const char* name) {
  using GetName = char*(void* chooser);
  using Free = void(void* memory);
  // Looked up on each call because `name` differs between the callers; g_free is the same for
  // both, so one lookup is kept.
  GetName* const get = toolkitFunction<GetName>(name);
  static Free* const release = toolkitFunction<Free>("g_free");
  void* const chooser = dialog.GetHandle();
  // The free function is checked before the getter runs, so no name is obtained that could not be
  // released.
  if (get == nullptr || release == nullptr || chooser == nullptr) return std::string();
  char* const given = get(chooser);
  if (given == nullptr) return std::string();
  // The copy has to be made before the release, which ends the life of GLib's string.
  const std::string bytes(given);
  release(given);
  return bytes;
}

}  // namespace

std::string chooserFolder(const wxFileDialog& dialog) {
  return chooserFileName(dialog, "gtk_file_chooser_get_current_folder");
}

std::string chooserFile(const wxFileDialog& dialog) { return chooserFileName(dialog, "gtk_file_chooser_get_filename"); }

namespace {

// Connects `handler` to `signal` of the GTK object `instance` (after its default handler when
// `after`); the connection's number, 0 when GTK cannot be asked.
template <class Handler>
unsigned long connectSignal(void* instance, const char* signal, Handler handler, void* data, bool after) {
  using Connect = unsigned long(void* instance, const char* signal, Handler handler, void* data, void* destroy, int flags);
  Connect* const connect = toolkitFunction<Connect>("g_signal_connect_data");
  constexpr int kConnectAfter = 1;
  if (connect == nullptr || instance == nullptr || handler == nullptr) return 0;
  // No destroy callback is passed, so `data` stays the caller's and must live until the signal is
  // disconnected.
  return connect(instance, signal, handler, data, nullptr, after ? kConnectAfter : 0);
}

void disconnectSignal(void* instance, unsigned long connection) {
  using Disconnect = void(void* instance, unsigned long handler);
  static Disconnect* const disconnect = toolkitFunction<Disconnect>("g_signal_handler_disconnect");
  // A connection of 0, as a failed watch returns, is accepted and ignored, so callers may unwatch
  // without testing it.
  if (disconnect == nullptr || instance == nullptr || connection == 0) return;
  disconnect(instance, connection);
}

}  // namespace

unsigned long watchChooserFolder(wxFileDialog& dialog, FolderChanged changed, void* data) {
  return connectSignal(dialog.GetHandle(), "current-folder-changed", changed, data, false);
}

void unwatchChooserFolder(wxFileDialog& dialog, unsigned long watch) { disconnectSignal(dialog.GetHandle(), watch); }

unsigned long watchFocus(wxWindow& window, FocusMoved moved, void* data) {
  // GtkWindow's "set-focus", once its own handler has moved the focus.
  return connectSignal(window.GetHandle(), "set-focus", moved, data, true);
}

void unwatchFocus(wxWindow& window, unsigned long watch) { disconnectSignal(window.GetHandle(), watch); }

bool widgetWithin(void* widget, const wxWindow& control) {
  using IsAncestor = int(void* widget, void* ancestor);
  static IsAncestor* const isAncestor = toolkitFunction<IsAncestor>("gtk_widget_is_ancestor");
  void* const own = control.GetHandle();
  if (widget == nullptr || own == nullptr) return false;
  // GTK does not count a widget as its own ancestor, hence the separate comparison, which still
  // works when the lookup failed.
  return widget == own || (isAncestor != nullptr && isAncestor(widget, own) != 0);
}

bool handlingPointerPress() {
  using CurrentEvent = void*();
  using EventType = int(const void* event);
  using FreeEvent = void(void* event);
  static CurrentEvent* const current = toolkitFunction<CurrentEvent>("gtk_get_current_event");
  static EventType* const typeOf = toolkitFunction<EventType>("gdk_event_get_event_type");
  static FreeEvent* const release = toolkitFunction<FreeEvent>("gdk_event_free");
  // gtk_get_current_event returns a copy that the caller must free, so all three functions are
  // required before it is asked for.
  if (current == nullptr || typeOf == nullptr || release == nullptr) return false;
  void* const event = current();
  if (event == nullptr) return false;
  // GdkEventType: GDK_BUTTON_PRESS 4, GDK_2BUTTON_PRESS 5, GDK_3BUTTON_PRESS 6,
  // GDK_BUTTON_RELEASE 7, GDK_TOUCH_BEGIN 37, GDK_TOUCH_END 39.
  const int type = typeOf(event);
  release(event);
  // A focus moved by the Tab key comes with a key press, type 8, and gives false; so does a touch
  // update, 38, which lies between the two touch types accepted.
  return (type >= 4 && type <= 7) || type == 37 || type == 39;
}

bool answerNativeDialog(wxWindow& dialog, NativeResponse response) {
  using Respond = void(void* dialog, int response);
  static Respond* const respond = toolkitFunction<Respond>("gtk_dialog_response");
  void* const native = dialog.GetHandle();
  if (respond == nullptr || native == nullptr) return false;
  respond(native, response);
  // True means that the response was sent, not that the dialog has already closed.
  return true;
}

unsigned long dragSelectionOwner() {
  using DefaultDisplay = void*();
  using TypeName = const char*(void* instance);
  using XDisplayOf = void*(void* display);
  using InternAtom = unsigned long(void* display, const char* name, int onlyIfExists);
  using SelectionOwner = unsigned long(void* display, unsigned long selection);
  static DefaultDisplay* const defaultDisplay = toolkitFunction<DefaultDisplay>("gdk_display_get_default");
  static TypeName* const typeName = toolkitFunction<TypeName>("g_type_name_from_instance");
  static XDisplayOf* const xDisplayOf = toolkitFunction<XDisplayOf>("gdk_x11_display_get_xdisplay");
  static InternAtom* const internAtom = toolkitFunction<InternAtom>("XInternAtom");
  static SelectionOwner* const selectionOwner = toolkitFunction<SelectionOwner>("XGetSelectionOwner");
  if (defaultDisplay == nullptr || typeName == nullptr || xDisplayOf == nullptr || internAtom == nullptr ||
      selectionOwner == nullptr)
    return 0;
  void* const display = defaultDisplay();
  // Only an X display has an X connection to ask (a Wayland one has none).
  const char* const kind = display != nullptr ? typeName(display) : nullptr;
  // The lookups above can't settle this, since one GDK library may contain both the X11 and the
  // Wayland backend. The type name tells which one this display uses.
  if (kind == nullptr || std::strcmp(kind, "GdkX11Display") != 0) return 0;
  void* const connection = xDisplayOf(display);
  if (connection == nullptr) return 0;
  // The 0 lets Xlib create the atom if no program has used it yet; the selection then simply has
  // no owner and the result is 0.
  const unsigned long selection = internAtom(connection, "XdndSelection", 0);
  return selection != 0 ? selectionOwner(connection, selection) : 0;
}

}  // namespace wizard
