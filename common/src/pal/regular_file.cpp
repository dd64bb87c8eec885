/*
 * Forwards opens to the platform layer and turns the errno value of a failed open into a sentence
 * for the user.
 */
#include "pal/regular_file.h"

#include <cerrno>
#include <cstring>

#include "platform/file/regular_file.h"

namespace PAL {

int openRegularFile(const std::string& path, int flags, mode_t mode, struct stat* info)
{
  return plat::file::openRegularFile(path, flags, mode, info);
}

std::wstring openFailureText(int error)
{
  switch (error) {
  case ENOENT:
  case ENOTDIR: return L"The file does not exist";
  case EISDIR: return L"The path is a folder, not a file";
  case EACCES:
  case EPERM: return L"Permission denied";
  case EINVAL: return L"The path is not a regular file";
  case ELOOP: return L"The path has too many symbolic links";
  case ENAMETOOLONG: return L"The path is too long";
  default: break;
  }
  // Other causes are rare; the system's own text (ASCII in the C locale) names them.
  char buffer[256];
  // This form of strerror_r returns the text's address, which need not be `buffer`, so only the
  // returned pointer is read.
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  // Widens char by char, which is right for ASCII only.
  return std::wstring(text, text + std::strlen(text));
}

}  // namespace PAL
