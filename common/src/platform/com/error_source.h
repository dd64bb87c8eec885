#pragma once
// com::ErrorSource: the error-information record of one COM server module: the server's
// message catalogue (domain) whose file is looked for in the help directory of the server's
// registered type library.
//
// helpDirectory reads, once, HKEY_CLASSES_ROOT\TypeLib\<libid>\<version>\0\win32 and then
// ...\HELPDIR, and keeps the second; later calls return the kept text. A lookup that fails
// throws PAL::WindowsError with the registry's code and is tried again next time. The
// catalogue's directory is the help directory; when it cannot be read, the common library's
// own folder (where the catalogue files are also installed), so reporting an error never fails
// because of the registration.

#include "pal/msg_catalog.h"
#include "pal/mutex.h"

#include <string>

namespace com {

class ErrorSource : public PAL::MsgCatalog {
 public:
  ErrorSource(const std::wstring& domain, const std::wstring& libraryId, const std::wstring& version);

  std::wstring directory() const override;
  std::wstring helpDirectory() const;

 private:
  mutable PAL::Mutex m_lock;
  std::wstring m_libraryId;
  std::wstring m_version;
  mutable std::wstring m_helpDirectory;
};

}  // namespace com
