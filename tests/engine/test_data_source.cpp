// Data sources and the data-source collection, opened through the probing test plug-in
// (format 1), which journals every call it receives and whether it came under its lock.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "eng/data_source.h"
#include "eng/ds_colln.h"
#include "eng/ds_spec.h"
#include "eng/ds_spec_colln.h"
#include "eng/dsi_factory_mgr.h"
#include "eng/scan_colln.h"
#include "pal/code_cvt.h"
#include "pal/recording_event_handler.h"
#include "scripted_fixture.h"
#include "test_folder.h"

namespace {

using enginetest::appErrorOf;
using enginetest::logged;
using raxoeng::DataSource;
using raxoeng::DataSourceCollection;
using raxoeng::DataSourceSpec;
using scripted::makeScan;

constexpr int32_t kProbeFormat = 1;

// Reads the file afresh on each call, so a result covers what had been written up to that moment.
// A file that can't be opened gives an empty list rather than an error, because the first getline
// already fails.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The data source's own events, leaving out those of the plug-in manager and the scan pool.
std::vector<enginetest::LoggedEvent> openEvents(const PAL::RecordingEventHandler& handler) {
    // Filtering keeps the order in which the events arrived, which the tests compare exactly. An
    // id missing from this list is dropped silently, so a further event of the data source has to
    // be added here before a test can see it.
    std::vector<enginetest::LoggedEvent> own;
    for (const auto& e : logged(handler))
        if (e.id == 0x4C020003 || e.id == 0x4C020004 || e.id == 0x4C020005 || e.id == 0x4C020007 ||
            e.id == 0x4C03004E || e.id == 0x8C02001F)
            own.push_back(e);
    return own;
}

// Reduces openEvents() to the bare ids, for tests that care about the sequence and not about
// levels or arguments.
std::vector<uint32_t> logIds(const PAL::RecordingEventHandler& handler) {
    std::vector<uint32_t> ids;
    for (const auto& e : openEvents(handler)) ids.push_back(e.id);
    return ids;
}

// Gives each test its own folder, its own plug-in manager and its own pair of recording sockets. A
// test writes a scripted source with fixture(), opens it through specFor() or specPtr(), and then
// compares the logged events with the plug-in's journal.
class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep runs that share the temporary directory apart.
        // The parent has to be made before the folder, since mkdir creates one level at a time; a
        // directory that already exists does no harm, as the results are not looked at.
        m_folder = std::string(HALVORN_TEST_TMP) + "/dsm_" + std::to_string(::getpid()) + "_" + info->name();
        ::mkdir(HALVORN_TEST_TMP, 0755);
        ::mkdir(m_folder.c_str(), 0755);
        TestFolderSweeper::removeAtTestEnd(m_folder);
        // setInstance hands back the manager it replaces. It is kept in m_previous so that
        // TearDown can put it back, and tests that run later in this process don't go on using the
        // probe plug-in.
        m_previous = raxoeng::DsiFactoryMgr::setInstance(PAL::SmartPtr<raxoeng::DsiFactoryMgr>(
            new raxoeng::DsiFactoryMgr(PAL::fromUtf8(std::string(HALVORN_TEST_PLUGIN_DIR) + "/probe"))));
    }
    // Restores the global manager first, then detaches both sockets while the handlers whose
    // addresses they were given still exist. Both sockets are dereferenced here, so a test must
    // not reset them.
    void TearDown() override {
        raxoeng::DsiFactoryMgr::setInstance(m_previous);
        log->detach();
        progress->detach();
    }

    // A run of survey and dependent scans with a header.
    static scripted::Source threeScans() {
        // Baseline that the tests alter before writing it: ids ascend as 1, 2, 3, and a spectrum
        // is scripted under key 1 alone, so tests that read spectrum data ask for scan(1).
        // Changing the number of scans or samples breaks the counts of 3 and 2 expected below.
        scripted::Source source;
        source.samples = 2;
        source.scans = {makeScan(1, 0, 1, 0, 60, 100), makeScan(2, 0, 2, 0, 80, 5, 500, 2, 1),
                        makeScan(3, 0, 1, 0, 120, 200)};
        source.spectra[1] = {0, -1, {{100.0, 1.0}}};
        source.header.emplace(0, "Sample A");
        source.header.emplace(0, "-1");
        source.header.emplace(8, "Mass|500");
        source.header.emplace(8, "Operator");
        return source;
    }

    // Uses EXPECT because ASSERT can't be used in a function that returns a value. A failed write
    // therefore marks the test as failed but lets it run on with the path.
    std::string fixture(const std::string& name, const scripted::Source& source) {
        const std::string path = m_folder + "/" + name;
        EXPECT_TRUE(scripted::writeFixture(path, source));
        return path;
    }

    // The sample defaults to 1, and the parameters stay unset, so a test that needs others changes
    // them on the returned copy before opening.
    static DataSourceSpec specFor(const std::string& path, int32_t sample = 1) {
        return DataSourceSpec(kProbeFormat, PAL::FilePath(PAL::fromUtf8(path), PAL::FilePath::kNameSpacePosix), sample,
                              raxoeng::DataSourceParams());
    }
    // Makes a new object on every call, even for the same path. Specification collections go by
    // identity, so two calls give two entries that can stand side by side.
    static PAL::SmartPtr<DataSourceSpec> specPtr(const std::string& path) {
        return PAL::SmartPtr<DataSourceSpec>(new DataSourceSpec(specFor(path)));
    }

    // The plug-in's journal lies beside the fixture under the same name with .calls added. Several
    // data sources opened on one path share it, so a check of the last line speaks for the most
    // recent of them.
    static std::vector<std::string> journal(const std::string& path) { return readLines(path + ".calls"); }

    // The handlers are declared before the sockets that point to them. Members are destroyed in
    // reverse order, so the fixture gives up its sockets before the handlers go.
    PAL::RecordingEventHandler logHandler;
    PAL::RecordingEventHandler progressHandler;
    raxoeng::EventSocketPtr log{new PAL::EventSocket(&logHandler)};
    raxoeng::EventSocketPtr progress{new PAL::EventSocket(&progressHandler)};
    std::string m_folder;
    PAL::SmartPtr<raxoeng::DsiFactoryMgr> m_previous;
};

}  // namespace

