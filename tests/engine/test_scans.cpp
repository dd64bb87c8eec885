// Scans, scan labels, the scan pool and scan collections over an in-process interface
// object that counts its calls and checks that each arrives under its lock.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "ds/datasource_intf.h"
#include "engine_test_support.h"
#include "eng/cancel_flag.h"
#include "eng/scan.h"
#include "eng/scan_colln.h"
#include "eng/scan_label.h"
#include "eng/scan_pool.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"
#include "eng/task_cancelled_exception.h"
#include "pal/assert_failure.h"
#include "pal/recording_event_handler.h"
#include "scripted_fixture.h"

namespace {

using raxoeng::ScanHeader;
using raxoeng::ScanIdRange;
using raxoeng::ScanPool;
using raxoeng::ScanType;
using enginetest::appErrorOf;
using scripted::makeScan;

// Serves spectrum sizes and spectra by scan id; counts the calls and notes any call made
// without the interface lock held by the caller.
class FakeIntf : public raxoeng::DataSourceIntf {
public:
    void openForBrowse(const std::wstring&, int32_t, const raxoeng::EventSocketPtr&) override { note(); }
    raxoeng::ScanTable open(const std::wstring&, int32_t, const raxoeng::OpenParams&, const raxoeng::EventSocketPtr&,
                            const raxoeng::ProgressPtr&) override {
        note();
        return raxoeng::ScanTable(new std::vector<ScanHeader>());
    }
    // The comma operator runs the lock check first and then yields the value; the one-line methods
    // below work the same way.
    int32_t getSampleCount() override { return note(), 1; }
    raxoeng::HeaderInfo getHeaderInfo() override { return note(), raxoeng::HeaderInfo(); }
    bool isDataAcquisitionComplete() override { return note(), true; }
    bool isCentroided() override { return note(), true; }
    int32_t getExperimentType() override { return note(), experimentType; }
    int32_t getTICStyle() override { return note(), ticStyle; }
    // Counts the call before it can fail, so refused and cancelled attempts are included in
    // specInfoCalls. A scan without a scripted entry gets a default record, because the map
    // creates one on access.
    void getRawSpecInfo(uint32_t scanId, raxoeng::RawSpecInfo& info) override {
        note();
        ++specInfoCalls;
        // The stop request is looked at before anything is answered. The scan under test has to
        // turn this exception into a task cancel.
        if (stopRequested()) throw raxoeng::ReadStopped();
        if (failSpecInfo) throw PAL::AppError(static_cast<int32_t>(0x80040807), PAL::Message(0xC8020007), 1, "fake");
        info = infos[scanId];
    }
    // Chooses its answer in a fixed order: the kept record if there is one, then the points
    // scripted for the scan, then a single point whose m/z is the scan id. That last form lets a
    // test see which scan was read without scripting anything.
    raxoeng::DsSpectrumPtr getRawSpectrum(uint32_t scanId, const raxoeng::EventSocketPtr&) override {
        note();
        ++spectrumCalls;
        if (stopRequested()) throw raxoeng::ReadStopped();
        // The fake keeps its own reference, so the caller receives a record that is shared and
        // must not be changed.
        if (kept) return kept;
        raxoeng::DsSpectrumPtr spectrum(new raxoeng::DsSpectrum());
        spectrum->formatCode = 0;
        const auto given = points.find(scanId);
        if (given != points.end()) {
            *spectrum->points = given->second;
        } else {
            spectrum->points->push_back({static_cast<double>(scanId), 1.0});
        }
        // Kept for comparing addresses only. It owns nothing, and it may be used only while the
        // caller still holds the returned record.
        handedOut = spectrum->points.get();
        return spectrum;
    }

    std::map<uint32_t, raxoeng::RawSpecInfo> infos;
    std::map<uint32_t, raxoeng::DsPointVector> points;  // a scan's points, when given
    raxoeng::DsSpectrumPtr kept;                         // when set, the one record handed out on every call
    const raxoeng::DsPointVector* handedOut = nullptr;   // the points of the last record made
    int32_t experimentType = 2;
    int32_t ticStyle = 1;
    bool failSpecInfo = false;
    // The counters are atomic because the threading test calls in from four threads and the test
    // thread reads them.
    std::atomic<int> specInfoCalls{0};
    std::atomic<int> spectrumCalls{0};
    std::atomic<int> unlockedCalls{0};
    std::atomic<int> calls{0};

private:
    // The lock is recursive and only its owner may release it.
    void note() {
        // Tries to release the lock on the caller's behalf. If that throws, the caller was not the
        // owner and the call is counted as unlocked; otherwise the lock is taken again at once,
        // which restores the depth the caller expects to release. Failures are counted and not
        // thrown, so the test reports them at its end.
        ++calls;
        try {
            lock.unlock();
        } catch (const PAL::Exception&) {
            ++unlockedCalls;
            return;
        }
        lock.lock();
    }
};

struct Source {
    // Initialised before the constructor body runs, which matters because build() passes it to the
    // pool.
    PAL::SmartPtr<FakeIntf> intf{new FakeIntf()};
    PAL::SmartPtr<ScanPool> pool;

