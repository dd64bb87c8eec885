#pragma once
// The main window's client: shows the drop area's line of text in RGB(200, 0, 0), centred, in
// a bold italic Swiss font of 25 pixels, and takes the files a file manager drops on it. While
// a drag hovers, the area looks every quarter second whether the drag's source still holds the
// drag: a source that went away without saying so (it crashed, its display connection broke)
// leaves the area at rest again, not showing the hovering text until the next drag.

#include <wx/dnd.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <string>

#include "app/drop_area.h"

namespace wizard {

class DropAreaWindow : public wxWindow {
 public:
  // What a drop brought (DropArea::readDrop): called after the drop has ended, from the main
  // loop, so that the file manager is never kept waiting by the job or a box.
  using DropCallback = std::function<void(const DropArea::Drop& drop)>;

  DropAreaWindow(wxWindow* parent, DropArea& area, DropCallback onDrop);

  // Repaints after the drop-area state changed.
  void refreshState() { Refresh(); }

 private:
  class Target;
  void onPaint(wxPaintEvent& event);
  // A drag came over the area (`source`: the owner of its selection, 0 when unknown), or ended.
  void dragStarted(unsigned long source);
  void dragEnded();

  static constexpr int kSourceLookMs = 250;

  DropArea& area_;
  DropCallback onDrop_;
  wxFont font_;
  wxTimer sourceLook_;
  unsigned long source_ = 0;
};

}  // namespace wizard
