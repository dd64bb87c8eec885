#pragma once
// The room a dialog has on the screen: the work area of the display it shows on (the screen
// less the desktop's panels), less the frame the window manager puts around it. Every dialog of
// the wizard takes at most that room and is placed inside it (centred on its owner where that
// fits), so that a large font on a small screen never puts a dialog's buttons off the screen.

#include <wx/gdicmn.h>
#include <wx/toplevel.h>

namespace wizard {

// The largest client size `window` may take.
wxSize clientRoom(const wxTopLevelWindow& window);

// `wanted`, bounded by clientRoom.
wxSize boundedClientSize(const wxTopLevelWindow& window, const wxSize& wanted);

// Centres `window` on its owner, then moves it back inside the work area where it reaches out.
void placeInWorkArea(wxTopLevelWindow& window);

// Moves `window` back inside the work area where it reaches out (a dialog that grew).
void keepInWorkArea(wxTopLevelWindow& window);

}  // namespace wizard
