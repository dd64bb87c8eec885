#pragma once
// A panel that scrolls both ways over controls that need more room than it has (a large font
// on a small screen), and keeps the control with the keyboard focus in sight: wholly, or from
// its start where the control is larger than the room shown (a check box or a list stretched
// wider than the page shows its box and the start of its text). The preference pages and the
// bodies of the model dialogs are such panels.
//
// FocusInSight watches a top-level window for the toolkit's word of each move of the keyboard
// focus (Tab, the program's own SetFocus) and scrolls the panel shown there; a focus moved by a
// click does not scroll (the click acts on the control it was made on). GTK tells
// of every move, also onto the inner widget of a choice, of which wx tells nothing. Where GTK
// cannot be asked, wx's own word of the focus is taken.

#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/toplevel.h>

#include <functional>

namespace wizard {

class ScrolledPanel : public wxScrolled<wxPanel> {
 public:
  ScrolledPanel(wxWindow* parent, const wxPoint& at, const wxSize& size);

  // Gives `control` (one of the panel's children) `place` in the panel's whole area, wherever the
  // panel is scrolled to: a control laid out anew stays where it shows, under the pointer.
  void placeControl(wxWindow& control, const wxRect& place);
  // Scrolls so that `control` (one of the panel's children) is in sight.
  void scrollIntoView(const wxWindow& control);
  // The panel's shown child that is, or holds, the toolkit's widget `widget`; null when none.
  wxWindow* childHolding(void* widget) const;

 protected:
  // The focus is followed by FocusInSight (wx's own following aligns a control larger than the
  // room shown by its end, and misses the choices).
  bool ShouldScrollToChildOnFocus(wxWindow*) override { return false; }
};

class FocusInSight {
 public:
  // `panel` gives the panel shown in `window` now (null: none).
  FocusInSight(wxTopLevelWindow& window, std::function<ScrolledPanel*()> panel);
  ~FocusInSight();
  FocusInSight(const FocusInSight&) = delete;
  FocusInSight& operator=(const FocusInSight&) = delete;

 private:
  static void moved(void* window, void* widget, void* self);

  wxTopLevelWindow& window_;
  std::function<ScrolledPanel*()> panel_;
  unsigned long watch_ = 0;
};

}  // namespace wizard
