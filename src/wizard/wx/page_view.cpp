#include "page_view.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "platform/ui/fit_layout.h"
#include "preferences/prop_page_log.h"
#include "preferences/wizard_tool_tip_prop_page.h"
#include "text_room.h"

namespace wizard {

namespace {

wxArrayString itemTexts(const plat::ui::ControlState& state) {
  wxArrayString texts;
  for (const plat::ui::ListItem& item : state.items) texts.Add(wxString(item.text));
  return texts;
}

bool sameItems(const wxItemContainerImmutable& shown, const plat::ui::ControlState& state) {
  if (shown.GetCount() != state.items.size()) return false;
  for (unsigned index = 0; index < shown.GetCount(); ++index) {
    if (shown.GetString(index) != wxString(state.items[index].text)) return false;
  }
  return true;
}

}  // namespace

PageView::PageView(wxWindow* parent, plat::ui::PropertyPageModel& page, std::function<void()> changed)
    : ScrolledPanel(parent, wxDefaultPosition, wxSize(kPageWidth, kPageHeight)),
      page_(page),
      changed_(std::move(changed)),
      specs_(pageLayout(page.templateId())) {
  std::vector<std::vector<int>> groups;
  for (const ControlLayout& spec : specs_) {
    created_.push_back(create(spec));
    if (spec.kind == ControlKind::RadioFirst) groups.push_back({spec.id});
    if (spec.kind == ControlKind::Radio && !groups.empty()) groups.back().push_back(spec.id);
  }
  for (const std::vector<int>& members : groups) {
    for (int id : members) radioGroups_[id] = members;
  }
  fitControls();
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    onMouseMove();
  });
}

namespace {

bool sameNeeds(const std::vector<plat::ui::FitNeed>& a, const std::vector<plat::ui::FitNeed>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].width != b[i].width || a[i].height != b[i].height) return false;
  return true;
}

// A choice grows for its longest entry up to this many times its designed width.
constexpr int kChoiceGrowthMax = 2;

// Room beside the caption of a group box for its frame.
constexpr int kGroupCaptionMargin = 24;

// The least size of a control on this screen; 0 where its designed length is enough (lists
// and edits scroll). A label's text (fixed, or set by the page) is wrapped at its designed
// width: its need is the room the wrapped lines take.
// `given`: the value the page last gave the control (what is typed into it changes no need).
plat::ui::FitNeed needOf(const ControlLayout& spec, const wxWindow& window, const wxString& given) {
  const wxSize best = window.GetBestSize();
  switch (spec.kind) {
    case ControlKind::Group:
      return {window.GetTextExtent(window.GetLabel()).x + kGroupCaptionMargin, 0};
    case ControlKind::LogText:
    case ControlKind::List:
    case ControlKind::MultiList:
      return {0, 0};
    case ControlKind::Label:
      return {best.x, best.y};
    case ControlKind::Edit:
    case ControlKind::ReadOnly: {
      // A field is as wide as the value the page gave it at the screen's font (a number shown
      // whole at any font), up to a bound beyond which a long text scrolls in it. What the user
      // types scrolls in the field: the sheet keeps its size while one types.
      return {editWidth(window, given, editWidthLimit(window, spec.rect.width)), editHeight(window)};
    }
    case ControlKind::Password:
      return {0, editHeight(window)};
    case ControlKind::Combo:
      return {choiceWidth(window, spec.rect.width * kChoiceGrowthMax), best.y};
    case ControlKind::Link:
      return {0, best.y};
    default:
      return {best.x, best.y};
  }
}

}  // namespace

