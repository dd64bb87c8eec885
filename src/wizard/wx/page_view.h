#pragma once
// One preference page on the screen: a panel with the page's controls laid out as
// pageLayout says, stretched where this screen's widgets and texts need more room
// (plat::ui::fitLayout; again whenever the page is given a text that needs more); a page larger
// than the room the screen leaves it (a large font on a small screen) scrolls both ways, the
// control with the focus kept in sight (ScrolledPanel). It turns the user's actions into the page model's events (typing, clicks,
// choices, list selections, the loss of focus of a list, mouse movement for the tooltips) and
// shows the model's state after each one: texts, checks, list items and selections, enabled
// and shown states, and tooltips as the controls' own tooltips.


#include <functional>
#include <map>
#include <string>
#include <vector>

#include "page_layout.h"
#include "platform/ui/fit_layout.h"
#include "platform/ui/property_page_model.h"
#include "scrolled_panel.h"

namespace wizard {

class PageView : public ScrolledPanel {
 public:
  // `changed` runs after every event that reached the model.
  PageView(wxWindow* parent, plat::ui::PropertyPageModel& page, std::function<void()> changed);

  plat::ui::PropertyPageModel& page() { return page_; }
  // Shows the model's state; true when the page's size changed for what it shows now (the
  // window holding the page then lays itself out anew).
  bool sync();
  // Gives the keyboard focus to the control the page names as focused.
  void focusPageControl();
  wxWindow* controlWindow(int id) const;
  // The most room the page may take on the screen; a page laid out larger scrolls within it.
  // True when that changed the page's size.
  bool setRoom(const wxSize& room);

 private:
  wxWindow* create(const ControlLayout& spec);
  // Gives each control the room it needs on this screen for what it shows now, when that
  // differs from the last time; true when the page's size changed.
  bool fitControls();
  // Gives the page the size it was laid out for, bounded by the room on the screen.
  bool applySize();
  void bindEvents(wxWindow* window, const ControlLayout& spec);
  void syncControl(const ControlLayout& spec, wxWindow* window);
  void syncItems(const ControlLayout& spec, wxWindow* window);
  void onRadio(int id);
  void onMultiList(int id);
  void onMouseMove();
  void changed();
  // After an event whose handling showed a dialog of its own (Add..., Edit..., a message box):
  // the keyboard focus, which that dialog took, comes back to `origin` (or, when it is
  // disabled now, to the page), so that the sheet's keys (Escape, Enter) work again.
  void keepFocus(wxWindow* origin);

  plat::ui::PropertyPageModel& page_;
  std::function<void()> changed_;
  std::vector<ControlLayout> specs_;
  std::vector<wxWindow*> created_;  // one per entry of specs_
  std::vector<plat::ui::FitNeed> needs_;  // the needs the controls were last placed for
  bool fitted_ = false;
  wxSize laidOut_;                                 // the size the controls were last placed for
  wxSize room_{wxDefaultCoord, wxDefaultCoord};  // the most room on the screen (none: no bound)
  std::map<int, wxWindow*> windows_;
  std::map<int, std::wstring> labelTexts_;  // the text each label (by id) was last given
  std::map<int, wxString> givenValues_;     // the value each field (by id) was last given by the page
  // The radio buttons of each group, by each member's id.
  std::map<int, std::vector<int>> radioGroups_;
  bool syncing_ = false;
};

}  // namespace wizard
