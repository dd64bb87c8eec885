#pragma once

#include "ntb/geom_base_point.h"

namespace ZDAL::NTB {

// A point on the real line.
class CGeomPoint1d : public CGeomBasePoint {
public:
  explicit CGeomPoint1d(double x) : CGeomBasePoint(1), m_x(x) {}
  std::unique_ptr<CGeomBasePoint> Clone() const override { return std::make_unique<CGeomPoint1d>(*this); }
  double GetX() const { return m_x; }

private:
  double m_x;
};

}  // namespace ZDAL::NTB
