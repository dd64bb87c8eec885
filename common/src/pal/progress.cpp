/*
 * Turns step counts in a tree of nodes into whole percentages and sends them as events from the
 * root. A change travels upward: step or setPosition moves a node, report computes its percentage,
 * and if that differs from the last one a child hands it to its parent's childProgress, which
 * folds it in and reports in turn. Public methods and those a child calls on its parent take
 * m_lock; the other helpers do not lock. m_lock has to be re-entrant, because setPosition with a
 * message holds it while calling two methods that lock it again.
 */
#include "pal/progress.h"

#include <algorithm>
#include <limits>

#include "pal/assert_failure.h"
#include "pal/progress_event.h"

namespace PAL {

namespace {

constexpr char kSource[] = "progress";

}  // namespace

Progress::Progress(int32_t id, const Message& message, const SmartPtr<EventSocket>& socket,
                   uint32_t totalSteps, int16_t stepPercent)
    : m_id(static_cast<uint32_t>(id)),
      m_totalSteps(totalSteps),
      m_isRoot(true),
      m_active(static_cast<bool>(socket)),
      m_message(message),
      m_socket(socket) {
  setStepPercent(stepPercent);
  // Forced, because m_lastPercent starts at 0 and a first percentage of 0 would otherwise count as
  // no change.
  Mutex::ScopedLock hold(m_lock);
  report(true);
}

Progress::Progress(const SmartPtr<Progress>& parent, uint32_t totalSteps, int16_t stepPercent)
    : m_id(0), m_totalSteps(totalSteps), m_isRoot(false), m_active(false), m_parent(parent) {
  // Runs before addChild, so a bad step percent throws before the parent has a record of this
  // child.
  setStepPercent(stepPercent);
  if (m_parent) m_id = m_parent->addChild(totalSteps);
  m_active = m_id != 0;
  // Id 0 means the parent refused the child; without the pointer, messages and the destructor no
  // longer reach it.
  if (!m_active && m_parent) m_parent.reset();
}

Progress::~Progress() {
  // An exception cannot leave a destructor: a handler that fails on the last event, or on
  // the parent's report of this child's end, loses that event only.
  try {
    if (m_isRoot) {
      Mutex::ScopedLock hold(m_lock);
      m_done = true;
      report(true);
    } else if (m_parent) {
      m_parent->childDone(m_id);
    }
  } catch (...) {
  }
}

void Progress::step(uint32_t n) {
  Mutex::ScopedLock hold(m_lock);
  requireLeaf(158);
  if (!m_active || m_totalSteps == 0) return;
  // Capping n at the remaining steps prevents both overshoot and 32-bit overflow.
  m_position += std::min(n, m_totalSteps - m_position);
  if (m_position < m_nextReport) return;
  clearFinishedChildren();
  updateNextReport();
  report(false);
}

void Progress::setPosition(uint32_t position) {
  Mutex::ScopedLock hold(m_lock);
  requireLeaf(185);
  m_position = std::min(position, m_totalSteps);
  clearFinishedChildren();
  updateNextReport();
  report(false);
}

void Progress::setPosition(uint32_t position, const Message& message) {
  Mutex::ScopedLock hold(m_lock);
  // Stored first so that an event sent by setPosition carries it; if the percentage stays the
  // same, the message waits for the next event.
  setMessage(message, false);
  setPosition(position);
}

void Progress::setMessage(const Message& message, bool reportNow) {
  Mutex::ScopedLock hold(m_lock);
  if (!m_isRoot) {
    if (m_parent) m_parent->setMessage(message, reportNow);
    return;
  }
  m_message = message;
  if (reportNow) report(true);
}

uint32_t Progress::addChild(uint32_t stepCount) {
  Mutex::ScopedLock hold(m_lock);
  if (m_totalSteps > 100 || !m_active) return 0;
  uint32_t childId = 0;
  if (!m_freeIds.empty()) {
    childId = m_freeIds.back();
    m_freeIds.pop_back();
  } else if (m_children.size() >= std::numeric_limits<uint32_t>::max()) {
    throw AssertFailure(L"child id's exhausted", 233, kSource);
  } else {
    // With no freed ids waiting, ids 1 to size() are all in use, so the next number is unused.
    childId = static_cast<uint32_t>(m_children.size() + 1);
  }
  m_children[childId] = ChildRecord{stepCount, 0.0, 0.0};
  if (stepCount == 0) {
    if (m_unknownCount == 0 && m_parent) m_parent->adjustUnknown(true);
    ++m_unknownCount;
  }
  recomputeShares();
  return childId;
}

void Progress::childProgress(uint32_t childId, int16_t percent) {
  Mutex::ScopedLock hold(m_lock);
  const auto found = m_children.find(childId);
  if (found == m_children.end()) throw AssertFailure(L"child_id unknown", 317, kSource);
  ChildRecord& child = found->second;
  if (percent >= 0) {
    const double fraction = percent * 0.01;
    // Only the change is added: with share 0.5, going from 0.2 to 0.6 adds 0.2.
    m_childFraction += (fraction - child.fraction) * child.share;
    child.fraction = fraction;
  }
  report(false);
}

void Progress::childDone(uint32_t childId) {
  Mutex::ScopedLock hold(m_lock);
  const auto found = m_children.find(childId);
  if (found == m_children.end()) return;
  const ChildRecord child = found->second;
  if (child.stepCount > 0) {
    const double weight = child.stepCount;
    // Average weighted by steps, computed while m_finishedWeight still has its old value: 10 steps
    // at 1.0, then 30 at 0.5, give 25 / 40 = 0.625.
    m_finishedAverage = (m_finishedWeight * m_finishedAverage + weight * child.fraction) /
                        (m_finishedWeight + weight);
    m_finishedWeight += weight;
  } else {
    --m_unknownCount;
    if (m_unknownCount == 0 && m_parent) m_parent->adjustUnknown(false);
  }
  m_children.erase(found);
  m_freeIds.push_back(childId);
  recomputeShares();
}

void Progress::adjustUnknown(bool raise) {
  Mutex::ScopedLock hold(m_lock);
  m_unknownCount += raise ? 1 : -1;
  if (m_parent) m_parent->adjustUnknown(raise);
}

void Progress::setStepPercent(int16_t stepPercent) {
  if (stepPercent < 1 || stepPercent > 100) {
    throw AssertFailure(L"step_perc is out of range", 449, kSource);
  }
  m_stepSize = static_cast<uint32_t>(stepPercent * 0.01 * m_totalSteps);
  // 1 percent of 50 steps truncates to 0, which would make updateNextReport take a remainder by
  // zero.
  if (m_stepSize == 0) m_stepSize = 1;
  updateNextReport();
}

void Progress::updateNextReport() {
  if (m_totalSteps - m_position < m_stepSize) {
    m_nextReport = m_totalSteps;
  } else if (m_stepSize == 1) {
    m_nextReport = m_position + 1;
  } else {
    // The next multiple of the step size: position 37 with size 10 gives 40.
    m_nextReport = m_position - (m_position % m_stepSize) + m_stepSize;
  }
}

// The step that finished children subdivided is over: their contribution goes.
void Progress::clearFinishedChildren() {
  if (m_finishedWeight <= 0.0) return;
  m_childFraction = 0.0;
  m_finishedWeight = 0.0;
  m_finishedAverage = 0.0;
}

// Divides the current step among finished and open children by step count. A finished child of 10
// steps at 1.0 beside an open one of 30 at 0.5 gives 0.25 + 0.375 = 0.625. Adding a child can
// therefore lower the percentage.
void Progress::recomputeShares() {
  double weight = m_finishedWeight;
  for (const auto& child : m_children) weight += child.second.stepCount;
  if (weight == 0.0) {
    m_childFraction = 0.0;
  } else {
    m_childFraction = m_finishedAverage * m_finishedWeight / weight;
    for (auto& child : m_children) {
      ChildRecord& record = child.second;
      if (record.stepCount == 0) continue;
      record.share = record.stepCount / weight;
      m_childFraction += record.fraction * record.share;
    }
  }
  report(false);
}

int16_t Progress::percent() const {
  if (m_totalSteps == 0 || m_unknownCount > 0) return -1;
  if (m_position >= m_totalSteps) return 100;
  const double value = (m_position + m_childFraction) / m_totalSteps * 100.0;
  // The cast truncates, so 1 of 3 steps shows 33.
  return static_cast<int16_t>(std::clamp(value, 0.0, 100.0));
}

void Progress::report(bool force) {
  if (!m_active) return;
  const int16_t current = percent();
  if (current == m_lastPercent && !force) return;
  m_lastPercent = current;
  if (!m_isRoot) {
    // m_parent is set here: a child is active only with an id its parent gave out.
    m_parent->childProgress(m_id, current);
    return;
  }
  if (!m_socket) return;
  m_socket->send(SmartPtr<Event>(
      new ProgressEvent(static_cast<int32_t>(m_id), current, m_done ? 1 : 0, m_message)));
}

void Progress::requireLeaf(int32_t line) const {
  if (!m_children.empty()) throw AssertFailure(L"not a leaf node", line, kSource);
}

}  // namespace PAL
