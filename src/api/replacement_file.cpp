#include "replacement_file.h"

#include "pal/exceptions.h"
#include "pal/utf8_lenient.h"
#include "platform/file/write_open.h"

namespace raxoapi {

namespace {

constexpr const char* kSource = "replacement_file";

// Made by the stream's own rule for new files: the owner's alone until commit() gives it the
// old file's access.
constexpr mode_t kNewFileMode = 0600;

}  // namespace

// A link at the target is resolved once, here: the save and the temporary file's path both
// come from that one resolution (a link put there meanwhile is refused, not followed).
ReplacementFile::ReplacementFile(const std::wstring& target)
    : m_resolved(plat::file::resolvedPath(PAL::fileNameToBytes(target))),
      m_save(m_resolved, kNewFileMode, plat::file::LinkAtPath::refuse) {
  if (!m_save.ok()) throw PAL::SystemError(m_save.error(), __LINE__, kSource);
  std::string folder;
  std::string name;
  plat::file::splitPath(m_resolved, folder, name);
  m_temporary = PAL::fileNameToWide((folder == "/" ? folder : folder + "/") + m_save.temporaryName());
  // The stream that writes the temporary file opens it by name and locks it itself.
  m_save.unlockForWriterByName();
}

void ReplacementFile::commit() {
  // The access is given only now: a read-only old file must not keep the stream from writing.
  m_save.keepAccessOfReplaced();
  if (!m_save.commit()) throw PAL::SystemError(m_save.error(), __LINE__, kSource);
}

}  // namespace raxoapi
