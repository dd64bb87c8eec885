/*
 * Moves whole members between strings and an open ZipStorage through its streams, and turns a
 * thrown ZipError into a number that a test can compare.
 */
#pragma once

// Helpers of the storage suites: writing and reading whole members.

#include <string>

#include "pal/smart_ptr.h"
#include "zip_storage/storage.h"
#include "zip_storage/zip_error.h"

namespace ziptest {

inline void writeMember(zipstor::ZipStorage& storage, const std::wstring& name, const std::string& bytes,
                        int level = -1)
{
  PAL::SmartPtr<zipstor::StorageOutStream> out = storage.openOutStream(name, level);
  size_t done = 0;
  while (done < bytes.size()) {
    // Pieces of at most 100000 bytes: 250000 bytes go out as 100000, 100000 and 50000. An empty
    // string skips the loop, so its member is opened and closed with no write.
    const size_t chunk = std::min<size_t>(bytes.size() - done, 100000);
    out->write(bytes.data() + done, static_cast<unsigned>(chunk));
    done += chunk;
  }
  out->close();
}

inline std::string readAll(zipstor::StorageInStream& in)
{
  std::string bytes;
  char buffer[7000];
  for (;;) {
    const unsigned n = in.read(buffer, sizeof(buffer));
    // Only a read of 0 bytes ends the member; a partly filled buffer does not.
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

inline std::string readMember(zipstor::ZipStorage& storage, const std::wstring& name)
{
  PAL::SmartPtr<zipstor::StorageInStream> in = storage.openInStream(name);
  const std::string bytes = readAll(*in);
  in->close();
  return bytes;
}

inline PAL::SmartPtr<PAL::Progress> noProgress()
{
  return PAL::SmartPtr<PAL::Progress>();
}

// The code of the ZipError that `operation` throws, or -1 when it throws none.
template <class Operation>
int zipCode(Operation operation)
{
  // Exceptions of other types pass through to the caller.
  try {
    operation();
  } catch (const zipstor::ZipError& error) {
    return error.code();
  }
  return -1;
}

}  // namespace ziptest
