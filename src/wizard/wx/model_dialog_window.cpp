#include "model_dialog_window.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/gdicmn.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/wizard_text.h"
#include "dialog_owner.h"
#include "platform/com/message_queue.h"
#include "flow_layout.h"
#include "platform/ui/fit_layout.h"
#include "screen_room.h"
#include "text_room.h"

namespace wizard {

namespace {

wxPoint pointOf(const plat::ui::Rect& rect) { return wxPoint(rect.x, rect.y); }
wxSize sizeOf(const plat::ui::Rect& rect) { return wxSize(rect.width, rect.height); }
bool placed(const plat::ui::Rect& rect) { return rect.width > 0 && rect.height > 0; }

// A label of one line grows sideways with its text up to this share of the screen's width; a
// longer text (a server's) wraps there. A label grows down up to this share of the screen's
// height, so that the dialog stays within the screen (the log keeps every text whole).
constexpr int kLabelScreenShare = 2;

// The least size of a control on this screen for its current text; 0 where its designed
// length is enough (edits and the log scroll, a progress bar has no text).
// `widest`: the most a text may take across (the room inside the dialog's margins); `flowing`:
// the controls go on below where a row does not fit (flowLayout), and a text of several lines
// wraps at that room rather than at its designed width.
// `given`: the value the model last gave an edit (what is typed into it changes no need, so
// the dialog keeps its size while one types).
plat::ui::FitNeed needOf(ControlKind kind, const wxWindow& window, const plat::ui::Rect& designed, int widest,
                         bool flowing, const wxString& given) {
  switch (kind) {
    case ControlKind::Label: {
      const int designedWrap = designed.height >= kTwoLineLabelHeight
                                   ? designed.width
                                   : std::max(designed.width, wxGetDisplaySize().x / kLabelScreenShare);
      const int wrap = flowing ? widest : std::min(designedWrap, widest);
      const wxSize room = textRoom(window, window.GetLabel(), wrap);
      return {room.x, std::min(room.y, wxGetDisplaySize().y / kLabelScreenShare)};
    }
    case ControlKind::Edit: {
      // As wide as its value at the screen's font, up to a bound (a longer text scrolls in it).
      return {editWidth(window, given, editWidthLimit(window, designed.width)), editHeight(window)};
    }
    case ControlKind::Password:
      return {0, editHeight(window)};
    case ControlKind::LogText:
    case ControlKind::Progress:
      return {0, 0};
    default: {
      const wxSize best = window.GetBestSize();
      return {best.x, best.y};
    }
  }
}

}  // namespace

ModelDialogWindow::ModelDialogWindow(wxWindow* parent, plat::ui::DialogModel& model, const DialogLayout& layout)
    : wxDialog(parent, wxID_ANY, "", wxDefaultPosition, wxSize(layout.width, layout.height),
               wxDEFAULT_DIALOG_STYLE | stayAboveMainWindow()),
      model_(model), layout_(layout), timers_([this](int id) { onTimer(id); }) {
  body_ = new ScrolledPanel(this, wxPoint(0, 0), wxSize(layout.width, layout.height));
  focusInSight_ = std::make_unique<FocusInSight>(*this, [this] { return body_; });
  int fixed = 0;
  for (const ControlLayout& entry : layout_.controls) {
    wxWindow* window = makeControl(entry);
    bindControl(entry, window);
    // Fixed labels get keys below 0 so that they never meet a model's id.
    controls_[entry.id != 0 ? entry.id : --fixed] = Placed{entry, window};
  }
  laidOut_ = wxSize(layout_.width, layout_.height);
  SetClientSize(laidOut_);
  body_->SetVirtualSize(laidOut_);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { escape(); });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) return event.Skip();
    escape();
  });
}

wxWindow* ModelDialogWindow::makeControl(const ControlLayout& layout) {
  const wxPoint at = pointOf(layout.rect);
  const wxSize size = sizeOf(layout.rect);
  const wxString text(layout.fixedText);
  switch (layout.kind) {
    case ControlKind::Label:
      return new wxStaticText(body_, wxID_ANY, text, at, size, wxST_NO_AUTORESIZE);
    case ControlKind::Edit:
      return new wxTextCtrl(body_, wxID_ANY, "", at, size);
    case ControlKind::Password:
      return new wxTextCtrl(body_, wxID_ANY, "", at, size, wxTE_PASSWORD);
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
      auto* button = new wxButton(body_, wxID_ANY, text, at, size);
      if (layout.kind == ControlKind::DefaultButton) button->SetDefault();
      return button;
    }
    case ControlKind::Check:
      return new wxCheckBox(body_, wxID_ANY, text, at, size);
    case ControlKind::Combo:
      return new wxComboBox(body_, wxID_ANY, "", at, size, 0, nullptr, wxCB_READONLY);
    case ControlKind::Progress:
      return new wxGauge(body_, wxID_ANY, 100, at, size);
    case ControlKind::LogText:
      // Read-only, wrapped, and selectable, so that its text can be copied.
      return new wxTextCtrl(body_, wxID_ANY, "", at, size, wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP);
    default:
      break;
  }
  // The kinds of the preference pages have no place in these dialogs: a plain label.
  return new wxStaticText(body_, wxID_ANY, text, at, size, wxST_NO_AUTORESIZE);
}

