#include "zip_storage/archive_writer.h"

#include <minizip/zip.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <string>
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
// The uncompressed size that a raw copy can record in an entry (32-bit sizes, no ZIP64):
// minizip gives an entry of 0xFFFFFFFF bytes or more ZIP64 fields.
const uint64_t kMaxRecordedSize = ArchiveWriter::kMaxMemberSize + 1;
std::atomic<uint64_t> g_memberSizeLimit(0);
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

void put16(unsigned char* at, uint64_t value)
{
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void put32(unsigned char* at, uint64_t value)
{
  put16(at, value & 0xFFFF);
  put16(at + 2, (value >> 16) & 0xFFFF);
}

void put64(unsigned char* at, uint64_t value)
{
  put32(at, value & 0xFFFFFFFFULL);
  put32(at + 4, value >> 32);
}

uint64_t get16(const unsigned char* at)
{
  return static_cast<uint64_t>(at[0]) | static_cast<uint64_t>(at[1]) << 8;
}

uint64_t get32(const unsigned char* at)
{
  return get16(at) | get16(at + 2) << 16;
}

ZipError tooLarge(int line)
{
  return ZipError(ZipError::WriteFailed, std::wstring(), ZipError::NoDetail, 0,
                  L"the archive would grow past " + std::to_wstring(ArchiveFile::positionLimit()) +
                      L" bytes, the most that an archive can hold",
                  line, kSource);
}

const int64_t kEndRecordSize = 22;
const int64_t kZip64RecordSize = 56;
const int64_t kZip64LocatorSize = 20;
const int64_t kEntryHeaderSize = 46;
const uint64_t kCountInZip64Record = 0xFFFF;
const uint64_t kSizeInZip64Record = 0xFFFFFFFF;
const uint64_t kLocatorSignature = 0x07064b50;

// minizip states 65,535 entries or more as 0xFFFF, "see the ZIP64 record", in the end record
// but writes that record only when the directory lies past 4 GiB: a reader then takes the
// end of the directory for one more entry and fails. The file ends with minizip's end
// record (the storage writes no comment); when it says 0xFFFF and no ZIP64 locator precedes
// it, the entries are counted in the directory and the ZIP64 record and locator are put
// before a new end record, as the format has them.
//
// minizip reads by the last locator signature in the file's last 64 KiB, so none may follow
// the real locator: the new end record states its directory's size and place as 0xFFFFFFFF,
// "see the ZIP64 record" (a place of 0x07064B50 would read as that signature), and a
// directory that would end at 0x07064B50, where the locator's own offset field would read
// as the signature, is made one byte longer by a blank in its last entry's comment.
void completeEndRecords(IoHandler& io)
{
  const int64_t size = io.seek(0, SEEK_END);
  // minizip asks for positions only where entries and the directory start; the end may lie
  // past the limit all the same, and such an archive could not be read.
  if (size > ArchiveFile::positionLimit()) throw tooLarge(__LINE__);
  if (size < kEndRecordSize) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  unsigned char end[kEndRecordSize];
  io.seek(size - kEndRecordSize, SEEK_SET);
  if (io.read(end, sizeof end) != sizeof end || get32(end) != 0x06054b50 || get16(end + 20) != 0)
    throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  if (get16(end + 8) != kCountInZip64Record && get16(end + 10) != kCountInZip64Record) return;
  const int64_t endRecord = size - kEndRecordSize;
  if (endRecord >= kZip64LocatorSize) {
    unsigned char signature[4];
    io.seek(endRecord - kZip64LocatorSize, SEEK_SET);
    if (io.read(signature, sizeof signature) == sizeof signature && get32(signature) == kLocatorSignature) return;
  }
  const uint64_t directorySize = get32(end + 12);
  const uint64_t directoryOffset = get32(end + 16);
  if (directorySize > static_cast<uint64_t>(endRecord)) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  uint64_t entries = 0;
  int64_t position = endRecord - static_cast<int64_t>(directorySize);
  int64_t lastEntry = -1;
  unsigned char header[kEntryHeaderSize];
  while (position < endRecord) {
    io.seek(position, SEEK_SET);
    if (endRecord - position < kEntryHeaderSize || io.read(header, sizeof header) != sizeof header ||
        get32(header) != 0x02014b50)
      throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    lastEntry = position;
    position += kEntryHeaderSize + static_cast<int64_t>(get16(header + 28) + get16(header + 30) + get16(header + 32));
    ++entries;
  }
  if (position != endRecord || lastEntry < 0) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);

  // The blank that moves the ZIP64 record off 0x07064B50, when it is needed.
  const int64_t padding = (directoryOffset + directorySize) == kLocatorSignature ? 1 : 0;
  if (padding > 0) {
    unsigned char commentLength[2];
    io.seek(lastEntry + 32, SEEK_SET);
    if (io.read(commentLength, sizeof commentLength) != sizeof commentLength || get16(commentLength) == 0xFFFF)
      throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    put16(commentLength, get16(commentLength) + 1);
    io.seek(lastEntry + 32, SEEK_SET);
    if (io.write(commentLength, sizeof commentLength) != sizeof commentLength)
      throw ZipError(ZipError::WriteFailed, __LINE__, kSource);
  }
  unsigned char tail[1 + kZip64RecordSize + kZip64LocatorSize + kEndRecordSize] = {' '};
  unsigned char* record = tail + padding;
  put32(record, 0x06064b50);
  put64(record + 4, kZip64RecordSize - 12);
  put16(record + 12, 45);  // version made by: 4.5, ZIP64
  put16(record + 14, 45);  // version needed to extract
  put64(record + 24, entries);
  put64(record + 32, entries);
  put64(record + 40, directorySize + padding);
  put64(record + 48, directoryOffset);
  unsigned char* locator = record + kZip64RecordSize;
  put32(locator, kLocatorSignature);
  put64(locator + 8, directoryOffset + directorySize + padding);  // the ZIP64 record follows the directory
  put32(locator + 16, 1);
  unsigned char* newEnd = locator + kZip64LocatorSize;
  std::copy(end, end + kEndRecordSize, newEnd);
  put16(newEnd + 8, kCountInZip64Record);
  put16(newEnd + 10, kCountInZip64Record);
  put32(newEnd + 12, kSizeInZip64Record);
  put32(newEnd + 16, kSizeInZip64Record);
  const size_t length = static_cast<size_t>(padding) + kZip64RecordSize + kZip64LocatorSize + kEndRecordSize;
  io.seek(endRecord, SEEK_SET);
  if (io.write(tail, length) != length) throw ZipError(ZipError::WriteFailed, __LINE__, kSource);
  // The new end lies past minizip's: the same position limit holds for it.
  if (io.tell() > ArchiveFile::positionLimit()) throw tooLarge(__LINE__);
}

}  // namespace

