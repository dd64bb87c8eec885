#pragma once

#include <cstdint>
#include <memory>

namespace ZDAL::NTB {

// A domain of a function: a geometric element spanning some of the function's points.
class CGeomBaseElem {
public:
  virtual ~CGeomBaseElem() = default;
  virtual std::unique_ptr<CGeomBaseElem> Clone() const = 0;
  virtual int32_t GetPointCount() const = 0;
  // The function's point number of the element's point `i`.
  virtual int32_t GetPointIndex(int32_t i) const = 0;
};

}  // namespace ZDAL::NTB
