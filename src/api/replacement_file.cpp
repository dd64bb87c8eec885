#include "replacement_file.h"

#include "pal/code_cvt.h"
#include "pal/exceptions.h"
#include "pal/utf8_lenient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace raxoapi {

namespace {

constexpr const char* kSource = "replacement_file";

// The file a save replaces: the target itself, or for a symbolic link the file it points at.
std::string replacedFile(const std::string& target) {
  struct stat status {};
  if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
  char* resolved = ::realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return target;
  const std::string file(resolved);
  std::free(resolved);
  return file;
}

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
    : m_narrowTarget(replacedFile(PAL::fileNameToBytes(target))) {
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
  struct stat old {};
  if (::stat(m_narrowTarget.c_str(), &old) == 0 && ::chmod(m_narrowTemporary.c_str(), old.st_mode & 07777) != 0)
    throw PAL::SystemError(errno, __LINE__, kSource);
  if (::rename(m_narrowTemporary.c_str(), m_narrowTarget.c_str()) != 0)
    throw PAL::SystemError(errno, __LINE__, kSource);
  m_committed = true;
}

}  // namespace raxoapi
