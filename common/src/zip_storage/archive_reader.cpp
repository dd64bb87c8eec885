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
  m_entryCount = -1;
  m_index = 0;
}

// minizip reads a missing byte at the end of the file as 0, so an archive cut inside its
// end record would pass for whole. The end record must therefore end exactly with its
// comment at the end of the file, and it must be the one that minizip finds: the last
// end record signature within the last 65,535 bytes of the file.
void ArchiveReader::checkEndRecord()
{
  const int64_t kRecordSize = 22;
  const int64_t kSearched = 0xFFFF;  // how far back from the end minizip looks for the record
  IoHandler& io = m_file->io();
  const int64_t size = io.seek(0, SEEK_END);
  const int64_t window = size < kRecordSize + 0xFFFF ? size : kRecordSize + 0xFFFF;
  std::vector<unsigned char> tail(static_cast<size_t>(window));
  io.seek(size - window, SEEK_SET);
  if (window < kRecordSize || io.read(tail.data(), tail.size()) != tail.size())
    throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  bool signatureAfter = false;
  for (int64_t at = window - kRecordSize; at >= 0; --at) {
    const unsigned char* record = tail.data() + at;
    if (record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6) continue;
    const int64_t commentLength = record[20] | (record[21] << 8);
    if (at + kRecordSize + commentLength != window) {
      signatureAfter = true;
      continue;
    }
    if (window - at > kSearched)
      throw ZipError(ZipError::BadZipFile, std::wstring(), ZipError::NoDetail, 0,
                     L"the archive's comment of " + std::to_wstring(commentLength) +
                         L" bytes is longer than the 65513 bytes that can be read",
                     __LINE__, kSource);
    // minizip would take the signature inside the comment for the end record.
    if (signatureAfter) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    // minizip looks for the ZIP64 locator in the same way: the last signature within the
    // last 65,535 bytes, wherever it lies.
    int64_t lastLocator = -1;
    for (int64_t from = window - 4; from >= 0 && window - from <= kSearched; --from) {
      const unsigned char* bytes = tail.data() + from;
      if (bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 6 && bytes[3] == 7) {
        lastLocator = size - window + from;
        break;
      }
    }
    checkCentralDirectory(size - window + at, record, lastLocator);
    return;
  }
  throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
}

// Whether minizip takes the locator signature at `at` for the ZIP64 locator: its disk
// fields say one disk, and the position it holds has the ZIP64 record's signature.
// `recordAt` receives that position.
bool ArchiveReader::minizipTakesLocator(int64_t at, uint64_t* recordAt)
{
  const int64_t kLocatorSize = 20;
  IoHandler& io = m_file->io();
  const int64_t size = io.seek(0, SEEK_END);
  unsigned char locator[kLocatorSize];
  if (size - at < kLocatorSize) return false;
  io.seek(at, SEEK_SET);
  if (io.read(locator, sizeof locator) != sizeof locator) return false;
  *recordAt = le32(locator + 8) | static_cast<uint64_t>(le32(locator + 12)) << 32;
  if (le32(locator + 4) != 0 || le32(locator + 16) != 1) return false;
  if (*recordAt > static_cast<uint64_t>(size - 4)) return false;
  unsigned char signature[4];
  io.seek(static_cast<int64_t>(*recordAt), SEEK_SET);
  return io.read(signature, sizeof signature) == sizeof signature && le32(signature) == 0x06064b50;
}

