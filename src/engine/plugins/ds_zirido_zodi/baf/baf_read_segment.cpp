/*
 * Reads parameter values from a segment condition, either for the whole segment or for one
 * condition key chosen by position. The segment-wide overloads call the condition's method for
 * their value type directly. The indexed overloads pass the matching method to ValuesAt, which
 * finds the key in the same list that GetConditionKeys delivers.
 */
#include "baf/baf_read_segment.h"

#include "aida/aida_content_exception.h"
#include "baf/baf_read_guard.h"

namespace ZDAL::AIDA::BAF {

CBafReadSegment::CBafReadSegment(std::shared_ptr<CSegmentConditionImpl> condition) : m_condition(std::move(condition))
{
  if (!m_condition) throw CAIDAContentException(145, "BAFReadSegment", 70, "CBafReadSegment::CBafReadSegment");
}

// The output is handed on without being cleared here, unlike in ValuesAt, and the status is taken
// from what it holds after the call.
int CBafReadSegment::GetParameterValues(ParameterValues<std::vector<std::string>>& out)
{
  return ReadGuarded([&] { m_condition->GetStringLists(out); return StatusOf(out); });
}

int CBafReadSegment::GetParameterValues(ParameterValues<std::vector<double>>& out)
{
  return ReadGuarded([&] { m_condition->GetDoubleLists(out); return StatusOf(out); });
}

int CBafReadSegment::GetParameterValues(ParameterValues<std::vector<int>>& out)
{
  return ReadGuarded([&] { m_condition->GetIntLists(out); return StatusOf(out); });
}

int CBafReadSegment::GetParameterValues(ParameterValues<std::string>& out)
{
  return ReadGuarded([&] { m_condition->GetStringParameters(out); return StatusOf(out); });
}

int CBafReadSegment::GetParameterValues(ParameterValues<double>& out)
{
  return ReadGuarded([&] { m_condition->GetDoubleParameters(out); return StatusOf(out); });
}

int CBafReadSegment::GetParameterValues(ParameterValues<int>& out)
{
  return ReadGuarded([&] { m_condition->GetIntParameters(out); return StatusOf(out); });
}

int CBafReadSegment::GetConditionKeys(std::vector<READ::ConditionKey>& out)
{
  return ReadGuarded([&] { m_condition->GetConditionKeys(out); return StatusOf(out); });
}

// Common path of the indexed overloads. T follows from the output, and the type of `read` then
// selects the overload that takes a key among the condition's methods of that name. The key list
// is fetched on each call, so the index refers to the list as the condition gives it at that
// moment.
template <typename T>
int CBafReadSegment::ValuesAt(ParameterValues<T>& out, int index,
                              void (CSegmentConditionImpl::*read)(ParameterValues<T>&, const READ::ConditionKey&) const)
{
  return ReadGuarded([&] {
    std::vector<READ::ConditionKey> keys;
    m_condition->GetConditionKeys(keys);
    // Cleared before the index is checked, so a rejected index leaves no values from an earlier
    // call.
    out.clear();
    // With 3 keys, 0 to 2 are accepted, while -1 and 3 give 0. The cast keeps both returns of the
    // lambda at type int.
    if (index < 0 || static_cast<size_t>(index) >= keys.size()) return static_cast<int>(READ::kReadAbsent);
    ((*m_condition).*read)(out, keys[static_cast<size_t>(index)]);
    return StatusOf(out);
  });
}

int CBafReadSegment::GetParameterValues(ParameterValues<std::vector<std::string>>& out, int index)
{
  return ValuesAt(out, index, &CSegmentConditionImpl::GetStringLists);
}

int CBafReadSegment::GetParameterValues(ParameterValues<std::vector<double>>& out, int index)
{
  return ValuesAt(out, index, &CSegmentConditionImpl::GetDoubleLists);
}

int CBafReadSegment::GetParameterValues(ParameterValues<std::vector<int>>& out, int index)
{
  return ValuesAt(out, index, &CSegmentConditionImpl::GetIntLists);
}

int CBafReadSegment::GetParameterValues(ParameterValues<std::string>& out, int index)
{
  return ValuesAt(out, index, &CSegmentConditionImpl::GetStringParameters);
}

int CBafReadSegment::GetParameterValues(ParameterValues<double>& out, int index)
{
  return ValuesAt(out, index, &CSegmentConditionImpl::GetDoubleParameters);
}

int CBafReadSegment::GetParameterValues(ParameterValues<int>& out, int index)
{
  return ValuesAt(out, index, &CSegmentConditionImpl::GetIntParameters);
}

}  // namespace ZDAL::AIDA::BAF
