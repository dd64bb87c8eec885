#pragma once

#include <cstdint>

#include "zfl/i_ran_access_binary.h"

namespace ZDAL::ZFL::GENERIC {

class OHeapBinary;

// Reads a byte range that it does not own. The range must stay alive and unchanged while
// the reader is used. Starts at position 0 with flags 1 whatever the buffer's flags are.
class IHeapBinary : public IRanAccessBinary {
public:
  IHeapBinary(const uint8_t* data, uint64_t size);
  explicit IHeapBinary(const OHeapBinary& buffer);

  // n = 0 does nothing; more bytes than are left throws code 21 naming n, size and position,
  // and the position stays.
  void Read(void* destination, uint32_t count) override;
  uint32_t ReadSome(void* destination, uint32_t count) override;
  void Skip(uint32_t count) override;
  bool AtEnd() const override { return m_position == m_size; }
  uint64_t GetPosition() const override { return m_position; }
  void Seek(int32_t origin, int64_t offset) override;
  uint64_t GetSize() const override { return m_size; }

protected:
  const uint8_t* Data() const { return m_data; }

private:
  const uint8_t* m_data;
  uint64_t m_size;
  uint64_t m_position = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
