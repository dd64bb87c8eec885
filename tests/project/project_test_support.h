#pragma once

// Helpers of the project suites: private folders, text XY data files opened through the
// engine's own text plug-in, project files, and the failures an operation raises.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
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

namespace projecttest {

// A fresh folder under the build's test folder, removed with everything in it at the end.
class TempFolder {
public:
  TempFolder()
  {
    const std::string base = std::string(HALVORN_TEST_TMP) + "/project";
    mkdir(HALVORN_TEST_TMP, 0700);
    mkdir(base.c_str(), 0700);
    std::string pattern = base + "/t_XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempFolder() { removeTree(m_path); }

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

  static void removeTree(const std::string& path)
  {
    if (DIR* dir = opendir(path.c_str())) {
      while (const struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat status;
        if (lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
          removeTree(child);
        } else {
          unlink(child.c_str());
        }
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  }

private:
  std::string m_path;
};

inline PAL::FilePath posixPath(const std::string& text)
{
  return PAL::FilePath(PAL::fromUtf8(text), PAL::FilePath::kNameSpacePosix);
}

inline std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& content)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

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
