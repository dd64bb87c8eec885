// XMASS data through the engine's plug-in manager and the Zirido plug-in file: a TOF
// spectrum directory (checked against OpenMS FileConverter where it is installed), a set of
// FAST segments, and an ICR directory without a scan type.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "../zirido/xmass_fixture.h"
#include "../zirido/zirido_test_support.h"
#include "ds/datasource_intf_factory.h"
#include "eng/dsi_factory_mgr.h"
#include "pal/app_error.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "pal/utf8_lenient.h"

using raxoeng::DataSourceIntf;
using raxoeng::EventSocketPtr;
using zirido_test::TempFolder;
using zirido_test::TofSpectrum;
using zirido_test::WriteXmassSpectrum;
using zirido_test::XmassSpectrumFiles;

namespace {

const int32_t kXmassFormat = 5;
const char* const kFileConverter = "/usr/bin/FileConverter";

std::unique_ptr<DataSourceIntf> createIntf()
{
  raxoeng::DataSourceIntfFactory* factory = raxoeng::DsiFactoryMgr::instance()->getFactory(kXmassFormat, EventSocketPtr());
  return std::unique_ptr<DataSourceIntf>(factory->createIntf());
}

raxoeng::ScanTable open(DataSourceIntf& intf, const std::string& path,
                        const raxoeng::OpenParams& params = raxoeng::OpenParams())
{
  PAL::RecordingEventHandler handler;
  return intf.callOpen(PAL::fromUtf8(path), 1, params, handler.socket(), raxoeng::ProgressPtr());
}

std::vector<int32_t> ramp(int count)
{
  std::vector<int32_t> values(count);
  for (int i = 0; i < count; ++i) values[i] = (i * 37) % 1000 + 1;
  return values;
}

// m/z of OpenMS FileConverter read back with pymzml; empty with `skip` set when a tool is absent.
std::vector<double> openmsMz(const TempFolder& folder, const std::string& directory, std::string& skip)
{
  if (::access(kFileConverter, X_OK) != 0 || !zirido_test::HasPython()) {
    skip = "OpenMS FileConverter or python3 is absent";
    return {};
  }
  const std::string command = std::string(kFileConverter) + " -in " + directory + "/fid -in_type fid -out " +
                              folder.File("x.mzML") + " > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    skip = "FileConverter failed";
    return {};
  }
  return zirido_test::PymzmlFirstSpectrumMz(folder.File("x.mzML"), folder, skip);
}

}  // namespace

TEST(XmassEndToEnd, TofSpectrumDirectory)
{
  TempFolder folder;
  const std::string directory = folder.File("run/0_A1/1/1SLin");
  const std::vector<int32_t> values = ramp(200);
  WriteXmassSpectrum(directory, TofSpectrum(values));
  auto intf = createIntf();
  const raxoeng::ScanTable table = open(*intf, directory);
  ASSERT_EQ(1u, table->size());
  const raxoeng::ScanHeader& scan = (*table)[0];
  EXPECT_EQ(1u, scan.id);
  EXPECT_EQ(1, scan.scanType.msLevel);
  EXPECT_EQ(0.0, scan.retentionTime);
  EXPECT_EQ(double(std::accumulate(values.begin(), values.end(), int64_t(0))), scan.intensity);

  PAL::RecordingEventHandler handler;
  const raxoeng::DsSpectrumPtr spectrum = intf->callGetRawSpectrum(1, handler.socket());
  ASSERT_EQ(values.size(), spectrum->points->size());
  for (size_t i = 0; i < values.size(); ++i) {
    const double raw = 20000.0 + 0.5 * double(i);
    const double mz = (raw - 500.0) * (raw - 500.0) * 1.6e7 / 1e12;
    EXPECT_NEAR(mz, (*spectrum->points)[i].mz, mz * 1e-12) << i;
    EXPECT_EQ(double(values[i]), (*spectrum->points)[i].intensity) << i;
  }

  std::string skip;
  const std::vector<double> expected = openmsMz(folder, directory, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(values.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(expected[i], (*spectrum->points)[i].mz, std::fabs(expected[i]) * 1e-9) << i;
  }
}

// A data set below a folder of any name the file system allows is found and read, given as
// the spectrum folder or as its fid: a '\' is part of a name (never a separator), blanks and
// tabs at either end are kept, and bytes that are no UTF-8 are taken as they are.
TEST(XmassEndToEnd, FolderNamesAreTheirOwnBytes)
{
  const std::vector<std::string> names = {"back\\slash", "run ", "run\t", " run", "caf\xE9", "-run",
                                          "run\r", "a\x1B[2J", "run\xEF\xBF\xBE", "x\\..\\y"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TempFolder folder;
    const std::string directory = folder.File(name + "/1/1SLin");
    WriteXmassSpectrum(directory, TofSpectrum(ramp(30)));
    for (const std::string& given : {directory, directory + "/fid"}) {
      auto intf = createIntf();
      PAL::RecordingEventHandler handler;
      raxoeng::ScanTable table;
      try {
        table = intf->callOpen(PAL::fileNameToWide(given), 1, raxoeng::OpenParams(), handler.socket(),
                               raxoeng::ProgressPtr());
      } catch (const PAL::AppError& error) {
        ADD_FAILURE() << PAL::wideToUtf8Lenient(error.text()) << " for " << given;
        continue;
      }
      ASSERT_EQ(1u, table->size());
      const raxoeng::DsSpectrumPtr spectrum = intf->callGetRawSpectrum(1, handler.socket());
      EXPECT_EQ(30u, spectrum->points->size());
    }
  }
}

// A TOF calibration whose last point has a negative discriminant (c2 = ML3 between the limits
// of the last two points): that point has no mass and is dropped; the spectrum keeps the others
// with the masses of the calibration.
TEST(XmassEndToEnd, APointWithoutMassCostsOnlyItself)
{
  TempFolder folder;
  const std::string directory = folder.File("run/0_A1/1/1SLin");
  const std::vector<int32_t> values = ramp(200);
  XmassSpectrumFiles files = TofSpectrum(values);
  files.acqus[7] = "ML3= -0.797224";
  WriteXmassSpectrum(directory, files);
  auto intf = createIntf();
  open(*intf, directory);
  const raxoeng::DsSpectrumPtr spectrum = intf->callGetRawSpectrum(1, EventSocketPtr());
  ASSERT_EQ(values.size() - 1, spectrum->points->size());
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    EXPECT_EQ(double(values[i]), (*spectrum->points)[i].intensity) << i;
    if (i > 0) EXPECT_GT((*spectrum->points)[i].mz, (*spectrum->points)[i - 1].mz) << i;
  }
  raxoeng::RawSpecInfo info;
  intf->callGetRawSpecInfo(1, info);
  EXPECT_EQ(int32_t(values.size() - 1), info.pointCount);
}

