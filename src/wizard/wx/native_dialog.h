#pragma once
// The few calls on GTK's own dialogs that wxWidgets does not offer: the folder a file chooser
// shows as the user navigated, and word of each change (wxFileDialog::GetDirectory keeps the
// folder the program set and tells no change), word of each move of the keyboard focus in a
// window (wx tells nothing of a focus on a choice's inner widget), and answering a native
// message box, whose loop is GTK's and not wx's. The functions are looked up in the GTK library that wxWidgets has
// loaded (the build has no GTK headers); where one is missing, the folder is empty, nothing is
// watched and the answer is refused.

#include <wx/filedlg.h>
#include <wx/string.h>
#include <wx/window.h>

#include <string>

namespace wizard {

// GTK's response numbers of the answers given to message boxes.
enum NativeResponse : int { kNativeCancel = -6, kNativeNo = -9 };

// The bytes of the file name `name` as the file system has them (UTF-8 or not): wx keeps a name
// that is no UTF-8 in its file-name conversion, which gives the bytes back. Empty when it
// cannot.
std::string fileNameBytes(const wxString& name);
// The wx text of the file name of `bytes`, as fileNameBytes takes it back.
wxString fileNameText(const std::string& bytes);

// The folder `dialog` shows now (absolute path, as the file system's bytes); empty when it
// shows none (the recent files or a search) or GTK cannot be asked.
std::string chooserFolder(const wxFileDialog& dialog);
// The file chosen in `dialog` (absolute path, as the file system's bytes: wx's own GetPath
// loses a name that is no UTF-8); empty when none is chosen or GTK cannot be asked.
std::string chooserFile(const wxFileDialog& dialog);

// Calls `changed(chooser, data)` each time the chooser of `dialog` has gone to another folder,
// until unwatchChooserFolder; the watch's number, 0 when GTK cannot be asked.
using FolderChanged = void (*)(void* chooser, void* data);
unsigned long watchChooserFolder(wxFileDialog& dialog, FolderChanged changed, void* data);
void unwatchChooserFolder(wxFileDialog& dialog, unsigned long watch);

// Calls `moved(window, widget, data)` each time the keyboard focus moves to another of the
// toolkit's widgets (`widget`, null for none) in the top-level `window`, until unwatchFocus;
// the watch's number, 0 when GTK cannot be asked.
using FocusMoved = void (*)(void* window, void* widget, void* data);
unsigned long watchFocus(wxWindow& window, FocusMoved moved, void* data);
void unwatchFocus(wxWindow& window, unsigned long watch);
// Whether the toolkit's widget `widget` is `control`'s own or lies inside it.
bool widgetWithin(void* widget, const wxWindow& control);
// Whether the toolkit is handling a press or release of a pointer button or a touch now (a
// focus that moves now moves because of a click).
bool handlingPointerPress();

// Ends the run of the native dialog `dialog` (a message box being shown) with `response`, as
// its buttons do; false when it has no native window or GTK cannot be asked.
bool answerNativeDialog(wxWindow& dialog, NativeResponse response);

// The window that owns the display's XdndSelection, which a drag's source holds while its drag
// runs: 0 when none does, or the display is no X display or cannot be asked.
unsigned long dragSelectionOwner();

}  // namespace wizard
