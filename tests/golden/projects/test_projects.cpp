// Golden projects and peak-list archives: a data file (ordinary names and odd ones: a trailing
// blank, a tab, a backslash, a Latin-1 byte, a CR) opened through the engine's text plug-in,
// its peak lists made by the job, a project created from it with the lists' archive in its
// peak-list stream, saved, closed; then the project and its data moved to another folder,
// reopened, its data opened again from what the project recorded, the archive read back into
// a new collection and written again, and the project saved where it now is.
//
// Compared with tests/golden/projects/out/<case>.*:
//   project.xml        the project document as first saved
//   archive.xml        the archive in the peak-list stream
//   reread.archive.xml the archive written again after it was read back on the moved data
//   reopened.txt       what the moved project reads: its data-source records (format, sample,
//                      the recorded and the active path, the open parameters), its stream map,
//                      and the reread lists as PGF
//   moved.project.xml  the document saved again at the new place
//
// What varies between runs is replaced by fixed tokens: the test's folder (it holds the build
// folder and the process id) by "<folder>", also in the percent-escaped form the documents give
// it. Bytes of a path that are no printable ASCII are shown as \xNN in reopened.txt, so the
// file stays text; otherwise the documents are compared as they are.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eng/ds_spec_colln.h"
#include "eng/peak_list_colln.h"
#include "eng/peak_list_colln_io.h"
#include "eng/project.h"
#include "golden_file.h"
#include "golden_peak_lists.h"
#include "golden_runs.h"
#include "project_test_support.h"
#include "test_folder.h"

