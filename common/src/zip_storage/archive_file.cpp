#include "zip_storage/archive_file.h"

#include <fcntl.h>

#include <cstdio>

#include "pal/assert_failure.h"

namespace zipstor {

namespace {

const char kSource[] = "archive_file";
const long kMaxTell = 2147483647L;

ArchiveFile& self(voidpf opaque)
{
  return *static_cast<ArchiveFile*>(opaque);
}

int accessFlags(int mode)
{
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
  m_functions.opaque = this;
}

void ArchiveFile::prepare(const PAL::FilePath& path, int lockMode, int extraFlags, mode_t permission)
{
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

voidpf ZCALLBACK ArchiveFile::openFile(voidpf opaque, const char*, int mode)
{
  ArchiveFile& archive = self(opaque);
  int flags = accessFlags(mode);
  if (mode & ZLIB_FILEFUNC_MODE_CREATE) flags |= O_CREAT | O_TRUNC;
  if (archive.m_extraFlags == 4) flags |= O_EXCL;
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
    const int64_t position = self(opaque).m_io.tell();
    return position <= kMaxTell ? static_cast<long>(position) : -1L;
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
