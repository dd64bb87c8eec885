// The progress tree: percentages of roots and children, unknown amounts of work, and the
// events a root sends.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pal/assert_failure.h"
#include "pal/progress.h"
#include "pal/progress_event.h"
#include "pal/recording_event_handler.h"

namespace {

using PAL::Progress;
using PAL::SmartPtr;
using Percents = std::vector<int16_t>;

// Each root gets node id 1 and an empty message; stepPercent sets how finely progress is reported.
SmartPtr<Progress> root(PAL::RecordingEventHandler& recorder, uint32_t steps, int16_t stepPercent = 10) {
  return SmartPtr<Progress>(new Progress(1, PAL::Message(), recorder.socket(), steps, stepPercent));
}

SmartPtr<Progress> child(const SmartPtr<Progress>& parent, uint32_t steps, int16_t stepPercent = 100) {
  return SmartPtr<Progress>(new Progress(parent, steps, stepPercent));
}

// Returns -2 when no event has arrived, which keeps that apart from -1, the value for unknown
// progress.
int16_t lastPercent(const PAL::RecordingEventHandler& recorder) {
  const Percents percents = recorder.progressPercents();
  return percents.empty() ? -2 : percents.back();
}

// The static pointer keeps the event alive after the list is gone. The returned reference is good
// until the next call replaces it, and at least one event must exist.
const PAL::ProgressEvent& lastEvent(const PAL::RecordingEventHandler& recorder) {
  static SmartPtr<PAL::Event> keep;
  keep = recorder.events().back();
  return static_cast<const PAL::ProgressEvent&>(*keep);
}

TEST(Progress, RootReportsEachTenthThenDone) {
  PAL::RecordingEventHandler recorder;
  {
    SmartPtr<Progress> node = root(recorder, 10, 10);
    for (int i = 0; i < 10; ++i) node->step(1);
  }
  // Creation sends 0, the ten steps send 10 to 100, and destroying the root sends a second 100,
  // the one marked done.
  EXPECT_EQ(recorder.progressPercents(), (Percents{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}));
  const auto events = recorder.events();
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(static_cast<const PAL::ProgressEvent&>(*events[i]).done(), 0) << "event " << i;
  }
  EXPECT_NE(lastEvent(recorder).done(), 0);
  EXPECT_EQ(lastEvent(recorder).nodeId(), 1);
}

TEST(Progress, RecomputesOnlyEveryStepSize) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> node = root(recorder, 1000, 5);
  // Five percent of 1000 steps is 50, so 49 single steps send nothing and the 50th sends 5.
  for (int i = 0; i < 49; ++i) node->step(1);
  EXPECT_EQ(recorder.progressPercents(), (Percents{0}));
  node->step(1);
  EXPECT_EQ(recorder.progressPercents(), (Percents{0, 5}));
}

TEST(Progress, UnknownAmountOfWork) {
  PAL::RecordingEventHandler recorder;
  {
    // Zero steps means the amount of work is unknown. Creation and destruction each send -1, and
    // the step between them sends nothing.
    SmartPtr<Progress> node = root(recorder, 0);
    node->step(5);
  }
  EXPECT_EQ(recorder.progressPercents(), (Percents{-1, -1}));
  EXPECT_NE(lastEvent(recorder).done(), 0);
}

TEST(Progress, ChildSubdividesTheNextStep) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> top = root(recorder, 10, 10);
  top->step(3);
  {
    SmartPtr<Progress> part = child(top, 4, 25);
    part->step(1);
    part->step(1);
    // The parent stands at 30 and its next step is worth 10. The child has done 2 of 4, half of
    // that step, which gives 35.
    EXPECT_EQ(lastPercent(recorder), 35);
  }
}

TEST(Progress, ChildrenShareTheStepByTheirSteps) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> top = root(recorder, 10, 10);
  SmartPtr<Progress> small = child(top, 1);
  SmartPtr<Progress> large = child(top, 3);
  small->step(1);
  // The children have 1 and 3 steps, so the small one owns a quarter of the parent's 10 percent.
  EXPECT_EQ(lastPercent(recorder), 2);  // 2.5 truncated
  large->step(3);
  EXPECT_EQ(lastPercent(recorder), 10);
}

TEST(Progress, ChildOfALongParentIsInactive) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> top = root(recorder, 200, 1);
  // One step of 200 is worth 0.5 percent, less than the root's reporting grain of 1, so a child
  // could not show anything.
  SmartPtr<Progress> part = child(top, 4);
  part->step(4);
  top->step(2);  // no open child: the inactive one was never registered
  EXPECT_EQ(recorder.progressPercents(), (Percents{0, 1}));
}

TEST(Progress, StepLessDescendantMakesEveryAncestorUnknown) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> top = root(recorder, 10, 10);
  top->step(2);
  SmartPtr<Progress> middle = child(top, 10, 10);
  middle->step(5);
  // The middle node covers 20 to 30 and is half done.
  EXPECT_EQ(lastPercent(recorder), 25);
  {
    SmartPtr<Progress> unknown = child(middle, 0);
    // Creating the step-less child is enough to send -1 through both levels, before it takes a
    // step.
    EXPECT_EQ(lastPercent(recorder), -1);
    SmartPtr<Progress> second = child(middle, 0);
    unknown->step(1);
    EXPECT_EQ(lastPercent(recorder), -1);
  }
  EXPECT_EQ(lastPercent(recorder), 25);  // both step-less children are gone
}

