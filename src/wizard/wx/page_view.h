#pragma once
// One preference page on the screen: a panel with the page's controls laid out as
// pageLayout says, stretched where this screen's widgets need more room (plat::ui::fitLayout). It turns the user's actions into the page model's events (typing, clicks,
// choices, list selections, the loss of focus of a list, mouse movement for the tooltips) and
// shows the model's state after each one: texts, checks, list items and selections, enabled
// and shown states, and tooltips as the controls' own tooltips.

#include <wx/panel.h>

#include <functional>
#include <map>
#include <vector>

#include "page_layout.h"
#include "platform/ui/property_page_model.h"

namespace wizard {

class PageView : public wxPanel {
 public:
  // `changed` runs after every event that reached the model.
  PageView(wxWindow* parent, plat::ui::PropertyPageModel& page, std::function<void()> changed);

  plat::ui::PropertyPageModel& page() { return page_; }
  // Shows the model's state.
  void sync();
  // Gives the keyboard focus to the control the page names as focused.
  void focusPageControl();
  wxWindow* controlWindow(int id) const;

 private:
  wxWindow* create(const ControlLayout& spec);
  // Gives each of `windows` (one per entry of the layout) the room it needs on this screen.
  void fitControls(const std::vector<wxWindow*>& windows);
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
  std::map<int, wxWindow*> windows_;
  // The radio buttons of each group, by each member's id.
  std::map<int, std::vector<int>> radioGroups_;
  bool syncing_ = false;
};

}  // namespace wizard
