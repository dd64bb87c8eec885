/*
 * Brings the running wxTimers into line with the model's active ones, dropping ended timers before
 * starting new ones.
 */
#include "model_timers.h"

namespace wizard {

void ModelTimers::sync(const plat::ui::DialogModel& model) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (model.timerActive(it->first)) {
      ++it;
      continue;
    }
    it->second->Stop();
    it = timers_.erase(it);
  }
  for (const int id : model.activeTimers()) {
    // A running timer is left alone, so repeated syncs don't restart its interval.
    if (timers_.count(id) != 0) continue;
    auto timer = std::make_unique<wxTimer>();
    timer->Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) { onTick_(id); });
    timer->Start(static_cast<int>(model.timerInterval(id)));
    timers_[id] = std::move(timer);
  }
}

}  // namespace wizard
