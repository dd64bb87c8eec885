/*
 * Lets minizip work on an archive through m_io by filling its table of file callbacks. prepare
 * stores the path and the open settings; minizip then calls openFile, which uses them, and
 * afterwards the other callbacks, each finding this object through opaque. Exceptions must not
 * pass through minizip's C code, so failures of m_io become return codes, while their cause stays
 * in the recorder that testError consults.
 */
#include "zip_storage/archive_file.h"

#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "pal/assert_failure.h"

namespace zipstor {

namespace {

const char kSource[] = "archive_file";
// Shared by all archives of the process, so a limit set for a test holds for each of them until it
// is set back to 0.
std::atomic<int64_t> g_positionLimit(0);

ArchiveFile& self(voidpf opaque)
{
  return *static_cast<ArchiveFile*>(opaque);
}

int accessFlags(int mode)
{
  // Masks off the other mode bits, such as the create flag, which openFile handles itself.
  const int rw = mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER;
  if (rw == (ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_WRITE)) return O_RDWR;
  if (rw == ZLIB_FILEFUNC_MODE_WRITE) return O_WRONLY;
  return O_RDONLY;
}

}  // namespace

ArchiveFile::ArchiveFile()
    : m_path(PAL::FilePath::kNameSpacePosix), m_lockMode(0), m_extraFlags(0), m_permission(0),
      m_handle(nullptr)
{
  m_functions.zopen_file = &ArchiveFile::openFile;
  m_functions.zread_file = &ArchiveFile::readFile;
  m_functions.zwrite_file = &ArchiveFile::writeFile;
  m_functions.ztell_file = &ArchiveFile::tellFile;
  m_functions.zseek_file = &ArchiveFile::seekFile;
  m_functions.zclose_file = &ArchiveFile::closeFile;
  m_functions.zerror_file = &ArchiveFile::testError;
  // The table keeps this object's address, so the object must not move while minizip uses the
  // table.
  m_functions.opaque = this;
}

void ArchiveFile::prepare(const PAL::FilePath& path, int lockMode, int extraFlags, mode_t permission)
{
  // Drops errors of an earlier use first, so that testError does not report them against the next
  // archive.
  m_io.recorder().discard();
  if (m_io.isOpen()) {
    const PAL::AssertFailure failure(L"Handle in use", __LINE__, kSource);
    m_io.recorder().record(ZipError(ZipError::AssertFailed, failure.line(), failure.sourceFile()));
    throw failure;
  }
  m_path = path;
  m_lockMode = lockMode;
  m_extraFlags = extraFlags;
  m_permission = permission;
}

void ArchiveFile::setPositionLimitForTests(int64_t limit)
{
  g_positionLimit = limit;
}

int64_t ArchiveFile::positionLimit()
{
  // Read once, so that the value tested is the value returned. The override can only lower the
  // bound: a smaller positive limit is used as given, while 0, a negative or a larger one gives
  // kPositionLimit.
  const int64_t limit = g_positionLimit;
  return limit > 0 && limit < kPositionLimit ? limit : kPositionLimit;
}

voidpf ZCALLBACK ArchiveFile::openFile(voidpf opaque, const char*, int mode)
{
  ArchiveFile& archive = self(opaque);
  int flags = accessFlags(mode);
  // Kept for tellFile, which chooses the kind and wording of its error by it.
  archive.m_writing = flags != O_RDONLY;
  if (mode & ZLIB_FILEFUNC_MODE_CREATE) flags |= O_CREAT | O_TRUNC;
  // POSIX defines O_EXCL only together with O_CREAT, where an existing file makes the open fail
  // instead of being truncated.
  if (archive.m_extraFlags == 4) flags |= O_EXCL;
  // Copied and then cleared, so a path serves one open only, even a failing one, and prepare must
  // run before the next. The file name that minizip passes is ignored.
  const PAL::FilePath path = archive.m_path;
  archive.m_path.clear();
  try {
    archive.m_io.open(path, archive.m_lockMode, flags, archive.m_permission);
  } catch (...) {
    return nullptr;  // recorded by the handler
  }
  return &archive.m_io;
}

uLong ZCALLBACK ArchiveFile::readFile(voidpf opaque, voidpf, void* buffer, uLong size)
{
  try {
    return static_cast<uLong>(self(opaque).m_io.read(buffer, size));
  } catch (...) {
    // A read at the end of the file can give 0 as well; minizip tells the two apart through
    // testError.
    return 0;  // recorded by the handler
  }
}

uLong ZCALLBACK ArchiveFile::writeFile(voidpf opaque, voidpf, const void* buffer, uLong size)
{
  try {
    return static_cast<uLong>(self(opaque).m_io.write(buffer, size));
  } catch (...) {
    return 0;  // recorded by the handler
  }
}

long ZCALLBACK ArchiveFile::tellFile(voidpf opaque, voidpf)
{
  try {
    ArchiveFile& archive = self(opaque);
    const int64_t position = archive.m_io.tell();
    const int64_t limit = positionLimit();
    // A position equal to the limit still passes: with a limit of 1000, 1000 is returned and 1001
    // is recorded as an error.
    if (position <= limit) return static_cast<long>(position);
    // minizip would only see -1, and report an internal zlib error that says nothing of the
    // cause: the error recorded here is the one the caller sees.
    const std::wstring remark = (archive.m_writing ? L"the archive would grow past " : L"the archive is larger than ") +
                                std::to_wstring(limit) + L" bytes, the most that an archive can hold";
    archive.m_io.recorder().record(ZipError(archive.m_writing ? ZipError::WriteFailed : ZipError::ReadFailed,
                                            std::wstring(), ZipError::NoDetail, 0, remark, __LINE__, kSource));
    return -1L;
  } catch (...) {
    return -1L;  // recorded by the handler
  }
}

long ZCALLBACK ArchiveFile::seekFile(voidpf opaque, voidpf, uLong offset, int origin)
{
  int whence = 0;
  switch (origin) {
  case ZLIB_FILEFUNC_SEEK_SET:
    whence = SEEK_SET;
    break;
  case ZLIB_FILEFUNC_SEEK_CUR:
    whence = SEEK_CUR;
    break;
  case ZLIB_FILEFUNC_SEEK_END:
    whence = SEEK_END;
    break;
  default:
    return -1L;
  }
  // Tested before the cast to a signed type. As offset is unsigned, a seek from the current
  // position can only go forward. This case and an unknown origin fail without recording an error.
  if (offset > 0xFFFFFFFFUL) return -1L;  // offsets are 32-bit in this interface
  try {
    self(opaque).m_io.seek(static_cast<int64_t>(offset), whence);
    return 0;
  } catch (...) {
    return -1L;  // recorded by the handler
  }
}

int ZCALLBACK ArchiveFile::closeFile(voidpf opaque, voidpf)
{
  // Reports success although m_io stays open; prepare then throws until the file is really closed.
  if (self(opaque).keepFileOpenOnClose) return 0;
  try {
    self(opaque).m_io.close();
    return 0;
  } catch (...) {
    return -1;  // recorded by the handler
  }
}

int ZCALLBACK ArchiveFile::testError(voidpf opaque, voidpf)
{
  return self(opaque).m_io.recorder().hasError() ? 1 : 0;
}

}  // namespace zipstor