// ---- Data source -------------------------------------------------------------------------

TEST_F(DataSourceTest, FullOpenReportsAndBuildsThePoolUnderTheLock) {
    const std::string path = fixture("full.txt", threeScans());
    // Sample 2 is chosen to differ from the default, so the first argument of the opening event
    // shows that the number really comes from the specification.
    PAL::SmartPtr<DataSource> source(new DataSource(specFor(path, 2), false, false, log, progress));

    const auto events = openEvents(logHandler);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, 0x4C020003u);
    EXPECT_EQ(events[0].arguments, (std::vector<std::wstring>{L"2", PAL::fromUtf8(path)}));
    EXPECT_EQ(events[1].id, 0x4C020007u);
    EXPECT_EQ(events[1].arguments, std::vector<std::wstring>{L"3"});
    EXPECT_EQ(events[2].id, 0x4C020005u);
    for (const auto& e : events) EXPECT_EQ(e.level, 4);

    // The root reports 0, its one step, and its completion when it goes.
    EXPECT_EQ(progressHandler.progressPercents(), (std::vector<int16_t>{0, 100, 100}));
    ASSERT_TRUE(source->scanPool());
    EXPECT_EQ(source->scanPool()->count(), 3u);
    EXPECT_EQ(source->scanPool()->path(), PAL::fromUtf8(path));
    EXPECT_EQ(source->scanPool()->format(), kProbeFormat);
    // Compared before the questions below, because those may add lines of their own. The word
    // \"progress\" in the first line shows that a progress object reached the plug-in; with empty
    // sockets the line is just \"open locked\".
    EXPECT_EQ(journal(path), (std::vector<std::string>{"open progress locked", "isDataAcquisitionComplete locked",
                                                        "getHeaderInfo locked", "getExperimentType locked",
                                                        "getTICStyle locked"}));

    EXPECT_EQ(source->sampleCount(), 2);
    EXPECT_TRUE(source->isDataAcquisitionComplete());
    EXPECT_TRUE(source->isCentroided());
    EXPECT_EQ(source->experimentType(), 0);
    EXPECT_TRUE(source->scanPool()->scan(1)->hasSpectrumData());
    EXPECT_TRUE(source->scanPool()->scan(1)->rawSpectrum(log));
    // Takes the text after the last blank: in \"open progress locked\" the blank is at 13, so
    // substr(14) gives \"locked\". This has to run while the source is alive, since the
    // \"deleted\" line written at its end carries no such word and would fail the check. It covers
    // the later calls too, such as those made for the spectrum.
    for (const std::string& line : journal(path)) EXPECT_EQ(line.substr(line.rfind(' ') + 1), "locked") << line;
}

