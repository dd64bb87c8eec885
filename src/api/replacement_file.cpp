#include "replacement_file.h"

#include "pal/code_cvt.h"
#include "pal/exceptions.h"
#include "pal/utf8_lenient.h"
#include "platform/file/write_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace raxoapi {

namespace {

constexpr const char* kSource = "replacement_file";

std::wstring randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static const wchar_t kDigits[] = L"0123456789abcdef";
  uint64_t value = generator();
  std::wstring text(16, L'0');
  for (auto it = text.rbegin(); it != text.rend(); ++it, value >>= 4) *it = kDigits[value & 0xF];
  return text;
}

}  // namespace

// A file name is bytes, UTF-8 or not.
ReplacementFile::ReplacementFile(const std::wstring& target)
    : m_narrowTarget(plat::file::resolvedPath(PAL::fileNameToBytes(target))) {
  m_target = PAL::fileNameToWide(m_narrowTarget);
  nextName();
}

ReplacementFile::~ReplacementFile() {
  if (!m_committed) ::unlink(m_narrowTemporary.c_str());  // nothing to remove is fine
}

void ReplacementFile::nextName() {
  const std::wstring suffix = L"." + randomSuffix() + L".tmp";
  m_temporary = m_target + suffix;
  m_narrowTemporary = m_narrowTarget + PAL::fileNameToBytes(suffix);
}

void ReplacementFile::commit() {
  // The temporary file is taken through its own descriptor, opened without following a link
  // (a link put at its name never passes the permission bits to a file elsewhere): it gets the
  // old file's permission bits and reaches the disk before it takes the old file's name; the
  // folder then holds the rename.
  const int fd = plat::file::openForWriting(m_narrowTemporary, O_WRONLY, 0, false, plat::file::LinkAtPath::refuse);
  if (fd < 0) throw PAL::SystemError(errno, __LINE__, kSource);
  struct stat old {};
  const bool ready = (::stat(m_narrowTarget.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0) &&
               ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!ready) throw PAL::SystemError(error, __LINE__, kSource);
  if (::rename(m_narrowTemporary.c_str(), m_narrowTarget.c_str()) != 0)
    throw PAL::SystemError(errno, __LINE__, kSource);
  std::string folder;
  std::string name;
  plat::file::splitPath(m_narrowTarget, folder, name);
  (void)plat::file::Folder(folder).sync();
  m_committed = true;
}

}  // namespace raxoapi