void ModelDialogWindow::bindControl(const ControlLayout& layout, wxWindow* window) {
  const int id = layout.id;
  if (id == 0) return;
  switch (layout.kind) {
    case ControlKind::Edit:
    case ControlKind::Password:
      window->Bind(wxEVT_TEXT, [this, id, window](wxCommandEvent&) {
        if (syncing_) return;
        model_.changeText(id, static_cast<wxTextCtrl*>(window)->GetValue().ToStdWstring());
        sync();
      });
      break;
    case ControlKind::Button:
    case ControlKind::DefaultButton:
      window->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { click(id); });
      break;
    case ControlKind::Check:
      window->Bind(wxEVT_CHECKBOX, [this, id, window](wxCommandEvent&) {
        model_.setChecked(id, static_cast<wxCheckBox*>(window)->GetValue());
        click(id);
      });
      break;
    case ControlKind::Combo:
      window->Bind(wxEVT_COMBOBOX, [this, id, window](wxCommandEvent&) {
        plat::ui::ControlState& state = model_.control(id);
        const int chosen = static_cast<wxComboBox*>(window)->GetSelection();
        if (chosen < 0 || chosen >= static_cast<int>(state.items.size())) return;
        state.selection = chosen;
        model_.changeText(id, state.items[static_cast<std::size_t>(chosen)].text);
        sync();
      });
      break;
    default:
      break;
  }
}

void ModelDialogWindow::start() {
  // A model that does not size itself gets the layout's size; one that sets an empty size
  // stays hidden until it sets another.
  if (!model_.visible()) model_.setRect(plat::ui::Rect{0, 0, layout_.width, layout_.height});
  model_.open();
  sync();
}

int ModelDialogWindow::run() {
  start();
  if (!model_.ended()) loop_.run(*this);
  timers_.stopAll();
  Hide();
  return model_.result();
}

void ModelDialogWindow::click(int id) {
  model_.click(id);
  sync();
}

void ModelDialogWindow::escape() {
  model_.pressEscape();
  sync();
}

void ModelDialogWindow::onTimer(int id) {
  com::MessageQueue::pumpPending();
  if (model_.timerActive(id)) model_.tick(id);
  sync();
}

wxWindow* ModelDialogWindow::control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second.window;
}

void ModelDialogWindow::syncControl(const Placed& entry) {
  const int id = entry.layout.id;
  wxWindow* window = entry.window;
  const plat::ui::ControlState& state = model_.control(id);
  // Labels and captions show a bounded excerpt of a text that may have come from a server.
  const wxString text(shownExcerpt(state.text.empty() ? std::wstring(entry.layout.fixedText) : state.text));
  switch (entry.layout.kind) {
    case ControlKind::Label:
    case ControlKind::Button:
    case ControlKind::DefaultButton:
      // Setting an unchanged label again makes GTK lay the control out anew.
      if (window->GetLabel() != text) window->SetLabel(text);
      break;
    case ControlKind::Edit:
    case ControlKind::Password:
    case ControlKind::LogText: {
      auto* edit = static_cast<wxTextCtrl*>(window);
      if (edit->GetValue() != wxString(state.text)) {
        edit->ChangeValue(wxString(state.text));
        givenValues_[id] = wxString(state.text);
      }
      break;
    }
    case ControlKind::Check:
      if (window->GetLabel() != text) window->SetLabel(text);
      static_cast<wxCheckBox*>(window)->SetValue(state.checked);
      break;
    case ControlKind::Combo: {
      auto* combo = static_cast<wxComboBox*>(window);
      wxArrayString items;
      for (const plat::ui::ListItem& item : state.items) items.Add(wxString(item.text));
      if (combo->GetStrings() != items) combo->Set(items);
      if (combo->GetSelection() != state.selection) combo->SetSelection(state.selection);
      break;
    }
    case ControlKind::Progress: {
      auto* bar = static_cast<wxGauge*>(window);
      const int range = state.rangeHigh - state.rangeLow;
      bar->SetRange(range > 0 ? range : 100);
      bar->SetValue(std::min(std::max(state.position - state.rangeLow, 0), bar->GetRange()));
      break;
    }
    default:
      break;
  }
  if (window->IsEnabled() != state.enabled) window->Enable(state.enabled);
  if (window->IsShown() != state.shown) window->Show(state.shown);
  const wxString tip(shownExcerpt(state.tooltip));
  if (window->GetToolTipText() != tip) window->SetToolTip(tip);
}