TEST_F(DataSourceTest, BrowseOpenOnlyOpensForBrowsing) {
    scripted::Source incomplete = threeScans();
    incomplete.acquisitionComplete = false;  // a full open would refuse this
    const std::string path = fixture("browse.txt", incomplete);
    DataSource source(specFor(path), true, false, log, progress);

    // A browse open announces itself with 0x4C020004 where a full open uses 0x4C020003; both
    // finish with 0x4C020005. The pool's event 0x4C020007 is absent because no pool is built.
    EXPECT_EQ(logIds(logHandler), (std::vector<uint32_t>{0x4C020004, 0x4C020005}));
    EXPECT_EQ(openEvents(logHandler).at(0).arguments, (std::vector<std::wstring>{L"1", PAL::fromUtf8(path)}));
    EXPECT_TRUE(progressHandler.events().empty());
    EXPECT_FALSE(source.scanPool());
    // The single line proves that acquisition state was not asked for, which is why the incomplete
    // source passes. It is checked before sampleCount() and header(), which need the plug-in
    // again.
    EXPECT_EQ(journal(path), std::vector<std::string>{"openForBrowse locked"});

    EXPECT_EQ(source.sampleCount(), 2);
    // Values under key 0 are joined in order without a separator, so \"Sample A\" and \"-1\" give
    // \"Sample A-1\". Those under key 8 are split at the bar into name and value: \"Mass|500\"
    // becomes Mass and 500, while \"Operator\", having no bar, keeps an empty value.
    const auto header = source.header();
    EXPECT_EQ(header->sampleName(), L"Sample A-1");
    EXPECT_EQ(header->sampleId(), L"");
    const std::vector<raxoeng::DataSourceHeader::NameValue> extended = {{L"Mass", L"500"}, {L"Operator", L""}};
    EXPECT_EQ(header->extendedInfo(), extended);
}

TEST_F(DataSourceTest, PluginFailureReachesTheCallerAndFreesTheInterface) {
    scripted::Source failing = threeScans();
    // Scripts the open call to fail with this result code and message id. Both must come out
    // unchanged below, together with the plug-in's own source name, so the data source may not
    // wrap the error in one of its own.
    failing.failures["open"] = {0x80040899, 0xC8020099};
    const std::string path = fixture("failing.txt", failing);
    try {
        DataSource source(specFor(path), false, false, log, progress);
        FAIL() << "open succeeded";
    } catch (const PAL::AppError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040899u);
        EXPECT_EQ(e.message().id(), 0xC8020099u);
        EXPECT_STREQ(e.sourceFile(), "scripted_intf");
    }
    EXPECT_EQ(logIds(logHandler), std::vector<uint32_t>{0x4C020003});
    // The constructor threw, so the caller never got an object to release. The \"deleted\" line
    // shows that the failed construction itself gave the interface back.
    EXPECT_EQ(journal(path), (std::vector<std::string>{"open progress locked", "deleted"}));
}

TEST_F(DataSourceTest, IncompleteAcquisitionFailsAfterOpen) {
    scripted::Source incomplete = threeScans();
    incomplete.acquisitionComplete = false;
    const std::string path = fixture("incomplete.txt", incomplete);
    PAL::Message message;
    // The plug-in's open succeeds here; the refusal comes from the data source once it learns that
    // acquisition is not complete. The interface is already open at that point and has to be freed
    // on the way out.
    EXPECT_EQ(appErrorOf([&] { DataSource(specFor(path), false, false, log, progress); }, &message), 0x80040821u);
    EXPECT_EQ(message.id(), 0xC8020021u);
    EXPECT_EQ(journal(path).back(), "deleted");
}

TEST_F(DataSourceTest, BrokenScanTableEndsTheOpenAndFreesTheInterface) {
    scripted::Source broken = threeScans();
    // Makes the ids run 1, 1, 3, which breaks the pool's rule that they ascend. Opened directly,
    // the data source lets the AssertFailure through as it is; the collection turns the same kind
    // of failure into an AppError, as OpenFailuresBecomeOneStoredError shows.
    broken.scans[1].id = 1;
    const std::string path = fixture("broken.txt", broken);
    EXPECT_THROW(DataSource(specFor(path), false, false, log, progress), PAL::AssertFailure);
    EXPECT_EQ(journal(path).back(), "deleted");
}

