#pragma once

#include "aida/aida_content_exception.h"

namespace ZDAL::AIDA {

// A failure of an external compressor, with a detail text (usually the compressor's GUID).
class CAIDACompressionException : public CAIDAContentException {
public:
  CAIDACompressionException(int code, std::string sourceFile, int line, std::string message, std::string detail)
      : CAIDAContentException(code, std::move(sourceFile), line, std::move(message)), m_detail(std::move(detail))
  {
  }
  [[noreturn]] void Raise() const override { throw *this; }
  const std::string& GetDetail() const { return m_detail; }

private:
  std::string m_detail;
};

}  // namespace ZDAL::AIDA
