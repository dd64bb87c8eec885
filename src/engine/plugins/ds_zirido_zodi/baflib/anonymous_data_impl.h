#pragma once

#include <cstdint>
#include <vector>

#include "aidacontainer/i_block_source.h"
#include "baflib/i_anonymous_data.h"

namespace ZDAL::AIDA::BAF {

// An anonymous data block (type 0x4002): a 36-byte fixed part {size, tag, u32 data offset,
// u32 record number, GUID at +16} and the data bytes from the data offset to the block's end.
class CAnonymousDataImpl : public IAnonymousData {
public:
  // Reads the block at the source's position and leaves the source at the block's end. A
  // data offset or size outside the block or the source fails as a short read (code 100).
  void Read(CONTAINER::IBlockSource& source);

  GUID GetGuid() const override { return m_guid; }
  ZFL::GENERIC::CBinary GetData() const override;
  bool ReadInto(ISerializableData& target) const override;
  uint32_t GetRecordNumber() const { return m_recordNumber; }

private:
  GUID m_guid{};
  uint32_t m_recordNumber = 0;
  std::vector<uint8_t> m_data;
};

}  // namespace ZDAL::AIDA::BAF
