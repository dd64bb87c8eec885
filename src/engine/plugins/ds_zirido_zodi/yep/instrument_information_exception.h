/*
 * Pairs a numeric code with a message for an uninterpretable record; what() points into the stored
 * string, so its pointer dies with the exception object.
 */
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace ZDAL {

// An instrument-information record that cannot be interpreted.
class CInstrumentInformationException : public std::exception {
public:
  CInstrumentInformationException(int32_t code, std::string text) : m_code(code), m_text(std::move(text)) {}

  const char* what() const noexcept override { return m_text.c_str(); }
  int32_t Code() const { return m_code; }
  const std::string& Text() const { return m_text; }

private:
  int32_t m_code;
  std::string m_text;
};

}  // namespace ZDAL
