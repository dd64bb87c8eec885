#pragma once

namespace plat {
namespace ui {

// Shows the wait cursor between `begin` and `end`; calls nest.
class WaitCursorPort {
 public:
  virtual ~WaitCursorPort() = default;
  virtual void begin() = 0;
  virtual void end() = 0;
};

}  // namespace ui
}  // namespace plat