TEST(XmassEndToEnd, FastSegmentsAreFragmentScans)
{
  TempFolder folder;
  for (const char* name : {"1SRef", "2SRef", "10SRef"}) {
    XmassSpectrumFiles files = TofSpectrum(ramp(50));
    files.sptype = "psd";
    files.acqus.erase(files.acqus.begin() + 8);  // the "SPType= 0" of a plain spectrum
    files.acqus.insert(files.acqus.end(), {"SPType= 3", "RefFull= 20", "Urefl= 18", "Parent= 1500.25"});
    WriteXmassSpectrum(folder.File(std::string("fast/1/") + name), files);
  }
  auto intf = createIntf();
  const raxoeng::ScanTable table = open(*intf, folder.File("fast/1/2SRef"));
  ASSERT_EQ(3u, table->size());
  for (const raxoeng::ScanHeader& scan : *table) {
    EXPECT_EQ(2, scan.scanType.msLevel);
    EXPECT_EQ(1, scan.precursorCharge);
    EXPECT_EQ(1500.25, scan.precursorMz);
  }
}

// A spectrum folder whose acqus gives no usable polarity is read as positive ions, with one
// warning that names the missing entry; the polarity a folder does give is kept ("POLARI= 1"
// positive, "0" negative). A scan of unknown polarity is no valid scan: such folders gave no
// peak list at all.
TEST(XmassEndToEnd, FolderWithoutPolarityIsReadAsPositiveWithAWarning)
{
  struct Case {
    const char* entry;  // nullptr: no POLARI line
    int32_t polarity;
    bool warned;
  };
  const std::vector<Case> cases = {
      {nullptr, raxoeng::raxoIonPolarityPos, true}, {"POLARI= ", raxoeng::raxoIonPolarityPos, true},
      {"POLARI= 2", raxoeng::raxoIonPolarityPos, true}, {"POLARI= 1", raxoeng::raxoIonPolarityPos, false},
      {"POLARI= 0", raxoeng::raxoIonPolarityNeg, false}};
  for (const Case& c : cases) {
    TempFolder folder;
    XmassSpectrumFiles files = TofSpectrum(ramp(200));
    if (c.entry != nullptr) files.acqus.push_back(c.entry);
    const std::string directory = folder.File("run/0_A1/1/1SLin");
    WriteXmassSpectrum(directory, files);
    auto intf = createIntf();
    PAL::RecordingEventHandler handler;
    const raxoeng::ScanTable table =
        intf->callOpen(PAL::fromUtf8(directory), 1, raxoeng::OpenParams(), handler.socket(), raxoeng::ProgressPtr());
    const std::string name = c.entry != nullptr ? c.entry : "no POLARI";
    ASSERT_EQ(1u, table->size()) << name;
    EXPECT_EQ(c.polarity, (*table)[0].scanType.ionPolarity) << name;
    EXPECT_TRUE((*table)[0].scanType.isComplete()) << name;
    std::vector<std::vector<std::wstring>> warnings;
    for (const auto& event : handler.events()) {
      const auto* log = dynamic_cast<const PAL::LogEvent*>(event.get());
      if (log != nullptr && log->message().id() == 0x8C024269u) {
        EXPECT_EQ(PAL::LogEvent::kWarning, log->level()) << name;
        warnings.push_back(log->message().arguments());
      }
    }
    ASSERT_EQ(c.warned ? 1u : 0u, warnings.size()) << name;
    if (c.warned) {
      EXPECT_EQ(L"1", warnings[0][0]) << name;
      EXPECT_NE(std::wstring::npos, warnings[0][1].find(L"1SLin")) << name;
    }
  }
}

