#pragma once
// One member stream of an open project, opened by Project::openStream for reading or for
// writing. It keeps its member stream alive by itself and does not refer back to the
// project; the archive file changes only when the project is saved.
//
// Failures are PAL::AppError (source "project_stream"):
//   a read or write the stream was not opened for    0x80040434 / 0xC8010034
//   any failure of the zip storage                   0x8004043D / 0xC801003D (zip text)
// A stream whose project was closed fails every read and write with 0x8004043D (the
// storage closed its member stream). After a failed close the stream is closed all the same.
// No lock of its own: the member streams lock themselves.

#include <cstdint>

#include "pal/smart_ptr.h"
#include "zip_storage/storage_stream.h"

namespace raxoeng {

class ProjectStream {
public:
  explicit ProjectStream(const PAL::SmartPtr<zipstor::StorageInStream>& input);
  explicit ProjectStream(const PAL::SmartPtr<zipstor::StorageOutStream>& output);
  ProjectStream(const ProjectStream&) = delete;
  ProjectStream& operator=(const ProjectStream&) = delete;
  // close with every error swallowed.
  ~ProjectStream();

  bool isReadable() const { return static_cast<bool>(m_input); }
  bool isWritable() const { return static_cast<bool>(m_output); }
  // The number of bytes read into data, 0 at the end of the member.
  uint32_t read(unsigned char* data, uint32_t size);
  // Appends the bytes to the member.
  void write(const unsigned char* data, uint32_t size);
  // Closes whichever member stream is set; a written member then waits in the storage for
  // the project's next save. Closing a closed stream does nothing.
  void close();

private:
  PAL::SmartPtr<zipstor::StorageInStream> m_input;
  PAL::SmartPtr<zipstor::StorageOutStream> m_output;
};

}  // namespace raxoeng
