#include "page_window.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/font.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

#include "platform/ui/fit_layout.h"

namespace raxoprops {

namespace {

using atlu::ControlKind;

bool isList(ControlKind kind) { return kind == ControlKind::DropDownList || kind == ControlKind::SortedDropDownList; }
bool isEdit(ControlKind kind) { return kind == ControlKind::Edit || kind == ControlKind::DigitsEdit; }

// The height in dialog units of a closed drop-down list (the template gives the open one).
constexpr int kClosedListUnits = 12;
// Room beside the caption of a group box for its frame.
constexpr int kGroupCaptionMargin = 24;

}  // namespace

PageWindow::PageWindow(wxWindow* parent, plat::ui::PageDialog& model, const atlu::DialogTemplate& layout)
    : wxPanel(parent, wxID_ANY), model_(model) {
  const plat::ui::Rect size = layout.pixelSize();
  SetSize(wxSize(size.width, size.height));
  SetMinSize(wxSize(size.width, size.height));
  // The template's font ("MS Shell Dlg") is a sans-serif face of its size here; the controls
  // take it over, so that the texts fit the places laid out for them.
  SetFont(wxFont(wxFontInfo(layout.pointSize).Family(wxFONTFAMILY_SWISS)));
  std::vector<plat::ui::Rect> places = layout.layout();
  std::vector<Placed> placed;
  for (size_t i = 0; i < places.size(); ++i) {
    if (isList(layout.controls[i].kind)) places[i].height = atlu::DialogTemplate::toPixels(0, 0, 0, kClosedListUnits).height;
    placed.push_back(Placed{layout.controls[i].kind, addControl(layout.controls[i], places[i]), places[i]});
  }
  sync();
  fitControls(placed, size);
}

void PageWindow::fitControls(std::vector<Placed>& placed, const plat::ui::Rect& size) {
  std::vector<plat::ui::Rect> designed;
  std::vector<plat::ui::FitNeed> needs;
  for (const Placed& control : placed) {
    designed.push_back(control.designed);
    const wxSize best = control.window->GetBestSize();
    plat::ui::FitNeed need{best.x, best.y};
    if (control.kind == ControlKind::GroupBox) {
      // A box is as high as what it holds; its caption needs the width of its text.
      need = {control.window->GetTextExtent(control.window->GetLabel()).x + kGroupCaptionMargin, 0};
    } else if (isEdit(control.kind)) {
      need.width = 0;  // an edit scrolls its text
    } else if (isList(control.kind)) {
      // Lists stacked in one column of the template take turns at holding the same items.
      for (const Placed& other : placed) {
        if (isList(other.kind) && other.designed.x == control.designed.x && other.designed.width == control.designed.width)
          need.width = std::max(need.width, other.window->GetBestSize().x);
      }
    }
    needs.push_back(need);
  }
  const plat::ui::FitResult fitted = plat::ui::fitLayout(designed, needs, size.width, size.height);
  for (size_t i = 0; i < placed.size(); ++i) {
    const plat::ui::Rect& room = fitted.places[i];
    const Placed& control = placed[i];
    const bool boxed = control.kind == ControlKind::GroupBox;
    const bool arrows = control.kind == ControlKind::UpDown;
    const int width = arrows ? needs[i].width : room.width;
    const int height = boxed ? room.height : needs[i].height;
    control.window->SetSize(room.x, room.y, width, height);
  }
  SetSize(wxSize(fitted.width, fitted.height));
  SetMinSize(wxSize(fitted.width, fitted.height));
}

template <class Event>
void PageWindow::fromUser(Event&& event) {
  if (syncing_) return;
  event();
  sync();
}

wxWindow* PageWindow::addControl(const atlu::ControlTemplate& control, const plat::ui::Rect& place) {
  const wxPoint at(place.x, place.y);
  const wxSize size(place.width, place.height);
  const wxString text(control.text);
  const int id = control.id;
  wxWindow* window = nullptr;
  switch (control.kind) {
    case ControlKind::GroupBox:
      window = new wxStaticBox(this, wxID_ANY, text, at, size);
      break;
    case ControlKind::Label:
      // Sized to its text: the toolkit's face is wider than the one the places were made for.
      window = new wxStaticText(this, wxID_ANY, text, at);
      break;
    case ControlKind::CentredLabel:
      window = new wxStaticText(this, wxID_ANY, text, at, size, wxST_NO_AUTORESIZE | wxALIGN_CENTRE_HORIZONTAL);
      break;
    case ControlKind::Edit:
    case ControlKind::DigitsEdit: {
      auto* edit = new wxTextCtrl(this, wxID_ANY, "", at, size, wxTE_RIGHT);
      if (control.kind == ControlKind::DigitsEdit) edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
      edit->Bind(wxEVT_TEXT, [this, id, edit](wxCommandEvent&) {
        fromUser([&] { model_.type(id, edit->GetValue().ToStdWstring()); });
      });
      window = edit;
      break;
    }
    case ControlKind::DropDownList:
    case ControlKind::SortedDropDownList: {
      // The template's height is that of the open list; the closed box keeps its own.
      auto* list = new wxChoice(this, wxID_ANY, at, wxSize(place.width, -1));
      list->Bind(wxEVT_CHOICE, [this, id, list](wxCommandEvent&) {
        fromUser([&] { model_.choose(id, list->GetSelection()); });
      });
      window = list;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new wxCheckBox(this, wxID_ANY, text, at);  // sized to its text, as a label
      box->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent&) { fromUser([&] { model_.press(id); }); });
      window = box;
      break;
    }
    case ControlKind::UpDown: {
      auto* arrows = new wxSpinButton(this, wxID_ANY, at, size, wxSP_VERTICAL | wxSP_ARROW_KEYS);
      arrows->Bind(wxEVT_SPIN_UP, [this, id](wxSpinEvent&) { fromUser([&] { model_.spin(id, 1); }); });
      arrows->Bind(wxEVT_SPIN_DOWN, [this, id](wxSpinEvent&) { fromUser([&] { model_.spin(id, -1); }); });
      window = arrows;
      break;
    }
  }
  if (id != atlu::DialogTemplate::kNoId && window != nullptr) controls_[id] = Control{control.kind, window};
  return window;
}

