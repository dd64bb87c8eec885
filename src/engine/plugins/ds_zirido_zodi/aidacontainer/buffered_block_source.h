#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aidacontainer/i_block_source.h"

namespace ZDAL::AIDA::CONTAINER {

// Reads a file source through a buffer, so that the many small reads of block headers and
// framed records cost one system call per buffer rather than several per record. The file
// may grow (an acquisition appends to it) but bytes once written do not change: buffered
// bytes stay valid, and the length is asked of the file again whenever the position comes
// within one buffer of the length last seen. Since the length only grows, the length last
// seen answers whether enough bytes follow the position; the file is asked again only when
// it does not. Reads of a buffer or more go to the file directly. Positions and the length
// are those of the file.
class CBufferedBlockSource : public IBlockSource {
public:
  explicit CBufferedBlockSource(IBlockSource& file, size_t capacity = 1 << 16);

  uint64_t Read(void* destination, uint64_t count) override;
  uint64_t Tell() override { return m_position; }
  void Seek(uint64_t position) override { m_position = position; }
  uint64_t Length() override;
  bool Holds(uint64_t count) override;
  bool RefusesEmptyRead() const override { return false; }
  // Forgets the buffered bytes and the length (after the file was opened or reopened).
  void Reset();
  // Forgets only the length, so that the next check asks the file again; the buffered bytes
  // stay, as bytes once written do not change.
  void ForgetLength() { m_lengthKnown = false; }

private:
  bool Refill();

  IBlockSource& m_file;
  size_t m_capacity;
  std::vector<uint8_t> m_buffer;
  uint64_t m_bufferStart = 0;
  uint64_t m_position = 0;
  uint64_t m_length = 0;
  bool m_lengthKnown = false;
};

}  // namespace ZDAL::AIDA::CONTAINER
