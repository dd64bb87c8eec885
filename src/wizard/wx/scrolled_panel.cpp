#include "scrolled_panel.h"

#include <wx/utils.h>

#include <algorithm>

#include "native_dialog.h"

namespace wizard {

namespace {

// How far the panel moves for each step of its scroll bars.
constexpr int kScrollStep = 10;

// The first pixel of the panel's whole area to show along one axis: the control (from `start`,
// `length` long) wholly in sight when it fits in `shown` pixels, else from its start; the
// current `origin` kept when it already is. Steps of `unit` pixels.
int originFor(int start, int length, int origin, int shown, int unit) {
  if (length > shown || start < origin) return start / unit;
  if (start + length > origin + shown) return (start + length - shown + unit - 1) / unit;
  return origin / unit;
}

}  // namespace

ScrolledPanel::ScrolledPanel(wxWindow* parent, const wxPoint& at, const wxSize& size)
    : wxScrolled<wxPanel>(parent, wxID_ANY, at, size) {
  // Scroll bars show only where the panel has less room than its controls need.
  SetScrollRate(kScrollStep, kScrollStep);
}

void ScrolledPanel::scrollIntoView(const wxWindow& control) {
  int unitX = 0;
  int unitY = 0;
  GetScrollPixelsPerUnit(&unitX, &unitY);
  if (unitX <= 0 || unitY <= 0) return;
  int startX = 0;
  int startY = 0;
  GetViewStart(&startX, &startY);
  // The control's place in the whole area, and what shows of it now.
  const wxRect at = control.GetRect();
  const wxPoint origin(startX * unitX, startY * unitY);
  const wxSize shown = GetClientSize();
  const int x = originFor(at.x + origin.x, at.width, origin.x, shown.x, unitX);
  const int y = originFor(at.y + origin.y, at.height, origin.y, shown.y, unitY);
  if (x != startX || y != startY) Scroll(x, y);
}

void ScrolledPanel::placeControl(wxWindow& control, const wxRect& place) {
  // A child's place is taken from what shows of the panel, which starts where it is scrolled to.
  const wxRect shown(CalcScrolledPosition(place.GetPosition()), place.GetSize());
  if (control.GetRect() != shown) control.SetSize(shown);
}

wxWindow* ScrolledPanel::childHolding(void* widget) const {
  for (wxWindow* child : GetChildren())
    if (child->IsShown() && widgetWithin(widget, *child)) return child;
  return nullptr;
}

FocusInSight::FocusInSight(wxTopLevelWindow& window, std::function<ScrolledPanel*()> panel)
    : window_(window), panel_(std::move(panel)) {
  watch_ = watchFocus(window_, &FocusInSight::moved, this);
  if (watch_ != 0) return;
  // No word from GTK: wx's own, for the controls it follows.
  window_.Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
    event.Skip();
    const wxMouseState pointer = wxGetMouseState();
    if (pointer.LeftIsDown() || pointer.MiddleIsDown() || pointer.RightIsDown()) return;
    ScrolledPanel* const panel = panel_();
    for (wxWindow* control = event.GetWindow(); panel != nullptr && control != nullptr; control = control->GetParent()) {
      if (control->GetParent() != panel) continue;
      panel->scrollIntoView(*control);
      break;
    }
  });
}

FocusInSight::~FocusInSight() { unwatchFocus(window_, watch_); }

void FocusInSight::moved(void*, void* widget, void* self) {
  // A click acts on the control it was made on: the page does not move under the pointer
  // between the press and the release (the release would miss the control, and the click be
  // lost). A control a person clicks shows already.
  if (handlingPointerPress()) return;
  auto* const sight = static_cast<FocusInSight*>(self);
  ScrolledPanel* const panel = widget != nullptr ? sight->panel_() : nullptr;
  wxWindow* const control = panel != nullptr ? panel->childHolding(widget) : nullptr;
  if (control != nullptr) panel->scrollIntoView(*control);
}

}  // namespace wizard