TEST_F(DataSourceTest, EmptySocketsSendNothingAndPassNoProgress) {
    const std::string path = fixture("quiet.txt", threeScans());
    // Both sockets are null pointers here, so every place that reports during an open has to cope
    // with a missing socket.
    DataSource source(specFor(path), false, false, raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr());
    EXPECT_EQ(source.scanPool()->count(), 3u);
    EXPECT_EQ(journal(path).at(0), "open locked");
    EXPECT_TRUE(openEvents(logHandler).empty());
}

TEST_F(DataSourceTest, ScansOutlivingTheDataSourceNoLongerCallThePlugin) {
    const std::string path = fixture("released.txt", threeScans());
    PAL::SmartPtr<DataSource> source(new DataSource(specFor(path), false, false, log, progress));
    // Holds a reference to the pool independent of the data source, so the pool and its scans can
    // outlive it.
    const PAL::SmartPtr<raxoeng::ScanCollection> scans(new raxoeng::ScanCollection(source->scanPool()));
    const PAL::SmartPtr<raxoeng::Scan> scan = source->scanPool()->scan(1);
    // Drops the last reference to the data source, which frees the plug-in interface and writes
    // \"deleted\". From here on the scans have nothing to fetch spectra from.
    source.reset();

    EXPECT_EQ(journal(path).back(), "deleted");
    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { scan->rawSpectrum(log); }, &message), 0x80040801u);
    EXPECT_EQ(message.id(), 0xC8020001u);
    EXPECT_EQ(appErrorOf([&] { scan->hasSpectrumData(); }), 0x80040801u);
    // Looks at the journal a second time: \"deleted\" is still the last line, so neither refused
    // request reached the plug-in.
    EXPECT_EQ(journal(path).back(), "deleted");
    // The collection keeps the pool, and the scans their headers.
    EXPECT_EQ(scans->count(), 3u);
    EXPECT_EQ((*scans->begin())->intensity(), 100.0);
}

TEST_F(DataSourceTest, OpenParametersComeFromTheSpecification) {
    const std::string path = fixture("params.txt", threeScans());
    DataSourceSpec spec = specFor(path);
    // The parameters must be set before the data source is constructed, because the constructor
    // does the opening. The plug-in notes what it received in a .params file beside the fixture,
    // where the charge of -3 turns up again.
    spec.params().setCentroided(true);
    spec.params().setPrecursorCharge(-3);
    DataSource source(spec, false, false, log, progress);
    EXPECT_EQ(readLines(path + ".params"), std::vector<std::string>{"12 -1 -1 -1 0 -3 1"});
}

TEST_F(DataSourceTest, VerificationKeepsAComputedHashOrRefusesAStoredOne) {
    const std::string path = fixture("hash.txt", threeScans());
    DataSource fresh(specFor(path), false, true, log, progress);
    // The two events of level 5 lie between the pool's event and the closing one, so verification
    // runs after the scans are read and before the open is reported as done.
    EXPECT_EQ(logIds(logHandler), (std::vector<uint32_t>{0x4C020003, 0x4C020007, 0x4C03004E, 0x8C02001F, 0x4C020005}));
    EXPECT_EQ(openEvents(logHandler).at(2).level, 5);
    EXPECT_EQ(openEvents(logHandler).at(3).level, 5);
    EXPECT_EQ(fresh.spec().verifyHash(), L"");

    DataSourceSpec stored = specFor(path);
    stored.setVerifyHash(L"abc");
    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { DataSource(stored, false, true, log, progress); }, &message), 0x80040837u);
    EXPECT_EQ(message.id(), 0xC8020037u);
    // The stored hash comes first in the message and the computed one second.
    EXPECT_EQ(message.arguments(), (std::vector<std::wstring>{L"abc", L""}));
    EXPECT_EQ(journal(path).back(), "deleted");
    // With verification off, the same specification opens although its hash was refused a moment
    // ago, and the stored value is left untouched.
    DataSource unverified(stored, false, false, log, progress);
    EXPECT_EQ(unverified.spec().verifyHash(), L"abc");
}

