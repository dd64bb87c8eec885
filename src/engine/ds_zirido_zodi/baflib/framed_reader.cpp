/*
 * Reads one framed record: a start block with the total length, the payload, and an end block with
 * the payload's checksum. The payload reader is called only after the checksum matches. Unless the
 * result is kRead, Read puts the source back at the record's start, so the caller can try again
 * from there.
 */
#include "baflib/framed_reader.h"

#include "aida/aida_content_exception.h"
#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint32_t kFrameBlockSize = 12;
constexpr uint16_t kFrameStart = 0x5001;
constexpr uint16_t kFrameEnd = 0x5002;

}  // namespace

int CFramedReader::Read(CONTAINER::IBlockSource& file, const PayloadReader& payloadReader)
{
  const uint64_t recordStart = file.Tell();
  int result = kIncomplete;
  try {
    result = ReadFrom(file, payloadReader);
  } catch (const CAIDAContentException&) {
    // This also covers a content exception thrown by the payload reader itself.
    result = kIncomplete;
  }
  if (result != kRead) file.Seek(recordStart);
  return result;
}

int CFramedReader::ReadFrom(CONTAINER::IBlockSource& file, const PayloadReader& payloadReader)
{
  m_start.Reset();
  m_payload.Reset();
  m_end.Reset();
  if (!m_start.Fill(file, kFrameBlockSize)) return kIncomplete;
  CBafBlock frameStart;
  if (!TryReadBlock(m_start, frameStart, kFrameStart)) return kIncomplete;
  const uint32_t totalLength = frameStart.U32(8);
  // The total counts both 12-byte blocks, so 40 means 16 payload bytes; a total below 24 would
  // wrap the unsigned subtraction.
  if (totalLength < 2 * kFrameBlockSize) return kIncomplete;
  if (!m_payload.Fill(file, totalLength - 2 * kFrameBlockSize)) return kIncomplete;
  if (!m_end.Fill(file, kFrameBlockSize)) return kIncomplete;
  CBafBlock frameEnd;
  if (!TryReadBlock(m_end, frameEnd, kFrameEnd)) return kIncomplete;
  if (m_payload.ComputeCrc() != frameEnd.U32(8)) return kDamaged;
  payloadReader(m_payload);
  return kRead;
}

}  // namespace ZDAL::AIDA::BAF
