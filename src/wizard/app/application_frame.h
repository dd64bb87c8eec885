#pragma once

#include <cstdint>
#include <string>

namespace wizard {

// What the application asks of its main window. Posting runs the command later on the
// user-interface thread, after the current event.
class ApplicationFrame {
 public:
  virtual ~ApplicationFrame() = default;
  // Top-most or not, without moving or sizing.
  virtual void setAlwaysOnTop(bool onTop) = 0;
  virtual void setDropAreaState(int32_t state) = 0;
  virtual void setStatusText(const std::wstring& text) = 0;
  // Posts a command of the application (104 bring to front, 120 update prompt) to the window.
  virtual void postCommand(int command) = 0;
};

}  // namespace wizard