TEST_F(DataSourceTest, SpecificationGapsFailBeforeThePlugin) {
    DataSourceSpec noFormat;
    noFormat.setSample(1);
    EXPECT_EQ(appErrorOf([&] { DataSource(noFormat, false, false, log, progress); }), 0x8004041Au);
    // Format and sample are both set, which leaves the path as the one gap. The empty log
    // afterwards shows that the specification is read before even the opening event is sent.
    DataSourceSpec noPath;
    noPath.setFormat(kProbeFormat);
    noPath.setSample(1);
    EXPECT_EQ(appErrorOf([&] { DataSource(noPath, false, false, log, progress); }), 0x8004041Au);
    EXPECT_TRUE(openEvents(logHandler).empty());
}

// ---- Data-source collection --------------------------------------------------------------

TEST_F(DataSourceTest, CollectionHoldsOneDataSource) {
    const std::string path = fixture("one.txt", threeScans());
    DataSourceCollection collection;
    PAL::Message message;
    // An empty collection answers with its own AppError, for the pool and the scans as well. Once
    // a source is open, an index past the end gives std::out_of_range instead, so callers meet two
    // different kinds of failure.
    EXPECT_EQ(appErrorOf([&] { collection.item(0); }, &message), 0x80040838u);
    EXPECT_EQ(message.id(), 0xC8020038u);
    EXPECT_EQ(appErrorOf([&] { collection.scanPool(); }), 0x80040838u);
    EXPECT_EQ(appErrorOf([&] { collection.scans(); }), 0x80040838u);

    DataSourceSpec first = specFor(path);
    auto opened = collection.open(first, log, progress);
    EXPECT_EQ(collection.count(), 1u);
    EXPECT_EQ(collection.item(0), opened);
    EXPECT_THROW(collection.item(1), std::out_of_range);
    EXPECT_EQ(collection.scans()->count(), 3u);
    EXPECT_NO_THROW(first.checkOpenError());

    DataSourceSpec second = specFor(path);
    // A second open is refused while one source is held. The error is both thrown and stored in
    // the specification, and the source already open stays in place.
    EXPECT_EQ(appErrorOf([&] { collection.open(second, log, progress); }), 0x80040835u);
    EXPECT_EQ(appErrorOf([&] { second.checkOpenError(); }, &message), 0x80040835u);
    EXPECT_EQ(message.id(), 0xC8020035u);
    EXPECT_EQ(collection.count(), 1u);
    EXPECT_EQ(collection.item(0), opened);

    // The local pointer must go first. It shares ownership of the data source, so closeLast()
    // alone would empty the collection but leave the plug-in interface alive, and the journal
    // would not end with \"deleted\".
    opened.reset();
    collection.closeLast();
    EXPECT_TRUE(collection.isEmpty());
    EXPECT_EQ(journal(path).back(), "deleted");
}

