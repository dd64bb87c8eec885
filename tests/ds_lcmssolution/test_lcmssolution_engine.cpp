// The LCMSsolution plug-in as the engine uses it: loaded by the plug-in manager from the
// engine's folder, opened by a data source whose scan pool checks the scan table.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "eng/data_source.h"
#include "eng/data_source_header.h"
#include "eng/datasource_params.h"
#include "eng/ds_spec.h"
#include "eng/scan.h"
#include "eng/scan_pool.h"
#include "fake_component_loader.h"
#include "pal/code_cvt.h"
#include "pal/file_path.h"
#include "pal/recording_event_handler.h"
#include "platform/com/runtime.h"
#include "test_folder.h"

// Runs one small text run through the engine twice, first as a full open with a scan pool and then
// with the second constructor argument set to true. The inner block ends the first source before
// the second opens the same path.
TEST(LcmsSolutionEngine, OpensThroughTheEngine) {
    const std::string folder = makeTestFolderWithRegistry("lcmssolution_engine");
    // S_FALSE is 1 and means COM was already initialised on this thread, so the check accepts each
    // non-negative result and not just S_OK.
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
    ASSERT_EQ(registerFakeComponent(FAKE_LCMS_DATA), S_OK);
    const std::string path = folder + "/run.lcd";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the data source opens it.
    std::ofstream(path) << "texts Ann||Sample L|||\n"
                           "scan 61234 5000 0x010001 0 1 1:1,2:2,3:3,4:4,5:5\n"
                           "scan 61500 300 0x010203 876 2 5000000:7\n"
                           "scan 62000 5100 0x010001 0 1 -\n";
    PAL::RecordingEventHandler handler;
    const raxoeng::EventSocketPtr log(new PAL::EventSocket(&handler));
    const raxoeng::DataSourceSpec spec(8, PAL::FilePath(PAL::fromUtf8(path), PAL::FilePath::kNameSpacePosix), 1,
                                       raxoeng::DataSourceParams());
    {
        raxoeng::DataSource source(spec, false, false, log, raxoeng::EventSocketPtr());
        const auto pool = source.scanPool();
        ASSERT_TRUE(pool);
        ASSERT_EQ(pool->count(), 3u);
        EXPECT_EQ(source.experimentType(), 5);
        EXPECT_EQ(source.header()->sampleName(), L"Sample L");
        EXPECT_EQ(source.header()->operatorName(), L"Ann");
        // Scan ids start at 1. Scan 2 has level 2, and the level 1 scan before it is its
        // precursor.
        EXPECT_EQ(pool->scan(2)->precursorId(), 1u);
        // The event is the low byte of the word: 0x010203 gives 3.
        EXPECT_EQ(pool->scan(2)->label().event(), 3);
        EXPECT_TRUE(pool->scan(1)->hasSpectrumData());
        // A "-" in place of the mass:intensity pairs stands for a scan without points.
        EXPECT_FALSE(pool->scan(3)->hasSpectrumData());
        EXPECT_EQ(pool->scan(1)->rawSpectrum(raxoeng::EventSocketPtr())->points->size(), 5u);
    }
    raxoeng::DataSource browsed(spec, true, false, log, raxoeng::EventSocketPtr());
    EXPECT_EQ(browsed.sampleCount(), 1);
    CoUninitialize();
}
