// The dialog model of the framework stand-in: controls by id, event routing, timers, the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dialog_model.h"
#include "platform/ui/ui_ports.h"
#include "platform/ui/wait_cursor.h"

using namespace plat::ui;

namespace {

// Records the events it receives; "Apply" (100) enables control 200, timer 5 fires once.
class EventDialog : public DialogModel {
 public:
  EventDialog() : DialogModel(7) {}
  std::vector<std::string> events;

 protected:
  // Runs during open(), so an opened dialog starts with timer 5 active at an interval of 250.
  void onInit() override {
    events.push_back("init");
    setTimer(5, 250);
  }
  void onCommand(int id) override {
    events.push_back("command " + std::to_string(id));
    enable(200, true);
  }
  // Notes the length of the text as seen inside the handler, which shows that the new text is
  // already stored when the event arrives.
  void onChange(int id) override { events.push_back("change " + std::to_string(id) + " " + std::to_string(text(id).size())); }
  // Stopping the timer from its own handler makes it fire once; the model has to allow that while
  // it is delivering the event.
  void onTimer(int id) override {
    events.push_back("timer " + std::to_string(id));
    killTimer(id);
  }
};

}  // namespace

TEST(DialogModel, ControlsHaveDefaultsUntilSet) {
  EventDialog dialog;
  EXPECT_TRUE(dialog.isEnabled(10));
  EXPECT_TRUE(dialog.isShown(10));
  EXPECT_FALSE(dialog.isChecked(10));
  // The three queries above answered with defaults and did not create the control: it is still
  // unknown here.
  EXPECT_EQ(dialog.findControl(10), nullptr);
  dialog.setText(10, L"abc");
  dialog.enable(10, false);
  dialog.show(10, false);
  dialog.setTooltip(10, L"tip");
  // control() creates the entry on first use, and the later calls reach the same one, so the items
  // and the selection stay together.
  dialog.control(11).items = {{L"one", 1}, {L"two", 2}};
  dialog.control(11).selection = 1;
  EXPECT_EQ(dialog.text(10), L"abc");
  EXPECT_FALSE(dialog.isEnabled(10));
  EXPECT_FALSE(dialog.isShown(10));
  EXPECT_EQ(dialog.tooltip(10), L"tip");
  EXPECT_EQ(dialog.findControl(11)->items[1].data, 2);
}

TEST(DialogModel, EventsReachTheirHandlersAndTimersFireOnlyWhileSet) {
  EventDialog dialog;
  dialog.open();
  EXPECT_TRUE(dialog.timerActive(5));
  EXPECT_EQ(dialog.timerInterval(5), 250u);
  dialog.tick(5);
  dialog.tick(5);  // killed by the first firing
  dialog.tick(6);  // never set
  dialog.click(100);
  dialog.changeText(300, L"four");
  // Comparing the whole list also proves what did not happen: no second "timer 5" after the kill
  // and no "timer 6" for a timer that was not set.
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "timer 5", "command 100", "change 300 4"}));
  EXPECT_FALSE(dialog.ended());
}

TEST(DialogModel, OkCancelAndEscapeEndTheDialogAndStopItsTimers) {
  // The button 0 is a marker of this table for pressEscape(), which must give the same result as
  // Cancel.
  const struct {
    int button;  // 0: Escape
    int result;
  } cases[] = {{kIdOk, kResultOk}, {kIdCancel, kResultCancel}, {0, kResultCancel}};
  for (const auto& c : cases) {
    EventDialog dialog;
    dialog.open();
    if (c.button == 0) {
      dialog.pressEscape();
    } else {
      dialog.click(c.button);
    }
    EXPECT_TRUE(dialog.ended());
    EXPECT_EQ(dialog.result(), c.result);
    // onInit started timer 5, so an empty list means that ending the dialog stopped it.
    EXPECT_TRUE(dialog.activeTimers().empty());
  }
}

TEST(DialogModel, CentreUsesTheScreenAndAZeroSizeIsInvisible) {
  EventDialog dialog;
  dialog.setScreen(Rect{0, 0, 1000, 800});
  dialog.setRect(Rect{5, 5, 200, 100});
  dialog.centre();
  // The free room is halved on each axis: (1000 - 200) / 2 = 400 and (800 - 100) / 2 = 350. The
  // size stays and the old position 5, 5 plays no part.
  EXPECT_EQ(dialog.rect(), (Rect{400, 350, 200, 100}));
  EXPECT_TRUE(dialog.visible());
  dialog.setRect(Rect{0, 0, 0, 0});
  EXPECT_FALSE(dialog.visible());
}

// With no ports set, a question gets the answer that commits to least: No or Cancel where the
// buttons offer it, and OK when that is the sole button. Code that asks before acting therefore
// does not go ahead unasked.
TEST(UiPorts, MissingPortsAnswerNoCancelAndNothing) {
  UiPorts ports;
  EXPECT_EQ(ports.message(L"t", L"c", MessageIcon::Question, MessageButtons::YesNo), kAnswerNo);
  EXPECT_EQ(ports.message(L"t", L"c", MessageIcon::Error, MessageButtons::Ok), kAnswerOk);
  EXPECT_EQ(ports.message(L"t", L"c", MessageIcon::Error, MessageButtons::OkCancel), kAnswerCancel);
  EXPECT_FALSE(ports.openInBrowser(L"http://x/"));
  EventDialog dialog;
  // Counts as cancelled, so a caller takes over nothing from a dialog that was not shown.
  EXPECT_EQ(ports.runModal(dialog), kResultCancel);
  { WaitCursor nothingToShow(ports); }
}
