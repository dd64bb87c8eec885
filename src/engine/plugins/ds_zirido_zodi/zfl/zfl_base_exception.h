#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace ZDAL::ZFL::GENERIC {

// Base of every exception that the ZFL utilities throw. Carries where the throw happened:
// function (empty unless copied in), source file (may be empty) and line (0 or -1 when
// unknown).
class ZFLBaseException : public std::exception {
public:
  ZFLBaseException() = default;
  ZFLBaseException(std::string file, int32_t line) : m_file(std::move(file)), m_line(line) {}

  const char* what() const noexcept override { return "ZFL Base Exception"; }

  std::string m_function;
  std::string m_file;
  int32_t m_line = 0;
};

// A GUID could not be created, parsed or formatted.
class GuidGenerationException : public ZFLBaseException {
public:
  GuidGenerationException() = default;
};

}  // namespace ZDAL::ZFL::GENERIC
