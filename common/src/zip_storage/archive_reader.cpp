#include "zip_storage/archive_reader.h"

#include <zlib.h>

#include <vector>

#include "pal/exception.h"
#include "zip_storage/archive_file.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/utils.h"
#include "zip_storage/zip_error.h"

namespace zipstor {

namespace {

const char kSource[] = "archive_reader";
const mode_t kOwnerReadWrite = 0600;

unzFile unz(ArchiveFile& file)
{
  return static_cast<unzFile>(file.handle());
}

uint32_t le16(const unsigned char* bytes)
{
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8;
}

uint32_t le32(const unsigned char* bytes)
{
  return le16(bytes) | le16(bytes + 2) << 16;
}

}  // namespace

ArchiveReader::ArchiveReader()
    : m_file(new ArchiveFile()), m_entry(), m_raw(false), m_delivered(0), m_crc(0)
{
}

ArchiveReader::~ArchiveReader()
{
  try {
    close();
  } catch (const PAL::Exception&) {
    // A destructor cannot report; the file is released below in any case.
  }
}

bool ArchiveReader::isOpen() const
{
  return m_file->isOpen();
}

void ArchiveReader::requireOpen(int line)
{
  if (!m_file->isOpen()) throw ZipError(ZipError::ArchiveNotOpen, line, kSource);
}

void ArchiveReader::requireIdle(int line)
{
  requireOpen(line);
  if (m_file->memberOpen) throw ZipError(ZipError::MemberAlreadyOpen, line, kSource);
}

void ArchiveReader::requirePositioned(int line)
{
  requireOpen(line);
  if (!m_file->positioned) throw ZipError(ZipError::SeekFailed, line, kSource);
  if (m_file->memberOpen) throw ZipError(ZipError::MemberAlreadyOpen, line, kSource);
}

const IoHandler& ArchiveReader::file() const
{
  return m_file->io();
}

int64_t ArchiveReader::fileSize()
{
  requireOpen(__LINE__);
  return m_file->io().seek(0, SEEK_END);
}

void ArchiveReader::open(const PAL::FilePath& path, int flags, int lockMode)
{
  if (m_file->isOpen()) throw ZipError(ZipError::ArchiveAlreadyOpen, __LINE__, kSource);
  if (flags != 0) throw ZipError(ZipError::InvalidArgument, __LINE__, kSource);
  openFile(path, lockMode);
  try {
    checkEndRecord();
  } catch (...) {
    try {
      close();
    } catch (const PAL::Exception&) {
      // The damage found is the one to report.
    }
    throw;
  }
}

void ArchiveReader::reopen(const PAL::FilePath& path, int lockMode)
{
  if (m_file->isOpen()) throw ZipError(ZipError::ArchiveAlreadyOpen, __LINE__, kSource);
  openFile(path, lockMode);
}

void ArchiveReader::openFile(const PAL::FilePath& path, int lockMode)
{
  m_file->prepare(path, lockMode, 0, kOwnerReadWrite);
  unzFile handle = unzOpen2("", m_file->fileFunctions());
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
  m_file->positioned = false;
}

// minizip reads a missing byte at the end of the file as 0, so an archive cut inside its
// end record would pass for whole. The end record must therefore end exactly with its
// comment at the end of the file.
void ArchiveReader::checkEndRecord()
{
  const int64_t kRecordSize = 22;
  IoHandler& io = m_file->io();
  const int64_t size = io.seek(0, SEEK_END);
  const int64_t window = size < kRecordSize + 0xFFFF ? size : kRecordSize + 0xFFFF;
  std::vector<unsigned char> tail(static_cast<size_t>(window));
  io.seek(size - window, SEEK_SET);
  if (window < kRecordSize || io.read(tail.data(), tail.size()) != tail.size())
    throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  for (int64_t at = window - kRecordSize; at >= 0; --at) {
    const unsigned char* record = tail.data() + at;
    if (record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6) continue;
    const int64_t commentLength = record[20] | (record[21] << 8);
    if (at + kRecordSize + commentLength != window) continue;
    checkCentralDirectory(size - window + at, record);
    return;
  }
  throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
}

// Every entry that the end record announces must lie whole inside the central directory,
// which ends where the end record starts: minizip reads an entry's name, extra field and
// comment wherever its lengths point, byte by byte past the end of the file for a damaged
// extra field. An archive whose end record leaves its figures to a ZIP64 record is left to
// minizip, which reads that record itself.
void ArchiveReader::checkCentralDirectory(int64_t endRecord, const unsigned char* record)
{
  const int64_t kEntryHeaderSize = 46;
  const uint32_t entries = le16(record + 10);
  const uint32_t directorySize = le32(record + 12);
  if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || le32(record + 16) == 0xFFFFFFFF) return;
  if (directorySize > endRecord) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  IoHandler& io = m_file->io();
  int64_t position = endRecord - directorySize;
  unsigned char header[kEntryHeaderSize];
  for (uint32_t entry = 0; entry < entries; ++entry) {
    io.seek(position, SEEK_SET);
    if (endRecord - position < kEntryHeaderSize || io.read(header, sizeof header) != sizeof header)
      throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    if (le32(header) != 0x02014b50) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    const int64_t length = kEntryHeaderSize + le16(header + 28) + le16(header + 30) + le16(header + 32);
    if (length > endRecord - position) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    position += length;
  }
}

