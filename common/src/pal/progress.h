#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "pal/event_socket.h"
#include "pal/message.h"
#include "pal/mutex.h"
#include "pal/smart_ptr.h"

namespace PAL {

// A node of a progress tree. The operation a client started owns the root, which sends a
// PAL::ProgressEvent through its event socket whenever its percentage changes. A routine
// that does part of the work creates a child under the node it was given, counts its own
// steps, and its progress is folded into the one step of its parent that follows the
// parent's position: a parent at 3 of 10 whose only child is half done shows 35.
//
// Percentages are integers 0 to 100, or -1 while the amount of work is unknown: a node of 0
// total steps, and every ancestor of an open node of 0 total steps, shows -1.
//
// Nodes are created and passed down through PAL::SmartPtr<Progress>. A child keeps its parent
// alive. A root without a socket, a child without a parent, and a child of a parent that has
// more than 100 steps (one parent step is then below one percent) are inactive: they accept
// every call and report nothing.
//
// Each node has its own lock. Children may run on other threads than their parents; a
// child calls its parent while holding its own lock, so locks are taken from the leaf toward
// the root, and the root sends its event under its own lock (the socket's lock is taken
// inside). No operation calls from a parent into a child.
//
// Broken preconditions are PAL::AssertFailure: a step percent outside 1 to 100, stepping or
// positioning a node that has open children, an unknown child id in a progress call.
class Progress {
public:
  // A root node of `totalSteps` steps (0 = unknown) that recomputes its percentage every
  // `stepPercent` percent of its steps. With a socket it sends its first event at once
  // (percent 0, or -1 when totalSteps is 0); without one it is inactive.
  Progress(int32_t id, const Message& message, const SmartPtr<EventSocket>& socket,
           uint32_t totalSteps, int16_t stepPercent);
  // A child node under `parent` (may be empty).
  Progress(const SmartPtr<Progress>& parent, uint32_t totalSteps, int16_t stepPercent);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // A root sends its last event (done set) even if the percentage did not change; a child
  // hands its last fraction to its parent (a child destroyed half-way counts as half done).
  ~Progress();

  // Advances the position by n, at most to the total steps.
  void step(uint32_t n = 1);
  // Sets the position (at most the total steps; it may move backwards).
  void setPosition(uint32_t position);
  // Sets the message without reporting, then the position.
  void setPosition(uint32_t position, const Message& message);
  // Root: stores the message and, when `report` is true, reports even if the percentage did
  // not change. Child: passes both to its parent, so the message always ends at the root.
  void setMessage(const Message& message, bool report);

private:
  struct ChildRecord {
    uint32_t stepCount;  // the child's total steps
    double share;        // the child's part of the current step
    double fraction;     // the child's last reported progress, 0 to 1
  };

  uint32_t addChild(uint32_t stepCount);
  void childProgress(uint32_t childId, int16_t percent);
  void childDone(uint32_t childId);
  void adjustUnknown(bool raise);

  void setStepPercent(int16_t stepPercent);
  void updateNextReport();
  void clearFinishedChildren();
  void recomputeShares();
  int16_t percent() const;
  void report(bool force);
  void requireLeaf(int32_t line) const;

  Mutex m_lock;
  uint32_t m_id;
  uint32_t m_totalSteps;
  uint32_t m_stepSize = 1;
  uint32_t m_position = 0;
  uint32_t m_nextReport = 0;
  int16_t m_lastPercent = 0;
  bool m_done = false;
  bool m_isRoot;
  bool m_active;
  Message m_message;
  int32_t m_unknownCount = 0;
  double m_childFraction = 0.0;
  double m_finishedWeight = 0.0;
  double m_finishedAverage = 0.0;
  SmartPtr<EventSocket> m_socket;
  SmartPtr<Progress> m_parent;
  std::map<uint32_t, ChildRecord> m_children;
  std::vector<uint32_t> m_freeIds;
};

}  // namespace PAL
