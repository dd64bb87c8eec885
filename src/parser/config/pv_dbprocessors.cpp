/*
 * Keeps a name and an ordered list of processor ids in which the position is the thread number, so
 * appending an id adds a thread and the list's length is the thread count.
 */
#include "config/pv_dbprocessors.h"

namespace halvorn {

pv_dbprocessors::pv_dbprocessors() = default;
pv_dbprocessors::pv_dbprocessors(const pv_dbprocessors& other) = default;
pv_dbprocessors& pv_dbprocessors::operator=(const pv_dbprocessors& other) = default;
pv_dbprocessors::~pv_dbprocessors() = default;

void pv_dbprocessors::copyFrom(const pv_dbprocessors* other) {
  // A null source leaves this object as it was rather than emptying it.
  if (other == nullptr || other == this) return;
  *this = *other;
}

void pv_dbprocessors::defaultValues() {
  name_.clear();
  processors_.clear();
}

std::string pv_dbprocessors::getName() const { return name_; }
void pv_dbprocessors::setName(const char* name) { name_ = name == nullptr ? std::string() : std::string(name); }
int pv_dbprocessors::getNumberOfThreads() const { return static_cast<int>(processors_.size()); }

int pv_dbprocessors::getThreadProcessorID(int thread) const {
  if (thread < 0 || thread >= getNumberOfThreads()) return -1;
  return processors_[static_cast<std::size_t>(thread)];
}

// Duplicates are accepted, so several threads can share one processor.
void pv_dbprocessors::appendThreadProcessorID(int processor) { processors_.push_back(processor); }
void pv_dbprocessors::clearThreads() { processors_.clear(); }

std::string pv_dbprocessors::getStringValue() const {
  std::string text;
  for (std::size_t i = 0; i < processors_.size(); ++i) {
    // The comma precedes every id but the first: 0, 2, 2 gives "0,2,2", and no threads give an
    // empty string.
    if (i > 0) text += ',';
    text += std::to_string(processors_[i]);
  }
  return text;
}

}  // namespace halvorn