wxString ModelDialogWindow::givenValue(int key) const {
  const auto found = givenValues_.find(key);
  return found == givenValues_.end() ? wxString() : found->second;
}

plat::ui::Rect ModelDialogWindow::designedPlace(int key, const Placed& entry) const {
  if (key > 0 && placed(model_.control(key).rect)) return model_.control(key).rect;
  return entry.layout.rect;
}

void ModelDialogWindow::fitControls() {
  std::vector<plat::ui::Rect> designed;
  std::vector<plat::ui::FitNeed> needs;
  std::vector<bool> shown;
  std::vector<wxWindow*> windows;
  // The room on the screen; a text wraps within it, the margins of the design kept.
  const wxSize room = clientRoom(*this);
  constexpr int kMargins = 20;
  // Hidden controls count too, so that a dialog keeps its width when it shows them (the login's
  // new password).
  for (const auto& [key, entry] : controls_) {
    designed.push_back(designedPlace(key, entry));
    needs.push_back(needOf(entry.layout.kind, *entry.window, designed.back(), room.x - kMargins, false, givenValue(key)));
    shown.push_back(key > 0 ? model_.control(key).shown : true);
    windows.push_back(entry.window);
  }
  const plat::ui::Rect dialog = model_.visible() ? model_.rect() : plat::ui::Rect{0, 0, layout_.width, layout_.height};
  plat::ui::FitResult fitted = plat::ui::fitLayout(designed, needs, dialog.width, dialog.height);
  // Wider than the screen (a large font on a small screen): the rows of the design go on below
  // where they do not fit, so that every control, the buttons among them, stays on the screen.
  if (fitted.width > room.x) {
    std::size_t i = 0;
    for (const auto& [key, entry] : controls_) {
      needs[i] = needOf(entry.layout.kind, *entry.window, designed[i], room.x - kMargins, true, givenValue(key));
      ++i;
    }
    fitted = flowLayout(designed, needs, shown, room.x);
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const wxRect place(pointOf(fitted.places[i]), sizeOf(fitted.places[i]));
    body_->placeControl(*windows[i], place);
  }
  // The width never shrinks while the dialog is open: a caption that changes (the login's OK)
  // does not make it jump. The size is at most the room on the screen: the panel scrolls over
  // the rest.
  const wxSize whole(std::max(fitted.width, IsShown() ? laidOut_.x : 0), fitted.height);
  laidOut_ = boundedClientSize(*this, whole);
  body_->SetVirtualSize(whole);
}

void ModelDialogWindow::applyFocus() {
  // The focus goes where the model names, once for each time it names a control (the user
  // moves it on from there); a control not yet shown gets it once it is.
  const int wanted = model_.focus();
  if (wanted == focused_ || !IsShown()) return;
  wxWindow* window = control(wanted);
  if (window == nullptr || !window->IsShown() || !window->IsEnabled()) return;
  window->SetFocus();
  // A field taken by the focus has its text selected, so that typing replaces it.
  if (auto* edit = dynamic_cast<wxTextCtrl*>(window); edit != nullptr && !edit->IsMultiLine()) edit->SelectAll();
  focused_ = wanted;
}

void ModelDialogWindow::sync() {
  syncing_ = true;
  SetTitle(wxString(model_.caption()));
  for (const auto& [key, entry] : controls_)
    if (key > 0) syncControl(entry);
  syncing_ = false;
  fitControls();
  if (model_.visible()) {
    const wxSize size = laidOut_;
    if (!IsShown()) {
      // A window shown for the first time takes its size anew.
      SetClientSize(size);
      placeInWorkArea(*this);
      Show();
      // GTK may give a window shown late a size of its own choosing.
      if (GetClientSize() != size) SetClientSize(size);
    } else if (GetClientSize() != size) {
      // Grown (the login's new password): moved back inside the work area where it reaches out.
      SetClientSize(size);
      keepInWorkArea(*this);
    }
    if (body_->GetSize() != GetClientSize()) body_->SetSize(GetClientSize());
  } else if (IsShown()) {
    Hide();
  }
  applyFocus();
  timers_.sync(model_);
  if (model_.ended()) loop_.end();
}

}  // namespace wizard