    explicit Source(const std::vector<ScanHeader>& headers,
                    const raxoeng::EventSocketPtr& log = raxoeng::EventSocketPtr()) {
        pool = build(headers, log);
    }
    // Can be called only while intf is set. The pool is expected not to keep the interface object
    // alive, which is what lets closeDataSource() simulate a source that has gone.
    PAL::SmartPtr<ScanPool> build(const std::vector<ScanHeader>& headers, const raxoeng::EventSocketPtr& log) {
        // The table gets a copy of the headers, so a test may go on using its own vector.
        raxoeng::ScanTable table(new std::vector<ScanHeader>(headers));
        return PAL::SmartPtr<ScanPool>(new ScanPool(intf, table, 1, L"/data/run.raw", {}, log));
    }
    // What the data source does when it goes: the only strong reference is dropped.
    void closeDataSource() { intf.reset(); }
};

// Times count up by one second per scan regardless of the id: ids 5, 6 and 10 get times 1, 2 and
// 3. The increment happens before the value is used, so the first scan is at 1 and not 0.
std::vector<ScanHeader> ms1Scans(std::initializer_list<uint32_t> ids) {
    std::vector<ScanHeader> headers;
    double rt = 0.0;
    for (uint32_t id : ids) headers.push_back(makeScan(id, 0, 1, 0, rt += 1.0, 10.0 * id));
    return headers;
}

// Appends to the headers passed in, so nested calls build tables with gaps. The inner call runs
// first and must hold the lower ids: rangeScans(20, 30, rangeScans(1, 10)) gives 1 to 10 followed
// by 20 to 30. The time of a scan equals its id.
std::vector<ScanHeader> rangeScans(uint32_t first, uint32_t last, std::vector<ScanHeader> headers = {}) {
    for (uint32_t id = first; id <= last; ++id) headers.push_back(makeScan(id, 0, 1, 0, id, 1.0));
    return headers;
}

// Returns an empty text when no assertion was raised. The message is narrowed character by
// character, which is enough for plain ASCII texts.
std::string assertText(const std::function<void()>& action) {
    try {
        action();
    } catch (const PAL::AssertFailure& e) {
        return std::string(e.message().begin(), e.message().end());
    }
    return "";
}

// Gives the line number carried by the error, or -1 when none was thrown. Checks that raise the
// same code can be told apart by it, so the numbers expected below are part of the contract and do
// not follow from the code under test being moved.
int32_t appErrorLine(const std::function<void()>& action) {
    try {
        action();
    } catch (const PAL::AppError& e) {
        return e.line();
    }
    return -1;
}

std::vector<ScanIdRange> rangesOf(const raxoeng::ScanCollection& c) { return c.ranges(); }

}  // namespace

// ---- Scans -------------------------------------------------------------------------------

TEST(Scan, ProcessabilityFollowsTypePrecursorAndCharge) {
    // The lower limit for a precursor m/z is 10.0 and includes it. A charge may be unknown or lie
    // between -40 and 40, but a stated 0 is refused. Class and polarity are needed even for MS1.
    struct Case {
        int32_t cls;
        int16_t level;
        int32_t polarity;
        double mz;
        int16_t charge;
        bool valid;
    } cases[] = {
        {0, 2, 0, 10.0, raxoeng::kUnknownCharge, true},
        {0, 2, 0, 9.99, raxoeng::kUnknownCharge, false},
        {0, 2, 0, 0.0, raxoeng::kUnknownCharge, false},
        {0, 2, 0, 10.0, 0, false},
        {0, 2, 1, 500.0, -40, true},
        {0, 2, 0, 500.0, 41, false},
        {0, 2, 0, 500.0, 1, true},
        // An infinite precursor m/z (a reader's overflowing calibration) is no m/z at all.
        {0, 2, 0, std::numeric_limits<double>::infinity(), 2, false},
        {0, 2, 0, std::numeric_limits<double>::quiet_NaN(), 2, false},
        {0, 1, 0, 0.0, 0, true},      // MS1: precursor fields are not looked at
        {0, 1, -1, 500.0, 2, false},  // unknown polarity
        {-1, 1, 0, 500.0, 2, false},  // unknown class
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mz);
        // Built without an interface object: validity is decided from the header alone.
        raxoeng::Scan scan(makeScan(1, c.cls, c.level, c.polarity, 1.0, 1.0, c.mz, c.charge), {}, 1);
        EXPECT_EQ(scan.isValid(), c.valid);
    }
}

TEST(Scan, TimeInUnitsMultipliesBySeconds) {
    raxoeng::Scan scan(makeScan(1, 0, 1, 0, 90.0), {}, 1);
    // Units 1 to 6 run from microseconds to days. For 90 seconds, unit 4 gives 90 / 60 = 1.5 and
    // unit 5 gives 90 / 3600 = 0.025.
    EXPECT_DOUBLE_EQ(scan.time(1), 90e6);
    EXPECT_DOUBLE_EQ(scan.time(2), 90e3);
    EXPECT_DOUBLE_EQ(scan.time(3), 90.0);
    EXPECT_DOUBLE_EQ(scan.time(4), 1.5);
    EXPECT_DOUBLE_EQ(scan.time(5), 0.025);
    EXPECT_DOUBLE_EQ(scan.time(6), 90.0 / 86400.0);
    // The numbers just outside the valid range on both sides, and a negative one.
    for (int32_t units : {0, 7, -1}) {
        SCOPED_TRACE(units);
        PAL::Message message;
        EXPECT_EQ(appErrorOf([&] { scan.time(units); }, &message), 0x8004081Eu);
        EXPECT_EQ(message.id(), 0xC802001Eu);
    }
}

TEST(Scan, SpectrumDataNeedsOnePointCentroidedOrFiveInProfile) {
    Source source(ms1Scans({1, 2, 3, 4}));
    // The second field says whether the scan is centroided. Scans 1 and 2 lie on either side of
    // the profile limit, with 4 and 5 points; scans 3 and 4 do the same for the centroided limit,
    // with 1 and 0.
    source.intf->infos[1] = {4, false};
    source.intf->infos[2] = {5, false};
    source.intf->infos[3] = {1, true};
    source.intf->infos[4] = {0, true};
    const bool expected[] = {false, true, true, false};
    for (int32_t id = 1; id <= 4; ++id) EXPECT_EQ(source.pool->scan(id)->hasSpectrumData(), expected[id - 1]) << id;
    EXPECT_EQ(source.intf->unlockedCalls, 0);
}

