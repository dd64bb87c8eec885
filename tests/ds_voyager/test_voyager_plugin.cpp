#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app_failure.h"
#include "ds/datasource_intf_factory.h"
#include "limited_child.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "platform/com/runtime.h"
#include "t2d_fixture.h"
#include "test_folder.h"

using raxoeng::DataSourceIntf;
using raxoeng::EventSocketPtr;
using raxoeng::OpenParams;
using raxoeng::ProgressPtr;

namespace {

// A flag tells that its field counts, so a precursor or charge of 0 leaves the field unset. The
// charge is tested against 0 and not for being positive, which lets negative charges through.
OpenParams params(int16_t level, double precursor = 0.0, int16_t charge = 0) {
    OpenParams p;
    p.flags = OpenParams::kScanTypeSet;
    p.scanType.scanClass = 0;
    p.scanType.msLevel = level;
    p.scanType.ionPolarity = 0;
    if (precursor > 0) {
        p.flags |= OpenParams::kPrecursorMzSet;
        p.precursorMz = precursor;
    }
    if (charge != 0) {
        p.flags |= OpenParams::kPrecursorChargeSet;
        p.precursorCharge = charge;
    }
    return p;
}

// The number of descriptors this process holds open.
std::size_t openDescriptors() {
    std::size_t count = 0;
    // The descriptor that the iteration itself opens is in the count as well. It adds the same
    // amount to each call, so only the difference of two counts means something.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Class, MS level and polarity of a scan type.
std::vector<int> typeOf(const raxoeng::ScanType& type) { return {type.scanClass, type.msLevel, type.ionPolarity}; }

using Export = raxoeng::DataSourceIntfFactoryExport;

class VoyagerPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeTestFolderWithRegistry("voyager");
        // S_FALSE, for a thread already initialised, is positive and counts as success; it too
        // needs the CoUninitialize in TearDown.
        ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
        // RTLD_NOW resolves the plugin's undefined symbols at once, so a missing one fails here
        // with dlerror's text and not in the middle of a test. The handle is not closed, which
        // keeps the code mapped while objects from it live.
        void* plugin = ::dlopen(VOYAGER_PLUGIN, RTLD_NOW);
        ASSERT_NE(plugin, nullptr) << ::dlerror();
        const auto exported =
            reinterpret_cast<Export>(::dlsym(plugin, raxoeng::exportSymbolName("ds_voyager_get_intf_factory").c_str()));
        ASSERT_NE(exported, nullptr);
        factory = exported(raxoeng::kInterfaceVersion, EventSocketPtr());
        ASSERT_NE(factory, nullptr);
        intf.reset(factory->createIntf());
    }
    void TearDown() override {
        // The interface can hold a document of the COM server open, so it goes before COM is shut
        // down.
        intf.reset();
        CoUninitialize();
    }

    // Registers the stand-in server; `declare` tells whether its type library names SpectrumType.
    void registerServer(bool declare) {
        server = ::dlopen(FAKE_DATA_EXPLORER, RTLD_NOW);
        ASSERT_NE(server, nullptr);
        auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(server, "DllRegisterServer"));
        ASSERT_EQ(reg(), S_OK);
        reinterpret_cast<void (*)(bool)>(::dlsym(server, "FakeDataExplorerDeclareSpectrumType"))(declare);
    }
    int openDocuments() { return reinterpret_cast<int (*)()>(::dlsym(server, "FakeDataExplorerOpenDocuments"))(); }

    // Data Explorer files carry their settings well before their end; the padding keeps the
    // settings of these small files inside the scanned range.
    std::wstring writeText(const std::string& name, const std::string& content, bool pad = true) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content << (pad ? std::string(40, '\n') : "");
        // fileNameToWide and not fromUtf8, because a name may hold bytes that are no valid UTF-8.
        return PAL::fileNameToWide(path);
    }
    std::wstring writeT2d(const std::string& name, const t2dtest::T2dSpec& spec) {
        const std::string path = folder + "/" + name;
        t2dtest::writeFile(path, t2dtest::buildT2d(spec));
        return PAL::fileNameToWide(path);
    }
    // Events of the open go to handler, while spectrum below passes an empty socket, so the
    // handler's log shows only what opens reported.
    raxoeng::ScanTable open(const std::wstring& path, const OpenParams& p = OpenParams()) {
        return intf->callOpen(path, 1, p, handler.socket(), ProgressPtr());
    }
    raxoeng::DsSpectrumPtr spectrum(uint32_t id = 1) { return intf->callGetRawSpectrum(id, EventSocketPtr()); }

    std::string folder;
    raxoeng::DataSourceIntfFactory* factory = nullptr;
    std::unique_ptr<DataSourceIntf> intf;
    PAL::RecordingEventHandler handler;
    void* server = nullptr;
};

}  // namespace