// The records that the entries are read by must be the same for minizip and for the
// readers that follow the format (python's zipfile, Info-ZIP): they take the ZIP64 locator
// only where it immediately precedes the end record, and the ZIP64 record only where it
// immediately precedes the locator; minizip takes the last locator signature near the end
// of the file (`lastLocator`, -1 for none) and the record where that locator points. An
// archive that the two would read by different records is refused (code 26): a locator in
// the comment naming a second directory, or an end record whose offset field happens to
// read as a locator signature and hides the real one from minizip.
//
// Every entry that the records announce must lie whole inside the central directory, and
// the entries counted must end where the directory ends (the ZIP64 record, or the end
// record, starts): minizip walks the entries by their count, other readers by the
// directory's size, and an entry that one of them skipped would be lost at the next commit.
// An end record that states 0xFFFF entries without a ZIP64 record (as an older writer made
// them for 65,535 entries and more) has as many entries as its directory holds. minizip
// takes a count of 0xFFFF for "unknown" and walks on past the directory, so the count found
// here bounds every walk through the entries.
void ArchiveReader::checkCentralDirectory(int64_t endRecord, const unsigned char* record, int64_t lastLocator)
{
  const int64_t kEntryHeaderSize = 46;
  const int64_t kLocatorSize = 20;
  const int64_t kZip64RecordSize = 56;
  IoHandler& io = m_file->io();
  uint64_t entries = le16(record + 10);
  uint64_t directorySize = le32(record + 12);
  int64_t directoryEnd = endRecord;
  const int64_t standardLocator = endRecord - kLocatorSize;
  uint64_t recordAt = 0;
  const bool minizipZip64 = lastLocator >= 0 && minizipTakesLocator(lastLocator, &recordAt);
  bool locatorBeforeEnd = false;
  if (standardLocator >= 0) {
    unsigned char signature[4];
    io.seek(standardLocator, SEEK_SET);
    locatorBeforeEnd = io.read(signature, sizeof signature) == sizeof signature && le32(signature) == 0x07064b50;
  }
  if (locatorBeforeEnd != minizipZip64 || (minizipZip64 && lastLocator != standardLocator))
    throw ZipError(ZipError::BadZipFile, std::wstring(), ZipError::NoDetail, 0,
                   L"the archive's ZIP64 locator is not the one that every reader takes", __LINE__, kSource);
  const bool zip64 = minizipZip64;
  if (zip64) {
    if (recordAt != static_cast<uint64_t>(standardLocator - kZip64RecordSize))
      throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    unsigned char zip64Record[kZip64RecordSize];
    io.seek(static_cast<int64_t>(recordAt), SEEK_SET);
    if (io.read(zip64Record, sizeof zip64Record) != sizeof zip64Record || le32(zip64Record) != 0x06064b50)
      throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    const uint64_t count = le32(zip64Record + 32) | static_cast<uint64_t>(le32(zip64Record + 36)) << 32;
    const uint64_t total = le32(zip64Record + 24) | static_cast<uint64_t>(le32(zip64Record + 28)) << 32;
    directorySize = le32(zip64Record + 40) | static_cast<uint64_t>(le32(zip64Record + 44)) << 32;
    if (count != total) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    entries = count;
    directoryEnd = static_cast<int64_t>(recordAt);
  }
  if (!zip64 && (directorySize == 0xFFFFFFFF || le32(record + 16) == 0xFFFFFFFF))
    throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  const bool countUnknown = !zip64 && entries == 0xFFFF;
  if (directorySize > static_cast<uint64_t>(directoryEnd)) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  int64_t position = directoryEnd - static_cast<int64_t>(directorySize);
  unsigned char header[kEntryHeaderSize];
  uint64_t found = 0;
  while (countUnknown ? position < directoryEnd : found < entries) {
    io.seek(position, SEEK_SET);
    if (directoryEnd - position < kEntryHeaderSize || io.read(header, sizeof header) != sizeof header)
      throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    if (le32(header) != 0x02014b50) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    const int64_t length = kEntryHeaderSize + le16(header + 28) + le16(header + 30) + le16(header + 32);
    if (length > directoryEnd - position) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
    position += length;
    ++found;
  }
  if (position != directoryEnd)
    throw ZipError(ZipError::BadZipFile, std::wstring(), ZipError::NoDetail, 0,
                   L"the archive's directory holds more than the " + std::to_wstring(found) +
                       L" entries that its end record counts",
                   __LINE__, kSource);
  m_entryCount = static_cast<int64_t>(found);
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
  if (m_entryCount >= 0) return static_cast<uint64_t>(m_entryCount);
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
  m_index = 0;
  if (result == UNZ_END_OF_LIST_OF_FILE) {
    m_file->positioned = false;
    return false;
  }
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  m_file->positioned = true;
  return true;
}