TEST(Scan, SpectrumDataIsAskedOnceAndOutlivesTheDataSource) {
    Source source(ms1Scans({1, 2}));
    source.intf->infos[1] = {7, false};
    // Both scans are fetched while the source is open, but only the first is asked about its data.
    // After the source has gone, this is the difference between an answer from the cache and an
    // error.
    const PAL::SmartPtr<raxoeng::Scan> cached = source.pool->scan(1);
    const PAL::SmartPtr<raxoeng::Scan> uncached = source.pool->scan(2);
    EXPECT_TRUE(cached->hasSpectrumData());
    EXPECT_TRUE(cached->hasSpectrumData());
    EXPECT_EQ(source.intf->specInfoCalls, 1);

    source.closeDataSource();
    EXPECT_TRUE(cached->hasSpectrumData());
    // Time, validity and cycle are held by the scan itself and need no interface object.
    EXPECT_EQ(cached->time(3), 1.0);
    EXPECT_TRUE(cached->isValid());
    EXPECT_EQ(cached->cycle(), 1);
    // Nothing was cached for this scan, so it has to reach the plug-in and finds it gone.
    EXPECT_EQ(appErrorOf([&] { uncached->hasSpectrumData(); }), 0x80040801u);
    EXPECT_EQ(appErrorLine([&] { uncached->hasSpectrumData(); }), 172);
}

TEST(Scan, FailedSpectrumDataTestLeavesTheCacheEmpty) {
    Source source(ms1Scans({1}));
    source.intf->infos[1] = {3, true};
    source.intf->failSpecInfo = true;
    // The same scan object is used for both attempts; a new one could not show whether the failure
    // was remembered.
    const auto scan = source.pool->scan(1);
    EXPECT_EQ(appErrorOf([&] { scan->hasSpectrumData(); }), 0x80040807u);
    source.intf->failSpecInfo = false;
    EXPECT_TRUE(scan->hasSpectrumData());
    // The failed call counts too, so two calls mean that the second attempt really went to the
    // plug-in.
    EXPECT_EQ(source.intf->specInfoCalls, 2);
}

TEST(Scan, ACancelledReadIsACancelAndLeavesTheCacheEmpty) {
    // With the job's cancel flag set, the plug-in sees the stop request inside its read and
    // stops; the scan reports the cancel and caches nothing, and the next read answers. Without
    // a flag, or with one not set, the plug-in never sees a request.
    Source source(ms1Scans({1}));
    source.intf->infos[1] = {3, true};
    const auto scan = source.pool->scan(1);
    raxoeng::CancelFlag cancel;
    // Set before the reads start, so the very first look at the stop request inside the plug-in
    // finds it.
    cancel.set();
    EXPECT_THROW(scan->hasSpectrumData(&cancel), raxoeng::TaskCancelledException);
    EXPECT_THROW(scan->rawSpectrum(raxoeng::EventSocketPtr(), &cancel), raxoeng::TaskCancelledException);
    raxoeng::CancelFlag notSet;
    // The same scan answers now, so the cancelled attempt neither stored a result nor left a stop
    // request behind.
    EXPECT_TRUE(scan->hasSpectrumData(&notSet));
    EXPECT_EQ(scan->rawSpectrum(raxoeng::EventSocketPtr(), &notSet)->points->size(), 1u);
    EXPECT_EQ(scan->rawSpectrum(raxoeng::EventSocketPtr())->points->size(), 1u);
    // One cancelled and one answered call. The lock was held for both, so a cancel does not lead
    // to reads outside it.
    EXPECT_EQ(source.intf->specInfoCalls, 2);
    EXPECT_EQ(source.intf->unlockedCalls, 0);
}

TEST(Scan, RawSpectrumIsLoggedAndFailsOnceTheDataSourceIsGone) {
    PAL::RecordingEventHandler handler;
    PAL::SmartPtr<PAL::EventSocket> socket(new PAL::EventSocket(&handler));
    // More decimals than the event shows: the time is logged rounded to six, as 12.345679.
    std::vector<ScanHeader> headers = {makeScan(7, 0, 1, 0, 12.345678912, 1.0)};
    Source source(headers);
    const auto scan = source.pool->scan(7);

    const raxoeng::DsSpectrumPtr spectrum = scan->rawSpectrum(socket);
    ASSERT_TRUE(spectrum);
    // No points were scripted for scan 7, so the fake answers with one point at the scan's own id.
    EXPECT_EQ(spectrum->points->at(0).mz, 7.0);
    const auto events = enginetest::logged(handler);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, 5);
    EXPECT_EQ(events[0].id, 0x4C030008u);
    EXPECT_EQ(events[0].arguments, (std::vector<std::wstring>{L"7", L"12.345679"}));

    // An empty socket sends nothing and still loads.
    EXPECT_TRUE(scan->rawSpectrum(raxoeng::EventSocketPtr()));
    EXPECT_EQ(enginetest::logged(handler).size(), 1u);

    source.closeDataSource();
    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { scan->rawSpectrum(socket); }, &message), 0x80040801u);
    EXPECT_EQ(message.id(), 0xC8020001u);
    // The code is the same as for a failed hasSpectrumData(), and the line shows that the read
    // itself noticed the missing source.
    EXPECT_EQ(appErrorLine([&] { scan->rawSpectrum(socket); }), 103);
    socket->detach();
}

