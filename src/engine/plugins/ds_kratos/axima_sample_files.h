#pragma once
// AximaSampleFiles: the run, statistics, calibration and raw files of one sample of an Axima
// data set, opened together, and the reading of the sample's spectrum with them.

#include <cstdint>
#include <memory>
#include <string>

#include "ds/datasource_intf.h"
#include "kratos_calib_file.h"
#include "kratos_raw_file.h"
#include "kratos_run_file.h"
#include "kratos_stats_file.h"

namespace raxoeng {

struct AximaSampleFiles {
    std::unique_ptr<AximaRunFile> run;
    std::unique_ptr<AximaStatsFile> statistics;
    std::unique_ptr<AximaCalibFile> calibration;
    std::unique_ptr<AximaRawFile> raw;

    // Opens the files of a sample of the data set at basePath. A sample number that selects
    // no slot is AppError 0x80040804 / 0xC8020004.
    static AximaSampleFiles open(const std::wstring& basePath, uint32_t sampleNumber, const EventSocketPtr& events,
                                 const std::shared_ptr<AximaCopies>& copies = nullptr);

    // The sample-number check of an opened run file (AppError 0x80040804 when it fails).
    static void checkSample(const AximaRunFile& run);

    // One spectrum: points decoded from the raw file (fragment refinement at MS level 2), data
    // format 2, profile state 1 above MS level 1, else 0.
    static DsSpectrumPtr readSpectrum(const AximaRunFile& run, const AximaStatsFile& statistics,
                                      const AximaCalibFile& calibration, AximaRawFile& raw, int16_t msLevel,
                                      const EventSocketPtr& events);
};

}  // namespace raxoeng