bool PageView::fitControls() {
  // The designed places are made for another toolkit's widgets and font: each control is given
  // the room it needs here for what it shows now, keeping the design's arrangement.
  std::vector<plat::ui::Rect> designed;
  std::vector<plat::ui::FitNeed> needs;
  for (std::size_t i = 0; i < specs_.size(); ++i) {
    designed.push_back(specs_[i].rect);
    const auto given = givenValues_.find(specs_[i].id);
    needs.push_back(needOf(specs_[i], *created_[i], given == givenValues_.end() ? wxString() : given->second));
  }
  // A group box's caption takes the room its text needs above the controls in the box: a span
  // from the box's top to its highest control.
  for (std::size_t i = 0; i < specs_.size(); ++i) {
    if (specs_[i].kind != ControlKind::Group || created_[i]->GetLabel().empty()) continue;
    const plat::ui::Rect& box = specs_[i].rect;
    int top = box.y + box.height;
    for (const ControlLayout& inside : specs_) {
      const plat::ui::Rect& r = inside.rect;
      if (&inside != &specs_[i] && r.x >= box.x && r.y > box.y && r.x + r.width <= box.x + box.width &&
          r.y + r.height <= box.y + box.height)
        top = std::min(top, r.y);
    }
    designed.push_back({box.x, box.y, 1, top - box.y});
    needs.push_back({0, created_[i]->GetTextExtent(created_[i]->GetLabel()).y});
  }
  if (fitted_ && sameNeeds(needs, needs_)) return false;
  fitted_ = true;
  needs_ = needs;
  const plat::ui::FitResult fitted = plat::ui::fitLayout(designed, needs, kPageWidth, kPageHeight);
  for (std::size_t i = 0; i < created_.size(); ++i) {
    const plat::ui::Rect& room = fitted.places[i];
    const wxRect place(room.x, room.y, room.width, room.height);
    placeControl(*created_[i], place);
  }
  laidOut_ = wxSize(fitted.width, fitted.height);
  return applySize();
}

bool PageView::setRoom(const wxSize& room) {
  room_ = room;
  return applySize();
}

bool PageView::applySize() {
  // The page asks for the room its controls were laid out in, at most the room on the screen;
  // the book gives it the room there is, and the rest scrolls both ways (the control that takes
  // the focus is scrolled into view).
  wxSize size = laidOut_;
  if (room_.x > 0) size.x = std::min(size.x, room_.x);
  if (room_.y > 0) size.y = std::min(size.y, room_.y);
  SetVirtualSize(laidOut_);
  if (GetMinSize() == size) return false;
  SetMinSize(size);
  return true;
}

