/*
 * Runs the frame model in a modal window and cancels the model if it is still open afterwards.
 */
#include "wx_frame_runner.h"

#include <wx/window.h>

namespace raxoprops {

void WxFrameRunner::run(atlu::PropertyFrame& frame) {
  PropertyFrameWindow window(wxGetActiveWindow(), frame);
  window.CentreOnParent();
  if (onOpen_) onOpen_(window);
  window.ShowModal();
  if (!frame.closed()) frame.cancel();
}

}  // namespace raxoprops
