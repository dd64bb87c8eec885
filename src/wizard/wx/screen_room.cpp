#include "screen_room.h"

#include <wx/display.h>

#include <algorithm>

namespace wizard {

namespace {

// The work area of the display that shows `window` (or its owner, or the first display).
wxRect workArea(const wxWindow& window) {
  int index = wxDisplay::GetFromWindow(&window);
  if (index == wxNOT_FOUND && window.GetParent() != nullptr) index = wxDisplay::GetFromWindow(window.GetParent());
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

// The window manager's frame around the client area, as far as it is known yet.
wxSize frameOf(const wxTopLevelWindow& window) {
  const wxSize outer = window.GetSize();
  const wxSize client = window.GetClientSize();
  return wxSize(std::max(outer.x - client.x, 0), std::max(outer.y - client.y, 0));
}

}  // namespace

wxSize clientRoom(const wxTopLevelWindow& window) {
  const wxRect area = workArea(window);
  const wxSize frame = frameOf(window);
  return wxSize(std::max(area.width - frame.x, 1), std::max(area.height - frame.y, 1));
}

wxSize boundedClientSize(const wxTopLevelWindow& window, const wxSize& wanted) {
  const wxSize room = clientRoom(window);
  return wxSize(std::min(wanted.x, room.x), std::min(wanted.y, room.y));
}

void placeInWorkArea(wxTopLevelWindow& window) {
  window.CentreOnParent();
  keepInWorkArea(window);
}

void keepInWorkArea(wxTopLevelWindow& window) {
  const wxRect area = workArea(window);
  const wxRect at = window.GetRect();
  const int x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - at.width));
  const int y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - at.height));
  if (x != at.x || y != at.y) window.Move(x, y);
}

}  // namespace wizard
