#pragma once
// One spectrum of a T2D file: its header (owned by the T2dFile's table), the intensities
// read from its data block and the m/z values of its calibrated time axis.

#include <cstdint>
#include <vector>

#include "ds/datasource_intf.h"
#include "t2d_records.h"

namespace raxoeng {

class Crc16Umts;

class T2dSpectrum {
public:
    explicit T2dSpectrum(const t2d::SpectrumHeader& header) : m_header(header) {}

    // Reads the stored block of the spectrum from `fd` (a file of `fileSize` bytes), checks
    // and converts it into intensities. False with errorCode() set on failure.
    bool readData(int fd, uint64_t fileSize, const Crc16Umts& crc, const EventSocketPtr& events);
    // Computes the m/z of every point; false (error 3) for an unknown calibration type.
    bool calibrate();

    // The point i as (m/z, intensity); false when i is out of range.
    bool point(std::size_t i, double& mz, double& intensity) const;
    std::size_t pointCount() const { return m_intensities.size(); }
    // calC for calibration types 3 and 4 (the precursor m/z), else -1.
    double calibratedPrecursorMz() const;
    int errorCode() const { return m_error; }

private:
    bool fail(int code) {
        m_error = code;
        return false;
    }
    bool readStoredBlock(int fd, uint64_t fileSize, std::vector<uint8_t>& block);
    bool inflateBlock(const std::vector<uint8_t>& block, const Crc16Umts& crc, std::size_t expected,
                      std::vector<uint8_t>& values);
    void convertValues(const std::vector<uint8_t>& values);

    const t2d::SpectrumHeader& m_header;
    std::vector<double> m_intensities;
    std::vector<double> m_mz;
    int m_error = 0;
};

}  // namespace raxoeng
