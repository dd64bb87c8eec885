#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "aidacontainer/buffered_block_source.h"
#include "aidacontainer/file_access_low_stdio.h"
#include "baflib/baf_block.h"
#include "baflib/framed_reader.h"
#include "platform/win/guid.h"

namespace ZDAL::AIDA::BAF {

// One companion file of an analysis (container index 0x7001, quick-information table
// 0x7003, extension file 0x6001): a framed file header, a framed identification record whose
// GUID names the analysis, the owner's records from the header's first-record offset, and a
// 12-byte end identifier once the writer has finished. While a writer holds the file, opening
// waits in 200 ms steps (at most 20 waits) for a header and identification that are still
// being written; a file that no writer holds is read once and fails at once when incomplete.
class CAcquisitionReadableFile {
public:
  // Called for every wait with the milliseconds to wait; tests count the calls.
  using Sleeper = std::function<void(int milliseconds)>;
  static constexpr uint16_t kIndexFile = 0x7001;
  static constexpr uint16_t kQuickInfoFile = 0x7003;
  static constexpr uint16_t kExtensionFile = 0x6001;

  explicit CAcquisitionReadableFile(uint16_t headerKind, Sleeper sleeper = {});
  // The extension file opened in one step; a non-zero code throws CAIDAFileException.
  CAcquisitionReadableFile(const std::string& directory, const std::string& fileName, Sleeper sleeper = {});

  // 0 when open; 120, 123, 124 from the path check, 98 when the file does not open.
  // Throws CAIDAContentException 164 / 1537, CAIDAVersionException 304, content 133.
  int Open(const std::string& directory, const std::string& fileName);

  GUID GetGuid() const { return m_guid; }
  // The open file, read through a buffer.
  CONTAINER::IBlockSource& File() { return m_reader; }
  const std::string& FullPath() const { return m_fullPath; }
  const std::string& Directory() const { return m_directory; }
  uint64_t FirstRecordOffset() const { return m_firstRecordOffset; }
  bool Acquiring() const { return m_acquisition; }
  // Reads the framed record at the file's position with this file's buffers.
  int ReadFramed(const CFramedReader::PayloadReader& payloadReader) { return m_framed.Read(m_reader, payloadReader); }
  // Seeks back to the first record.
  void Rewind();
  // True when only the end identifier is left behind the position (read past it then);
  // waits up to 20 times while exactly 12 other bytes are left.
  bool IsAtFileEnd();
  // Whether exactly the end identifier is left behind the position (the position stays).
  bool EndIdentifierFollows();
  // Whether a writer holds the file now.
  bool HeldByWriter() const;

private:
  int ReadHeaderAndIdentification();
  void WaitForHeaderAndIdentification();
  void CheckVersion() const;
  void CheckEndIdentifier();
  bool PeekEndIdentifier();
  uint64_t BytesLeft();
  void Wait();

  uint16_t m_headerKind;
  Sleeper m_sleeper;
  std::string m_directory;
  std::string m_fullPath;
  GUID m_guid{};
  CONTAINER::CFileAccessLOWSTDIO m_file;
  CONTAINER::CBufferedBlockSource m_reader{m_file};
  CFramedReader m_framed;
  uint32_t m_version = 0xBFA00005u;
  uint64_t m_firstRecordOffset = 0;
  bool m_acquisition = false;
};

}  // namespace ZDAL::AIDA::BAF
