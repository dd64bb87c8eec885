#pragma once
// raxoeng::PeakListColln: the result of one peak detection, the peak lists by strictly
// ascending id together with the processing options they were made with. Filled either by
// the peak-detection job (ids assigned on add: 1, 2, 3 ...) or by one read of the peak-list
// archive (lists keep their stored ids, gaps allowed: byId then searches).
//
// Failures, nothing changed when one is raised:
//   add   a brought id not above the last one: PAL::AssertFailure "Peak list order broken"
//         (source "peak_list_colln"); a list that must bring an id and has none: "Id not
//         assigned" (PeakList)
//   byId  empty collection, id 0 or no list with the id: PAL::AppError 0x80040831 /
//         0xC8020031 (the id); a list found by position under another id: "Id/index mismatch"
// No lock: filled on the job's worker thread, read by the client once published.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "eng/peak_list.h"
#include "eng/proc_opts.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class PeakListColln {
public:
  using PeakListPtr = PAL::SmartPtr<PeakList>;

  PeakListColln();
  explicit PeakListColln(const ProcOpts& options);
  PeakListColln(const PeakListColln&) = delete;
  PeakListColln& operator=(const PeakListColln&) = delete;

  void reserve(std::size_t n) { m_lists.reserve(n); }
  uint32_t count() const { return static_cast<uint32_t>(m_lists.size()); }
  const PeakListPtr& operator[](std::size_t position) const { return m_lists[position]; }
  const std::vector<PeakListPtr>& lists() const { return m_lists; }

  void add(const PeakListPtr& list);
  PeakListPtr byId(uint32_t id) const;

  const ProcOpts& procOpts() const { return m_options; }
  void setProcOpts(const ProcOpts& options) { m_options = options; }

  bool assignsIds() const { return m_assignIds; }
  // Lists read from an archive keep their own ids.
  void setAssignIds(bool value) { m_assignIds = value; }
  bool sparseIds() const { return m_sparseIds; }

private:
  [[noreturn]] static void notFound(uint32_t id, int32_t line);

  std::vector<PeakListPtr> m_lists;
  ProcOpts m_options;
  bool m_assignIds = true;
  bool m_sparseIds = false;
};

}  // namespace raxoeng
