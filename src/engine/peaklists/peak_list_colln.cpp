/*
 * Keeps peak lists in ascending id order and finds them by id. add() either numbers a list itself
 * or accepts the id it brings, noting whether gaps occur; byId() then indexes directly or searches
 * accordingly.
 */
#include "eng/peak_list_colln.h"

#include <algorithm>

#include "pal/app_error.h"
#include "pal/assert_failure.h"

namespace raxoeng {

namespace {

const char* const kSource = "peak_list_colln";

}  // namespace

PeakListColln::PeakListColln() = default;

PeakListColln::PeakListColln(const ProcOpts& options) : m_options(options) {}

void PeakListColln::add(const PeakListPtr& list)
{
  if (m_assignIds) {
    // Numbers run from 1 without gaps. setId() throws if the list already has an id, before it is
    // stored.
    list->setId(count() + 1);
    m_lists.push_back(list);
    return;
  }
  bool sparse = m_sparseIds;
  if (!m_lists.empty()) {
    const uint32_t previous = m_lists.back()->id();
    const uint32_t id = list->id();
    if (id <= previous) throw PAL::AssertFailure(L"Peak list order broken", __LINE__, kSource);
    // Ids 5 and 6 keep direct indexing valid; 5 and 8 do not.
    if (id - previous > 1) sparse = true;
  }
  m_lists.push_back(list);
  // Set only after push_back has succeeded, so a failed add leaves the collection unchanged.
  m_sparseIds = sparse;
}

void PeakListColln::notFound(uint32_t id, int32_t line)
{
  throw PAL::AppError(static_cast<int32_t>(0x80040831), PAL::Message(0xC8020031).arg(id), line, kSource);
}

PeakListColln::PeakListPtr PeakListColln::byId(uint32_t id) const
{
  if (m_lists.empty() || id == 0) notFound(id, __LINE__);
  if (m_sparseIds) {
    auto it = std::lower_bound(m_lists.begin(), m_lists.end(), id,
                               [](const PeakListPtr& list, uint32_t wanted) { return list->id() < wanted; });
    if (it == m_lists.end() || (*it)->id() != id) notFound(id, __LINE__);
    return *it;
  }
  const uint32_t first = m_lists.front()->id();
  // With ids 5 to 7, id 6 maps to index 1. Testing id < first beforehand keeps the unsigned
  // subtraction from wrapping.
  if (id < first || id - first >= m_lists.size()) notFound(id, __LINE__);
  const PeakListPtr& list = m_lists[id - first];
  if (list->id() != id) throw PAL::AssertFailure(L"Id/index mismatch", __LINE__, kSource);
  return list;
}

}  // namespace raxoeng