void ArchiveReader::close()
{
  if (!m_file->isOpen()) return;
  int memberResult = UNZ_OK;
  if (m_file->memberOpen) {
    m_file->memberOpen = false;
    memberResult = unzCloseCurrentFile(unz(*m_file));
  }
  const int result = unzClose(unz(*m_file));
  m_file->setHandle(nullptr);
  m_file->positioned = false;
  if (m_file->io().isOpen()) m_file->io().close();
  if (memberResult != UNZ_OK) raiseMinizipError(memberResult, *m_file, __LINE__, kSource);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
}

uint64_t ArchiveReader::memberCount()
{
  requireOpen(__LINE__);
  unz_global_info64 info;
  const int result = unzGetGlobalInfo64(unz(*m_file), &info);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  return info.number_entry;
}

bool ArchiveReader::first()
{
  requireIdle(__LINE__);
  // minizip takes the end record of an archive without entries for a broken entry.
  if (memberCount() == 0) {
    m_file->positioned = false;
    return false;
  }
  const int result = unzGoToFirstFile(unz(*m_file));
  if (result == UNZ_END_OF_LIST_OF_FILE) {
    m_file->positioned = false;
    return false;
  }
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  m_file->positioned = true;
  return true;
}

bool ArchiveReader::next()
{
  requireOpen(__LINE__);
  if (!m_file->positioned) throw ZipError(ZipError::SeekFailed, __LINE__, kSource);
  if (m_file->memberOpen) throw ZipError(ZipError::MemberAlreadyOpen, __LINE__, kSource);
  const int result = unzGoToNextFile(unz(*m_file));
  if (result == UNZ_END_OF_LIST_OF_FILE) {
    m_file->positioned = false;
    return false;
  }
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  return true;
}

