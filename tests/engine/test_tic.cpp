// The total-ion chromatogram and its options over an in-process scan pool.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ds/datasource_intf.h"
#include "engine_test_support.h"
#include "eng/scan_colln.h"
#include "eng/scan_pool.h"
#include "eng/tic.h"
#include "eng/tic_options.h"
#include "pal/assert_failure.h"
#include "pool_only_intf.h"
#include "scripted_fixture.h"

namespace {

using raxoeng::ScanHeader;
using raxoeng::TIC;
using raxoeng::TicOptions;
using enginetest::appErrorOf;
using scripted::makeScan;

// A survey scan (no precursor scan) and a dependent MS/MS scan.
ScanHeader survey(uint32_t id, double rt, double intensity) { return makeScan(id, 0, 1, 0, rt, intensity); }
// The fixed precursor (500.0, charge 2) is the same for each scan made here; the tests vary only
// time, own intensity and the parent survey's id.
ScanHeader msms(uint32_t id, double rt, double intensity, uint32_t parent) {
    return makeScan(id, 0, 2, 0, rt, intensity, 500.0, 2, parent);
}
// The parent decides the role. Left unknown, the scan can be an anchor in style 1 when the
// calibration flag is off; with a parent it lies on the line whatever the flag says.
ScanHeader calibration(uint32_t id, double rt, double intensity, uint32_t parent = raxoeng::kUnknownScanId) {
    return makeScan(id, 6, 1, 0, rt, intensity, 0.0, raxoeng::kUnknownCharge, parent);
}
// Works on a copy, so the caller's header stays unlabelled. In style 3 experiment 0 makes a scan
// the anchor of its cycle, and another experiment number makes it dependent, whatever its MS
// level.
ScanHeader labelled(ScanHeader header, int32_t cycle, int32_t experiment) {
    header.label.kind = 0;
    header.label.pce = {1, cycle, experiment};
    return header;
}

// Holds the interface and the scan collection that a TIC is built from. The pool style matters
// only when the options carry style 0, which defers to it; a pool style of 0 as well leaves no
// style at all.
struct Chromatogram {
    PAL::SmartPtr<raxoeng::DataSourceIntf> intf;
    PAL::SmartPtr<raxoeng::ScanCollection> scans;

    explicit Chromatogram(const std::vector<ScanHeader>& headers, int32_t poolStyle = 1) : intf(new PoolOnlyIntf(poolStyle)) {
        raxoeng::ScanTable table(new std::vector<ScanHeader>(headers));
        PAL::SmartPtr<raxoeng::ScanPool> pool(new raxoeng::ScanPool(intf, table, 1, L"", {}, {}));
        // An empty header list leaves the collection pointer null, so a test that needs an empty
        // collection starts with scans and narrows them with subset().
        if (!pool->empty()) scans.reset(new raxoeng::ScanCollection(pool));
    }
};

// With units 4 the x value is the retention time divided by 60, so a scan at 90 s is expected at
// 1.5. Units 0 give scan numbers instead.
TicOptions options(int32_t style, int32_t units = 4, bool interpolateCalib = true) {
    TicOptions o;
    o.setStyle(style);
    o.setXUnits(units);
    o.setAlwaysInterpolateCalibScans(interpolateCalib);
    return o;
}

struct Expected {
    double x;
    double y;
};

// The count is a hard assertion because the loop indexes both sequences. A mismatch leaves this
// helper only; the calling test carries on with its next statement.
void expectPoints(const TIC& tic, const std::vector<Expected>& expected) {
    ASSERT_EQ(tic.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(tic.point(i).x, expected[i].x, 1e-9);
        EXPECT_NEAR(tic.point(i).y, expected[i].y, 1e-9);
    }
}

}  // namespace

TEST(TicOptions, DefaultsAndCheckedSetters) {
    TicOptions o;
    EXPECT_EQ(o.style(), 0);
    EXPECT_EQ(o.xUnits(), 4);
    EXPECT_TRUE(o.alwaysInterpolateCalibScans());

    // These two values differ from the defaults, so the later checks can tell a kept value from
    // one that was reset.
    o.setStyle(3);
    o.setXUnits(0);
    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { o.setStyle(4); }, &message), 0x8004041Cu);
    EXPECT_EQ(message.id(), 0xC801001Cu);
    EXPECT_EQ(appErrorOf([&] { o.setStyle(-1); }), 0x8004041Cu);
    EXPECT_EQ(appErrorOf([&] { o.setXUnits(7); }, &message), 0x8004081Eu);
    EXPECT_EQ(message.id(), 0xC802001Eu);
    EXPECT_EQ(appErrorOf([&] { o.setXUnits(-1); }), 0x8004081Eu);
    // Each rejected call above must throw before it stores anything: style is still 3 and units
    // still 0.
    EXPECT_EQ(o.style(), 3);
    EXPECT_EQ(o.xUnits(), 0);
    o.setAlwaysInterpolateCalibScans(false);
    EXPECT_FALSE(o.alwaysInterpolateCalibScans());
    EXPECT_EQ(o.style(), 3);
}