// Points a plug-in hands on out of m/z order are taken in m/z order on every read, with an
// information event naming the scan: a record the plug-in keeps and hands out again is never
// changed (its points are sorted in a copy), and a record no one else holds is sorted where it
// lies, without a second copy of its points.
TEST(Scan, PointsOutOfOrderAreSortedInACopyOnlyWhenThePluginKeepsTheRecord) {
    // Two points share m/z 100. Their intensities 1 and 4 must keep that order in the result, so
    // an unstable sort would not do.
    const raxoeng::DsPointVector given = {{300, 3}, {100, 1}, {200, 2}, {100, 4}};
    const raxoeng::DsPointVector taken = {{100, 1}, {100, 4}, {200, 2}, {300, 3}};
    // Turns the points into pairs, which can be compared and printed by the test library.
    const auto pairs = [](const raxoeng::DsPointVector& points) {
        std::vector<std::pair<double, double>> out;
        for (const raxoeng::DsPoint& p : points) out.emplace_back(p.mz, p.intensity);
        return out;
    };
    for (const bool keptByPlugin : {false, true}) {
        SCOPED_TRACE(keptByPlugin ? "a record the plug-in keeps" : "a record of its own on every call");
        Source source({makeScan(7, 0, 1, 0, 1.0, 1.0)});
        source.intf->points[7] = given;
        if (keptByPlugin) {
            // Held by the fake as well as by the caller, so the scan can see that it is not the
            // sole owner and has to copy.
            source.intf->kept = raxoeng::DsSpectrumPtr(new raxoeng::DsSpectrum());
            source.intf->kept->formatCode = 0;
            *source.intf->kept->points = given;
        }
        PAL::RecordingEventHandler handler;
        PAL::SmartPtr<PAL::EventSocket> socket(new PAL::EventSocket(&handler));
        // The second read finds a kept record still out of order, so it is sorted and reported
        // again. Had the first read sorted the record in place, this one would have nothing to
        // report.
        for (int read = 1; read <= 2; ++read) {
            const raxoeng::DsSpectrumPtr raw = source.pool->scan(7)->rawSpectrum(socket);
            EXPECT_EQ(pairs(*raw->points), pairs(taken)) << "read " << read;
            if (keptByPlugin) {
                EXPECT_EQ(pairs(*source.intf->kept->points), pairs(given)) << "the plug-in's record is left as it was";
                EXPECT_NE(raw.get(), source.intf->kept.get());
            } else {
                // The same address as the vector the fake handed out proves that no copy was made.
                EXPECT_EQ(raw->points.get(), source.intf->handedOut) << "sorted where it lies, not copied";
            }
        }
        std::size_t events = 0;
        for (const auto& event : enginetest::logged(handler)) {
            // Each read also logs that the spectrum is being loaded, so events with other ids are
            // passed over.
            if (event.id != 0x4C020087u) continue;
            ++events;
            EXPECT_EQ(event.arguments, (std::vector<std::wstring>{L"7"}));
        }
        EXPECT_EQ(events, 2u) << "one event for each read";
        socket->detach();
    }
}

TEST(Scan, SpectraCarryTheScanAttributesAndArePreparedOnRequest) {
    // Scan 500 is the one tested. Its charge of -2 agrees with polarity 1, since the pool refuses
    // a precursor charge of the opposite sign.
    std::vector<ScanHeader> headers = {makeScan(1, 0, 1, 0, 60.0, 100.0), makeScan(500, 0, 2, 1, 61.0, 5.0, 600.0, -2, 1)};
    Source source(headers);
    const auto scan = source.pool->scan(500);
    const raxoeng::ProcOpts options;

    // Loading copies the scan's attributes into the spectrum but leaves the points unprepared;
    // spectrum() below does the preparing as well.
    const PAL::SmartPtr<raxoeng::Spectrum> loaded = scan->loadSpectrum(options, raxoeng::EventSocketPtr());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->isPrepared());
    EXPECT_EQ(loaded->format(), 0);
    EXPECT_EQ(loaded->precursorMz(), 600.0);
    EXPECT_EQ(loaded->precursorCharge(), -2);
    EXPECT_TRUE(loaded->scanType() == ScanType(0, 2, 1));

    const PAL::SmartPtr<raxoeng::Spectrum> prepared = scan->spectrum(options, raxoeng::EventSocketPtr());
    EXPECT_TRUE(prepared->isPrepared());
    // One call for each request: spectra are not cached, unlike the answer to hasSpectrumData().
    EXPECT_EQ(source.intf->spectrumCalls, 2);

    source.closeDataSource();
    // Having no cached spectrum, both ways fail once the source is gone, even though both
    // succeeded before.
    EXPECT_EQ(appErrorOf([&] { scan->loadSpectrum(options, raxoeng::EventSocketPtr()); }), 0x80040801u);
    EXPECT_EQ(appErrorOf([&] { scan->spectrum(options, raxoeng::EventSocketPtr()); }), 0x80040801u);
}

TEST(Scan, PluginCallsFromSeveralThreadsAreSerialised) {
    Source source(rangeScans(1, 50));
    // Scripted before the threads start, so the test itself does not write to the map while they
    // run.
    for (uint32_t id = 1; id <= 50; ++id) source.intf->infos[id] = {10, false};
    std::vector<std::thread> workers;
    // Four threads go through the same 50 scans in the same order, which makes them meet on the
    // same scan.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int32_t id = 1; id <= 50; ++id) {
                source.pool->scan(id)->hasSpectrumData();
                source.pool->scan(id)->rawSpectrum(raxoeng::EventSocketPtr());
            }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(source.intf->specInfoCalls, 50);  // each scan asks once, whatever the thread
    // Spectra are read anew each time: 4 threads with 50 scans make 200 calls.
    EXPECT_EQ(source.intf->spectrumCalls, 200);
    EXPECT_EQ(source.intf->unlockedCalls, 0);
}