TEST(Progress, StepLessChildDirectlyUnderTheRoot) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> top = root(recorder, 4, 25);
  top->step(1);
  {
    SmartPtr<Progress> unknown = child(top, 0);
    EXPECT_EQ(lastPercent(recorder), -1);
  }
  EXPECT_EQ(lastPercent(recorder), 25);
}

TEST(Progress, SteppingPastTheEndReportsOneHundredOnce) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> node = root(recorder, 4, 25);
  node->step(3);
  // This would reach 8 of 4, so it is capped at 100. The following step changes nothing and sends
  // no event.
  node->step(5);
  node->step(1);
  EXPECT_EQ(recorder.progressPercents(), (Percents{0, 75, 100}));
}

TEST(Progress, FinishedChildKeepsItsLastFractionUntilTheNextStep) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> top = root(recorder, 10, 10);
  {
    SmartPtr<Progress> part = child(top, 2, 50);
    part->step(1);
    EXPECT_EQ(lastPercent(recorder), 5);
  }
  // Closing the child sends no event of its own.
  EXPECT_EQ(recorder.progressPercents(), (Percents{0, 5}));
  // The parent's step replaces the child's fraction instead of adding to it: 10 and not 15.
  top->step(1);
  EXPECT_EQ(recorder.progressPercents(), (Percents{0, 5, 10}));
}

TEST(Progress, PositionMayMoveBackwards) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> node = root(recorder, 10, 10);
  node->setPosition(5);
  // A lower percentage is sent as well; only the end is capped, so position 50 of 10 gives 100.
  node->setPosition(2);
  node->setPosition(50);
  EXPECT_EQ(recorder.progressPercents(), (Percents{0, 50, 20, 100}));
}

TEST(Progress, MessagesEndAtTheRoot) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> top = root(recorder, 10, 10);
  SmartPtr<Progress> part = child(top, 4, 25);
  // With true the message goes out at once, at the unchanged percentage. With false, below, no
  // event follows.
  part->setMessage(PAL::Message(0x4C020010), true);
  EXPECT_EQ(recorder.progressPercents(), (Percents{0, 0}));
  EXPECT_EQ(lastEvent(recorder).message().id(), 0x4C020010u);
  part->setMessage(PAL::Message(0x4C020011), false);
  EXPECT_EQ(recorder.events().size(), 2u);
  // Half of the child's share of 10 percent is 5, and the same event carries the new message.
  part->setPosition(2, PAL::Message(0x4C020012));
  EXPECT_EQ(lastPercent(recorder), 5);
  EXPECT_EQ(lastEvent(recorder).message().id(), 0x4C020012u);
}

TEST(Progress, BrokenPreconditions) {
  PAL::RecordingEventHandler recorder;
  // The values lie just outside 1 to 100, plus a negative one. The constructor must throw, so no
  // root exists afterwards.
  for (int16_t bad : {int16_t(0), int16_t(101), int16_t(-5)}) {
    try {
      root(recorder, 10, bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const PAL::AssertFailure& e) {
      EXPECT_EQ(e.message(), L"step_perc is out of range");
    }
  }
  SmartPtr<Progress> top = root(recorder, 10, 10);
  SmartPtr<Progress> part = child(top, 4);
  try {
    // While a child is open the parent must not move, because the child is dividing the parent's
    // next step.
    top->step(1);
    ADD_FAILURE() << "no error";
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.message(), L"not a leaf node");
  }
  EXPECT_THROW(top->setPosition(1), PAL::AssertFailure);
  // Dropping the last reference destroys the child and unregisters it, so the step below must not
  // assert.
  part.reset();
  top->step(1);  // a leaf again
}

TEST(Progress, RootWithoutSocketIsInactive) {
  // There is nobody to report to, so the test passes if no call throws. A child of an inactive or
  // null parent is inactive too.
  SmartPtr<Progress> top(new Progress(3, PAL::Message(), SmartPtr<PAL::EventSocket>(), 10, 10));
  SmartPtr<Progress> part = child(top, 2);
  part->step(2);
  top->step(1);  // the inactive child was never registered
  SmartPtr<Progress> orphan = child(SmartPtr<Progress>(), 5);
  orphan->step(1);
}

TEST(Progress, ChildrenOnOtherThreads) {
  PAL::RecordingEventHandler recorder;
  SmartPtr<Progress> top = root(recorder, 1, 100);
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
      // Capturing by value gives each thread its own reference to the parent.
      workers.emplace_back([top] {
        SmartPtr<Progress> part(new Progress(top, 100, 1));
        for (int i = 0; i < 100; ++i) part->step(1);
      });
    }
    for (auto& worker : workers) worker.join();
  }
  // Percentages in between depend on how the threads interleave, so only the last is checked. The
  // root is still alive here, so that 100 comes from the children's steps and not from its closing
  // event.
  const Percents percents = recorder.progressPercents();
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
}

}  // namespace
