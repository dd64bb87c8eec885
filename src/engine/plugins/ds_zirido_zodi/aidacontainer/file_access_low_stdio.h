#pragma once

#include <string>

#include "aidacontainer/i_block_source.h"

namespace ZDAL::AIDA::CONTAINER {

// A file read through an unbuffered descriptor with 64-bit offsets. Paths are the system's
// texts with backslashes; they reach the file system through the case-insensitive path
// helper. Created closed; the destructor closes the descriptor when it is open.
class CFileAccessLOWSTDIO : public IBlockSource {
public:
  CFileAccessLOWSTDIO() = default;
  ~CFileAccessLOWSTDIO() override { CloseIfOpen(); }
  CFileAccessLOWSTDIO(const CFileAccessLOWSTDIO&) = delete;
  CFileAccessLOWSTDIO& operator=(const CFileAccessLOWSTDIO&) = delete;

  // Mode 0: read-only, no sharing restriction. True at once when already open.
  bool Open(const std::string& path, int mode);
  bool Close();
  void CloseIfOpen();
  bool IsOpen() const { return m_open; }

  uint64_t Read(void* destination, uint64_t count) override;
  // Reads at `position` without moving the file position, so that several readers may share
  // the descriptor, from any thread.
  uint64_t ReadAt(uint64_t position, void* destination, uint64_t count) override;
  uint64_t Tell() override;
  void Seek(uint64_t position) override;
  uint64_t Length() override;
  bool RefusesEmptyRead() const override { return false; }

private:
  int m_descriptor = -1;
  bool m_open = false;
};

}  // namespace ZDAL::AIDA::CONTAINER