ArchiveWriter::ArchiveWriter() : m_file(new ArchiveFile()) {}

void ArchiveWriter::setMemberSizeLimitForTests(uint64_t limit)
{
  g_memberSizeLimit = limit;
}

uint64_t ArchiveWriter::memberSizeLimit()
{
  const uint64_t limit = g_memberSizeLimit;
  return limit > 0 && limit < kMaxMemberSize ? limit : kMaxMemberSize;
}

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
  m_path = path;
  m_lockMode = lockMode;
  m_entries = append == APPEND_STATUS_ADDINZIP ? -1 : 0;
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
  // minizip does not check every position it asks for: a failure recorded meanwhile is one.
  if (m_file->io().recorder().hasError()) m_file->io().recorder().rethrow();
  m_file->memberOpen = true;
  m_memberSize = 0;
  m_memberRaw = raw;
  if (m_entries >= 0) ++m_entries;
}

void ArchiveWriter::openMember(const PAL::FilePath& path, int level)
{
  openMember(path, false, level != 0 ? kDeflated : kStored, level);
}

void ArchiveWriter::write(const void* data, unsigned size)
{
  requireOpen(__LINE__);
  if (!m_file->memberOpen) throw ZipError(ZipError::MemberNotOpen, __LINE__, kSource);
  // A member that grew past the limit would be closed with ZIP64 sizes that the raw copy of
  // the next commit cannot record: it is refused now, while the caller can still tell why.
  const uint64_t limit = memberSizeLimit();
  if (!m_memberRaw && (m_memberSize > limit || size > limit - m_memberSize))
    throw ZipError(ZipError::WriteFailed, std::wstring(), ZipError::NoDetail, 0,
                   L"the member would grow past " + std::to_wstring(limit) +
                       L" bytes, the most that a member can hold",
                   __LINE__, kSource);
  const int result = zipWriteInFileInZip(zip(*m_file), data, size);
  if (result != ZIP_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  m_memberSize += size;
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
  if (m_file->io().recorder().hasError()) m_file->io().recorder().rethrow();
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
  m_file->keepFileOpenOnClose = true;
  const int result = zipClose(zip(*m_file), nullptr);
  m_file->keepFileOpenOnClose = false;
  m_file->setHandle(nullptr);
  std::unique_ptr<ZipError> endError;
  if (!memberError && result == ZIP_OK && m_file->io().isOpen()) {
    try {
      if (m_file->io().recorder().hasError()) m_file->io().recorder().rethrow();
      completeEndRecords(m_file->io());
    } catch (const ZipError& error) {
      endError.reset(new ZipError(error));
    }
  }
  try {
    if (m_file->io().isOpen()) m_file->io().close();
  } catch (const ZipError& error) {
    if (!memberError && !endError && result == ZIP_OK) throw;
  }
  if (memberError) throw ZipError(*memberError);
  if (result != ZIP_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  if (endError) throw ZipError(*endError);
  checkReadsBack();
}

// A writer never reports saved an archive that would not open again (in this storage or in
// another reader: the reader's checks are those on which they agree), so that what was
// written is refused while the caller still has it, not at the next open.
void ArchiveWriter::checkReadsBack()
{
  std::wstring found;
  try {
    ArchiveReader reader;
    reader.open(m_path, 0, m_lockMode);
    const uint64_t count = reader.memberCount();
    reader.close();
    if (m_entries < 0 || count == static_cast<uint64_t>(m_entries)) return;
    found = std::to_wstring(count) + L" of the " + std::to_wstring(m_entries) + L" entries written";
  } catch (const ZipError& error) {
    if (error.code() != ZipError::BadZipFile) throw;
    found = error.text();
  }
  throw ZipError(ZipError::WriteFailed, std::wstring(), ZipError::NoDetail, 0,
                 L"the archive written does not read back (" + found + L")", __LINE__, kSource);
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
  if (info->uncompressedSize() >= kMaxRecordedSize)
    throw ZipError(ZipError::BadZipFile, std::wstring(), ZipError::NoDetail, 0,
                   L"an entry of " + std::to_wstring(info->uncompressedSize()) + L" bytes is larger than the " +
                       std::to_wstring(kMaxMemberSize) + L" bytes that a member can hold",
                   __LINE__, kSource);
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
