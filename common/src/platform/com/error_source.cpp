/*
 * Finds the folder of a server's message catalogue through the registry entry of its type library.
 * directory() asks helpDirectory(), which reads and keeps the path, and falls back to the base
 * class when that throws.
 */
#include "platform/com/error_source.h"

#include "platform/registry/key.h"
#include "pal/exceptions.h"

namespace com {

namespace {

// The unnamed value of a key under HKEY_CLASSES_ROOT, limited to 260 characters as the
// platform's 261-character buffer is.
std::wstring readDefault(const std::wstring& path) {
  registry::Key key;
  LONG error = registry::Key::open(registry::Hive::ClassesRoot, path, key);
  std::wstring value;
  // Runs only after a successful open, so one check below covers both steps.
  if (error == ERROR_SUCCESS) error = key.queryString(L"", value);
  if (error != ERROR_SUCCESS) throw PAL::WindowsError(static_cast<uint32_t>(error), __LINE__, __FILE__);
  if (value.size() > 260) throw PAL::WindowsError(static_cast<uint32_t>(ERROR_MORE_DATA), __LINE__, __FILE__);
  return value;
}

}  // namespace

ErrorSource::ErrorSource(const std::wstring& domain, const std::wstring& libraryId, const std::wstring& version)
    : MsgCatalog(domain), m_libraryId(libraryId), m_version(version) {}

std::wstring ErrorSource::helpDirectory() const {
  // Held while reading, so threads that ask at the same time do not write m_helpDirectory
  // together.
  PAL::Mutex::ScopedLock guard(m_lock);
  if (!m_helpDirectory.empty()) return m_helpDirectory;
  const std::wstring base = L"TypeLib\\" + m_libraryId + L"\\" + m_version;
  // The value is not used; the read throws when the library has no win32 entry, before HELPDIR is
  // tried.
  readDefault(base + L"\\0\\win32");
  m_helpDirectory = readDefault(base + L"\\HELPDIR");
  return m_helpDirectory;
}

std::wstring ErrorSource::directory() const {
  try {
    std::wstring folder = helpDirectory();
    if (!folder.empty() && folder.back() != L'/') folder.push_back(L'/');
    return folder;
  } catch (const PAL::Exception&) {
    return MsgCatalog::directory();
  }
}

}  // namespace com
