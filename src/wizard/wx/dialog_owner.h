#pragma once
// The window a new dialog or message box belongs to: the dialog shown last (one opened from
// another dialog stays above it), else `fallback` (the main window), else the application's
// top window. GTK shows a dialog above the window it is transient for and brings that window
// up with it, so a box owned by the always-on-top main window while a dialog is open would put
// the main window over that dialog, hiding its buttons when no window manager keeps order.

#include <wx/window.h>

namespace wizard {

wxWindow* dialogOwner(wxWindow* fallback);

// wxSTAY_ON_TOP while the application's main window is always on top, else 0: a dialog or box
// opened then must stay above that window, which would otherwise hide it.
long stayAboveMainWindow();

}  // namespace wizard
