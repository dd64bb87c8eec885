#pragma once
// Writes T2D files for the tests: a file header, one spectrum header per spectrum followed by
// its data block, the spectrum index and the file trailer, with correct magic numbers and
// CRCs unless a field below asks for a fault.

#include <cstdint>
#include <string>
#include <vector>

namespace t2dtest {

// Bitwise CRC-16 (polynomial 0x8005, initial 0, not reflected, no final XOR).
uint16_t crc16(const uint8_t* data, std::size_t length);

struct T2dSpec {
    uint16_t instrumentMode = 2;  // Reflector
    uint16_t dataFormat = 3;      // f32
    uint16_t compression = 2;     // zlib
    uint16_t calibrationType = 1;
    uint32_t instrumentNumber = 4711;
    double calT0 = 0.0, calA = 1.0, calB = 0.25, calC = 0.0, calD = 0.0;
    double firstTime = 1.0, timeStep = 0.25;
    double acquisitionDate = 0.0;
    double intensity = 1234.5;
    std::vector<float> values{10.0f, 20.0f, 30.0f};
    uint32_t spectra = 1;

    // Faults.
    int headerSize = 164;
    int trailerSize = 20;
    bool badHeaderCrc = false, badTrailerCrc = false, badSpectrumCrc = false, badIndexCrc = false;
    bool badDataCrc = false, badTrailerMagic = false;
    int64_t pointCountOverride = -1;   // stored instead of values.size()
    int64_t storedSizeOverride = -1;   // stored instead of the block's length
    int64_t spectrumCountOverride = -1;
    int64_t indexOffsetOverride = -1;
    // When not 0, the data block inflates to this many zero bytes in place of `values`; it is
    // deflated piece by piece, so the test never holds the inflated bytes. Their CRC is 0.
    uint64_t zeroBytes = 0;
};

std::vector<uint8_t> buildT2d(const T2dSpec& spec);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace t2dtest
