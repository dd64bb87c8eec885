/*
 * Opens a companion file of an analysis, checks it, and leaves the position at the first record
 * for the owner to read on. Open resolves the path, reads the framed header and identification,
 * compares the version and, when no writer holds the file, demands the end identifier. Later reads
 * share one buffered reader, so its position is the state that ties the methods together. The
 * methods that look ahead therefore put the position back unless they report that they consumed
 * the end identifier. Waiting is bounded and applies to files that are still growing.
 */
#include "baflib/acquisition_readable_file.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/aida_log.h"
#include "aida/aida_version_exception.h"
#include "aida/std_file_helper.h"
#include "baflib/baf_file_helper.h"
#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr const char* kSource = "AcquisitionReadableFile";
constexpr uint32_t kFormatVersion = 0xBFA00005u;
constexpr uint16_t kIdentification = 0x4001;
constexpr uint16_t kEndIdentifier = 0x5003;
constexpr uint64_t kEndIdentifierSize = 12;
constexpr int kWaitMilliseconds = 200;
constexpr int kMaxWaits = 20;

}  // namespace

CAcquisitionReadableFile::CAcquisitionReadableFile(uint16_t headerKind, Sleeper sleeper)
    : m_headerKind(headerKind), m_sleeper(std::move(sleeper))
{
}

// The other constructor completes first, so when Open fails here the members are destroyed in the
// normal way before the exception leaves.
CAcquisitionReadableFile::CAcquisitionReadableFile(const std::string& directory, const std::string& fileName,
                                                   Sleeper sleeper)
    : CAcquisitionReadableFile(kExtensionFile, std::move(sleeper))
{
  const int code = Open(directory, fileName);
  if (code == 0) return;
  throw CAIDAFileException(code, kSource, 49, m_fullPath, "opening " + m_fullPath + " for reading failed");
}

// May be called again on the same object after a failure, as a caller waiting for the file does;
// each call sets path, directory and writer state anew.
int CAcquisitionReadableFile::Open(const std::string& directory, const std::string& fileName)
{
  m_directory = NormalizePath(directory);
  const int code = CheckForReading(m_fullPath, m_directory, fileName, m_acquisition);
  if (code != 0) return code;
  if (!m_file.Open(m_fullPath, 0)) return 98;
  // The reader outlives a single Open, so what it kept from an earlier attempt is dropped before
  // the new file is read.
  m_reader.Reset();
  WaitForHeaderAndIdentification();
  CheckVersion();
  // A file still being written has no end identifier yet, so it is required only when no writer
  // was found.
  if (!m_acquisition) CheckEndIdentifier();
  m_reader.Seek(m_firstRecordOffset);
  return 0;
}

int CAcquisitionReadableFile::ReadHeaderAndIdentification()
{
  // Each attempt starts from the beginning, so a retry never continues behind a half-written
  // header.
  m_reader.Seek(0);
  CBafBlock header;
  const int headerResult = m_framed.Read(m_reader, [&](CONTAINER::IBlockSource& payload) {
    ReadBlock(payload, header, m_headerKind);
  });
  if (headerResult != CFramedReader::kRead) return headerResult;
  m_version = header.U32(8);
  m_firstRecordOffset = header.U64(12);
  CBafBlock identification;
  const int identificationResult = m_framed.Read(m_reader, [&](CONTAINER::IBlockSource& payload) {
    ReadBlock(payload, identification, kIdentification);
  });
  // The GUID is the 16 bytes at 56 to 71 and is taken only from a completely read identification.
  if (identificationResult == CFramedReader::kRead) std::memcpy(&m_guid, identification.fixed.data() + 56, 16);
  return identificationResult;
}

