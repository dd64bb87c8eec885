#pragma once

#include <boost/shared_ptr.hpp>

#include "aida/read_interfaces.h"
#include "zodi/i_spectrum_parameter.h"

namespace ZODI {

// The parameter face of a spectrum over the reader's parameter object. Polarity and mode
// codes are folded to 0, 1 or 255.
class CAIDASpectrumParameter : public ISpectrumParameter {
public:
  // An empty reader object is ZODIBaseException 1.
  explicit CAIDASpectrumParameter(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumParameter> parameter);

  int GetPrecursorMasses(std::vector<double>& out) override;
  int GetTime(double& out) override;
  void GetPolarity(int& out) override;
  void GetModeCode(int& out) override;
  void GetStringValues(std::vector<std::pair<int, std::string>>& out) override;
  void GetDoubleValues(std::vector<std::pair<int, double>>& out) override;
  void GetIntValues(std::vector<std::pair<int, int>>& out) override;

private:
  template <typename T>
  void appendValues(std::vector<std::pair<int, T>>& out);

  boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumParameter> m_parameter;
};

}  // namespace ZODI
