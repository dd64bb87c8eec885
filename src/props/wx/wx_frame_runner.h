#pragma once
// WxFrameRunner: shows a property frame model modally on the screen, owned by the active
// window of the program (none where it has none). A host hands it, with a WxMessageBox, to
// raxoprops::setDesktop so that ProcOptsSheet shows its frame here. `onOpen` is called with
// the window before it is shown, for a host (or a test) that watches it.

#include <functional>

#include "atl_utils/property_frame.h"
#include "property_frame_window.h"

namespace raxoprops {

class WxFrameRunner final : public atlu::PropertyFrameRunner {
 public:
  void onOpen(std::function<void(PropertyFrameWindow&)> hook) { onOpen_ = std::move(hook); }
  void run(atlu::PropertyFrame& frame) override;

 private:
  std::function<void(PropertyFrameWindow&)> onOpen_;
};

}  // namespace raxoprops
