#include "zip_storage/archive_writer.h"

#include <minizip/zip.h>

#include <ctime>
#include <vector>

#include "pal/assert_failure.h"
#include "zip_storage/archive_file.h"
#include "zip_storage/archive_reader.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/utils.h"
#include "zip_storage/zip_error.h"

namespace zipstor {

namespace {

const char kSource[] = "archive_writer";
const mode_t kOwnerReadWrite = 0600;
const unsigned kCopyBufferSize = 32768;
// The uncompressed size that a raw copy can record in an entry (32-bit sizes, no ZIP64).
const uint64_t kMaxRecordedSize = 4294967295ULL;
const int kDeflated = 8;
const int kStored = 0;

zipFile zip(ArchiveFile& file)
{
  return static_cast<zipFile>(file.handle());
}

const int kMemoryLevel = 8;
const uLong kVersionMadeBy = 0;
const uLong kUtf8NameFlag = 0x800;

// Entry names are UTF-8; one that is not plain ASCII carries the flag that says so, so
// that other tools do not read it in the old DOS code page.
uLong nameFlags(const std::string& name)
{
  for (unsigned char c : name) {
    if (c >= 0x80) return kUtf8NameFlag;
  }
  return 0;
}

zip_fileinfo entryDatedNow()
{
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  zip_fileinfo info = {};
  info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
  info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
  info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
  info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
  info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
  info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  info.dosDate = 0;
  info.internal_fa = 0;
  info.external_fa = 0;
  return info;
}

}  // namespace

ArchiveWriter::ArchiveWriter() : m_file(new ArchiveFile()) {}

ArchiveWriter::~ArchiveWriter()
{
  try {
    close();
  } catch (const PAL::Exception&) {
    // A destructor cannot report.
  }
  try {
    m_file->io().close();
  } catch (const PAL::Exception&) {
    // The descriptor is closed in any case.
  }
}

bool ArchiveWriter::isOpen() const
{
  return m_file->isOpen();
}

const IoHandler& ArchiveWriter::file() const
{
  return m_file->io();
}

void ArchiveWriter::requireOpen(int line)
{
  if (!m_file->isOpen()) throw ZipError(ZipError::ArchiveNotOpen, line, kSource);
}

void ArchiveWriter::open(const PAL::FilePath& path, int flags, int lockMode)
{
  if (m_file->isOpen()) throw ZipError(ZipError::ArchiveAlreadyOpen, __LINE__, kSource);
  int append = APPEND_STATUS_CREATE;
  int extraFlags = 0;
  switch (flags) {
  case Create:
    break;
  case CreateExclusive:
    extraFlags = 4;
    break;
  case AddInto:
    append = APPEND_STATUS_ADDINZIP;
    break;
  case CreateAfter:
    if (lockMode != IoHandler::AppendLock) throw ZipError(ZipError::InvalidArgument, __LINE__, kSource);
    append = APPEND_STATUS_CREATEAFTER;
    break;
  default:
    throw ZipError(ZipError::InvalidArgument, __LINE__, kSource);
  }
  m_file->prepare(path, lockMode, extraFlags, kOwnerReadWrite);
  zipFile handle = zipOpen2("", append, nullptr, m_file->fileFunctions());
  if (handle == nullptr) {
    try {
      m_file->io().close();
    } catch (const ZipError&) {
      // The open failure below is the one to report.
    }
    if (m_file->io().recorder().hasError()) m_file->io().recorder().rethrow();
    throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  }
  m_file->setHandle(handle);
  m_file->memberOpen = false;
}

void ArchiveWriter::openMember(const PAL::FilePath& path, bool raw, int method, int level)
{
  requireOpen(__LINE__);
  if (m_file->memberOpen) throw ZipError(ZipError::MemberAlreadyOpen, __LINE__, kSource);
  const std::string name = pathToZipName(path);
  const zip_fileinfo info = entryDatedNow();
  const int result = zipOpenNewFileInZip4(zip(*m_file), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          method, level, raw ? 1 : 0, -MAX_WBITS, kMemoryLevel,
                                          Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, nameFlags(name));
  if (result != ZIP_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  m_file->memberOpen = true;
}

void ArchiveWriter::openMember(const PAL::FilePath& path, int level)
{
  openMember(path, false, level != 0 ? kDeflated : kStored, level);
}

void ArchiveWriter::write(const void* data, unsigned size)
{
  requireOpen(__LINE__);
  if (!m_file->memberOpen) throw ZipError(ZipError::MemberNotOpen, __LINE__, kSource);
  const int result = zipWriteInFileInZip(zip(*m_file), data, size);
  if (result != ZIP_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
}

void ArchiveWriter::closeMember(const MemberInfo* info)
{
  requireOpen(__LINE__);
  if (!m_file->memberOpen) return;
  m_file->memberOpen = false;
  int result = ZIP_OK;
  if (info != nullptr) {
    if (info->uncompressedSize() >= kMaxRecordedSize)
      throw PAL::AssertFailure(L"size too big", __LINE__, kSource);
    result = zipCloseFileInZipRaw(zip(*m_file), static_cast<uLong>(info->uncompressedSize()), info->crc());
  } else {
    result = zipCloseFileInZip(zip(*m_file));
  }
  if (result != ZIP_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
}

void ArchiveWriter::close()
{
  if (!m_file->isOpen()) return;
  std::unique_ptr<ZipError> memberError;
  try {
    closeMember();
  } catch (const ZipError& error) {
    memberError.reset(new ZipError(error));
  } catch (const PAL::Exception&) {
    memberError.reset(new ZipError(ZipError::ZlibFault, __LINE__, kSource));
  }
  const int result = zipClose(zip(*m_file), nullptr);
  m_file->setHandle(nullptr);
  if (m_file->io().isOpen()) m_file->io().close();
  if (memberError) throw ZipError(*memberError);
  if (result != ZIP_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
}

void ArchiveWriter::copyMember(ArchiveReader& reader)
{
  requireOpen(__LINE__);
  if (m_file->memberOpen) throw ZipError(ZipError::MemberAlreadyOpen, __LINE__, kSource);
  if (!reader.m_file) throw PAL::AssertFailure(L"rdr_pvtp is NULL", __LINE__, kSource);

  std::vector<unsigned char> buffer(kCopyBufferSize);
  const PAL::SmartPtr<MemberInfo> info = reader.currentInfo();
  // An entry of a foreign or damaged archive may state a size that this archive cannot
  // record; it is a bad archive, found before anything is written.
  if (info->uncompressedSize() >= kMaxRecordedSize) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  int method = 0;
  int level = 0;
  reader.openMember(true, &method, &level);
  openMember(info->path(), true, method, level);
  for (;;) {
    const unsigned n = reader.read(buffer.data(), kCopyBufferSize);
    if (n == 0) break;
    write(buffer.data(), n);
  }
  reader.closeMember();
  closeMember(info.get());
}

}  // namespace zipstor