TEST_F(VoyagerPluginTest, T2dFilesOfEitherCaseUseTheOwnReader) {
    for (const char* name : {"run.T2D", "run.t2d"}) {
        intf.reset(factory->createIntf());
        t2dtest::T2dSpec spec;
        spec.firstTime = 1.0;
        const auto table = open(writeT2d(name, spec));
        ASSERT_EQ(table->size(), 1u) << name;
        const raxoeng::ScanHeader& scan = table->front();
        EXPECT_EQ(scan.id, 1u);
        EXPECT_EQ(typeOf(scan.scanType), (std::vector<int>{0, 1, 0}));
        EXPECT_EQ(scan.intensity, 1234.5);
        EXPECT_EQ(scan.precursorCharge, raxoeng::kUnknownCharge);
        EXPECT_EQ(scan.precursorId, raxoeng::kUnknownScanId);
        // The id does not select anything for this T2D file: 7 and 1 give the very same object,
        // not just equal points.
        const auto read = spectrum(7);
        EXPECT_EQ(read.get(), spectrum(1).get());
        ASSERT_EQ(read->points->size(), 3u);
        EXPECT_DOUBLE_EQ(read->points->at(0).mz, 4.0);
        EXPECT_EQ(read->points->at(0).intensity, 10.0);
        EXPECT_EQ(read->formatCode, 2);
        EXPECT_EQ(read->profileState, 0);
        EXPECT_FALSE(intf->callIsCentroided());
        EXPECT_EQ(intf->callGetExperimentType(), 0);
        EXPECT_EQ(intf->callGetTICStyle(), 1);
        raxoeng::RawSpecInfo info;
        intf->callGetRawSpecInfo(1, info);
        EXPECT_EQ(info.pointCount, 3);
    }
}

// Files named in Latin-1 in a folder so named (names Linux allows, no UTF-8) are read by their
// bytes: a T2D file opens, and a Data Explorer file is read for its settings (and then needs
// Data Explorer, as under any name).
TEST_F(VoyagerPluginTest, FilesOfAnyNameAreRead) {
    // A hex escape takes in as many hex digits as follow, so \xE9 must stand before a character
    // such as t, a slash or a dot; a digit or a letter from a to f would change the byte. E9
    // followed by t is not valid UTF-8.
    ASSERT_EQ(::mkdir((folder + "/dossier-\xE9t\xE9").c_str(), 0700), 0);
    const auto table = open(writeT2d("dossier-\xE9t\xE9/caf\xE9.t2d", t2dtest::T2dSpec()));
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ(spectrum(1)->points->size(), 3u);
    intf.reset(factory->createIntf());
    EXPECT_EQ(failureOf([&] { open(writeText("dossier-\xE9t\xE9/caf\xE9.dat", "InstrumentMode=Reflector\n")); })
                  .arguments.at(1),
              L"File cannot be opened unless Data Explorer is installed");
}

