#pragma once
// The room a text takes in a control on this screen, at the control's own font: its words
// wrapped at a width as GTK wraps a label (line breaks kept, a word wider than the width on a
// line of its own), the widest line's width and the lines' height. Dialogs and pages size
// their labels from it, so that every text fits at whatever font the desktop uses.

#include <wx/string.h>
#include <wx/window.h>

namespace wizard {

wxSize textRoom(const wxWindow& control, const wxString& text, int wrapWidth);

// The height a one-line edit needs: a line of its text with its frame and the room around the
// text, or the toolkit's own wish when that is more.
int editHeight(const wxWindow& edit);

// The width a one-line edit needs to show `value` whole at its font, with its frame and the
// room around the text, up to `limit` (a longer value scrolls in the field).
int editWidth(const wxWindow& edit, const wxString& value, int limit);

// The most a one-line edit designed `designed` pixels wide grows to for its value: twice that,
// and at least the room of a number of 12 digits at its font, so that a number is shown whole
// at any font the desktop offers.
int editWidthLimit(const wxWindow& edit, int designed);

// The width a choice needs for its longest entry, up to `limit` (a longer entry, a server's
// address, is cut at its end rather than widening the page without bound).
int choiceWidth(const wxWindow& choice, int limit);

// Labels designed at least this high hold two lines or more: their text wraps at their width.
// Lower ones hold one line, which grows sideways with its text.
constexpr int kTwoLineLabelHeight = 32;

}  // namespace wizard