TEST_F(DataSourceTest, CollectionOpensSpecificationCollectionsAllOrNothing) {
    DataSourceCollection collection;
    raxoeng::DataSourceSpecCollection missing(true);
    const auto lost = specPtr(m_folder + "/missing.txt");
    missing.add(lost);
    PAL::Message message;
    // Two errors come from one failure: the caller gets the general 0x80040834, while the
    // specification at fault keeps the specific reason.
    EXPECT_EQ(appErrorOf([&] { collection.openColln(missing, log, progress); }, &message), 0x80040834u);
    EXPECT_EQ(message.id(), 0xC8020034u);
    EXPECT_EQ(appErrorOf([&] { lost->checkOpenError(); }), 0x80040802u);  // the plug-in's own error
    EXPECT_TRUE(collection.isEmpty());

    const std::string path = fixture("colln.txt", threeScans());
    raxoeng::DataSourceSpecCollection two(false);
    two.add(specPtr(path));
    two.add(specPtr(path));
    // The count is checked before any opening starts, so both specifications receive the same
    // error, including the first, which could have been opened alone.
    EXPECT_EQ(appErrorOf([&] { collection.openColln(two, log, progress); }), 0x80040835u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(appErrorOf([&] { two.item(i)->checkOpenError(); }), 0x80040835u);
    EXPECT_TRUE(journal(path).empty());  // nothing was opened

    raxoeng::DataSourceSpecCollection none(false);
    EXPECT_NO_THROW(collection.openColln(none, log, progress));
    EXPECT_TRUE(collection.isEmpty());

    raxoeng::DataSourceSpecCollection good(true);
    good.add(specPtr(path));
    collection.openColln(good, log, progress);
    EXPECT_EQ(collection.count(), 1u);
    // A project's collection verifies: a new specification keeps the computed hash.
    EXPECT_EQ(logIds(logHandler).back(), 0x4C020005u);
    EXPECT_FALSE(enginetest::loggedWithId(logHandler, 0x4C03004E).empty());
    EXPECT_NO_THROW(good.item(0)->checkOpenError());
}

TEST_F(DataSourceTest, BrowseQuestionsLeaveNothingOpen) {
    const std::string path = fixture("samples.txt", threeScans());
    DataSourceCollection collection;
    EXPECT_EQ(collection.sampleCount(kProbeFormat, PAL::fromUtf8(path), log), 2);
    EXPECT_TRUE(collection.isEmpty());
    // One question costs a complete round of browse open, call and release. Nothing is kept for
    // the next question, so header() below opens the file again.
    EXPECT_EQ(journal(path), (std::vector<std::string>{"openForBrowse locked", "getSampleCount locked", "deleted"}));

    DataSourceSpec spec = specFor(path);
    EXPECT_EQ(collection.header(spec, log)->sampleName(), L"Sample A-1");
    EXPECT_EQ(journal(path).back(), "deleted");
    // A missing file gives the plug-in's own code directly here, without the general 0x80040834
    // that openColln() puts in front of it.
    EXPECT_EQ(appErrorOf([&] { collection.sampleCount(kProbeFormat, PAL::fromUtf8(m_folder + "/none.txt"), log); }),
              0x80040802u);
}

TEST_F(DataSourceTest, OpenFailuresBecomeOneStoredError) {
    const std::string path = fixture("errors.txt", threeScans());
    DataSourceCollection collection;

    // Format and path are filled in, so the sample is the one value missing. The collection
    // reports this with a code of its own, 0x80040833, and the empty journal shows that the
    // plug-in was not reached.
    DataSourceSpec noSample;
    noSample.setFormat(kProbeFormat);
    noSample.setPath(PAL::FilePath(PAL::fromUtf8(path), PAL::FilePath::kNameSpacePosix));
    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { collection.open(noSample, log, progress); }, &message), 0x80040833u);
    EXPECT_EQ(message.id(), 0xC8020033u);
    EXPECT_EQ(appErrorOf([&] { noSample.checkOpenError(); }), 0x80040833u);
    EXPECT_TRUE(journal(path).empty());

    // An assertion of the scan pool turns into the generic error with its text and place.
    scripted::Source broken = threeScans();
    // Makes the ids run 1, 2, 2, so the pool's assertion stops the open at the last scan.
    broken.scans[2].id = 2;
    const std::string brokenPath = fixture("broken.txt", broken);
    DataSourceSpec spec = specFor(brokenPath);
    try {
        collection.open(spec, log, progress);
        FAIL() << "open succeeded";
    } catch (const PAL::AppError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040400u);
        EXPECT_EQ(e.message().id(), 0xC8010000u);
        // The place of the assertion is part of the text and is repeated in line() and
        // sourceFile(). Moving that assertion within its source changes the 86, which then has to
        // be changed in both expectations.
        EXPECT_EQ(e.message().arguments(),
                  std::vector<std::wstring>{L"Assert Failure: Scan ids are not ascending [scan_pool:86]"});
        EXPECT_EQ(e.line(), 86);
        EXPECT_STREQ(e.sourceFile(), "scan_pool");
    }
    EXPECT_EQ(appErrorOf([&] { spec.checkOpenError(); }), 0x80040400u);
    // The failed open must leave no entry behind; otherwise the attempts below would be refused
    // for holding one source already.
    EXPECT_TRUE(collection.isEmpty());

    // keep-going stores without throwing; a later success clears the stored error.
    EXPECT_FALSE(collection.openSpec(spec, false, false, log, progress, true));
    EXPECT_EQ(appErrorOf([&] { spec.checkOpenError(); }), 0x80040400u);
    spec = specFor(path);
    EXPECT_TRUE(collection.openSpec(spec, false, false, log, progress, true));
    EXPECT_NO_THROW(spec.checkOpenError());
}