// ---- Scan labels -------------------------------------------------------------------------

TEST(ScanLabel, EachKindAnswersItsOwnFields) {
    raxoeng::ScanLabel none;
    EXPECT_EQ(none.kind(), -1);
    const uint32_t kWrongKind = 0x80040807u;
    // A label without a kind refuses all eight getters, with the same code as a getter of the
    // wrong kind.
    for (auto get : std::vector<std::function<void()>>{[&] { none.period(); }, [&] { none.cycle(); },
                                                        [&] { none.experiment(); }, [&] { none.function(); },
                                                        [&] { none.index(); }, [&] { none.event(); },
                                                        [&] { none.segment(); }, [&] { none.text(); }})
        EXPECT_EQ(appErrorOf(get), kWrongKind);

    raxoeng::ScanLabelRec record;
    // One record is reused for the whole test. The kind decides which fields count, so the kind
    // and its fields are set together before each label is made.
    record.kind = 0;
    record.pce = {3, 4, 5};
    raxoeng::ScanLabel pce(record);
    EXPECT_EQ(pce.period(), 3);
    EXPECT_EQ(pce.cycle(), 4);
    EXPECT_EQ(pce.experiment(), 5);
    // The wrong-kind errors share a code, and the line tells which getter refused.
    EXPECT_EQ(appErrorLine([&] { pce.function(); }), 101);

    record.kind = 1;
    record.fi.function = -2;
    // Too large for 16 bits, so a narrowed index would come back as 4464.
    record.fi.index = 70000;
    raxoeng::ScanLabel fi(record);
    EXPECT_EQ(fi.function(), -2);
    EXPECT_EQ(fi.index(), 70000);

    record.kind = 2;
    // Must come back as 255; read as a signed byte it would be -1.
    record.es.event = 255;
    record.es.segment = 0;
    raxoeng::ScanLabel es(record);
    EXPECT_EQ(es.event(), 255);
    EXPECT_EQ(es.segment(), 0);
    EXPECT_EQ(appErrorOf([&] { es.period(); }), kWrongKind);
    EXPECT_EQ(appErrorLine([&] { es.period(); }), 44);

    record.kind = 3;
    // Copies four bytes: the three characters and the NUL that ends the text.
    std::memcpy(record.well, "B12", 4);
    raxoeng::ScanLabel well(record);
    EXPECT_EQ(well.text(), L"B12");
    std::memcpy(record.well, "ABCDEFGHIJKL", 12);  // no NUL: read to the end of the record only
    EXPECT_EQ(raxoeng::ScanLabel(record).text(), L"ABCDEFGHIJKL");
    EXPECT_EQ(appErrorLine([&] { well.index(); }), 120);
}

// ---- Scan pool ---------------------------------------------------------------------------

TEST(ScanPool, GapFreeIdsAreFoundByPosition) {
    Source source(ms1Scans({1, 2, 3}));
    // Without gaps no runs are stored, and the position follows from the distance to the first id:
    // id 2 is at position 1.
    EXPECT_TRUE(source.pool->idBlocks().empty());
    EXPECT_EQ(source.pool->scan(2)->id(), 2u);
    // The first id past the end, which must be refused and not read beyond the table.
    EXPECT_EQ(appErrorOf([&] { source.pool->scan(4); }), 0x80040808u);
    EXPECT_EQ(source.pool->count(), 3u);
    EXPECT_EQ(source.pool->experimentType(), 2);
    EXPECT_EQ(source.pool->ticStyle(), 1);
    EXPECT_EQ(source.pool->format(), 1);
    EXPECT_EQ(source.pool->path(), L"/data/run.raw");
}

TEST(ScanPool, IdsWithGapsAreFoundThroughTheirRuns) {
    // Two runs, 5 to 6 and 10 to 12. A run stores its last id and the position of its first scan,
    // so the second starts at position 2 and id 11 is found one further on, at 3.
    Source source(ms1Scans({5, 6, 10, 11, 12}));
    const auto& blocks = source.pool->idBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].lastId, 6u);
    EXPECT_EQ(blocks[0].startIndex, 0u);
    EXPECT_EQ(blocks[1].lastId, 12u);
    EXPECT_EQ(blocks[1].startIndex, 2u);
    for (int32_t id : {5, 6, 10, 11, 12}) EXPECT_EQ(source.pool->scan(id)->id(), static_cast<uint32_t>(id));

    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { source.pool->scan(8); }, &message), 0x80040808u);
    EXPECT_EQ(message.id(), 0xC8020008u);
    EXPECT_EQ(message.arguments(), std::vector<std::wstring>{L"8"});
    // Id 8 lies between the first and last id and is found missing only when its run is searched.
    // Ids 4 and 13 fall outside the pool and are refused by an earlier check, hence the other
    // line.
    EXPECT_EQ(appErrorLine([&] { source.pool->scan(8); }), 232);
    EXPECT_EQ(appErrorLine([&] { source.pool->scan(4); }), 204);
    EXPECT_EQ(appErrorLine([&] { source.pool->scan(13); }), 204);

    // Holds an entry beforehand to show that idRanges() replaces the content instead of adding to
    // it.
    std::vector<ScanIdRange> ranges{{99, 99}};
    source.pool->idRanges(ranges);
    EXPECT_EQ(ranges, (std::vector<ScanIdRange>{{5, 6}, {10, 12}}));
    EXPECT_EQ(source.pool->firstId(), 5u);
    EXPECT_EQ(source.pool->lastId(), 12u);
}

