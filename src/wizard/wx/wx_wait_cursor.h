#pragma once

#include <wx/utils.h>

#include "platform/ui/wait_cursor_port.h"

namespace wizard {

// The desktop's wait cursor: wx's busy cursor, which nests as the port's calls do.
class WxWaitCursor : public plat::ui::WaitCursorPort {
 public:
  void begin() override { wxBeginBusyCursor(); }
  void end() override {
    if (wxIsBusy()) wxEndBusyCursor();
  }
};

}  // namespace wizard
