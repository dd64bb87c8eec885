#pragma once

namespace plat {
namespace ui {

class DialogModel;

// Runs a dialog modally: calls its `open`, delivers the user's events and its timers until it
// has ended, and returns its result. The front end shows the dialog meanwhile; the fakes of the
// tests script the events.
class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  virtual int runModal(DialogModel& dialog) = 0;
};

}  // namespace ui
}  // namespace plat