TEST(ScanPool, BrokenScanTablesAreRefused) {
    // Equal ids break the order as much as falling ones. The last two rows show that the upper
    // limit applies to a lone scan too; 0x7FFFFFFE is the largest id allowed.
    const struct {
        std::vector<uint32_t> ids;
        const char* failure;
    } cases[] = {
        {{3, 3}, "Scan ids are not ascending"},
        {{4, 2}, "Scan ids are not ascending"},
        {{0, 1}, "First scan id too small"},
        {{1, 0x7FFFFFFF}, "Last scan id too big"},
        {{0x7FFFFFFF}, "Last scan id too big"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        std::vector<ScanHeader> headers;
        for (uint32_t id : c.ids) headers.push_back(makeScan(id, 0, 1, 0, 1.0));
        FakeIntf* raw = new FakeIntf();
        // Takes ownership at once, so the fake is released although the pool's constructor throws.
        PAL::SmartPtr<raxoeng::DataSourceIntf> intf(raw);
        raxoeng::ScanTable table(new std::vector<ScanHeader>(headers));
        EXPECT_EQ(assertText([&] { ScanPool(intf, table, 1, L"", {}, {}); }), c.failure);
    }
}

TEST(ScanPool, ChargeSignMustAgreeWithPolarity) {
    // A negative charge is accepted when the polarity is unknown (-1) or negative (1), and scan 1
    // has no charge to compare.
    std::vector<ScanHeader> accepted = {makeScan(1, 0, 1, 0, 1.0), makeScan(2, 0, 2, -1, 2.0, 1.0, 500.0, -2),
                                        makeScan(3, 0, 2, 1, 3.0, 1.0, 500.0, -2)};
    Source ok(accepted);
    EXPECT_EQ(ok.pool->count(), 3u);

    for (int32_t polarity : {0, 1}) {
        // The opposite sign in both directions: -2 in positive mode (0) and 3 in negative mode
        // (1).
        const int16_t charge = polarity == 0 ? -2 : 3;
        std::vector<ScanHeader> headers = {makeScan(1, 0, 1, polarity, 1.0),
                                           makeScan(2, 0, 2, polarity, 2.0, 1.0, 500.0, charge)};
        PAL::Message message;
        EXPECT_EQ(appErrorOf([&] { Source refused(headers); }, &message), 0x8004084Du);
        EXPECT_EQ(message.id(), 0xC802004Du);
        // The first scan is fine, so the message must name scan 2, followed by its charge and
        // polarity.
        EXPECT_EQ(message.arguments(),
                  (std::vector<std::wstring>{L"2", std::to_wstring(charge), std::to_wstring(polarity)}));
    }
}

TEST(ScanPool, CyclesBeginAtFullSurveyScans) {
    std::vector<ScanHeader> headers = {
        makeScan(1, 0, 1, 0, 1.0), makeScan(2, 0, 2, 0, 2.0, 1, 500), makeScan(3, 0, 2, 0, 3.0, 1, 500),
        makeScan(4, 6, 1, 0, 4.0),  // calibration MS1: no new cycle
        makeScan(5, 0, 1, 0, 5.0), makeScan(6, 0, 2, 0, 6.0, 1, 500),
        makeScan(7, 1, 1, 0, 7.0),   // zoom MS1: no new cycle
        makeScan(8, -1, -1, -1, 8.0)  // unknown type: new cycle
    };
    PAL::RecordingEventHandler handler;
    PAL::SmartPtr<PAL::EventSocket> socket(new PAL::EventSocket(&handler));
    Source source(headers, socket);
    // Scans before the next survey scan belong to the cycle already running, so the calibration
    // and zoom scans inherit 1 and 2.
    const int32_t expected[] = {1, 1, 1, 1, 2, 2, 2, 3};
    for (int32_t id = 1; id <= 8; ++id) EXPECT_EQ(source.pool->scan(id)->cycle(), expected[id - 1]) << id;
    const auto cycles = enginetest::loggedWithId(handler, 0x4C030003);
    // One event for each cycle begun, not one for each scan. The second belongs to scan 5, which
    // opens cycle 2.
    ASSERT_EQ(cycles.size(), 3u);
    EXPECT_EQ(cycles[1].level, 7);
    EXPECT_EQ(cycles[1].arguments, (std::vector<std::wstring>{L"5", L"5", L"2"}));
    // The unknown scan cannot be processed.
    const auto invalid = enginetest::loggedWithId(handler, 0x4C020023);
    ASSERT_EQ(invalid.size(), 1u);
    // The argument is the number of scans that cannot be processed, not the id of one; the scan
    // concerned has id 8.
    EXPECT_EQ(invalid[0].arguments, std::vector<std::wstring>{L"1"});
    socket->detach();
}

TEST(ScanPool, DisorderedTimesAndEmptyTablesAreOnlyReported) {
    PAL::RecordingEventHandler handler;
    PAL::SmartPtr<PAL::EventSocket> socket(new PAL::EventSocket(&handler));
    std::vector<ScanHeader> headers;
    // The ids are taken from the growing vector and stay ascending, 1 to 4, so only the times are
    // out of order: scan 3 at 1.0 follows scan 2 at 2.0.
    for (double rt : {0.0, 2.0, 1.0, 3.0}) headers.push_back(makeScan(headers.size() + 1, 0, 1, 0, rt));
    Source disordered(headers, socket);
    // The scans are kept despite the disorder, and the finding is a single warning for the whole
    // table.
    EXPECT_EQ(disordered.pool->count(), 4u);
    const auto warnings = enginetest::loggedWithId(handler, 0x8C020012);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 2);
    EXPECT_EQ(enginetest::logged(handler).back().id, 0x8C020012u);

    // Makes the next count belong to the empty pool alone.
    handler.clear();
    Source empty({}, socket);
    EXPECT_EQ(enginetest::logged(handler).size(), 1u);
    EXPECT_EQ(enginetest::logged(handler).at(0).id, 0x8C020011u);
    EXPECT_TRUE(empty.pool->empty());
    EXPECT_EQ(empty.pool->ticStyle(), 1);  // asked even without scans
    // Nothing sensible can be returned from an empty pool, so these calls share one error of their
    // own instead of the one for an unknown id.
    for (auto call : std::vector<std::function<void()>>{
             [&] { empty.pool->scan(1); }, [&] { empty.pool->firstId(); }, [&] { empty.pool->lastId(); },
             [&] {
                 std::vector<ScanIdRange> r;
                 empty.pool->idRanges(r);
             }})
        EXPECT_EQ(appErrorOf(call), 0x80040809u);

    // An empty table is also accepted when there is no socket to warn.
    Source silent({});
    EXPECT_EQ(silent.pool->count(), 0u);
    socket->detach();
}

