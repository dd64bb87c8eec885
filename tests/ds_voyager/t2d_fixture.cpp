/*
 * Builds T2D files in memory from a T2dSpec and writes them to disk, so that tests can feed a
 * reader both sound and faulty files. buildT2d puts down the file header, then one spectrumBlock
 * per spectrum, then an index of the block offsets and a trailer that points back to the index.
 * Records are zero-filled vectors whose fields are patched in at fixed offsets, and sealCrc has to
 * come last on each because its CRC covers the other bytes.
 */
#include "t2d_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace t2dtest {
namespace {

// Stores little-endian, low byte first, whatever the host's order: 0x1234 becomes 34 12. The
// vector must already reach past the field, since nothing here grows it.
void put16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}
void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
void put64(std::vector<uint8_t>& b, std::size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
void putF64(std::vector<uint8_t>& b, std::size_t at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put64(b, at, bits);
}
// The CRC sits in the first two bytes and covers the rest from offset 2, so fields written after
// this call would spoil it. Flipping bits 0 and 8 for a corrupt record gives a value that surely
// differs from the right one.
void sealCrc(std::vector<uint8_t>& record, bool corrupt) {
    uint16_t crc = crc16(record.data() + 2, record.size() - 2);
    if (corrupt) crc ^= 0x0101;
    put16(record, 0, crc);
}

// The zlib stream of `count` zero bytes, deflated from one small buffer of zeros.
std::vector<uint8_t> deflatedZeros(uint64_t count) {
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
    const std::vector<uint8_t> zeros(1 << 20, 0);
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(1 << 16);
    uint64_t left = count;
    int result = Z_OK;
    // Feeds the same buffer again and again and switches to Z_FINISH with the last piece: 4000000
    // bytes go in as three pieces of 1048576 and one of 854272. A count of 0 still passes once and
    // yields a valid empty stream.
    while (result != Z_STREAM_END) {
        const uint64_t piece = std::min<uint64_t>(left, zeros.size());
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(piece);
        left -= piece;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            result = deflate(&stream, flush);
            out.insert(out.end(), chunk.begin(), chunk.end() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

std::vector<uint8_t> spectrumBlock(const T2dSpec& spec) {
    std::vector<uint8_t> raw(spec.values.size() * 4);
    for (std::size_t i = 0; i < spec.values.size(); ++i) {
        uint32_t bits;
        std::memcpy(&bits, &spec.values[i], 4);
        put32(raw, i * 4, bits);
    }
    std::vector<uint8_t> header(320, 0);
    put32(header, 4, 0x5A5A1243);
    put32(header, 24, spec.instrumentNumber);
    put16(header, 28, spec.instrumentMode);
    put16(header, 30, spec.dataFormat);
    put16(header, 32, spec.compression);
    // The CRC of zero bytes (initial value 0, no final XOR) is 0.
    const uint16_t dataCrc = spec.zeroBytes != 0 ? 0 : crc16(raw.data(), raw.size());
    put16(header, 34, static_cast<uint16_t>(dataCrc ^ (spec.badDataCrc ? 0x00FF : 0)));
    const uint64_t points = spec.zeroBytes != 0 ? spec.zeroBytes / 4 : spec.values.size();
    put32(header, 36, spec.pointCountOverride >= 0 ? static_cast<uint32_t>(spec.pointCountOverride)
                                                   : static_cast<uint32_t>(points));
    std::vector<uint8_t> stored = raw;
    if (spec.zeroBytes != 0) {
        stored = deflatedZeros(spec.zeroBytes);
    } else if (spec.compression == 2) {
        uLongf length = compressBound(raw.size());
        stored.resize(length);
        if (compress(stored.data(), &length, raw.data(), raw.size()) != Z_OK) throw std::runtime_error("compress");
        stored.resize(length);
    }
    put32(header, 40, spec.storedSizeOverride >= 0 ? static_cast<uint32_t>(spec.storedSizeOverride)
                                                   : static_cast<uint32_t>(stored.size()));
    putF64(header, 44, spec.firstTime);
    putF64(header, 52, spec.timeStep);
    putF64(header, 60, spec.acquisitionDate);
    putF64(header, 68, spec.intensity);
    put16(header, 184, spec.calibrationType);
    putF64(header, 188, spec.calT0);
    putF64(header, 196, spec.calA);
    putF64(header, 204, spec.calB);
    putF64(header, 212, spec.calC);
    putF64(header, 220, spec.calD);
    // Sealed over the overrides and the bad data CRC too, so such a fault reaches the reader in a
    // header whose own CRC is right.
    sealCrc(header, spec.badSpectrumCrc);
    header.insert(header.end(), stored.begin(), stored.end());
    return header;
}

}  // namespace

uint16_t crc16(const uint8_t* data, std::size_t length) {
    uint16_t reg = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // The byte enters at the top. For the byte 0x01 the register starts at 0x0100, seven
        // shifts bring it to 0x8000, and the eighth carries the bit out and leaves 0x8005.
        reg ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x8000) ? static_cast<uint16_t>((reg << 1) ^ 0x8005) : static_cast<uint16_t>(reg << 1);
    }
    return reg;
}

// With the default three floats stored uncompressed, the block starts at 164 and takes 320 + 12
// bytes, the index lies at 496, the trailer at 504 and the file ends at 524. headerSize and
// trailerSize change only the sizes declared in the header; the records keep 164 and 20 bytes.
std::vector<uint8_t> buildT2d(const T2dSpec& spec) {
    std::vector<uint8_t> file(164, 0);
    put16(file, 2, static_cast<uint16_t>(spec.headerSize));
    put32(file, 4, 0xA55A1234);
    put16(file, 18, static_cast<uint16_t>(spec.trailerSize));
    sealCrc(file, spec.badHeaderCrc);
    std::vector<uint64_t> offsets;
    for (uint32_t s = 0; s < spec.spectra; ++s) {
        offsets.push_back(file.size());
        const auto block = spectrumBlock(spec);
        file.insert(file.end(), block.begin(), block.end());
    }
    const uint64_t indexOffset = file.size();
    std::vector<uint8_t> index(offsets.size() * 8);
    for (std::size_t i = 0; i < offsets.size(); ++i) put64(index, i * 8, offsets[i]);
    file.insert(file.end(), index.begin(), index.end());
    std::vector<uint8_t> trailer(20, 0);
    put32(trailer, 2, spec.badTrailerMagic ? 0x12345678 : 0x5AA54321);
    // The index CRC lies inside the trailer and is damaged before the trailer is sealed, so
    // badIndexCrc leaves the trailer's own CRC right.
    put16(trailer, 6, static_cast<uint16_t>(crc16(index.data(), index.size()) ^ (spec.badIndexCrc ? 1 : 0)));
    put32(trailer, 8, spec.spectrumCountOverride >= 0 ? static_cast<uint32_t>(spec.spectrumCountOverride)
                                                      : static_cast<uint32_t>(offsets.size()));
    put64(trailer, 12, spec.indexOffsetOverride >= 0 ? static_cast<uint64_t>(spec.indexOffsetOverride) : indexOffset);
    sealCrc(trailer, spec.badTrailerCrc);
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace t2dtest
