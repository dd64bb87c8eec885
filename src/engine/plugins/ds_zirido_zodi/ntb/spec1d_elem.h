#pragma once

#include "ntb/geom_base_elem.h"

namespace ZDAL::NTB {

// The interval between the function's points 0 and 1.
class CSpec1dElem : public CGeomBaseElem {
public:
  std::unique_ptr<CGeomBaseElem> Clone() const override { return std::make_unique<CSpec1dElem>(*this); }
  int32_t GetPointCount() const override { return 2; }
  int32_t GetPointIndex(int32_t i) const override { return i < 2 ? i : 0; }
};

}  // namespace ZDAL::NTB
