// A scan's total ion current and precursor m/z enter the engine at the scan pool, for every
// plug-in: a value that is not a finite number is taken as absent there, with one warning per
// kind of value, as a point with such a value is dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "mzxml_test_support.h"
#include "open_source.h"
#include "test_folder.h"

TEST(ScanHeaderValues, TicAndPrecursorThatAreNotFiniteAreTakenAsAbsent) {
    mzxmltest::Fixture fixture;
    fixture.scans = mzxmltest::simpleScans(5);
    fixture.scans[0].totIonCurrent = "nan";
    fixture.scans[1].totIonCurrent = "inf";
    fixture.scans[2].totIonCurrent = "-Infinity";
    for (int i : {3, 4}) {
        fixture.scans[i].msLevel = 2;
        fixture.scans[i].charge = "2";
    }
    fixture.scans[3].precursor = "nan";
    fixture.scans[4].precursor = "500.25";
    const std::string folder = makeTestFolderWithRegistry("scan_header_values");
    const std::string path = folder + "/run.mzXML";
    std::ofstream(path, std::ios::binary) << fixture.text();

    PAL::RecordingEventHandler log;
    const boundary_test::OpenSource source =
        boundary_test::openSource(raxoeng::raxoDataSourceFormatMzXML, path, log.socket());
    ASSERT_TRUE(source.pool);
    const double intensities[] = {0.0, 0.0, 0.0, 100.0, 100.0};
    const double precursors[] = {0.0, 0.0, 0.0, 0.0, 500.25};
    for (int id = 1; id <= 5; ++id) {
        EXPECT_EQ(source.pool->scan(id)->intensity(), intensities[id - 1]) << "scan " << id;
        EXPECT_EQ(source.pool->scan(id)->precursorMz(), precursors[id - 1]) << "scan " << id;
    }
    const auto tic = mzxmltest::logged(log, 0x8C020081);
    ASSERT_EQ(tic.size(), 1u) << "one warning for the total ion currents";
    EXPECT_EQ(tic[0].level, PAL::LogEvent::kWarning);
    EXPECT_EQ(tic[0].arguments, (std::vector<std::wstring>{L"3", L"1"}));
    const auto precursor = mzxmltest::logged(log, 0x8C020082);
    ASSERT_EQ(precursor.size(), 1u) << "one warning for the precursors";
    EXPECT_EQ(precursor[0].arguments, (std::vector<std::wstring>{L"1", L"4"}));
    std::filesystem::remove_all(folder);
}