TEST(Tic, EmptyCollectionGivesEmptyTicEvenWithoutAStyle) {
    Chromatogram run({survey(1, 60, 100), survey(2, 120, 200)}, 0);
    // Neither id is in the pool, so the collection becomes empty. The missing style then goes
    // unnoticed, and the options still report 0 afterwards.
    run.scans->subset({5, 9});
    const TIC tic(run.scans, options(0));
    EXPECT_EQ(tic.count(), 0u);
    EXPECT_EQ(tic.options().style(), 0);

    Chromatogram full({survey(1, 60, 100), survey(2, 120, 200)}, 0);
    // With scans present a style is needed, and neither the options nor the pool gives one, so the
    // constructor itself must fail.
    try {
        TIC failing(full.scans, options(0));
        FAIL() << "no style";
    } catch (const PAL::AssertFailure& e) {
        EXPECT_EQ(e.message(), L"TIC style not set");
        // The reported line is compared exactly, so moving the assertion in its source file means
        // changing this number too.
        EXPECT_EQ(e.line(), 59);
    }
}

// A total intensity or a retention time that a plug-in read as no finite number is taken as 0
// when the scan enters the engine, so the chromatogram holds finite points only.
TEST(Tic, ValuesThatAreNoFiniteNumberAreTakenAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The three scans cover both fields: a NaN intensity, an infinite time and a negative infinite
    // intensity. All are surveys, so each y is the scan's own value and not an interpolated one.
    Chromatogram run({survey(1, 60, nan), survey(2, inf, 200), survey(3, 180, -inf)});
    const TIC tic(run.scans, options(1, 3));
    ASSERT_EQ(tic.count(), 3u);
    EXPECT_EQ(tic.point(0).y, 0.0);
    EXPECT_EQ(tic.point(2).y, 0.0);
    for (std::size_t i = 0; i < tic.count(); ++i) {
        EXPECT_TRUE(std::isfinite(tic.point(i).x)) << i;
        EXPECT_TRUE(std::isfinite(tic.point(i).y)) << i;
    }
}

TEST(Tic, DependentScansLieOnTheLineBetweenSurveys) {
    // The anchors are (1, 100) and (2, 200), a slope of 100 per minute. Scan 2 at 80 s has x = 4/3
    // and so y = 133.33; its own intensity of 5 plays no part.
    Chromatogram run({survey(1, 60, 100), msms(2, 80, 5, 1), msms(3, 100, 7, 1), survey(4, 120, 200)});
    const TIC tic(run.scans, options(1));
    expectPoints(tic, {{1.0, 100}, {4.0 / 3, 400.0 / 3}, {5.0 / 3, 500.0 / 3}, {2.0, 200}});
    EXPECT_EQ(tic.point(2).scanId, 3u);

    // Auto takes the pool's style.
    const TIC automatic(run.scans, options(0));
    expectPoints(automatic, {{1.0, 100}, {4.0 / 3, 400.0 / 3}, {5.0 / 3, 500.0 / 3}, {2.0, 200}});
}

TEST(Tic, OutOfOrderTimesAreSpreadEvenlyUpToTheNextAnchor) {
    // Scan 3 at 130 s lies past the next anchor at 120 s. Scan 2 keeps x = 4/3, and scan 3 moves
    // to the middle of what remains up to 2, which is 5/3. Its y is then read off the line at the
    // new x.
    Chromatogram run({survey(1, 60, 100), msms(2, 80, 5, 1), msms(3, 130, 7, 1), survey(4, 120, 200)});
    const TIC tic(run.scans, options(1));
    expectPoints(tic, {{1.0, 100}, {4.0 / 3, 400.0 / 3}, {5.0 / 3, 500.0 / 3}, {2.0, 200}});

    // Two points out of order from the start are spread over the whole interval.
    Chromatogram both({survey(1, 60, 100), msms(2, 10, 5, 1), msms(3, 200, 7, 1), survey(4, 240, 400)});
    // The step is (4 - 1) / 3 = 1. Scan 3 at 200 s would fit by itself at 3.33, but once scan 2 is
    // out of order the points after it in the group are moved too, so it lands on 3.
    const TIC spread(both.scans, options(1));
    expectPoints(spread, {{1.0, 100}, {2.0, 200}, {3.0, 300}, {4.0, 400}});
}

