#pragma once

#include <memory>
#include <vector>

#include "aida/read_interfaces.h"
#include "baflib/segment_condition_impl.h"

namespace ZDAL::AIDA::BAF {

// A segment condition as a READ segment: the segment-wide values, its condition keys, and the
// values for the key at a position of that key list (an index outside the list empties the
// output and gives 0). Statuses: 2 when the output holds something afterwards.
class CBafReadSegment : public READ::ISegment {
public:
  // An empty condition fails with CAIDAContentException 145.
  explicit CBafReadSegment(std::shared_ptr<CSegmentConditionImpl> condition);

  int GetParameterValues(ParameterValues<std::vector<std::string>>& out) override;
  int GetParameterValues(ParameterValues<std::vector<double>>& out) override;
  int GetParameterValues(ParameterValues<std::vector<int>>& out) override;
  int GetParameterValues(ParameterValues<std::string>& out) override;
  int GetParameterValues(ParameterValues<double>& out) override;
  int GetParameterValues(ParameterValues<int>& out) override;
  int GetConditionKeys(std::vector<READ::ConditionKey>& out) override;
  int GetParameterValues(ParameterValues<std::vector<std::string>>& out, int index) override;
  int GetParameterValues(ParameterValues<std::vector<double>>& out, int index) override;
  int GetParameterValues(ParameterValues<std::vector<int>>& out, int index) override;
  int GetParameterValues(ParameterValues<std::string>& out, int index) override;
  int GetParameterValues(ParameterValues<double>& out, int index) override;
  int GetParameterValues(ParameterValues<int>& out, int index) override;

private:
  // The values for the key at `index` of the key list, read by `read`.
  template <typename T>
  int ValuesAt(ParameterValues<T>& out, int index,
               void (CSegmentConditionImpl::*read)(ParameterValues<T>&, const READ::ConditionKey&) const);

  std::shared_ptr<CSegmentConditionImpl> m_condition;
};

}  // namespace ZDAL::AIDA::BAF
