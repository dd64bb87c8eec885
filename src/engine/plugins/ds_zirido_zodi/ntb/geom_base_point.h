#pragma once

#include <cstdint>
#include <memory>

namespace ZDAL::NTB {

// A geometric point of a function's support; only its dimension is common to all kinds.
class CGeomBasePoint {
public:
  explicit CGeomBasePoint(int32_t dimension) : m_dimension(dimension) {}
  virtual ~CGeomBasePoint() = default;
  virtual std::unique_ptr<CGeomBasePoint> Clone() const = 0;
  int32_t GetDimension() const { return m_dimension; }

private:
  int32_t m_dimension;
};

}  // namespace ZDAL::NTB
