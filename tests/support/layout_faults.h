#pragma once
// What a person would find wrong in a laid-out window, read from the rectangles of its shown
// controls (the direct children of `parent`) and the sizes the toolkit needs for them:
// - a control cut short: narrower or lower than the toolkit needs for it; an edit (which
//   scrolls its text sideways) lower than a line of its text with its frame; lists of many
//   lines and multi-line edits scroll and are not judged;
// - a control that reaches outside `parent`;
// - two controls over each other (group boxes aside);
// - a control that crosses the border of a group box, or covers the box's caption;
// - two group boxes that cross each other.
// Each fault comes as one line naming the controls by kind, text and rectangle. Needs a display.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/bookctrl.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace testsupport {

namespace layoutdetail {

// The height an edit needs beyond a line of its text: its frame and the room around the text.
constexpr int kEditFrame = 8;

inline bool contains(const wxRect& outer, const wxRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.GetRight() <= outer.GetRight() &&
         inner.GetBottom() <= outer.GetBottom();
}

inline bool isGroup(const wxWindow* window) { return dynamic_cast<const wxStaticBox*>(window) != nullptr; }

// Whether the control's size is judged against the size it needs, across and down.
inline void judgedSides(const wxWindow* window, bool& across, bool& down) {
  across = down = false;
  if (const auto* edit = dynamic_cast<const wxTextCtrl*>(window)) {
    down = !edit->IsMultiLine();
    return;
  }
  if (dynamic_cast<const wxListBox*>(window) != nullptr || isGroup(window)) return;
  across = down = true;
}

}  // namespace layoutdetail

// The control as a fault line names it: its kind, its text (a choice's selection, an edit's
// value) and its rectangle in its parent.
inline std::string describe(const wxWindow* window) {
  const wxRect r = window->GetRect();
  wxString text = window->GetLabel();
  if (const auto* choice = dynamic_cast<const wxChoice*>(window)) text = choice->GetStringSelection();
  if (const auto* edit = dynamic_cast<const wxTextCtrl*>(window)) text = edit->GetValue();
  return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" + text.utf8_string() + "\" at " +
         std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The controls a person sees in `parent`: its shown direct children that are no windows of their own.
inline std::vector<const wxWindow*> shownControls(const wxWindow& parent) {
  std::vector<const wxWindow*> shown;
  for (const wxWindow* child : parent.GetChildren()) {
    if (child->IsShown() && !child->IsTopLevel()) shown.push_back(child);
  }
  return shown;
}

// A fault line for each of the `shown` controls that reaches outside `parent`'s client area
// (the whole area it scrolls over, when it scrolls).
inline void addOutsideFaults(const wxWindow& parent, const std::vector<const wxWindow*>& shown,
                             std::vector<std::string>& faults) {
  const wxRect area(wxPoint(0, 0), parent.GetVirtualSize());
  for (const wxWindow* control : shown) {
    if (!layoutdetail::contains(area, control->GetRect())) faults.push_back(describe(control) + " reaches outside its window");
  }
}

// A fault line for each two of the `shown` controls that lie over each other; a group box may
// hold controls, but none that crosses its border or covers its caption, and two group boxes
// may hold one another but not cross.
inline void addOverlapFaults(const std::vector<const wxWindow*>& shown, std::vector<std::string>& faults) {
  using layoutdetail::contains;
  using layoutdetail::isGroup;
  for (std::size_t a = 0; a < shown.size(); ++a) {
    for (std::size_t b = a + 1; b < shown.size(); ++b) {
      const wxWindow* first = shown[a];
      const wxWindow* second = shown[b];
      const wxRect p = first->GetRect();
      const wxRect q = second->GetRect();
      if (!p.Intersects(q)) continue;
      if (!isGroup(first) && !isGroup(second)) {
        faults.push_back(describe(first) + " and " + describe(second) + " lie over each other");
        continue;
      }
      if (isGroup(first) && isGroup(second)) {
        if (!contains(p, q) && !contains(q, p)) faults.push_back(describe(first) + " and " + describe(second) + " cross");
        continue;
      }
      const wxWindow* box = isGroup(first) ? first : second;
      const wxWindow* inside = isGroup(first) ? second : first;
      const wxRect frame = box->GetRect();
      const wxRect held = inside->GetRect();
      if (!contains(frame, held)) {
        faults.push_back(describe(inside) + " crosses the border of " + describe(box));
      } else if (!box->GetLabel().empty() && held.y < frame.y + box->GetTextExtent(box->GetLabel()).y) {
        faults.push_back(describe(inside) + " covers the caption of " + describe(box));
      }
    }
  }
}

inline std::vector<std::string> layoutFaults(const wxWindow& parent) {
  using namespace layoutdetail;
  const std::vector<const wxWindow*> shown = shownControls(parent);
  std::vector<std::string> faults;
  addOutsideFaults(parent, shown, faults);
  for (const wxWindow* control : shown) {
    const wxRect place = control->GetRect();
    bool across = false;
    bool down = false;
    judgedSides(control, across, down);
    wxSize best = control->GetBestSize();
    if (dynamic_cast<const wxTextCtrl*>(control) != nullptr) best.y = control->GetCharHeight() + kEditFrame;
    if ((across && place.width < best.x) || (down && place.height < best.y)) {
      faults.push_back(describe(control) + " is cut: it needs " + std::to_string(best.x) + "x" +
                       std::to_string(best.y));
    }
  }
  addOverlapFaults(shown, faults);
  return faults;
}

// How many of the book's tabs (or list entries) a person can see and click: those that answer
// a click somewhere on the book.
inline int tabsInSight(const wxBookCtrlBase& notebook) {
  std::vector<bool> seen(notebook.GetPageCount(), false);
  const wxSize size = notebook.GetSize();
  constexpr int kStep = 3;
  for (int y = 0; y < size.y; y += kStep) {
    for (int x = 0; x < size.x; x += kStep) {
      long flags = 0;
      const int tab = notebook.HitTest(wxPoint(x, y), &flags);
      if (tab >= 0 && tab < static_cast<int>(seen.size())) seen[static_cast<std::size_t>(tab)] = true;
    }
  }
  int count = 0;
  for (bool each : seen) count += each ? 1 : 0;
  return count;
}

}  // namespace testsupport
