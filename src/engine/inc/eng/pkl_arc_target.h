#pragma once
// raxoeng::PklArcTarget: what the peak-list archive reader fills, the peak-list collection
// being loaded. The reader adds the lists in document order and asks for the base list of
// each linked list.
//
// Implementations must:
//   count    the number of lists added so far;
//   add      take a list that carries its stored id (ids ascend in an archive);
//   byId     return the list with that id, or raise PAL::AppError 0x80040831 (message
//            0xC8020031 with the id) when there is none (so a link to a later list fails);
//   setProcOpts  take the options read from the archive.
// A failure of add or byId passes through the reader unchanged.

#include <cstddef>
#include <cstdint>

#include "pal/smart_ptr.h"

namespace raxoeng {

class PeakList;
class ProcOpts;

class PklArcTarget {
public:
  virtual ~PklArcTarget() = default;
  virtual std::size_t count() const = 0;
  virtual void add(const PAL::SmartPtr<PeakList>& list) = 0;
  virtual PAL::SmartPtr<PeakList> byId(uint32_t id) const = 0;
  virtual void setProcOpts(const ProcOpts& options) = 0;
};

}  // namespace raxoeng
