#pragma once

#include <exception>
#include <string>

namespace ZODI {

// The base of the ZODI exception family, the only errors that leave the ZODI adaptor. An
// exception carries a ZODI error code, whose user text comes from ZodiErrorText, and, where
// the failure inside knew it, the specific cause as a narrow text (empty otherwise).
class ZODIBaseException : public std::exception {
public:
  explicit ZODIBaseException(int code, std::string cause = std::string())
      : m_code(code), m_cause(std::move(cause))
  {
  }
  int GetCode() const { return m_code; }
  const std::string& GetCause() const { return m_cause; }

private:
  int m_code;
  std::string m_cause;
};

}  // namespace ZODI
