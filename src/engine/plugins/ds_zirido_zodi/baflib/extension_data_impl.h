#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "aida/i_serializable_data.h"
#include "aidacontainer/i_block_source.h"
#include "baflib/baf_block.h"
#include "baflib/binary_block.h"

namespace ZDAL::AIDA::BAF {

// The extension records of one spectrum (block 0x4004, 28-byte header): entries {u16 size,
// u16 data offset, 4 bytes, GUID} with their serialised bytes, found by the GUID's text.
class CExtensionDataImpl {
public:
  // Reads the block at the source's position; entry sizes must stay inside the block.
  void Load(CONTAINER::IBlockSource& source);

  uint32_t GetSpectrumKey() const { return m_block.U32(16); }
  uint32_t GetBlockNumber() const { return m_block.U32(20); }

  // The text must be a GUID (GuidGenerationException otherwise); the first entry with it counts.
  bool HasExtension(const std::string& guidText) const;
  bool GetExtension(const std::string& guidText, ISerializableData& target) const;

private:
  const BinaryBlock* Find(const std::string& guidText) const;

  CBafBlock m_block;
  std::vector<BinaryBlock> m_entries;
  std::recursive_mutex m_lock;
};

}  // namespace ZDAL::AIDA::BAF
