#pragma once

// Helpers of the project suites: private folders, text XY data files opened through the
// engine's own text plug-in, project files, and the failures an operation raises.

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "eng/datasource_params.h"
#include "eng/ds_colln.h"
#include "eng/ds_spec.h"
#include "eng/project.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/file_path.h"
#include "zip_storage/storage.h"
#include "zip_test_support.h"

namespace projecttest {

// A fresh folder of the project suites, removed with everything in it at the end.
class TempFolder : public ziptest::TempFolder {
public:
  TempFolder() : ziptest::TempFolder("project") {}
};

using ziptest::FileSizeLimit;
using ziptest::posixPath;
using ziptest::readFile;
using ziptest::writeFile;

// The HRESULT of the PAL::AppError that `action` throws; 0 when it throws none.
inline uint32_t hresultOf(const std::function<void()>& action, PAL::Message* message = nullptr)
{
  try {
    action();
  } catch (const PAL::AppError& error) {
    if (message != nullptr) *message = error.message();
    return static_cast<uint32_t>(error.hresult());
  }
  return 0;
}

// The message of the PAL::AssertFailure that `action` throws; empty when it throws none.
inline std::wstring assertOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const PAL::AssertFailure& failure) {
    return failure.message();
  }
  return std::wstring();
}

const int32_t kTextFormat = 0;

// A text XY data file.
inline void writeDataFile(const std::string& path)
{
  writeFile(path, "100.5 10\n200.25 20\n300 5\n");
}

// A collection holding the text XY file at `path`, opened through the engine's plug-in
// (as MS1 positive profile scans unless the parameters say otherwise).
inline PAL::SmartPtr<raxoeng::DataSourceCollection> openData(const std::string& path,
                                                            const raxoeng::DataSourceParams& params =
                                                                raxoeng::DataSourceParams())
{
  PAL::SmartPtr<raxoeng::DataSourceCollection> sources(new raxoeng::DataSourceCollection());
  raxoeng::DataSourceParams withType = params;
  if (!withType.isScanTypeSet()) withType.setScanType(raxoeng::ScanType(0, 1, 0));  // MS1, positive
  if (!withType.isCentroidedSet()) withType.setCentroided(false);
  raxoeng::DataSourceSpec spec(kTextFormat, posixPath(path), 1, withType);
  sources->open(spec, raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr());
  return sources;
}

inline std::wstring activePathText(const raxoeng::DataSourceSpec& spec)
{
  PAL::FilePath path;
  spec.activePath(path);
  return path.text();
}

inline std::wstring fullPathText(const raxoeng::DataSourceSpec& spec)
{
  PAL::FilePath path;
  spec.path(path);
  return path.text();
}

// Writes the bytes into the stream and closes it.
inline void writeStream(raxoeng::ProjectStream& stream, const std::string& bytes)
{
  stream.write(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  stream.close();
}

inline std::string readStream(raxoeng::ProjectStream& stream)
{
  std::string bytes;
  unsigned char buffer[1000];
  for (;;) {
    const uint32_t n = stream.read(buffer, sizeof(buffer));
    if (n == 0) break;
    bytes.append(reinterpret_cast<const char*>(buffer), n);
  }
  stream.close();
  return bytes;
}

// The project document of a project file, read through a storage of its own.
inline std::string projectDocument(const std::string& path)
{
  zipstor::ZipStorage storage;
  storage.open(posixPath(path), zipstor::ZipStorage::ReadOnly);
  PAL::SmartPtr<zipstor::StorageInStream> in = storage.openInStream(raxoeng::Project::kProjectMember);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const unsigned n = in->read(buffer, sizeof(buffer));
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  in->close();
  return bytes;
}

// A ZIP file of the storage holding `document` as its project member (unless empty) and
// the given further members.
inline void writeProjectFile(const std::string& path, const std::string& document)
{
  zipstor::ZipStorage storage;
  storage.open(posixPath(path), zipstor::ZipStorage::Create);
  if (!document.empty()) {
    PAL::SmartPtr<zipstor::StorageOutStream> out = storage.openOutStream(raxoeng::Project::kProjectMember, -1);
    out->write(document.data(), static_cast<unsigned>(document.size()));
    out->close();
  } else {
    PAL::SmartPtr<zipstor::StorageOutStream> out = storage.openOutStream(L"other", -1);
    out->write("x", 1);
    out->close();
  }
  storage.commit(PAL::SmartPtr<PAL::Progress>());
}

}  // namespace projecttest