TEST_F(VoyagerPluginTest, ModeFollowsTheExtension) {
    EXPECT_EQ(failureOf([&] { open(writeText("run.dat", "InstrumentMode=Reflector\n")); }).arguments.at(1),
              L"File cannot be opened unless Data Explorer is installed");
    EXPECT_EQ(handler.logMessageIds().back(), 0x4C032EE2u);
    intf.reset(factory->createIntf());
    EXPECT_EQ(failureOf([&] { open(writeText("noextension", "InstrumentMode=Linear\n")); }).arguments.at(1),
              L"File cannot be opened unless Data Explorer is installed");
}

TEST_F(VoyagerPluginTest, T2dMsMsReportsTheCalibrationPrecursor) {
    t2dtest::T2dSpec spec;
    spec.instrumentMode = 3;
    spec.calibrationType = 3;
    spec.calA = 4;
    spec.calC = 4;
    const auto table = open(writeT2d("msms.t2d", spec));
    EXPECT_EQ(typeOf(table->front().scanType), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(table->front().precursorMz, 4.0);
    EXPECT_EQ(intf->callGetExperimentType(), 2);
}

TEST_F(VoyagerPluginTest, T2dTakesNoOpenParameters) {
    OpenParams p;
    p.flags = OpenParams::kCentroidedSet;
    const Failure failure = failureOf([&] { open(writeT2d("run.t2d", t2dtest::T2dSpec()), p); });
    EXPECT_EQ(failure.hresult, 0x8004081Bu);
}

TEST_F(VoyagerPluginTest, BrowsedT2dGivesHeaderButNoSpectrum) {
    t2dtest::T2dSpec spec;
    // Days since 30 December 1899 with the time as a fraction: 45000 is 2023-03-15 and .5 is noon.
    spec.acquisitionDate = 45000.5;
    intf->callOpenForBrowse(writeT2d("browse.t2d", spec), 1, EventSocketPtr());
    const auto header = intf->callGetHeaderInfo();
    EXPECT_EQ(header.find(0)->second, L"browse.t2d");
    EXPECT_EQ(header.find(6)->second, L"4711");
    EXPECT_EQ(header.find(7)->second, L"Reflector");
    EXPECT_EQ(header.find(3)->second, L"2023-03-15 12:00:00");
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    EXPECT_EQ(failureOf([&] { spectrum(); }).hresult, 0x80040801u);
    EXPECT_EQ(failureOf([&] { intf->callOpenForBrowse(writeT2d("x.t2d", spec), 1, EventSocketPtr()); }).hresult,
              0x80040800u);
    EXPECT_EQ(intf->callGetHeaderInfo().find(0)->second, L"browse.t2d");
}

TEST_F(VoyagerPluginTest, DamagedT2dFailsTheOpenWithTheReaderText) {
    t2dtest::T2dSpec spec;
    spec.badIndexCrc = true;
    const Failure failure = failureOf([&] { open(writeT2d("bad.t2d", spec)); });
    EXPECT_EQ(failure.hresult, 0x80040802u);
    EXPECT_EQ(failure.arguments.at(1), L"Not a t2d data file");
}

TEST_F(VoyagerPluginTest, PsdDocumentGivesMsMsWithItsParentMass) {
    registerServer(false);
    const auto table = open(writeText("psd.dat",
                                      "header\r\nInstrumentMode=PSD\r\nPSDParentIonMass=1234.5\r\n"
                                      "fake.points=100:1,200:2\nfake.polarity=2\n"));
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ(typeOf(table->front().scanType), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(table->front().precursorMz, 1234.5);
    EXPECT_EQ(intf->callGetExperimentType(), 2);
    const auto read = spectrum();
    EXPECT_EQ(read->formatCode, 2);
    EXPECT_EQ(read->profileState, 1);
    ASSERT_EQ(read->points->size(), 2u);
    EXPECT_EQ(read->points->at(1).mz, 200.0);
    EXPECT_EQ(read->points->at(1).intensity, 2.0);
    // The document stays open as long as the interface lives and is closed when the interface
    // goes.
    EXPECT_EQ(openDocuments(), 1);
    intf.reset();
    EXPECT_EQ(openDocuments(), 0);
}

// Settings conflict by value and not by being repeated: two different modes or the masses 1 and 2
// fail, while 5 and 5.0 are the same number and pass.
TEST_F(VoyagerPluginTest, ConflictingSettingsFail) {
    registerServer(false);
    EXPECT_EQ(failureOf([&] { open(writeText("a.dat", "InstrumentMode=PSD\nInstrumentMode=Reflector\n")); }).assertion,
              L"Conflicting InstrumentMode values");
    intf.reset(factory->createIntf());
    EXPECT_EQ(failureOf([&] {
                  open(writeText("b.dat", "InstrumentMode=PSD\nPSDParentIonMass=1\nPSDParentIonMass=2\n"));
              }).assertion,
              L"Conflicting PSDParentIonMass values");
    intf.reset(factory->createIntf());
    // Repeating the same value is no conflict.
    EXPECT_NO_THROW(open(writeText("c.dat", "InstrumentMode=PSD\nPSDParentIonMass=5\nInstrumentMode=PSD\n"
                                            "PSDParentIonMass=5.0\nfake.points=1:1\n")));
}

// The steps build on each other, so their order must stay. Without a scan type the first open
// fails even though the server declares SpectrumType; an open that is given one succeeds, and
// after it a new interface from the same factory opens without it.
TEST_F(VoyagerPluginTest, FirstOpenWithoutModeNeedsAScanType) {
    registerServer(true);
    EXPECT_EQ(failureOf([&] { open(writeText("plain.dat", "fake.points=1:1\n")); }).hresult, 0x8004080Au);
    intf.reset(factory->createIntf());
    // Level 1 goes in, so the level 2 in the result can only come from the document's spectrum
    // type 4, and the precursor likewise comes from the document.
    const auto table = open(writeText("plain2.dat", "fake.points=1:1\nfake.spectrumType=4\nfake.precursor=512.5\n"),
                            params(1));
    // The server declares SpectrumType, so the scan type comes from the spectrum.
    EXPECT_EQ(typeOf(table->front().scanType), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(table->front().precursorMz, 512.5);
    // From now on the scan type is not needed in the parameters.
    intf.reset(factory->createIntf());
    const auto next = open(writeText("plain3.dat", "fake.points=1:1\nfake.spectrumType=3\nfake.precursor=600\n"));
    EXPECT_EQ(typeOf(next->front().scanType), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(spectrum()->profileState, 1);
}

TEST_F(VoyagerPluginTest, ParametersFillTheGapsOfTheDocument) {
    registerServer(false);
    // The server does not declare SpectrumType here and the text gives no mode, so level,
    // precursor and charge come from the parameters. The polarity still comes from the document,
    // and its 7 is turned into -1.
    const auto table = open(writeText("p.dat", "fake.points=1:1\nfake.polarity=7\n"), params(2, 700.25, 3));
    EXPECT_EQ(table->front().scanType.msLevel, 2);
    EXPECT_EQ(table->front().scanType.ionPolarity, -1);
    EXPECT_EQ(table->front().precursorMz, 700.25);
    EXPECT_EQ(table->front().precursorCharge, 3);
}

TEST_F(VoyagerPluginTest, HeaderComesFromTheDocument) {
    registerServer(false);
    intf->callOpenForBrowse(writeText("h.dat", "fake.name=Sample A\nfake.id=S-1\nfake.comment=none\nfake.vial=12\n"
                                               "fake.rack=R\nfake.instrument=Voyager DE\nfake.lab=Lab 7\n"),
                            1, EventSocketPtr());
    const auto header = intf->callGetHeaderInfo();
    EXPECT_EQ(header.find(0)->second, L"Sample A");
    EXPECT_EQ(header.find(1)->second, L"S-1");
    EXPECT_EQ(header.find(3)->second, L"2024-02-03 04:05:06");
    EXPECT_EQ(header.find(6)->second, L"Voyager DE");
    std::vector<std::wstring> items;
    // Key 8 is stored once per item as name|value, so the loop walks the range of equal keys; find
    // would give a single one. Numbers keep six significant digits, as in 1.23457e+06.
    for (auto it = header.lower_bound(8); it != header.upper_bound(8); ++it) items.push_back(it->second);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Vial Number|12", L"Rack Number|R", L"Sample Type|2",
                                                L"Dilution Factor|10", L"Amount|0.125", L"Injection Volume|1.5",
                                                L"Internal Standard Amount|1.23457e+06", L"Lab Name|Lab 7"}));
}

TEST_F(VoyagerPluginTest, ServerFailuresCarryTheirDescription) {
    registerServer(false);
    const Failure atOpen = failureOf([&] { open(writeText("f.dat", "InstrumentMode=Linear\nfake.fail=open\n")); });
    EXPECT_EQ(atOpen.hresult, 0x80040802u);
    EXPECT_EQ(atOpen.arguments.at(1), L"The document is damaged");
    intf.reset(factory->createIntf());
    // The open succeeds, as the damage shows up only when the points are fetched. The failure then
    // names the id asked for, 5, before the server's text.
    open(writeText("g.dat", "InstrumentMode=Linear\nfake.fail=data\n"));
    const Failure atRead = failureOf([&] { spectrum(5); });
    EXPECT_EQ(atRead.hresult, 0x8004081Cu);
    EXPECT_EQ(atRead.arguments, (std::vector<std::wstring>{L"5", L"The spectrum is damaged"}));
}

TEST_F(VoyagerPluginTest, PointCountBeyondTheArrayIsRefused) {
    registerServer(false);
    // The document claims 100000000 points but its array has two. The open does not fail on the
    // count; fetching the points does, with the same code as a damaged spectrum.
    open(writeText("n.dat", "InstrumentMode=Linear\nfake.points=1:1,2:2\nfake.count=100000000\n"));
    EXPECT_EQ(failureOf([&] { spectrum(); }).hresult, 0x8004081Cu);
}

TEST_F(VoyagerPluginTest, ShortFilesHoldNoSettings) {
    registerServer(false);
    // Unpadded, the 18 bytes of this setting lie outside the scanned range, so the open fails with
    // the same code as for a file that names no mode.
    EXPECT_EQ(failureOf([&] { open(writeText("s.dat", "InstrumentMode=PSD", false)); }).hresult, 0x8004080Au);
    intf.reset(factory->createIntf());
    // The folder "missing" is not created, so writeText writes nothing and the path names no file.
    EXPECT_EQ(failureOf([&] { open(writeText("missing/none.dat", "")); }).hresult, 0x80040802u);
}

// A Data Explorer path that names a folder or a named pipe is refused as a file that cannot be
// opened: a folder without keeping a descriptor open, a pipe without waiting for a writer (its
// open runs in a child under an alarm, so a reader that waits fails the test).
TEST_F(VoyagerPluginTest, PathsThatAreNotRegularFilesAreRefused) {
    const std::string dataFolder = folder + "/d.dat";
    ASSERT_EQ(::mkdir(dataFolder.c_str(), 0755), 0);
    // Taken before the opens; with three rounds, a descriptor left behind in each would show as a
    // difference of 3.
    const std::size_t before = openDescriptors();
    for (int i = 0; i < 3; ++i) {
        intf.reset(factory->createIntf());
        EXPECT_EQ(failureOf([&] { open(PAL::fromUtf8(dataFolder)); }).hresult, 0x80040802u);
    }
    EXPECT_EQ(openDescriptors(), before);

    const std::string pipe = folder + "/p.dat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    intf.reset(factory->createIntf());
    const int result = runWithMemoryLimit(rlim_t(1) << 30, [&] {
        ::alarm(30);
        // The child hands back a number because an EXPECT that fails in it would not reach the
        // test result here.
        return static_cast<int>(failureOf([&] { open(PAL::fromUtf8(pipe)); }).hresult == 0x80040802u ? 0 : 1);
    });
    EXPECT_EQ(result, 0) << "1: not refused as unreadable, -1: still waiting when the alarm came";
}