TEST(Tic, ScanNumberUnitsNeverMoveX) {
    // The same scans as in the out-of-order case, but x now comes from the scan number, which
    // already ascends. The time of 130 s therefore has no effect, and y rises by 100/3 per scan.
    Chromatogram run({survey(1, 60, 100), msms(2, 80, 5, 1), msms(3, 130, 7, 1), survey(4, 120, 200)});
    const TIC tic(run.scans, options(1, 0));
    expectPoints(tic, {{1, 100}, {2, 100 + 100.0 / 3}, {3, 100 + 200.0 / 3}, {4, 200}});
}

TEST(Tic, TrailingDependentScansFallToTheSmallestAnchorOneSpacingOn) {
    // Scans 4 and 5 have no anchor after them, so an end point is made up: x is the last anchor
    // plus the spacing of the anchors, 2 + (2 - 1) = 3, and y is the smallest anchor intensity.
    Chromatogram run({survey(1, 60, 300), msms(2, 70, 1, 1), survey(3, 120, 200), msms(4, 140, 1, 3), msms(5, 160, 1, 3)});
    const TIC tic(run.scans, options(1));
    // The last group ends at (3, 200), the smallest anchor: flat.
    expectPoints(tic, {{1.0, 300}, {70.0 / 60, 300 - 100.0 / 6}, {2.0, 200}, {140.0 / 60, 200}, {160.0 / 60, 200}});

    Chromatogram falling({survey(1, 60, 100), survey(2, 120, 300), msms(3, 140, 1, 2), msms(4, 160, 1, 2)});
    const TIC down(falling.scans, options(1));
    // End point (2 + 1, 100): slope -200 per minute.
    expectPoints(down, {{1.0, 100}, {2.0, 300}, {140.0 / 60, 300 - 200.0 / 3}, {160.0 / 60, 300 - 400.0 / 3}});

    // A trailing group reaching past one anchor spacing is extended by its own mean spacing.
    Chromatogram late({survey(1, 60, 100), survey(2, 120, 300), msms(3, 150, 1, 2), msms(4, 240, 1, 2)});
    // One anchor spacing would end the line at x = 3, before the last scan at 4, so the end is
    // derived from the group itself.
    const TIC extended(late.scans, options(1));
    // xE = 4 + (4 - 2) / 2 = 5; slope (100 - 300) / 3.
    const double slope = -200.0 / 3;
    expectPoints(extended, {{1.0, 100}, {2.0, 300}, {2.5, 300 + slope * 0.5}, {4.0, 300 + slope * 2}});
}

TEST(Tic, SingleSurveyAtTheStartKeepsOwnIntensities) {
    // One anchor gives no spacing to build an end point from, so there is no line and the
    // dependent scans keep 5 and 7.
    Chromatogram run({survey(1, 60, 100), msms(2, 80, 5, 1), msms(3, 100, 7, 1)});
    const TIC tic(run.scans, options(1));
    expectPoints(tic, {{1.0, 100}, {80.0 / 60, 5}, {100.0 / 60, 7}});
}

TEST(Tic, RawStyleDrawsEveryScanButInterpolatesCalibrationScans) {
    // In style 2 the MS/MS scan is drawn with its own intensity and so also serves as an end of
    // the line for the calibration scan. That scan at 100 s is halfway between 80 s and 120 s,
    // hence 102.5 in place of 999.
    std::vector<ScanHeader> headers = {survey(1, 60, 100), msms(2, 80, 5, 1), calibration(3, 100, 999),
                                       survey(4, 120, 200)};
    Chromatogram run(headers);
    expectPoints(TIC(run.scans, options(2, 4, false)), {{1.0, 100}, {80.0 / 60, 5}, {100.0 / 60, 999}, {2.0, 200}});
    // With the flag the calibration scan lies on the line from scan 2 to scan 4.
    expectPoints(TIC(run.scans, options(2, 4, true)),
                 {{1.0, 100}, {80.0 / 60, 5}, {100.0 / 60, 5 + (200 - 5) / 2.0}, {2.0, 200}});
}

TEST(Tic, CalibrationScansAsStandardAnchorsOrOnTheLine) {
    // Without a precursor scan a calibration scan is an anchor unless the flag is set.
    Chromatogram run({survey(1, 60, 100), calibration(2, 90, 400), survey(3, 120, 200)});
    expectPoints(TIC(run.scans, options(1, 4, false)), {{1.0, 100}, {1.5, 400}, {2.0, 200}});
    // With the flag on, the calibration scan loses its 400 and takes the midpoint of 100 and 200.
    expectPoints(TIC(run.scans, options(1, 4, true)), {{1.0, 100}, {1.5, 150}, {2.0, 200}});
    // With a precursor scan it is always on the line.
    Chromatogram dependent({survey(1, 60, 100), calibration(2, 90, 400, 1), survey(3, 120, 200)});
    expectPoints(TIC(dependent.scans, options(1, 4, false)), {{1.0, 100}, {1.5, 150}, {2.0, 200}});
}

