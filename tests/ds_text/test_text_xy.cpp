/*
 * Drives the text data source through the engine's interface: tests write small files, open them
 * as one scan and check the points, header, warnings or error codes that come back. The fixture
 * gives every test its own folder and source object, and its recording handler goes into the open,
 * so warnings and progress can be read back afterwards. Errors come as a thrown PAL::AppError,
 * which failureOf turns into values to compare. A source that is open refuses a second open, so
 * tests that loop over cases replace the object before each one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <functional>
#include <memory>
#include <string>

#include "ds/datasource_intf_factory.h"
#include "eng/datasource_params.h"
#include "eng/dsi_factory_mgr.h"
#include "pal/app_error.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "pal/progress.h"
#include "pal/recording_event_handler.h"
#include "test_folder.h"

using raxoeng::DataSourceIntf;
using raxoeng::DsPoint;

namespace {

// An hresult of 0 means that the action threw no PAL::AppError, so success can stand in the same
// tables of cases as the errors.
struct Failure {
    uint32_t hresult = 0;
    std::vector<std::wstring> arguments;
};

// Only PAL::AppError is caught. Any other exception passes through to the test framework, which
// reports it as a failure of the test.
Failure failureOf(const std::function<void()>& action) {
    Failure failure;
    try {
        action();
    } catch (const PAL::AppError& e) {
        failure.hresult = static_cast<uint32_t>(e.hresult());
        failure.arguments = e.message().arguments();
    }
    return failure;
}

class TextXyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep the folders of tests that run at the same time
        // apart.
        folder = std::string(HALVORN_TEST_TMP) + "/text_xy_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(HALVORN_TEST_TMP, 0755);
        ::mkdir(folder.c_str(), 0755);
        TestFolderSweeper::removeAtTestEnd(folder);
        factory = raxoeng::DsiFactoryMgr::instance()->getFactory(0, raxoeng::EventSocketPtr());
        intf.reset(factory->createIntf());
    }

    std::wstring writeFile(const std::string& content) {
        const std::string path = folder + "/data.txt";
        // Binary mode keeps "\r\n" as the test wrote it. The temporary stream closes at the end of
        // the statement, so the content is in the file before a source opens it. A second call in
        // one test replaces the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return PAL::fromUtf8(path);
    }

    // A precursor of 0 is left unset, not set to zero. So params(2, true) asks for level 2 without
    // a precursor, which the open refuses.
    static raxoeng::OpenParams params(int16_t level, bool centroided, double precursor = 0.0) {
        raxoeng::DataSourceParams p;
        p.setScanType(raxoeng::ScanType(0, level, 0));
        p.setCentroided(centroided);
        if (precursor > 0) p.setPrecursorMz(precursor);
        return p.openParams();
    }

    // The handler's socket goes into the open, which is what lets warningLines find the warnings
    // of this read.
    raxoeng::ScanTable openText(const std::string& content, const raxoeng::OpenParams& p) {
        return intf->callOpen(writeFile(content), 1, p, handler.socket(), raxoeng::ProgressPtr());
    }

    // Returns a copy, so the points stay valid after the spectrum or the source is gone.
    std::vector<DsPoint> points() { return *intf->callGetRawSpectrum(1, raxoeng::EventSocketPtr())->points; }

    // Collects the line numbers named by the warnings about unreadable lines, in the order they
    // were logged. Events with another message id are passed over.
    std::vector<uint32_t> warningLines() {
        std::vector<uint32_t> lines;
        for (const auto& event : handler.events()) {
            const auto* log = static_cast<const PAL::LogEvent*>(event.get());
            if (log->message().id() != 0x8C023E80) continue;
            EXPECT_EQ(log->level(), 2);
            // The message's first argument is the line number as text, counted from 1: an
            // unreadable third line gives 3.
            lines.push_back(std::stoul(log->message().arguments().at(0)));
        }
        return lines;
    }

    std::string folder;
    raxoeng::DataSourceIntfFactory* factory = nullptr;
    std::unique_ptr<DataSourceIntf> intf;
    PAL::RecordingEventHandler handler;
};

// Keeps the order of the points, so a comparison with the result also checks the sorting.
std::vector<double> mzOf(const std::vector<DsPoint>& points) {
    std::vector<double> mz;
    for (const auto& p : points) mz.push_back(p.mz);
    return mz;
}

}  // namespace

// Tabs, a blank before "\r\n" and a word after the second number are all accepted without a
// warning.
TEST_F(TextXyTest, ReadsOneScanOfPointsWithBlanksAndTrailingWords) {
    const auto table = openText("100 10\n\t200 20 \r\n300 30 word\n", params(1, true));
    ASSERT_EQ(table->size(), 1u);
    const raxoeng::ScanHeader& scan = table->front();
    EXPECT_EQ(scan.id, 1u);
    EXPECT_EQ(scan.scanType, raxoeng::ScanType(0, 1, 0));
    EXPECT_EQ(scan.label.kind, -1);
    EXPECT_EQ(scan.precursorId, raxoeng::kUnknownScanId);
    EXPECT_EQ(scan.precursorCharge, raxoeng::kUnknownCharge);
    const auto read = points();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].mz, 200.0);
    EXPECT_EQ(read[1].intensity, 20.0);
    EXPECT_TRUE(warningLines().empty());
    EXPECT_TRUE(intf->callIsCentroided());
    EXPECT_EQ(intf->callGetExperimentType(), 0);
    EXPECT_EQ(intf->callGetTICStyle(), 1);
    EXPECT_EQ(intf->callGetRawSpectrum(1, raxoeng::EventSocketPtr())->formatCode, 0);
    raxoeng::RawSpecInfo info;
    // The table holds scan 1 only, yet id 7 gets the same answer: the source does not look the id
    // up. The comparison of addresses below also requires one kept spectrum instead of a new one
    // for each call.
    intf->callGetRawSpecInfo(7, info);
    EXPECT_EQ(info.pointCount, 3);
    EXPECT_TRUE(info.centroided);
    EXPECT_EQ(intf->callGetRawSpectrum(7, raxoeng::EventSocketPtr()).get(),
              intf->callGetRawSpectrum(1, raxoeng::EventSocketPtr()).get());
}

TEST_F(TextXyTest, AnUnreadableLineEndsTheDataWithAWarning) {
    const struct {
        std::string content;
        std::vector<double> mz;
        std::vector<uint32_t> warnings;
    } cases[] = {
        {"100 10\n200 20\n400,40\n500 50\n", {100, 200}, {3}},
        {"\n   \n100 10\n200 20\n", {100, 200}, {}},
        {"\n\n100 10\nabc\n", {100}, {4}},
        {"100 10\n\n300 30\n", {100}, {2}},
        {"100 10\n200\n", {100}, {2}},
        {"100 10\n200 1e\n", {100}, {2}},
        {"1e2 +5\n-2.5 .5E1\n", {-2.5, 100}, {}},
        {"100 10\n200 inf\n", {100}, {2}},
        {"100 10\n200 1e999\n", {100}, {2}},
        {"100 10\n1" + std::string(400, '0') + "e-50 1\n", {100}, {2}},  // still too large
        {"100 1e-400\n5e-331 20\n0." + std::string(400, '0') + "1 30\n", {0, 0, 100}, {}},
        {"100 10\n2\x00" "00 20\n300 30", {100}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        intf.reset(factory->createIntf());
        // Without this, the warnings of earlier cases would be counted again for this one.
        handler.clear();
        openText(c.content, params(1, false));
        EXPECT_EQ(mzOf(points()), c.mz);
        EXPECT_EQ(warningLines(), c.warnings);
    }
}

// A number too small for a double is zero of its sign, as a stream extraction reads it; the
// data go on after it.
TEST_F(TextXyTest, NumbersTooSmallForADoubleReadAsSignedZero) {
    // The smallest double above zero is about 4.9e-324. The value -2.4e-324 is just under half of
    // that and so rounds to zero, and the third exponent is too long for any built-in integer
    // type.
    openText("100 1e-400\n200 -2.4e-324\n300 -1e-99999999999999999999\n400 40\n", params(1, true));
    const auto read = points();
    ASSERT_EQ(read.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i].intensity, 0.0);
        // Since -0.0 == 0.0 holds, only the sign bit tells the two zeros apart. The first value is
        // positive, the next two are negative.
        EXPECT_EQ(std::signbit(read[i].intensity), i > 0);
    }
    EXPECT_EQ(read[3].intensity, 40.0);
    EXPECT_TRUE(warningLines().empty());
}

// The last line has no line break and must still give its point.
TEST_F(TextXyTest, PointsInDescendingOrderComeBackSorted) {
    openText("300 3\n100 1\n200 2", params(1, false));
    EXPECT_EQ(mzOf(points()), (std::vector<double>{100, 200, 300}));
    const auto spectrum = intf->callGetRawSpectrum(1, raxoeng::EventSocketPtr());
    // The spectrum opened as centroided in the first test has format code 0; this one, opened as
    // not centroided, has 3.
    EXPECT_EQ(spectrum->formatCode, 3);
    EXPECT_EQ(spectrum->profileState, 0);
    EXPECT_FALSE(intf->callIsCentroided());
}

// An unreadable line before any point fails the open and names the line, whereas after a point it
// only warns. A file that is empty or holds nothing but blanks is no error: it opens with no
// points.
TEST_F(TextXyTest, FilesThatCannotServeFailWithTheirOwnErrors) {
    const struct {
        std::string content;
        uint32_t hresult;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {"letters only\n100 10\n", 0x80040806, {L"1"}},
        {"\n\nx 1\n", 0x80040806, {L"3"}},
        {std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00", 10), 0x80040806, {L"1"}},
        {"", 0, {}},
        {"\n \r\n\t\n", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        intf.reset(factory->createIntf());
        const Failure failure = failureOf([&] { openText(c.content, params(1, true)); });
        EXPECT_EQ(failure.hresult, c.hresult);
        EXPECT_EQ(failure.arguments, c.arguments);
        if (c.hresult == 0) {
            EXPECT_TRUE(points().empty());
        }
    }
}

// A device is no data file either (reading /dev/zero would never end).
TEST_F(TextXyTest, MissingFileFolderAndDeviceFailToOpen) {
    const std::wstring missing = PAL::fromUtf8(folder + "/missing.txt");
    const std::pair<std::wstring, std::wstring> cases[] = {
        {missing, L"The file does not exist"},
        {PAL::fromUtf8(folder), L"The path is a folder, not a file"},
        {L"/dev/null", L"The path is not a regular file"},
    };
    for (const auto& [path, cause] : cases) {
        intf.reset(factory->createIntf());
        const Failure failure = failureOf([&] { intf->callOpen(path, 1, params(1, true), {}, {}); });
        EXPECT_EQ(failure.hresult, 0x80040802u);
        EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{path, cause}));
        // The failed open leaves the object unopened, so a later call gives the "not open" code
        // and not the open's own error.
        EXPECT_EQ(failureOf([&] { intf->callGetSampleCount(); }).hresult, 0x80040801u);
    }
}

// Opening a pipe fails at once instead of waiting for a writer. Should the open wait, the
// test gives the pipe a writer after a time limit, which lets the open go on, and fails.
TEST_F(TextXyTest, PipeFailsToOpenWithoutWaitingForAWriter) {
    const std::string pipe = folder + "/pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The open runs on a thread of its own, so that this one can stop waiting for it after the
    // time limit.
    auto opening = std::async(std::launch::async, [&] {
        return failureOf([&] { intf->callOpen(PAL::fromUtf8(pipe), 1, params(1, true), {}, {}); });
    });
    const bool waited = opening.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
    if (waited) ::close(::open(pipe.c_str(), O_WRONLY));  // a writer that leaves at once: end of data
    EXPECT_FALSE(waited);
    EXPECT_EQ(opening.get().hresult, 0x80040802u);
}

// The four refused opens use one object. None of them leaves it open, or the good open after them
// would be refused too.
TEST_F(TextXyTest, OpenParametersAreCheckedInOrder) {
    const std::wstring path = writeFile("100 10\n");
    raxoeng::OpenParams none;
    EXPECT_EQ(failureOf([&] { intf->callOpen(path, 1, none, {}, {}); }).hresult, 0x8004080Au);
    raxoeng::OpenParams level2 = params(2, true);
    EXPECT_EQ(failureOf([&] { intf->callOpen(path, 1, level2, {}, {}); }).hresult, 0x8004080Cu);
    // Replacing the flags drops the centroided flag, and level 1 needs no precursor, so the
    // missing centroided choice is the only thing left to refuse.
    raxoeng::OpenParams noCentroided = level2;
    noCentroided.flags = raxoeng::OpenParams::kScanTypeSet;
    noCentroided.scanType = raxoeng::ScanType(0, 1, 0);
    EXPECT_EQ(failureOf([&] { intf->callOpen(path, 1, noCentroided, {}, {}); }).hresult, 0x8004080Fu);
    EXPECT_EQ(failureOf([&] { intf->callOpen(path, 2, params(1, true), {}, {}); }).hresult, 0x80040804u);

    // The same level 2 that was refused above passes once it has a precursor.
    const auto table = intf->callOpen(path, 1, params(2, true, 500.25), {}, {});
    EXPECT_EQ(table->front().precursorMz, 500.25);
    EXPECT_EQ(intf->callGetExperimentType(), 2);
    EXPECT_EQ(failureOf([&] { intf->callOpen(path, 1, params(1, true), {}, {}); }).hresult, 0x80040800u);
    EXPECT_EQ(failureOf([&] { intf->callOpenForBrowse(path, 1, {}); }).hresult, 0x80040800u);
    EXPECT_EQ(points().size(), 1u);  // a refused open leaves the object fully open
}

// After a browse open, the calls that need the points fail with the code of an object that is not
// open, while the sample count and header are served.
TEST_F(TextXyTest, BrowseOpenServesHeaderButNoSpectra) {
    const std::wstring path = writeFile("100 10\n");
    intf->callOpenForBrowse(path, 1, {});
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    EXPECT_TRUE(intf->callIsDataAcquisitionComplete());
    const raxoeng::HeaderInfo header = intf->callGetHeaderInfo();
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header.find(0)->second, path);
    EXPECT_EQ(failureOf([&] { intf->callIsCentroided(); }).hresult, 0x80040801u);
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(1, {}); }).hresult, 0x80040801u);
}

TEST_F(TextXyTest, ALineWithoutBreaksIsBoundedAndStillRead) {
    std::string content = "100 10 ";
    content.append(3 * 1024 * 1024, 'z');
    content += "\n200 20\n";
    openText(content, params(1, true));
    EXPECT_EQ(mzOf(points()), (std::vector<double>{100, 200}));
}

TEST_F(TextXyTest, ReadingShowsAnUnknownPercentageUnderTheCallersProgress) {
    const std::wstring path = writeFile("100 10\n200 20\n");
    {
        // The inner block releases the caller's progress before the percentages are read, so
        // whatever it reports on ending is in the list.
        const raxoeng::ProgressPtr root(new PAL::Progress(1, PAL::Message(), handler.socket(), 10, 10));
        intf->callOpen(path, 1, params(1, true), handler.socket(), root);
    }
    EXPECT_EQ(handler.progressPercents(), (std::vector<int16_t>{0, -1, 0, 0}));
}