// ---- Scan collections --------------------------------------------------------------------

class ScanCollectionTest : public ::testing::Test {
protected:
    // Declared before the collection, which is built from this pool. The gap from 11 to 19 is what
    // most tests below work on.
    Source source{rangeScans(20, 30, rangeScans(1, 10))};
    raxoeng::ScanCollection all{source.pool};
};

TEST_F(ScanCollectionTest, WholePoolIsTwoRanges) {
    EXPECT_EQ(rangesOf(all), (std::vector<ScanIdRange>{{1, 10}, {20, 30}}));
    EXPECT_EQ(all.count(), 21u);
    EXPECT_EQ(all.firstId(), 1u);
    EXPECT_EQ(all.lastId(), 30u);
    // Positions count scans and not ids: 1 to 10 take positions 0 to 9, so 20 is at 10 and 30 at
    // 10 + 10 = 20.
    EXPECT_EQ(all.indexOf(20), 10u);
    EXPECT_EQ(all.indexOf(1), 0u);
    EXPECT_EQ(all.indexOf(30), 20u);
    PAL::Message message;
    // An id inside the gap has no position, although it lies between the first and the last id.
    EXPECT_EQ(appErrorOf([&] { all.indexOf(15); }, &message), 0x80040808u);
    EXPECT_EQ(message.arguments(), std::vector<std::wstring>{L"15"});
    EXPECT_EQ(appErrorLine([&] { all.indexOf(15); }), 198);
}