void CAcquisitionReadableFile::WaitForHeaderAndIdentification()
{
  for (int waits = 0; ReadHeaderAndIdentification() != CFramedReader::kRead; ++waits) {
    // Only a writer that holds the file can still complete it: a file nobody writes fails at
    // once instead of costing the waits.
    if (!m_acquisition) throw CAIDAContentException(164, kSource, 99, m_fullPath);
    // Checked after a read has failed, so the last wait is still followed by a read: 21 reads and
    // 20 waits of 200 ms, about 4 seconds, before the time-out.
    if (waits == kMaxWaits)
      throw CAIDAContentException(1537, kSource, 95, m_fullPath + " : reading time out");
    Wait();
  }
}

void CAcquisitionReadableFile::CheckVersion() const
{
  if (m_version == kFormatVersion) return;
  throw CAIDAVersionException(304, kSource, 111,
                              "expected version : " + std::to_string(static_cast<int32_t>(kFormatVersion)) +
                                  " got : " + std::to_string(m_version),
                              static_cast<int32_t>(m_version), 0);
}

void CAcquisitionReadableFile::CheckEndIdentifier()
{
  try {
    const uint64_t length = m_reader.Length();
    // Without this test the subtraction below would wrap around for a file shorter than 12 bytes.
    // The failure is raised inside the try, so callers see it as 133 too.
    if (length < kEndIdentifierSize) FailIncomplete();
    m_reader.Seek(length - kEndIdentifierSize);
    CBafBlock end;
    ReadBlock(m_reader, end, kEndIdentifier);
  } catch (const CAIDABaseException&) {
    throw CAIDAContentException(133, kSource, 130, m_fullPath + " : missing file end identifier");
  }
}

void CAcquisitionReadableFile::Rewind()
{
  try {
    m_reader.Seek(m_firstRecordOffset);
  } catch (...) {
    HandleCurrentException();
  }
}

uint64_t CAcquisitionReadableFile::BytesLeft()
{
  const uint64_t length = m_reader.Length();
  const uint64_t position = m_reader.Tell();
  // Clamped because the unsigned difference would wrap when the position is at or behind the known
  // length.
  return length > position ? length - position : 0;
}

// Looks at the type in bytes 4 and 5 of the next block. Another type leaves the position
// unchanged; the end identifier is read in full, so the position then stands behind it.
bool CAcquisitionReadableFile::PeekEndIdentifier()
{
  const uint64_t position = m_reader.Tell();
  uint8_t header[8];
  ReadExact(m_reader, header, sizeof header);
  m_reader.Seek(position);
  const uint16_t type = LoadU16(header + 4);
  if (type != kEndIdentifier) return false;
  CBafBlock end;
  ReadBlock(m_reader, end, kEndIdentifier);
  return true;
}

bool CAcquisitionReadableFile::EndIdentifierFollows()
{
  if (BytesLeft() != kEndIdentifierSize) return false;
  const uint64_t position = m_reader.Tell();
  uint8_t header[8];
  ReadExact(m_reader, header, sizeof header);
  m_reader.Seek(position);
  return LoadU16(header + 4) == kEndIdentifier;
}

bool CAcquisitionReadableFile::HeldByWriter() const
{
  return GetPathStatus(m_fullPath) == kPathUnreadable;
}

bool CAcquisitionReadableFile::IsAtFileEnd()
{
  // Any other number of bytes left answers at once: more than 12 means that further data follows,
  // fewer cannot hold the end identifier.
  if (BytesLeft() != kEndIdentifierSize) return false;
  if (PeekEndIdentifier()) return true;
  for (int waits = 0; waits < kMaxWaits; ++waits) {
    Wait();
    // The 12 bytes were the start of a longer record that has grown in the meantime, so there is
    // more to read.
    if (BytesLeft() > kEndIdentifierSize) return false;
    if (PeekEndIdentifier()) return true;
  }
  return false;
}

void CAcquisitionReadableFile::Wait()
{
  if (m_sleeper) {
    m_sleeper(kWaitMilliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMilliseconds));
}

}  // namespace ZDAL::AIDA::BAF