void PageWindow::sync() {
  syncing_ = true;
  for (const auto& [id, control] : controls_) syncControl(id, control);
  syncing_ = false;
  const int focus = model_.focus();
  if (focus != shownFocus_ && controlWindow(focus) != nullptr) controlWindow(focus)->SetFocus();
  shownFocus_ = focus;
}

void PageWindow::syncControl(int id, const Control& control) {
  control.window->Enable(model_.isEnabled(id));
  control.window->Show(model_.isShown(id));
  const plat::ui::ControlState& state = model_.control(id);
  if (isEdit(control.kind)) {
    auto* edit = static_cast<wxTextCtrl*>(control.window);
    if (edit->GetValue().ToStdWstring() != state.text) edit->ChangeValue(wxString(state.text));
  } else if (isList(control.kind)) {
    auto* list = static_cast<wxChoice*>(control.window);
    wxArrayString items;
    for (const plat::ui::ListItem& item : state.items) items.Add(wxString(item.text));
    if (list->GetStrings() != items) list->Set(items);
    list->SetSelection(state.selection >= 0 ? state.selection : wxNOT_FOUND);
  } else if (control.kind == ControlKind::CheckBox) {
    static_cast<wxCheckBox*>(control.window)->SetValue(state.checked);
  } else if (control.kind == ControlKind::UpDown) {
    auto* arrows = static_cast<wxSpinButton*>(control.window);
    arrows->SetRange(state.rangeLow, state.rangeHigh);
    arrows->SetValue(state.position);
  }
}

wxWindow* PageWindow::controlWindow(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second.window;
}

}  // namespace raxoprops
