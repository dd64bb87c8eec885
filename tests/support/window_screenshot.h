#pragma once
// Saves what a shown window looks like on the screen (after its pending paints) as a PNG.
// For the programs that take screenshots of windows under a virtual display; needs wxWidgets
// with the PNG handler added (wxInitAllImageHandlers).

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

namespace testsupport {

inline bool saveScreenshot(wxWindow& window, const wxString& file) {
  window.Update();
  const wxRect rect = window.GetScreenRect();
  wxBitmap shot(rect.width, rect.height, 24);
  wxMemoryDC memory(shot);
  wxScreenDC screen;
  const bool copied = memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  memory.SelectObject(wxNullBitmap);
  return copied && shot.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG);
}

}  // namespace testsupport