// minizip's step to the next entry, which stops after the last entry that the end records
// (or, for a count of 0xFFFF, the directory) hold.
int ArchiveReader::goToNext()
{
  if (m_entryCount >= 0 && m_index + 1 >= static_cast<uint64_t>(m_entryCount)) return UNZ_END_OF_LIST_OF_FILE;
  const int result = unzGoToNextFile(unz(*m_file));
  if (result == UNZ_OK) ++m_index;
  return result;
}

bool ArchiveReader::next()
{
  requireOpen(__LINE__);
  if (!m_file->positioned) throw ZipError(ZipError::SeekFailed, __LINE__, kSource);
  if (m_file->memberOpen) throw ZipError(ZipError::MemberAlreadyOpen, __LINE__, kSource);
  const int result = goToNext();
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
  m_index = 0;
  while (result == UNZ_OK) {
    if (unzStringFileNameCompare(currentName(nullptr).c_str(), wanted.c_str(), caseMode) == 0) {
      result = unzGetFilePos(unz(*m_file), &found);
      if (result != UNZ_OK) break;
      matched = true;
      if (!(flags & LocateLast)) break;
    }
    result = goToNext();
  }
  m_file->positioned = false;
  if (result != UNZ_OK && result != UNZ_END_OF_LIST_OF_FILE)
    raiseMinizipError(result, *m_file, __LINE__, kSource);
  if (!matched) throw ZipError(ZipError::MemberNotFound, __LINE__, kSource);
  result = unzGoToFilePos(unz(*m_file), &found);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  m_index = found.num_of_file;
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
  if (m_entryCount >= 0 && position.num_of_file >= static_cast<uint64_t>(m_entryCount))
    throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  const int result = unzGoToFilePos64(unz(*m_file), &position);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  m_index = position.num_of_file;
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
  const std::string name = currentName(&m_entry);
  const int result = unzOpenCurrentFile2(unz(*m_file), method, level, raw ? 1 : 0);
  if (result != UNZ_OK) raiseMinizipError(result, *m_file, __LINE__, kSource);
  if (!localHeaderNamed(name)) {
    unzCloseCurrentFile(unz(*m_file));
    throw ZipError(ZipError::BadZipFile, std::wstring(), ZipError::NoDetail, 0,
                   L"the entry's local header names another member than its directory entry", __LINE__, kSource);
  }
  m_raw = raw;
  m_delivered = 0;
  m_crc = crc32(0L, Z_NULL, 0);
  m_file->memberOpen = true;
}

// minizip checks that the local header of the entry just opened has a name of the length
// its directory entry states, not that it is the same name: an entry whose directory record
// points at another member's data (a file rewritten under a cached position, or damage)
// would deliver that member's bytes.
bool ArchiveReader::localHeaderNamed(const std::string& name)
{
  const int64_t kLocalHeaderSize = 30;
  const int64_t dataStart = static_cast<int64_t>(unzGetCurrentFileZStreamPos64(unz(*m_file)));
  const int64_t extra = unzGetLocalExtrafield(unz(*m_file), nullptr, 0);
  const int64_t nameLength = static_cast<int64_t>(name.size());
  if (extra < 0 || dataStart < kLocalHeaderSize + nameLength + extra) return false;
  std::string stored(name.size(), '\0');
  IoHandler& io = m_file->io();
  io.seek(dataStart - extra - nameLength, SEEK_SET);
  return io.read(&stored[0], stored.size()) == stored.size() && stored == name;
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
