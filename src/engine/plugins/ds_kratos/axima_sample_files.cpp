/*
 * Opens the files of one sample and decodes its spectrum from them. The run file has to come
 * first: its sample number is checked, and then its statistics offset, sample name and sample
 * count serve to open the others. For the spectrum, the statistics file gives the raw offset and
 * point count, and the run file the data width.
 */
#include "axima_sample_files.h"

#include <algorithm>

#include "pal/app_error.h"
#include "pal/message.h"

namespace raxoeng {

void AximaSampleFiles::checkSample(const AximaRunFile& run) {
    const uint32_t sample = run.sampleNumber();
    // Valid numbers run from 1 to sampleCount(), and a negative slot means that none was selected.
    if (sample == 0 || sample > run.sampleCount() || run.selectedSlot() < 0)
        throw PAL::AppError(static_cast<int32_t>(0x80040804), PAL::Message(0xC8020004), 607, "kratos_intf");
}

AximaSampleFiles AximaSampleFiles::open(const std::wstring& basePath, uint32_t sampleNumber,
                                        const EventSocketPtr& events, const std::shared_ptr<AximaCopies>& copies) {
    AximaSampleFiles files;
    files.run.reset(new AximaRunFile(basePath, events, sampleNumber, copies));
    checkSample(*files.run);
    files.statistics.reset(new AximaStatsFile(basePath, events, files.run->statsOffset(), copies));
    files.calibration.reset(
        new AximaCalibFile(basePath, events, files.run->sampleName(), files.run->sampleCount(), copies));
    files.raw.reset(new AximaRawFile(basePath, events, copies));
    return files;
}

DsSpectrumPtr AximaSampleFiles::readSpectrum(const AximaRunFile& run, const AximaStatsFile& statistics,
                                             const AximaCalibFile& calibration, AximaRawFile& raw, int16_t msLevel,
                                             const EventSocketPtr& events) {
    DsSpectrumPtr spectrum(new DsSpectrum());
    // The cap limits only the memory reserved in advance; the full point count still goes to the
    // raw reader.
    spectrum->points->reserve(std::min(statistics.pointCount(), AximaRawFile::kMaxBins));
    raw.readSpectrum(statistics.rawOffset(), statistics.pointCount(), run.wideData(), *spectrum->points, calibration,
                     msLevel == 2, events);
    spectrum->formatCode = 2;
    spectrum->profileState = msLevel != 1 ? 1 : 0;
    return spectrum;
}

}  // namespace raxoeng
