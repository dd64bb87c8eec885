#pragma once

#include "aida/aida_base_exception.h"

namespace ZDAL::AIDA {

// A failure concerning one file or directory, whose path it keeps.
class CAIDAFileException : public CAIDABaseException {
public:
  CAIDAFileException(int code, std::string sourceFile, int line, std::string path, std::string message)
      : CAIDABaseException(code, std::move(sourceFile), line, std::move(message)), m_path(std::move(path))
  {
  }
  [[noreturn]] void Raise() const override { throw *this; }
  virtual std::string GetFileName() const { return m_path; }

private:
  std::string m_path;
};

}  // namespace ZDAL::AIDA
