#pragma once
// PageWindow: one processing-options page on the screen. It builds its controls from the
// page's dialog template (labels and group boxes as they stand there, the controls with an id
// at the places the template's layout gives), copies the page model's state into them, and
// hands every edit, choice, click and arrow of an up-down to the model as the user's event,
// then shows the model again (its rules may have changed other controls). The template's places
// are made for another font and smaller widgets: once the controls show the model's values,
// they are stretched (plat::ui::fitLayout) so that each has the room it needs here, and the
// page takes the size that this gives.

#include <wx/panel.h>

#include <map>

#include "atl_utils/dialog_template.h"
#include "platform/ui/page_dialog.h"

namespace raxoprops {

class PageWindow : public wxPanel {
 public:
  PageWindow(wxWindow* parent, plat::ui::PageDialog& model, const atlu::DialogTemplate& layout);

  plat::ui::PageDialog& model() const { return model_; }
  // Model to screen: texts, ticks, list items and selections, ranges, enabling, focus.
  void sync();
  // The window of the control `id`, or null.
  wxWindow* controlWindow(int id) const;

 private:
  struct Control {
    atlu::ControlKind kind;
    wxWindow* window;
  };
  struct Placed {
    atlu::ControlKind kind;
    wxWindow* window;
    plat::ui::Rect designed;
  };

  wxWindow* addControl(const atlu::ControlTemplate& control, const plat::ui::Rect& place);
  // Gives every control the room it needs, keeping the template's arrangement.
  void fitControls(std::vector<Placed>& placed, const plat::ui::Rect& size);
  void syncControl(int id, const Control& control);
  // Runs a user's event on the model, unless it is the echo of a sync.
  template <class Event>
  void fromUser(Event&& event);

  plat::ui::PageDialog& model_;
  std::map<int, Control> controls_;
  int shownFocus_ = 0;
  bool syncing_ = false;
};

}  // namespace raxoprops
