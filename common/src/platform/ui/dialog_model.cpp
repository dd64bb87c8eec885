/*
 * Routes front-end events to the handlers that derived dialogs override, and answers queries from
 * the recorded state. The queries go through findControl, so asking about an unknown id adds no
 * control, whereas the setters create one. endDialog empties the timer map, so a tick arriving
 * after it is dropped unless a handler has set that timer again.
 */
#include "platform/ui/dialog_model.h"

namespace plat {
namespace ui {

void DialogModel::open() {
  // Cleared before onInit runs, so that a dialog which ends itself in onInit stays ended.
  result_ = kResultNone;
  onInit();
}

void DialogModel::click(int id) {
  if (id == kIdOk) {
    onOk();
  } else if (id == kIdCancel) {
    onCancel();
  } else {
    onCommand(id);
  }
}

void DialogModel::changeText(int id, const std::wstring& text) {
  setText(id, text);
  onChange(id);
}

void DialogModel::tick(int timerId) {
  if (timerActive(timerId)) onTimer(timerId);
}

const ControlState* DialogModel::findControl(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : &found->second;
}

std::wstring DialogModel::text(int id) const {
  const ControlState* state = findControl(id);
  return state == nullptr ? std::wstring() : state->text;
}

bool DialogModel::isEnabled(int id) const {
  const ControlState* state = findControl(id);
  // An unknown id answers as a fresh ControlState would: enabled and shown, but not checked.
  return state == nullptr || state->enabled;
}

bool DialogModel::isShown(int id) const {
  const ControlState* state = findControl(id);
  return state == nullptr || state->shown;
}

bool DialogModel::isChecked(int id) const {
  const ControlState* state = findControl(id);
  return state != nullptr && state->checked;
}

std::wstring DialogModel::tooltip(int id) const {
  const ControlState* state = findControl(id);
  return state == nullptr ? std::wstring() : state->tooltip;
}

void DialogModel::centre() {
  // With a screen at 0 of width 1280 and a dialog 400 wide, x becomes 880 / 2 = 440.
  rect_.x = screen_.x + (screen_.width - rect_.width) / 2;
  rect_.y = screen_.y + (screen_.height - rect_.height) / 2;
}

std::vector<int> DialogModel::activeTimers() const {
  std::vector<int> ids;
  for (const auto& timer : timers_) ids.push_back(timer.first);
  return ids;
}

unsigned DialogModel::timerInterval(int id) const {
  const auto found = timers_.find(id);
  return found == timers_.end() ? 0 : found->second;
}

void DialogModel::endDialog(int result) {
  result_ = result;
  timers_.clear();
}

}  // namespace ui
}  // namespace plat
