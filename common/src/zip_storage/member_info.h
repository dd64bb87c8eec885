#pragma once

#include <cstdint>

#include <minizip/unzip.h>

#include "pal/file_path.h"

namespace zipstor {

// One entry of an archive as its central directory describes it: its path and minizip's
// file information record (versions, flag, method, DOS date, CRC-32, sizes, attributes).
class MemberInfo {
public:
  MemberInfo(const PAL::FilePath& path, const unz_file_info64& record)
      : m_path(path), m_record(record)
  {
  }

  const PAL::FilePath& path() const { return m_path; }
  uint32_t crc() const { return static_cast<uint32_t>(m_record.crc); }
  uint64_t uncompressedSize() const { return m_record.uncompressed_size; }
  const unz_file_info64& record() const { return m_record; }

private:
  PAL::FilePath m_path;
  unz_file_info64 m_record;
};

}  // namespace zipstor
