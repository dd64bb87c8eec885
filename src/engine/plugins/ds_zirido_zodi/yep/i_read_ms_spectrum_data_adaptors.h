/*
 * Separates two interfaces whose virtual functions have the same signatures. A class deriving from
 * both directly could supply only one GetMasses for the two; here each public call ends in a
 * function with its own Raw or Reduced prefix, so the view through which a caller holds the object
 * selects the behaviour.
 */
#pragma once

// Views of one decoded YEP spectrum. The profile and peak views share the operations of
// READ::IMSSpectrumData; each adaptor forwards them to private operations of its own, so
// one object can implement both views with different behaviour.

#include <vector>

#include "aida/read_interfaces.h"

namespace ZDAL::AIDA::YEP::DETAIL {

// Adds no forwarding, only a common base for the parameter view.
class IReadMSSpectrumParameterAdaptor : public READ::IMSSpectrumParameter {
public:
  ~IReadMSSpectrumParameterAdaptor() override = default;
};

class IReadMSSpectrumRawDataAdaptor : public READ::IMSSpectrumRawData {
public:
  ~IReadMSSpectrumRawDataAdaptor() override = default;
  // The forwarders are final, so an implementing class cannot override them by accident and has to
  // supply the prefixed functions instead.
  int GetDataKind() final { return RawGetDataKind(); }
  void GetIntensities(std::vector<double>& out) final { RawGetIntensities(out); }
  // The overloads by element type get distinct names, which keeps an implementer from hiding one
  // overload while overriding another.
  void GetIntensities(std::vector<float>& out) final { RawGetIntensitiesFloat(out); }
  void GetIntensities(std::vector<int>& out) final { RawGetIntensitiesInt(out); }
  void GetMasses(std::vector<double>& out) final { RawGetMasses(out); }
  void GetIndices(std::vector<double>& out) final { RawGetIndexAxis(out); }
  void GetTotalIntensity(double& out) final { RawGetTotalIntensity(out); }
  void GetIntensityRange(double& first, double& second) final { RawGetIntensityRange(first, second); }

private:
  // Private functions can still be overridden, but callers reach them only through the public
  // interface. All are pure, so a concrete class must define each one.
  virtual int RawGetDataKind() = 0;
  virtual void RawGetIntensities(std::vector<double>& out) = 0;
  virtual void RawGetIntensitiesFloat(std::vector<float>& out) = 0;
  virtual void RawGetIntensitiesInt(std::vector<int>& out) = 0;
  virtual void RawGetMasses(std::vector<double>& out) = 0;
  virtual void RawGetIndexAxis(std::vector<double>& out) = 0;
  virtual void RawGetTotalIntensity(double& out) = 0;
  virtual void RawGetIntensityRange(double& first, double& second) = 0;
};

// Mirrors the raw adaptor call for call; a change to the shared operations has to be made in both.
class IReadMSSpectrumReducedDataAdaptor : public READ::IMSSpectrumReducedData {
public:
  ~IReadMSSpectrumReducedDataAdaptor() override = default;
  int GetDataKind() final { return ReducedGetDataKind(); }
  void GetIntensities(std::vector<double>& out) final { ReducedGetIntensities(out); }
  void GetIntensities(std::vector<float>& out) final { ReducedGetIntensitiesFloat(out); }
  void GetIntensities(std::vector<int>& out) final { ReducedGetIntensitiesInt(out); }
  void GetMasses(std::vector<double>& out) final { ReducedGetMasses(out); }
  void GetIndices(std::vector<double>& out) final { ReducedGetIndexAxis(out); }
  void GetTotalIntensity(double& out) final { ReducedGetTotalIntensity(out); }
  void GetIntensityRange(double& first, double& second) final { ReducedGetIntensityRange(first, second); }

private:
  virtual int ReducedGetDataKind() = 0;
  virtual void ReducedGetIntensities(std::vector<double>& out) = 0;
  virtual void ReducedGetIntensitiesFloat(std::vector<float>& out) = 0;
  virtual void ReducedGetIntensitiesInt(std::vector<int>& out) = 0;
  virtual void ReducedGetMasses(std::vector<double>& out) = 0;
  virtual void ReducedGetIndexAxis(std::vector<double>& out) = 0;
  virtual void ReducedGetTotalIntensity(double& out) = 0;
  virtual void ReducedGetIntensityRange(double& first, double& second) = 0;
};

}  // namespace ZDAL::AIDA::YEP::DETAIL
