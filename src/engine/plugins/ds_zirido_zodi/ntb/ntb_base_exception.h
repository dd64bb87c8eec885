#pragma once

#include <cstdint>
#include <exception>

namespace ZDAL::NTB {

// A failure of the calibration library, identified by its code; what() gives the code's text.
class CNTBBaseException : public std::exception {
public:
  explicit CNTBBaseException(int32_t code) : m_code(code) {}
  // "Default NTB Exception" for 0 and every code without a text of its own.
  const char* what() const noexcept override;
  int32_t GetCode() const { return m_code; }

private:
  int32_t m_code;
};

}  // namespace ZDAL::NTB
