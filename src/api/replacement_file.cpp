#include "replacement_file.h"

#include "pal/app_error.h"
#include "pal/exceptions.h"
#include "pal/message.h"
#include "pal/utf8_lenient.h"
#include "platform/file/write_open.h"
#include "platform/win/system_messages.h"

namespace raxoapi {

namespace {

constexpr const char* kSource = "replacement_file";

// The owner's alone until commit() gives it the old file's access.
constexpr mode_t kNewFileMode = 0600;
// The object model's failure of a write of a file (its HRESULT and message).
constexpr uint32_t kWriteFailed = 0x8004042Du;
constexpr uint32_t kWriteFailedMessage = 0xC801002Fu;

}  // namespace

// A link at the target is resolved once, here, when it is the operator's own (the save's place);
// another account's link is refused.
ReplacementFile::ReplacementFile(const std::wstring& target)
    : m_save(PAL::fileNameToBytes(target), kNewFileMode, plat::file::LinkAtPath::resolve) {
  if (!m_save.ok()) throw PAL::SystemError(m_save.error(), __LINE__, kSource);
}

void ReplacementFile::write(const std::string& bytes) {
  if (m_save.write(bytes.data(), bytes.size())) return;
  // As a write through a file stream fails: the write failure of the object model, with the
  // system's text and the HRESULT of the error.
  const int errnum = m_save.error();
  const uint32_t code = win::errorFromErrno(errnum);
  const uint32_t hresult = (code & win::kErrnoCodeBit) == 0 && code != 0 ? 0x80070000u | (code & 0xFFFFu) : 0x80004005u;
  PAL::Message message(kWriteFailedMessage);
  message.arg(PAL::utf8ToWideLenient(plat::file::failureReason(errnum))).arg(hresult, 0, 16, true);
  throw PAL::AppError(static_cast<int32_t>(kWriteFailed), message, __LINE__, kSource);
}

// What saves of the target's folder cut short left goes after the save (only what is provably a
// dead save's own: FileSave::removeLeftovers).
void ReplacementFile::commit() {
  if (!m_save.commit()) throw PAL::SystemError(m_save.error(), __LINE__, kSource);
  plat::file::FileSave::removeLeftovers(m_save.folder());
}

}  // namespace raxoapi