namespace {

using golden_peak_lists::posixPath;
using golden_peak_lists::replaced;

struct Case {
  const char* name;      // of the golden outputs
  std::string dataName;  // the data file's name, as bytes
};

const Case kCases[] = {
    {"ordinary_name", "run.txt"},
    {"trailing_blank", "run.txt "},
    {"tab", "run\t1.txt"},
    {"backslash", "run\\1.txt"},
    {"latin1_byte", "r\xE9sultat.txt"},
    {"carriage_return", "run\r.txt"},
};

raxoeng::DataSourceParams msmsParams()
{
  raxoeng::DataSourceParams params;
  params.setScanType(raxoeng::ScanType(0, 2, 0));
  params.setCentroided(false);
  params.setPrecursorMz(600.30);
  params.setPrecursorCharge(2);
  return params;
}

// Bytes that are no printable ASCII as \xNN (a backslash as \\).
std::string shown(const std::string& bytes)
{
  std::string out;
  char hex[8];
  for (const unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The project document with the folder replaced by "<folder>", as written and in the
// percent-escaped form of its fileNameBytes instruction (the same text for a plain folder).
std::string stableDocument(const std::string& document, const std::string& folder)
{
  return replaced(replaced(document, folder, "<folder>"), PAL::percentEncode(folder), "<folder>");
}

std::string pathBytes(const PAL::FilePath& path) { return PAL::fileNameToBytes(path.text()); }

std::string readAll(raxoeng::ProjectStream& stream)
{
  std::string bytes;
  unsigned char buffer[4096];
  for (uint32_t n; (n = stream.read(buffer, sizeof buffer)) != 0;) bytes.append(reinterpret_cast<char*>(buffer), n);
  stream.close();
  return bytes;
}

std::string archiveOf(const raxoeng::PeakListColln& lists)
{
  std::ostringstream out;
  raxoeng::PeakListCollnIo::writeArchive(out, lists, {}, {});
  return out.str();
}

// What a reopened project reads: its records, its stream map and the lists of its archive.
std::string readBack(raxoeng::Project& project, const std::string& folder)
{
  std::ostringstream out;
  const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = project.dataSourceSpecs();
  out << "data sources " << specs->count() << "\n";
  for (std::size_t i = 0; i < specs->count(); ++i) {
    const raxoeng::DataSourceSpec& spec = *specs->item(i);
    PAL::FilePath full, active;
    spec.path(full);
    spec.activePath(active);
    const raxoeng::DataSourceParams& params = spec.params();
    out << "format " << spec.format() << " sample " << spec.sample() << "\n"
        << "recorded path " << shown(replaced(pathBytes(full), folder, "<folder>")) << "\n"
        << "active path " << shown(replaced(pathBytes(active), folder, "<folder>")) << "\n"
        << "scan type " << (params.isScanTypeSet() ? static_cast<int>(params.scanType().msLevel) : -1)
        << " centroided " << (params.isCentroidedSet() ? (params.isCentroided() ? "yes" : "no") : "unset")
        << " precursor " << params.precursorMZ() << " charge " << params.precursorCharge() << "\n";
  }
  for (const auto& type : project.streamMap())
    for (const auto& segment : *type.second)
      out << "stream " << type.first << " segment " << segment.first << " " << PAL::toUtf8(segment.second) << "\n";
  return out.str();
}

class ProjectsGolden : public ::testing::TestWithParam<Case> {};

TEST_P(ProjectsGolden, SaveReopenAndMoveWithTheData)
{
  const Case& c = GetParam();
  const std::string folder = makeTestFolderWithRegistry("golden_projects");
  const std::string prefix = std::string("projects/out/") + c.name + ".";
  ASSERT_EQ(::mkdir((folder + "/data").c_str(), 0700), 0);
  const std::string dataPath = folder + "/data/" + c.dataName;
  using namespace golden_runs;
  std::ofstream(dataPath, std::ios::binary) << textXy(profile(250.0, 750.0, 0.02, fragments(600.30), 0.03, true, 80));

  const std::string projectPath = folder + "/study.rxp";
  std::string archive;
  {
    const auto sources =
        golden_peak_lists::openData(raxoeng::raxoDataSourceFormatText, dataPath, msmsParams());
    const auto lists = golden_peak_lists::detect(sources, golden_peak_lists::options(golden_peak_lists::Setting::defaults));
    ASSERT_TRUE(lists);
    archive = archiveOf(*lists);
    raxoeng::Project project;
    project.create(posixPath(projectPath), 0, sources, {}, {});
    const auto stream = project.openStream(raxoeng::kProjectStmPeakLists, 0, raxoeng::kProjectStmFlagWrite);
    stream->write(reinterpret_cast<const unsigned char*>(archive.data()), static_cast<uint32_t>(archive.size()));
    stream->close();
    project.save({}, {});
    project.close();
  }
  golden::expectMatches(prefix + "project.xml", stableDocument(projecttest::projectDocument(projectPath), folder));
  golden::expectMatches(prefix + "archive.xml", archive);

  // Moved with its data: the project and the data folder into moved/.
  const std::string moved = folder + "/moved";
  ASSERT_EQ(::mkdir(moved.c_str(), 0700), 0);
  ASSERT_EQ(std::rename((folder + "/data").c_str(), (moved + "/data").c_str()), 0);
  ASSERT_EQ(std::rename(projectPath.c_str(), (moved + "/study.rxp").c_str()), 0);

  raxoeng::Project project;
  project.open(posixPath(moved + "/study.rxp"), 0, PAL::FilePath(), {}, {});
  std::string reopened = readBack(project, folder);
  PAL::SmartPtr<raxoeng::DataSourceCollection> sources(new raxoeng::DataSourceCollection());
  sources->openColln(*project.dataSourceSpecs(), {}, {});
  raxoeng::PeakListColln lists;
  {
    std::istringstream in(readAll(*project.openStream(raxoeng::kProjectStmPeakLists, 0, raxoeng::kProjectStmFlagRead)));
    raxoeng::PeakListCollnIo::loadFromStream(in, lists, sources, PAL::FilePath(), {}, {});
  }
  reopened += "peak lists " + std::to_string(lists.count()) + "\n";
  reopened += golden_peak_lists::exported(lists, raxoeng::PeakListFmtOpts::kFormatPGF);
  golden::expectMatches(prefix + "reopened.txt", reopened);
  golden::expectMatches(prefix + "reread.archive.xml", archiveOf(lists));

  project.save({}, {});
  project.close();
  golden::expectMatches(prefix + "moved.project.xml",
                        stableDocument(projecttest::projectDocument(moved + "/study.rxp"), folder));
}

INSTANTIATE_TEST_SUITE_P(Names, ProjectsGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
