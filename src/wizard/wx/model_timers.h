#pragma once
// The timers of a dialog model on the wx loop: one wxTimer per timer the model has set, started
// at the model's interval and stopped once the model kills it. Each elapsed timer calls back
// with its id.

#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>

#include "platform/ui/dialog_model.h"

namespace wizard {

class ModelTimers {
 public:
  using TickCallback = std::function<void(int id)>;

  explicit ModelTimers(TickCallback onTick) : onTick_(std::move(onTick)) {}

  // Starts the model's new timers and stops those it no longer has.
  void sync(const plat::ui::DialogModel& model);
  void stopAll() { timers_.clear(); }

 private:
  TickCallback onTick_;
  std::map<int, std::unique_ptr<wxTimer>> timers_;
};

}  // namespace wizard
