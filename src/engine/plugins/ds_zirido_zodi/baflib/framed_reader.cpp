#include "baflib/framed_reader.h"

#include "aida/aida_content_exception.h"
#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint32_t kFrameBlockSize = 12;
constexpr uint16_t kFrameStart = 0x5001;
constexpr uint16_t kFrameEnd = 0x5002;

// Whether the 12 bytes of `buffer` are a frame block of `type`: the tentative read of the
// block, which gives no record for another type, another version or a size short of the
// block (each a content failure or no block at all).
bool IsFrameBlock(const CONTAINER::CRCBufferAccess& buffer, uint16_t type)
{
  const uint8_t* bytes = buffer.Data();
  const uint32_t size = static_cast<uint32_t>(LoadU16(bytes)) | (static_cast<uint32_t>(LoadU16(bytes + 2)) << 16);
  return LoadU16(bytes + 4) == type && LoadU16(bytes + 6) == kBafVersion && size >= kFrameBlockSize;
}

uint32_t FrameValue(const CONTAINER::CRCBufferAccess& buffer)
{
  const uint8_t* bytes = buffer.Data();
  return static_cast<uint32_t>(LoadU16(bytes + 8)) | (static_cast<uint32_t>(LoadU16(bytes + 10)) << 16);
}

}  // namespace

int CFramedReader::Read(CONTAINER::IBlockSource& file, const PayloadReader& payloadReader)
{
  const uint64_t recordStart = file.Tell();
  int result = kIncomplete;
  try {
    result = ReadFrom(file, payloadReader);
  } catch (const CAIDAContentException&) {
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
  if (!IsFrameBlock(m_start, kFrameStart)) return kIncomplete;
  const uint32_t totalLength = FrameValue(m_start);
  if (totalLength < 2 * kFrameBlockSize) return kIncomplete;
  if (!m_payload.Fill(file, totalLength - 2 * kFrameBlockSize)) return kIncomplete;
  if (!m_end.Fill(file, kFrameBlockSize)) return kIncomplete;
  if (!IsFrameBlock(m_end, kFrameEnd)) return kIncomplete;
  if (m_payload.ComputeCrc() != FrameValue(m_end)) return kDamaged;
  payloadReader(m_payload);
  return kRead;
}

}  // namespace ZDAL::AIDA::BAF