wxWindow* PageView::create(const ControlLayout& spec) {
  const wxPoint at(spec.rect.x, spec.rect.y);
  const wxSize size(spec.rect.width, spec.rect.height);
  const wxWindowID id = spec.id == 0 ? wxID_ANY : spec.id;
  const wxString label(spec.fixedText);
  wxWindow* window = nullptr;
  switch (spec.kind) {
    case ControlKind::Group: window = new wxStaticBox(this, id, label, at, size); break;
    case ControlKind::Label: window = new wxStaticText(this, id, label, at, size); break;
    case ControlKind::Edit: window = new wxTextCtrl(this, id, "", at, size); break;
    case ControlKind::Password: window = new wxTextCtrl(this, id, "", at, size, wxTE_PASSWORD); break;
    case ControlKind::ReadOnly: window = new wxTextCtrl(this, id, "", at, size, wxTE_READONLY); break;
    case ControlKind::LogText:
      window = new wxTextCtrl(this, id, "", at, size, wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
      break;
    case ControlKind::Check: window = new wxCheckBox(this, id, label, at, size); break;
    case ControlKind::RadioFirst: window = new wxRadioButton(this, id, label, at, size, wxRB_GROUP); break;
    case ControlKind::Radio: window = new wxRadioButton(this, id, label, at, size); break;
    case ControlKind::Combo: window = new wxChoice(this, id, at, size); break;
    case ControlKind::List: window = new wxListBox(this, id, at, size, 0, nullptr, wxLB_SINGLE); break;
    case ControlKind::MultiList: window = new wxListBox(this, id, at, size, 0, nullptr, wxLB_EXTENDED); break;
    case ControlKind::Button: window = new wxButton(this, id, label, at, size); break;
    case ControlKind::Link:
      window = new wxHyperlinkCtrl(this, id, " ", " ", at, size, wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxNO_BORDER);
      break;
    default: window = new wxStaticText(this, id, label, at, size); break;
  }
  // A fixed text longer than its line wraps there.
  if (spec.kind == ControlKind::Label && spec.id == 0) static_cast<wxStaticText*>(window)->Wrap(spec.rect.width);
  if (spec.id != 0) windows_[spec.id] = window;
  bindEvents(window, spec);
  return window;
}

void PageView::bindEvents(wxWindow* window, const ControlLayout& spec) {
  const int id = spec.id;
  window->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    onMouseMove();
  });
  if (id == 0) return;
  switch (spec.kind) {
    case ControlKind::Edit:
    case ControlKind::Password:
      window->Bind(wxEVT_TEXT, [this, id, window](wxCommandEvent&) {
        if (syncing_) return;
        page_.type(id, static_cast<wxTextCtrl*>(window)->GetValue().ToStdWstring());
        changed();
      });
      break;
    case ControlKind::Check:
      window->Bind(wxEVT_CHECKBOX, [this, id, window](wxCommandEvent&) {
        page_.press(id);
        changed();
        keepFocus(window);
      });
      break;
    case ControlKind::RadioFirst:
    case ControlKind::Radio:
      window->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { onRadio(id); });
      break;
    case ControlKind::Combo:
      window->Bind(wxEVT_CHOICE, [this, id, window](wxCommandEvent& event) {
        page_.choose(id, event.GetSelection());
        changed();
        keepFocus(window);
      });
      break;
    case ControlKind::List:
      window->Bind(wxEVT_LISTBOX, [this, id, window](wxCommandEvent& event) {
        page_.choose(id, event.GetSelection());
        changed();
        keepFocus(window);
      });
      break;
    case ControlKind::MultiList:
      window->Bind(wxEVT_LISTBOX, [this, id, window](wxCommandEvent&) {
        onMultiList(id);
        keepFocus(window);
      });
      window->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& event) {
        event.Skip();
        page_.loseFocus(id);
        changed();
      });
      break;
    case ControlKind::Button:
      window->Bind(wxEVT_BUTTON, [this, id, window](wxCommandEvent&) {
        page_.click(id);
        changed();
        keepFocus(window);
      });
      break;
    case ControlKind::Link:
      window->Bind(wxEVT_HYPERLINK, [this, id, window](wxHyperlinkEvent&) {
        page_.click(id);
        changed();
        keepFocus(window);
      });
      break;
    default:
      break;
  }
}

void PageView::onRadio(int id) {
  // The model sees a click on a button that was clear; the group's others are cleared first.
  for (int member : radioGroups_[id]) page_.setChecked(member, false);
  page_.press(id);
  changed();
}

void PageView::onMultiList(int id) {
  auto* list = static_cast<wxListBox*>(windows_[id]);
  const plat::ui::ControlState& state = page_.control(id);
  std::vector<int> flipped;
  for (unsigned index = 0; index < list->GetCount() && index < state.items.size(); ++index) {
    if (list->IsSelected(index) != state.items[index].selected) flipped.push_back(static_cast<int>(index));
  }
  // The clicked item is told last, so that it becomes the caret.
  for (int index : flipped) page_.pick(id, index, list->IsSelected(index));
  changed();
}

void PageView::onMouseMove() {
  auto* tips = dynamic_cast<WizardToolTipPropPage*>(&page_);
  if (tips == nullptr || tips->hasToolTips()) return;
  tips->mouseMove();
  sync();
}

void PageView::changed() {
  if (changed_) changed_();
}

void PageView::keepFocus(wxWindow* origin) {
  // A dialog shown over the sheet disables it while it runs, which takes the focus from the
  // sheet's controls; without a focused control the sheet no longer hears its keys.
  const wxWindow* focus = wxWindow::FindFocus();
  if (focus != nullptr && wxGetTopLevelParent(const_cast<wxWindow*>(focus)) == wxGetTopLevelParent(this)) return;
  if (!IsShownOnScreen()) return;
  if (origin->IsEnabled() && origin->IsShown()) return origin->SetFocus();
  focusPageControl();
  if (wxWindow::FindFocus() == nullptr) SetFocus();
}