TEST(Tic, AnalystStyleSumsEachCycleIntoItsAnchor) {
    std::vector<ScanHeader> headers;
    uint32_t id = 0;
    const double intensities[2][3] = {{100, 20, 30}, {200, 40, 60}};
    for (int32_t cycle = 0; cycle < 2; ++cycle)
        for (int32_t experiment = 0; experiment < 3; ++experiment) {
            ++id;
            // Cycle 1 runs at 60, 80 and 100 s, and cycle 2 at 120, 140 and 160 s, so the anchors
            // fall at 1.0 and 2.0 minutes.
            const double rt = 60.0 * (cycle + 1) + 20.0 * experiment;
            headers.push_back(labelled(experiment == 0 ? survey(id, rt, intensities[cycle][experiment])
                                                       : msms(id, rt, intensities[cycle][experiment], id - experiment),
                                       cycle + 1, experiment));
        }
    // A calibration scan inside the cycle adds nothing to the sum.
    headers.insert(headers.begin() + 2, labelled(calibration(3, 75, 1000, 1), 1, 1));
    // The insertion leaves two headers with id 3; numbering by position makes the ids unique and
    // ascending again.
    for (std::size_t i = 0; i < headers.size(); ++i) headers[i].id = static_cast<uint32_t>(i + 1);
    Chromatogram run(headers, 3);
    const TIC tic(run.scans, options(0));
    ASSERT_EQ(tic.count(), 7u);
    // 100 + 20 + 30 = 150 for the first cycle and 200 + 40 + 60 = 300 for the second. The inserted
    // scan shifts the second anchor to index 4.
    EXPECT_DOUBLE_EQ(tic.point(0).y, 150.0);
    EXPECT_DOUBLE_EQ(tic.point(4).y, 300.0);
    EXPECT_DOUBLE_EQ(tic.point(4).x, 2.0);
    // Points inside the first cycle follow the line from 150 to 300.
    EXPECT_NEAR(tic.point(1).y, 150 + 150 * (tic.point(1).x - 1.0), 1e-9);
    EXPECT_NEAR(tic.point(2).y, 150 + 150 * (tic.point(2).x - 1.0), 1e-9);

    // Scans without a period/cycle/experiment label fall back to the standard rule.
    Chromatogram plain({survey(1, 60, 100), msms(2, 80, 5, 1), survey(3, 120, 200)}, 3);
    // Only the choice of anchors falls back. The dependent scan is still summed into its survey,
    // 100 + 5 = 105, and then lies on the line from 105 to 200.
    expectPoints(TIC(plain.scans, options(3)), {{1.0, 105}, {80.0 / 60, 105 + 95.0 / 3}, {2.0, 200}});
}

TEST(Tic, ScanKindFollowsStyleLabelAndCalibrationFlag) {
    Chromatogram run({survey(1, 60, 1), msms(2, 70, 1, 1), labelled(msms(3, 80, 1, 1), 1, 0), labelled(survey(4, 90, 1), 1, 2),
             calibration(5, 100, 1), calibration(6, 110, 1, 1), makeScan(7, -1, 1, 0, 120, 1)});
    // The style is an argument of scanKind(), so these two objects serve for all three styles and
    // differ only in the calibration flag.
    const TIC strict(run.scans, options(1, 4, true));
    const TIC loose(run.scans, options(1, 4, false));
    // Kind 1 is an anchor, 2 a point on the line and 3 a calibration scan to interpolate. The
    // columns are scans 1 to 7, so a scan added to the run needs an entry in each of the five
    // arrays.
    const int32_t standard[] = {1, 2, 2, 1, 3, 3, 2};
    const int32_t raw[] = {1, 1, 1, 1, 3, 3, 1};
    const int32_t rawLoose[] = {1, 1, 1, 1, 1, 1, 1};
    // Labels outweigh the MS level here: scan 3 is MS/MS but experiment 0, hence 1, while scan 4
    // is a survey but experiment 2, hence 2. The unlabelled scans match the standard row.
    const int32_t analyst[] = {1, 2, 1, 2, 3, 3, 2};
    // Turning the flag off changes scan 5 only, since scan 6 has a parent.
    const int32_t standardLoose[] = {1, 2, 2, 1, 1, 3, 2};
    int index = 0;
    for (auto it = run.scans->begin(); it != run.scans->end(); ++it, ++index) {
        SCOPED_TRACE(index + 1);
        EXPECT_EQ(strict.scanKind(**it, 1), standard[index]);
        EXPECT_EQ(strict.scanKind(**it, 2), raw[index]);
        EXPECT_EQ(loose.scanKind(**it, 2), rawLoose[index]);
        EXPECT_EQ(strict.scanKind(**it, 3), analyst[index]);
        EXPECT_EQ(loose.scanKind(**it, 1), standardLoose[index]);
    }
}
