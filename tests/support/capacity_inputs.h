#pragma once
// The inputs of the capacity table's rows that have a test at a smaller size, made and read
// as their users do (bench/bench_capacity.cpp runs them at full size):
//   project  a project of `files` data files (text XY files, one data-source record each in
//            the project document: the system's own record of the first file, repeated)
//   archive  a peak-list archive of `lists` lists of eight peaks
//   mzXML    a run of `mebibytes` MiB: cycles of one MS scan (1,500 points) and four MS/MS scans
// Each make writes its input to `path` (the project's data files beside it, in data/) and
// returns the bytes the reader takes in (for the project the document inside its archive,
// else the file); each read reads it whole and says what it read.

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../export/export_fixtures.h"
#include "../golden/peak_lists/golden_runs.h"
#include "ds/datasource_intf_factory.h"
#include "eng/datasource_params.h"
#include "eng/ds_colln.h"
#include "eng/ds_spec.h"
#include "eng/dsi_factory_mgr.h"
#include "eng/pkl_archive_reader.h"
#include "eng/pkl_archive_writer.h"
#include "eng/project.h"
#include "pal/code_cvt.h"
#include "pal/file_path.h"
#include "pal/utf8_lenient.h"
#include "zip_storage/storage.h"

namespace capacity {

using export_test::ListVector;
using export_test::Source;

PAL::FilePath posixPath(const std::string& bytes)
{
  return PAL::FilePath(PAL::fileNameToWide(bytes), PAL::FilePath::kNameSpacePosix);
}

// A project made by the system from one text XY file, its document's data-source record then
// repeated for `files` files (each made too), written back through the zip storage.
inline std::size_t makeProject(const std::string& path, std::size_t files)
{
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const std::string data = folder + "/data";
  ::mkdir(data.c_str(), 0700);
  for (std::size_t i = 0; i < files; ++i)
    std::ofstream(data + "/run-" + std::to_string(i) + ".txt") << "100.5 10\n200.25 20\n300 5\n";
  const std::string first = folder + "/first.rxp";
  {
    PAL::SmartPtr<raxoeng::DataSourceCollection> sources(new raxoeng::DataSourceCollection());
    raxoeng::DataSourceParams params;
    params.setScanType(raxoeng::ScanType(0, 1, 0));
    params.setCentroided(true);
    raxoeng::DataSourceSpec spec(0, posixPath(data + "/run-0.txt"), 1, params);
    sources->open(spec, {}, {});
    raxoeng::Project project;
    project.create(posixPath(first), 0, sources, {}, {});
    project.close();
  }
  std::string document;
  {
    zipstor::ZipStorage storage;
    storage.open(posixPath(first), zipstor::ZipStorage::ReadOnly);
    auto in = storage.openInStream(raxoeng::Project::kProjectMember);
    char buffer[4096];
    for (unsigned n; (n = in->read(buffer, sizeof buffer)) != 0;) document.append(buffer, n);
    in->close();
  }
  const std::string firstTag = "<dataSource id=\"0\">";
  const std::size_t start = document.find(firstTag);
  const std::size_t end = document.find("</dataSource>") + std::strlen("</dataSource>");
  if (start == std::string::npos || end < start) throw std::runtime_error("the project document has no data source");
  const std::string record = document.substr(start, end - start);
  std::string records;
  for (std::size_t i = 0; i < files; ++i) {
    const std::string number = std::to_string(i);
    records += golden_runs::replaced(
        golden_runs::replaced(record, "run-0.txt", "run-" + number + ".txt"), firstTag,
        "<dataSource id=\"" + number + "\">");
  }
  document = document.substr(0, start) + records + document.substr(end);
  document = golden_runs::replaced(document, "<dataSources count=\"1\">",
                                   "<dataSources count=\"" + std::to_string(files) + "\">");
  zipstor::ZipStorage storage;
  storage.open(posixPath(path), zipstor::ZipStorage::Create);
  auto out = storage.openOutStream(raxoeng::Project::kProjectMember, -1);
  out->write(document.data(), static_cast<unsigned>(document.size()));
  out->close();
  storage.commit(PAL::SmartPtr<PAL::Progress>());
  return document.size();
}

inline std::string readProject(const std::string& path)
{
  raxoeng::Project project;
  project.open(posixPath(path), raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
  return std::to_string(project.dataSourceSpecs()->count()) + " data sources";
}

inline std::size_t makeArchive(const std::string& path, std::size_t lists)
{
  Source s;
  ListVector all;
  all.reserve(lists);
  std::vector<raxoeng::Peak> values;
  for (int k = 0; k < 8; ++k) values.push_back(export_test::peak(175.119 + 97.3 * k, 1000.0 + 37.5 * k, 1 + k % 2));
  for (std::size_t i = 1; i <= lists; ++i) {
    PAL::SmartPtr<raxoeng::PeakList> list(new raxoeng::PeakList(
        s.pool, s.group(static_cast<int32_t>(i), {10}, 2), export_test::peaks(values), 500.25, static_cast<int16_t>(2)));
    list->setId(static_cast<uint32_t>(i));
    all.push_back(list);
  }
  std::ofstream out(path, std::ios::binary);
  raxoeng::PklArchiveWriter::writeArchive(out, *s.options, all, {}, {});
  return static_cast<std::size_t>(out.tellp());
}

inline std::string readArchive(const std::string& path)
{
  Source s;
  export_test::ListTarget target;
  PAL::SmartPtr<raxoeng::ScanPool> pool = s.pool;
  std::ifstream in(path, std::ios::binary);
  raxoeng::PklArchiveReader::load(in, target, [pool]() { return pool; }, PAL::FilePath(), {}, {});
  return std::to_string(target.lists.size()) + " lists";
}

inline std::size_t makeMzXml(const std::string& path, std::size_t mebibytes, std::size_t* scanCount = nullptr)
{
  // Sixteen spectra of each level, reused in turn, so that the run is quick to write.
  std::vector<golden_runs::Scan> ms, msms;
  for (int k = 0; k < 16; ++k) {
    std::vector<float> values;
    golden_runs::Noise noise(static_cast<uint32_t>(k + 1));
    double mz = 400.0;
    for (int p = 0; p < 1500; ++p) {
      mz += 0.05 + 0.9 * noise.next();
      values.push_back(static_cast<float>(mz));
      values.push_back(static_cast<float>(std::floor(1.0 + 2e6 * noise.next())));
    }
    ms.push_back(golden_runs::scan(0, 1, 0.0, values));
    values.resize(2 * 375);
    msms.push_back(golden_runs::scan(0, 2, 0.0, values, 0.0, 2));
  }
  const std::size_t bytes = mebibytes << 20;
  const std::size_t cycleBytes = 4 * (1500 * 8 + 4 * 375 * 8) / 3 + 5 * 300;
  const std::size_t scans = 5 * (bytes / cycleBytes + 1);
  std::ofstream out(path, std::ios::binary);
  golden_runs::MzXmlWriter writer(out, scans, true);
  for (std::size_t num = 1; num <= scans; ++num) {
    const bool survey = (num - 1) % 5 == 0;
    golden_runs::Scan s = survey ? ms[num % 16] : msms[num % 16];
    s.num = static_cast<int>(num);
    s.seconds = 1.0 + 0.75 * static_cast<double>(num);
    if (!survey) s.precursor = 400.0 + std::fmod(static_cast<double>(num) * 37.25, 1400.0);
    writer.add(s);
  }
  writer.finish();
  if (scanCount != nullptr) *scanCount = scans;
  return writer.size();
}

inline std::string readMzXml(const std::string& path)
{
  raxoeng::DataSourceIntfFactory* factory =
      raxoeng::DsiFactoryMgr::instance()->getFactory(raxoeng::raxoDataSourceFormatMzXML, raxoeng::EventSocketPtr());
  if (factory == nullptr) throw std::runtime_error("the mzXML plug-in is not available");
  PAL::SmartPtr<raxoeng::DataSourceIntf> intf(factory->createIntf());
  const raxoeng::ScanTable table = intf->callOpen(PAL::fileNameToWide(path), 1, raxoeng::OpenParams(), {}, {});
  std::size_t points = 0;
  for (const raxoeng::ScanHeader& header : *table) points += intf->getRawSpectrum(header.id, {})->points->size();
  return std::to_string(table->size()) + " scans, " + std::to_string(points) + " points";
}

}  // namespace capacity