wxWindow* PageView::controlWindow(int id) const {
  const auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : found->second;
}

bool PageView::sync() {
  syncing_ = true;
  for (const ControlLayout& spec : specs_) {
    if (spec.id != 0) syncControl(spec, windows_[spec.id]);
  }
  syncing_ = false;
  // A text or list given now, or the toolkit's final measure of a control once it shows, may
  // need more room than the page had: the page is laid out anew.
  return fitControls();
}

void PageView::syncControl(const ControlLayout& spec, wxWindow* window) {
  const plat::ui::ControlState* state = page_.findControl(spec.id);
  window->Enable(page_.isEnabled(spec.id));
  window->Show(page_.isShown(spec.id));
  const std::wstring tip = page_.tooltip(spec.id);
  if (tip.empty()) {
    window->UnsetToolTip();
  } else if (window->GetToolTipText() != wxString(tip)) {
    window->SetToolTip(wxString(tip));
  }
  if (state == nullptr) return;
  const wxString text(state->text);
  switch (spec.kind) {
    case ControlKind::Label: {
      // The label shows the text wrapped (with line breaks of its own): the text last given is
      // what is compared.
      std::wstring& shown = labelTexts_[spec.id];
      if (shown == text.ToStdWstring()) break;
      shown = text.ToStdWstring();
      static_cast<wxStaticText*>(window)->SetLabel(text);
      static_cast<wxStaticText*>(window)->Wrap(spec.rect.width);
      break;
    }
    case ControlKind::Edit:
    case ControlKind::Password:
    case ControlKind::ReadOnly:
      if (static_cast<wxTextCtrl*>(window)->GetValue() != text) {
        static_cast<wxTextCtrl*>(window)->ChangeValue(text);
        givenValues_[spec.id] = text;
      }
      break;
    case ControlKind::LogText: {
      auto* edit = static_cast<wxTextCtrl*>(window);
      if (edit->GetValue() == text) break;
      edit->ChangeValue(text);
      if (const auto* log = dynamic_cast<const PropPageLog*>(&page_)) {
        edit->SetSelection(static_cast<long>(log->selectionStart()), static_cast<long>(log->selectionEnd()));
      }
      break;
    }
    case ControlKind::Check: static_cast<wxCheckBox*>(window)->SetValue(state->checked); break;
    case ControlKind::RadioFirst:
    case ControlKind::Radio:
      if (state->checked) static_cast<wxRadioButton*>(window)->SetValue(true);
      break;
    case ControlKind::Combo:
    case ControlKind::List:
    case ControlKind::MultiList: syncItems(spec, window); break;
    case ControlKind::Link: {
      auto* link = static_cast<wxHyperlinkCtrl*>(window);
      if (link->GetLabel() == text) break;
      link->SetLabel(text);
      link->SetURL(text);
      break;
    }
    default:
      break;
  }
}

void PageView::syncItems(const ControlLayout& spec, wxWindow* window) {
  const plat::ui::ControlState& state = *page_.findControl(spec.id);
  if (spec.kind == ControlKind::Combo) {
    auto* choice = static_cast<wxChoice*>(window);
    if (!sameItems(*choice, state)) choice->Set(itemTexts(state));
    choice->SetSelection(state.selection < 0 ? wxNOT_FOUND : state.selection);
    return;
  }
  auto* list = static_cast<wxListBox*>(window);
  if (!sameItems(*list, state)) list->Set(itemTexts(state));
  if (spec.kind == ControlKind::List) {
    if (state.selection < 0) {
      list->DeselectAll();
    } else {
      list->SetSelection(state.selection);
    }
    return;
  }
  for (unsigned index = 0; index < state.items.size(); ++index) {
    if (list->IsSelected(index) == state.items[index].selected) continue;
    if (state.items[index].selected) {
      list->SetSelection(index);
    } else {
      list->Deselect(index);
    }
  }
}

void PageView::focusPageControl() {
  wxWindow* window = controlWindow(page_.focus());
  if (window != nullptr) window->SetFocus();
}

}  // namespace wizard
