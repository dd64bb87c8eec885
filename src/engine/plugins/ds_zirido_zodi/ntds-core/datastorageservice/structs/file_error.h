#pragma once

#include <stdexcept>
#include <string>

namespace ZDAL::ZFL::GENERIC {

// A failure of the file layer (stat, open, seek, read) with the operating system's text.
class CFileError : public std::runtime_error {
public:
  CFileError(const std::string& path, int errorNumber);

  int ErrorNumber() const { return m_errorNumber; }

private:
  int m_errorNumber;
};

}  // namespace ZDAL::ZFL::GENERIC
