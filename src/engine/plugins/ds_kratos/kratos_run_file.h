#pragma once
// AximaRunFile: the run file (base path + ".run") of an Axima data set, read whole at
// construction and closed again. It describes the run (header texts and instrument settings)
// and its sample slots, and selects the slot of one sample: samples are the used slots
// (an instrument record and a used byte), numbered from 1 in slot order.
//
// The 2048-byte header is stored most significant byte first up to offset 1971 and least
// significant byte first from there on; the body is least significant byte first, and the
// order of its three sections depends on the format version (instrument records, sample
// list, slot texts below version 8; slot texts, instrument records, sample list from 8 on).
//
// Failures: an instrument record of a type other than 6 or 7 is AssertFailure "Only
// instrument types 6 and 7 supported"; a file cut short is the end-of-file failure of
// AximaFile (every length and count is checked against the file before it is used); more
// than 2000 slots, or a sample count above 2000, is AppError 0x80040870 (damaged file).
// The reader accepts any sample number and selects no slot (-1) when none has it.

#include <cstdint>
#include <string>
#include <vector>

#include "kratos_binary_file.h"

namespace raxoeng {

class AximaRunFile : public AximaFile {
public:
    static constexpr uint32_t kMaxSlots = 2000;
    static constexpr int kParentCount = 10;

    AximaRunFile(const std::wstring& basePath, const EventSocketPtr& events, uint32_t sampleNumber,
                 const std::shared_ptr<AximaCopies>& copies = nullptr);

    // The selected slot's name; empty when no slot is selected or there are no slot records.
    std::wstring sampleName() const;
    // The selected slot's text; empty when none.
    std::wstring slotText() const;
    // The selected sample's entries of the first-text and second-text lists; empty when the
    // sample has none.
    std::wstring sampleText() const;
    std::wstring spotText() const;
    // The statistics offset of the selected slot (0 when no slot is selected).
    uint32_t statsOffset() const;

    const std::string& comment() const { return m_comment; }
    const std::string& instrumentText() const { return m_instrumentText; }
    const std::wstring& sampleLocations() const { return m_sampleLocations; }

    uint32_t sampleNumber() const { return m_sampleNumber; }
    int32_t selectedSlot() const { return m_selectedSlot; }
    uint32_t sampleCount() const { return m_sampleCount; }
    uint32_t instrumentType() const { return m_instrumentType; }
    uint8_t formatVersion() const { return m_formatVersion; }
    bool wideData() const { return m_wideData; }

    uint32_t startScan() const { return m_startScan; }
    uint32_t endScan() const { return m_endScan; }
    uint32_t acquisitionTime() const { return m_acquisitionTime; }
    uint8_t reflectronMode() const { return m_reflectronMode; }
    uint32_t laserPower() const { return m_laserPower; }
    uint32_t gateEnabled() const { return m_gateEnabled; }
    float gateStart() const { return m_gateStart; }
    float gateEnd() const { return m_gateEnd; }
    uint32_t delayedExtraction() const { return m_delayedExtraction; }
    // Precursor masses of an ion-trap instrument, one per MS/MS stage.
    float parentMass(int index) const { return m_parents[index]; }

private:
    void readHeader();
    void readBody();
    void readFixedPart();
    void readSlotTexts();
    void readInstrumentRecords();
    void readSampleList();
    void readClosingBlocks();
    void selectSample();
    std::string readCountedBytes();
    std::string readZeroEndedText(std::size_t width);
    std::size_t recordIndex() const;

    uint32_t m_sampleNumber;
    int32_t m_selectedSlot = -1;
    uint32_t m_sampleCount = 1;
    uint32_t m_instrumentType = 6;
    uint8_t m_formatVersion = 0;
    bool m_wideData = false;

    uint32_t m_startScan = 0;
    uint32_t m_endScan = 0;
    std::string m_comment;
    std::string m_instrumentText;
    uint32_t m_acquisitionTime = 0;
    uint8_t m_reflectronMode = 0;
    uint32_t m_laserPower = 0;
    uint32_t m_gateEnabled = 0;
    float m_gateStart = 0;
    float m_gateEnd = 0;
    uint32_t m_delayedExtraction = 0;
    float m_parents[kParentCount] = {};

    uint32_t m_slotCount = 0;  // N
    std::vector<std::string> m_slotNames;
    std::vector<std::wstring> m_slotTexts;
    std::vector<uint8_t> m_recordFlags;  // one per slot (instrument records)
    std::vector<std::wstring> m_firstTexts;
    std::vector<std::wstring> m_secondTexts;
    std::vector<uint8_t> m_usedBytes;
    std::vector<uint32_t> m_statsOffsets;
    std::wstring m_sampleLocations;
};

}  // namespace raxoeng