TEST_F(ScanCollectionTest, SubsetAndRemoveCutTheRanges) {
    // Both ends of a range belong to it, and they need not be ids that exist. Keeping 5 to 25 cuts
    // both ranges, keeping 11 to 19 hits only the gap and leaves nothing, and removing 3 to 7
    // splits one range into two.
    const struct {
        bool keep;
        ScanIdRange range;
        std::vector<ScanIdRange> result;
    } cases[] = {
        {true, {5, 25}, {{5, 10}, {20, 25}}},
        {true, {11, 19}, {}},
        {true, {1, 30}, {{1, 10}, {20, 30}}},
        {true, {10, 20}, {{10, 10}, {20, 20}}},
        {true, {3, 7}, {{3, 7}}},
        {true, {25, 0x7FFFFFFE}, {{25, 30}}},
        {false, {5, 25}, {{1, 4}, {26, 30}}},
        {false, {1, 30}, {}},
        {false, {11, 19}, {{1, 10}, {20, 30}}},
        {false, {3, 7}, {{1, 2}, {8, 10}, {20, 30}}},
        {false, {1, 1}, {{2, 10}, {20, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keep << " " << c.range.first << ".." << c.range.last);
        // Works on a copy, so every case starts from the full collection.
        raxoeng::ScanCollection copy = all;
        if (c.keep)
            copy.subset(c.range);
        else
            copy.remove(c.range);
        EXPECT_EQ(rangesOf(copy), c.result);
        uint32_t count = 0;
        // Recounts from the expected ranges, both ends included: 5 to 10 and 20 to 25 give 6 + 6 =
        // 12. This catches a stored count that was not updated with the ranges.
        for (const auto& r : c.result) count += r.last - r.first + 1;
        EXPECT_EQ(copy.count(), count);
        // An empty collection answers with the unknown id and does not throw, unlike an empty
        // pool.
        EXPECT_EQ(copy.firstId(), c.result.empty() ? raxoeng::kUnknownScanId : c.result.front().first);
        EXPECT_EQ(copy.lastId(), c.result.empty() ? raxoeng::kUnknownScanId : c.result.back().last);
    }
    EXPECT_EQ(all.count(), 21u);  // copies narrow on their own
}

TEST_F(ScanCollectionTest, BadRangesAreRefusedEvenWhenEmpty) {
    raxoeng::ScanCollection empty = all;
    // Emptied through remove(), so the checks below also run where there is nothing left to cut.
    empty.remove({1, 30});
    for (raxoeng::ScanCollection* c : {&all, &empty}) {
        // An id below 1, a reversed range and a last id above the limit. The range is checked
        // before the content, so an empty collection does not hide a bad argument.
        for (ScanIdRange bad : std::vector<ScanIdRange>{{0, 3}, {7, 6}, {1, 0x7FFFFFFF}}) {
            EXPECT_EQ(appErrorOf([&] { c->subset(bad); }), 0x80040419u);
            EXPECT_EQ(appErrorOf([&] { c->remove(bad); }), 0x80040419u);
        }
    }
    EXPECT_EQ(all.count(), 21u);
}

TEST_F(ScanCollectionTest, IteratorsVisitEveryIdInOrder) {
    raxoeng::ScanCollection some(source.pool, {1, 2, 5});
    EXPECT_EQ(rangesOf(some), (std::vector<ScanIdRange>{{1, 2}, {5, 5}}));
    std::vector<uint32_t> visited;
    auto it = some.begin();
    for (; it != some.end(); ++it) visited.push_back((*it)->id());
    EXPECT_EQ(visited, (std::vector<uint32_t>{1, 2, 5}));
    // Moving past the end is an assertion failure and not a silent step. The loop above has left
    // the iterator exactly at the end.
    EXPECT_EQ(assertText([&] { ++it; }), "Invalid iterator");

    visited.clear();
    // Goes through the arrow operator this time, while the loop before used the star.
    for (auto i = all.begin(); i != all.end(); ++i) visited.push_back(i->id());
    EXPECT_EQ(visited.size(), 21u);
    // The eleventh scan visited is 20, so the iterator jumps from 10 over the gap.
    EXPECT_EQ(visited[10], 20u);

    // An empty set of ids is allowed and gives an empty collection, whose begin is already its
    // end.
    raxoeng::ScanCollection empty(source.pool, std::set<int32_t>{});
    EXPECT_TRUE(empty.begin() == empty.end());
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_EQ(empty.firstId(), raxoeng::kUnknownScanId);
}

TEST_F(ScanCollectionTest, IdSetsJoinConsecutiveIdsAndStayInsideThePool) {
    Source small(rangeScans(1, 10));
    raxoeng::ScanCollection set(small.pool, {3, 4, 5, 9});
    EXPECT_EQ(rangesOf(set), (std::vector<ScanIdRange>{{3, 5}, {9, 9}}));
    // One above the pool, one below it and a negative id. Id 3 is valid, so the message must name
    // the other one, with its sign intact.
    for (int32_t outside : {11, 0, -5}) {
        PAL::Message message;
        EXPECT_EQ(appErrorOf([&] { raxoeng::ScanCollection(small.pool, {3, outside}); }, &message), 0x80040808u);
        EXPECT_EQ(message.arguments(), std::vector<std::wstring>{std::to_wstring(outside)});
    }
    // A missing pool is a programming error and raises an assertion, whichever constructor is
    // used.
    EXPECT_EQ(assertText([&] { raxoeng::ScanCollection(PAL::SmartPtr<ScanPool>()); }), "m_poolp is NULL");
    EXPECT_EQ(assertText([&] { raxoeng::ScanCollection(PAL::SmartPtr<ScanPool>(), {1}); }), "m_poolp is NULL");
    Source none({});
    // An empty pool has no ids to span, so the collection of the whole pool fails with the pool's
    // own error.
    EXPECT_EQ(appErrorOf([&] { raxoeng::ScanCollection c(none.pool); }), 0x80040809u);
}

TEST(ScanCollectionTypes, FilteringByScanTypeKeepsRunsOfMatchingScans) {
    const ScanType ms(0, 1, 0), msms(0, 2, 0);
    std::vector<ScanHeader> headers;
    const int16_t levels[] = {1, 2, 2, 1, 2, 1};
    for (uint32_t id = 1; id <= 6; ++id)
        headers.push_back(makeScan(id, 0, levels[id - 1], 0, id, 1.0, levels[id - 1] == 2 ? 500.0 : 0.0));
    Source source(headers);
    const raxoeng::ScanCollection all(source.pool);

    raxoeng::ScanCollection kept = all;
    // Matching scans that follow each other form one range: 2 and 3 join, while 5 stands alone
    // between level 1 scans.
    kept.subsetByScanType({msms});
    EXPECT_EQ(rangesOf(kept), (std::vector<ScanIdRange>{{2, 3}, {5, 5}}));
    raxoeng::ScanCollection dropped = all;
    // The exact complement of the subset above: together the two cover ids 1 to 6 without overlap.
    dropped.removeByScanType({msms});
    EXPECT_EQ(rangesOf(dropped), (std::vector<ScanIdRange>{{1, 1}, {4, 4}, {6, 6}}));

    // An empty set of types matches no scan, so keeping by it leaves nothing and removing by it
    // changes nothing.
    raxoeng::ScanCollection none = all;
    none.subsetByScanType({});
    EXPECT_EQ(none.count(), 0u);
    raxoeng::ScanCollection same = all;
    same.removeByScanType({});
    EXPECT_EQ(rangesOf(same), rangesOf(all));

    // Starts with a type that no scan has. The size of 2 afterwards shows that the set is cleared
    // first and not added to.
    raxoeng::ScanTypeSet types{ScanType(0, 1, 1)};
    all.uniqueScanTypes(types);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types.begin()->msLevel, 1);  // level 1 first, whatever the scan order
    EXPECT_EQ(std::next(types.begin())->msLevel, 2);
}

TEST(ScanCollectionTypes, FilteringNeverBridgesGapsBetweenRanges) {
    // Ids 1..3 and 7..9, all MS1: a run of kept scans spans the gap but the result does not.
    Source source(rangeScans(7, 9, rangeScans(1, 3)));
    // By position the six scans are neighbours, 0 to 5, so a run taken from positions alone would
    // give 1 to 9.
    raxoeng::ScanCollection c(source.pool);
    c.subsetByScanType({ScanType(0, 1, 0)});
    EXPECT_EQ(rangesOf(c), (std::vector<ScanIdRange>{{1, 3}, {7, 9}}));
    // Six scans and not nine: the ids 4 to 6 do not exist and must not be counted.
    EXPECT_EQ(c.count(), 6u);
}