TEST(XmassEndToEnd, IcrNeedsAScanType)
{
  TempFolder folder;
  XmassSpectrumFiles files;
  files.sptype = "icr";
  files.acqus = {"MODE= 0", "Calmet= 0", "FR_low= 0", "SW_h= 100", "ML1= 1e8", "ML2= 0", "ML3= 0"};
  files.procs = {"SI= 8", "BYTORDP= 0", "NC_proc= 0"};
  files.proc = {"TILT= no"};
  files.fid = {0};
  files.processed = std::vector<int32_t>(8, 1);
  WriteXmassSpectrum(folder.File("icr"), files);
  auto intf = createIntf();
  uint32_t hresult = 0;
  try {
    open(*intf, folder.File("icr"));
  } catch (const PAL::AppError& e) {
    hresult = static_cast<uint32_t>(e.hresult());
  }
  EXPECT_EQ(0x8004080Au, hresult);
}

// Hostile XMASS spectrum directories through the plug-in: each is refused with the plug-in's
// AppError (at the open or at the spectrum), never with another exception, a hang, an
// allocation the file cannot justify or values that are not finite.
TEST(XmassEndToEnd, HostileInputsAreRefusedWithTheReadersError)
{
  const auto entries = [](std::vector<std::string> added) {
    return [added](XmassSpectrumFiles& files) { files.acqus.insert(files.acqus.end(), added.begin(), added.end()); };
  };
  const auto replaced = [](size_t at, std::string entry) {
    return [at, entry](XmassSpectrumFiles& files) { files.acqus[at] = entry; };
  };
  const auto none = [](XmassSpectrumFiles&) {};
  const auto fifo = [](const char* name) {
    return [name](const std::string& directory) {
      ::unlink((directory + "/" + name).c_str());
      ASSERT_EQ(0, ::mkfifo((directory + "/" + name).c_str(), 0600));
    };
  };
  const auto folderAt = [](const char* name) {
    return [name](const std::string& directory) {
      ::unlink((directory + "/" + name).c_str());
      ASSERT_EQ(0, ::mkdir((directory + "/" + name).c_str(), 0700));
    };
  };
  const auto untouched = [](const std::string&) {};
  const std::vector<std::string> hpc = {"HPCal= (0..1)\n0.01 0.001", "Hpcgc2= 0", "Hpcgc0= 0", "HPClBLo= 100",
                                        "HPClBHi= 4000", "HPClUse= yes"};
  const auto withHpc = [&](const std::string& order) {
    std::vector<std::string> added = hpc;
    added.push_back("HPClOrd= " + order);
    return added;
  };
  const struct {
    const char* name;
    std::function<void(XmassSpectrumFiles&)> edit;
    std::function<void(const std::string&)> onDisk;
  } cases[] = {
      {"scale exponent past the doubles", replaced(1, "NC= 5000"), untouched},
      {"scale exponent one past the last finite", replaced(1, "NC= 993"), untouched},
      {"high-precision order of 2e9", entries(withHpc("2000000000")), untouched},
      {"high-precision order of 1e7", entries(withHpc("10000000")), untouched},
      {"point count past the fid", replaced(0, "TD= 100000000"), untouched},
      {"damaged stored calibrator", entries({"NTBCal= <V1.0CCalibrator 4 1 V3.0CLinear>"}), untouched},
      {"acqus is a named pipe", none, fifo("acqus")},
      {"procs is a folder", none, folderAt("pdata/1/procs")},
      {"acqus is a folder", none, folderAt("acqus")},
      {"fid is a named pipe", none, fifo("fid")},
      {"sptype is a named pipe", none, fifo("sptype")},
      {"procs is a named pipe", none, fifo("pdata/1/procs")},
  };
  int n = 0;
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string directory = folder.File("run" + std::to_string(n++) + "/1/1SLin");
    XmassSpectrumFiles files = TofSpectrum(ramp(50));
    c.edit(files);
    WriteXmassSpectrum(directory, files);
    c.onDisk(directory);
    bool refused = false;
    try {
      auto intf = createIntf();
      const raxoeng::ScanTable table = open(*intf, directory);
      for (const raxoeng::ScanHeader& scan : *table) {
        EXPECT_TRUE(std::isfinite(scan.intensity)) << c.name;
        PAL::RecordingEventHandler handler;
        const raxoeng::DsSpectrumPtr spectrum = intf->callGetRawSpectrum(scan.id, handler.socket());
        for (const auto& point : *spectrum->points) {
          EXPECT_TRUE(std::isfinite(point.mz) && std::isfinite(point.intensity)) << c.name;
        }
      }
    } catch (const PAL::AppError&) {
      refused = true;
    } catch (const std::exception& error) {
      ADD_FAILURE() << c.name << ": " << typeid(error).name() << " " << error.what();
    }
    EXPECT_TRUE(refused) << c.name;
  }
}
