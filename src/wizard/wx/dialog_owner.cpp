/*
 * Picks the owner for a new dialog from wx's list of top-level windows, searched from its end, and
 * the style that keeps it above the main window.
 */
#include "dialog_owner.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace wizard {

wxWindow* dialogOwner(wxWindow* fallback) {
  for (auto node = wxTopLevelWindows.GetLast(); node != nullptr; node = node->GetPrevious()) {
    wxWindow* window = node->GetData();
    // A dialog that is hidden or being deleted is passed over, since wx destroys a window's
    // children with it.
    if (window->IsShown() && !window->IsBeingDeleted() && dynamic_cast<wxDialog*>(window) != nullptr) return window;
  }
  if (fallback != nullptr) return fallback;
  return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

long stayAboveMainWindow() {
  const wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
  return main != nullptr && main->HasFlag(wxSTAY_ON_TOP) ? wxSTAY_ON_TOP : 0;
}

}  // namespace wizard