std::string ArchiveReader::currentName(unz_file_info64* record)
{
  // The name field of an entry is at most 65535 bytes long, so its size bounds the buffer.
  unz_file_info64 info;
  int result = unzGetCurrentFileInfo64(unz(*m_file), &info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  if (info.size_filename > 0xFFFF) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  std::vector<char> name(info.size_filename + 1, '\0');
  result = unzGetCurrentFileInfo64(unz(*m_file), &info, name.data(), static_cast<uLong>(name.size()),
                                   nullptr, 0, nullptr, 0);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  if (record != nullptr) *record = info;
  return std::string(name.data(), info.size_filename);
}

void ArchiveReader::locate(const PAL::FilePath& path, int flags)
{
  requireIdle(__LINE__);
  const int known = LocateLast | LocatePositioned | CaseSensitive | CaseInsensitive;
  if ((flags & ~known) != 0 || ((flags & CaseSensitive) && (flags & CaseInsensitive)))
    throw ZipError(ZipError::InvalidArgument, __LINE__, kSource);
  if ((flags & LocatePositioned) && !m_file->positioned)
    throw ZipError(ZipError::SeekFailed, __LINE__, kSource);
  const int caseMode = (flags & CaseSensitive) ? 1 : 2;
  const std::string wanted = pathToZipName(path);

  unz_file_pos found = {};
  bool matched = false;
  int result = memberCount() == 0 ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(unz(*m_file));
  while (result == UNZ_OK) {
    if (unzStringFileNameCompare(currentName(nullptr).c_str(), wanted.c_str(), caseMode) == 0) {
      result = unzGetFilePos(unz(*m_file), &found);
      if (result != UNZ_OK) break;
      matched = true;
      if (!(flags & LocateLast)) break;
    }
    result = unzGoToNextFile(unz(*m_file));
  }
  m_file->positioned = false;
  if (result != UNZ_OK && result != UNZ_END_OF_LIST_OF_FILE)
    raiseMinizipError(result, *m_file, __LINE__, kSource);
  if (!matched) throw ZipError(ZipError::MemberNotFound, __LINE__, kSource);
  result = unzGoToFilePos(unz(*m_file), &found);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  m_file->positioned = true;
}

std::string ArchiveReader::currentName()
{
  requirePositioned(__LINE__);
  return currentName(nullptr);
}

unz64_file_pos ArchiveReader::currentPosition()
{
  requirePositioned(__LINE__);
  unz64_file_pos position = {};
  const int result = unzGetFilePos64(unz(*m_file), &position);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  return position;
}

void ArchiveReader::moveTo(const unz64_file_pos& position)
{
  requireIdle(__LINE__);
  m_file->positioned = false;
  const int result = unzGoToFilePos64(unz(*m_file), &position);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  m_file->positioned = true;
}

PAL::FilePath ArchiveReader::currentPath()
{
  requirePositioned(__LINE__);
  return zipNameToPath(currentName(nullptr));
}

PAL::SmartPtr<MemberInfo> ArchiveReader::currentInfo()
{
  requirePositioned(__LINE__);
  unz_file_info64 record;
  const std::string name = currentName(&record);
  return PAL::SmartPtr<MemberInfo>(new MemberInfo(zipNameToPath(name), record));
}

void ArchiveReader::openMember(bool raw, int* method, int* level)
{
  requirePositioned(__LINE__);
  currentName(&m_entry);
  const int result = unzOpenCurrentFile2(unz(*m_file), method, level, raw ? 1 : 0);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  m_raw = raw;
  m_delivered = 0;
  m_crc = crc32(0L, Z_NULL, 0);
  m_file->memberOpen = true;
}

void ArchiveReader::openMember()
{
  openMember(false, nullptr, nullptr);
}

unsigned ArchiveReader::read(void* buffer, unsigned size)
{
  requireOpen(__LINE__);
  if (!m_file->memberOpen) throw ZipError(ZipError::MemberNotOpen, __LINE__, kSource);
  const int result = unzReadCurrentFile(unz(*m_file), buffer, size);
  if (result < 0) raiseMinizipError(result, *m_file, __LINE__, kSource);
  if (m_raw) return static_cast<unsigned>(result);
  if (result == 0 && size > 0) {
    checkCompleteMember();
    return 0;
  }
  m_crc = crc32(m_crc, static_cast<const Bytef*>(buffer), static_cast<uInt>(result));
  m_delivered += static_cast<uint64_t>(result);
  return static_cast<unsigned>(result);
}

void ArchiveReader::checkCompleteMember()
{
  if (m_delivered != m_entry.uncompressed_size || m_crc != m_entry.crc)
    throw ZipError(ZipError::CrcCheckFailed, __LINE__, kSource);
}

void ArchiveReader::closeMember()
{
  requireOpen(__LINE__);
  if (!m_file->memberOpen) return;
  m_file->memberOpen = false;
  const int result = unzCloseCurrentFile(unz(*m_file));
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
}

}  // namespace zipstor
