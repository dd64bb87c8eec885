#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ui/control_state.h"

namespace plat {
namespace ui {

// How a dialog ended.
enum DialogResult : int { kResultNone = 0, kResultOk = 1, kResultCancel = 2 };

// The ids of the standard buttons.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// A dialog without a display: its controls by id, its caption, position and size, its timers,
// its focus and how it ended. Derived dialogs hold their logic in the event handlers below.
//
// A front end (or a test) drives a model thus: `open` once, then the user's events (`click`,
// `changeText`, `pressEscape`) and `tick` for every timer that elapses, until `ended`. It reads
// the controls back after each event to show them. Timers are only recorded here: the front end
// fires them at their interval; tests fire them by `tick`. Nothing here is thread-safe: a model
// belongs to the thread that shows it.
class DialogModel {
 public:
  explicit DialogModel(int templateId) : templateId_(templateId) {}
  virtual ~DialogModel() = default;
  DialogModel(const DialogModel&) = delete;
  DialogModel& operator=(const DialogModel&) = delete;

  // The dialog's resource number, by which a front end knows which layout to show.
  int templateId() const { return templateId_; }

  // Events of the front end.
  void open();                                          // ends nothing; runs onInit
  void click(int id);                                   // OK, Cancel or another command
  void changeText(int id, const std::wstring& text);    // the user edited a control
  void pressEscape() { onCancel(); }
  void tick(int timerId);                               // fires a timer that is set

  // Controls. `control` creates the state of an unknown id with its defaults.
  ControlState& control(int id) { return controls_[id]; }
  const ControlState* findControl(int id) const;
  void setText(int id, const std::wstring& text) { control(id).text = text; }
  std::wstring text(int id) const;
  void enable(int id, bool enabled) { control(id).enabled = enabled; }
  bool isEnabled(int id) const;
  void show(int id, bool shown) { control(id).shown = shown; }
  bool isShown(int id) const;
  void setChecked(int id, bool checked) { control(id).checked = checked; }
  bool isChecked(int id) const;
  void setTooltip(int id, const std::wstring& text) { control(id).tooltip = text; }
  std::wstring tooltip(int id) const;

  // Caption and placement. `screen` is the area the dialog is centred in; the front end sets it.
  void setCaption(const std::wstring& caption) { caption_ = caption; }
  const std::wstring& caption() const { return caption_; }
  void setRect(const Rect& rect) { rect_ = rect; }
  const Rect& rect() const { return rect_; }
  void setScreen(const Rect& screen) { screen_ = screen; }
  void centre();
  // A dialog of no size cannot be seen.
  bool visible() const { return rect_.width > 0 && rect_.height > 0; }

  // Timers by id, with their interval in milliseconds.
  void setTimer(int id, unsigned intervalMs) { timers_[id] = intervalMs; }
  void killTimer(int id) { timers_.erase(id); }
  bool timerActive(int id) const { return timers_.count(id) != 0; }
  std::vector<int> activeTimers() const;
  unsigned timerInterval(int id) const;

  void setFocus(int id) { focus_ = id; }
  int focus() const { return focus_; }

  // The end: `endDialog` records the result and stops every timer.
  void endDialog(int result);
  bool ended() const { return result_ != kResultNone; }
  int result() const { return result_; }

 protected:
  virtual void onInit() {}
  virtual void onOk() { endDialog(kResultOk); }
  virtual void onCancel() { endDialog(kResultCancel); }
  virtual void onCommand(int /*id*/) {}
  virtual void onChange(int /*id*/) {}
  virtual void onTimer(int /*id*/) {}

 private:
  int templateId_;
  std::map<int, ControlState> controls_;
  std::map<int, unsigned> timers_;
  std::wstring caption_;
  Rect rect_;
  Rect screen_{0, 0, 1280, 1024};
  int focus_ = 0;
  int result_ = kResultNone;
};

}  // namespace ui
}  // namespace plat
