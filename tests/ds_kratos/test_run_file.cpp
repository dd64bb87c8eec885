// The run and statistics files: the selection of samples by flags and used bytes, the
// sample locations, the section order of each format version, and damaged files.

#include <gtest/gtest.h>

#include <functional>

#include "axima_fixture.h"
#include "kratos_run_file.h"
#include "kratos_stats_file.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"

using namespace axima_fixture;
using raxoeng::AximaRunFile;
using raxoeng::AximaStatsFile;
using raxoeng::EventSocketPtr;

namespace {

// The tests describe a run as slots, let the fixture turn it into bytes, and read the file back
// through AximaRunFile for one sample number; the statistics file is read by byte offset instead.
// slotOf() derives the texts from the slot name, so a value taken from the wrong slot shows up in
// the comparison. assertText() and appErrorOf() turn the two kinds of exception into values to
// compare, with an empty text or 0 when nothing was thrown.
SlotSpec slotOf(const std::string& name, bool hasRecord, bool used, uint32_t statsOffset) {
    SlotSpec slot;
    slot.name = name;
    slot.hasRecord = hasRecord;
    slot.used = used;
    slot.slotText = "text " + name;
    slot.firstText = "first " + name;
    slot.secondText = "second " + name;
    slot.statsOffset = statsOffset;
    return slot;
}

// Returns the path without .run, which is the form that the AximaRunFile constructor takes.
std::wstring writeRun(const RunSpec& spec) {
    const std::string base = testFolder() + "/run";
    writeFile(base + ".run", runBytes(spec));
    return PAL::fromUtf8(base);
}

// Catches PAL::AssertFailure alone, so an exception of another kind escapes and fails the test
// instead of passing for an empty text.
std::wstring assertText(const std::function<void()>& action) {
    try {
        action();
    } catch (const PAL::AssertFailure& e) {
        return e.message();
    }
    return L"";
}

uint32_t appErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PAL::AppError& e) {
        // The code has its top bit set and is negative as a signed HRESULT. The cast lets it be
        // compared with a literal such as 0x80040870u.
        return static_cast<uint32_t>(e.hresult());
    }
    return 0;
}

}  // namespace

TEST(AximaRunFileTest, FlagsAndUsedBytesSelectTheSamples) {
    RunSpec spec;
    // B1 is marked as used but has no record, so it does not count as a sample: the second sample
    // is C1 in slot 2.
    spec.slots = {slotOf("A1", true, true, 80), slotOf("B1", false, true, 160), slotOf("C1", true, true, 240)};
    const std::wstring base = writeRun(spec);

    struct Case {
        uint32_t sample;
        int32_t slot;
        std::wstring name;
        uint32_t statsOffset;
    };
    // Samples count from 1 and slots from 0. Sample 3 does not exist and gives slot -1 with empty
    // values, not an exception; the count and the locations stay the same whichever sample is
    // asked for.
    for (const Case& c : {Case{1, 0, L"A1", 80}, Case{2, 2, L"C1", 240}, Case{3, -1, L"", 0}}) {
        const AximaRunFile run(base, EventSocketPtr(), c.sample);
        EXPECT_EQ(run.selectedSlot(), c.slot) << c.sample;
        EXPECT_EQ(run.sampleName(), c.name) << c.sample;
        EXPECT_EQ(run.statsOffset(), c.statsOffset) << c.sample;
        EXPECT_EQ(run.sampleCount(), 2u);
        EXPECT_EQ(run.sampleLocations(), L"A1, C1");
    }
    const AximaRunFile second(base, EventSocketPtr(), 2);
    EXPECT_EQ(second.slotText(), L"text C1");
    EXPECT_EQ(second.sampleText(), L"first C1");
    EXPECT_EQ(second.spotText(), L"second C1");
}

TEST(AximaRunFileTest, HeaderFieldsAreRead) {
    RunSpec spec;
    spec.slots = {slotOf("ABCDEFGHIJ", true, true, 0)};  // a name that fills all ten bytes
    spec.parents[0] = 800;
    spec.parents[1] = 600;
    spec.wideData = true;
    const AximaRunFile run(writeRun(spec), EventSocketPtr(), 1);
    // Ten characters leave no room for a terminating zero, so the reader has to stop at the width
    // of the field.
    EXPECT_EQ(run.sampleName(), L"ABCDEFGHIJ");
    EXPECT_EQ(run.startScan(), 11u);
    EXPECT_EQ(run.endScan(), 99u);
    // The comment keeps its blanks and its line end; the reader does not trim it.
    EXPECT_EQ(run.comment(), "  Plate 3 \r\n");
    EXPECT_EQ(run.instrumentText(), "AXIMA-CFR");
    EXPECT_EQ(run.acquisitionTime(), 90061u);
    EXPECT_EQ(run.formatVersion(), 10);
    EXPECT_EQ(run.reflectronMode(), 1);
    EXPECT_EQ(run.laserPower(), 75u);
    EXPECT_EQ(run.gateEnabled(), 1u);
    // 500.5 and 3000 are exact as floats, so plain equality works.
    EXPECT_EQ(run.gateStart(), 500.5f);
    EXPECT_EQ(run.gateEnd(), 3000.0f);
    EXPECT_EQ(run.delayedExtraction(), 0u);
    EXPECT_EQ(run.parentMass(0), 800.0f);
    EXPECT_EQ(run.parentMass(1), 600.0f);
    // The third parent was never set and reads as 0.
    EXPECT_EQ(run.parentMass(2), 0.0f);
    EXPECT_TRUE(run.wideData());
}

// Each format version reads its sections in its own order; the fixture writes them so.
TEST(AximaRunFileTest, FormatVersionsReadTheirSectionsInOrder) {
    struct Case {
        uint8_t version;
        uint32_t instrumentType;
        bool hasSecondText;
        bool wideDataRead;
    };
    // Versions 8 and 10 appear with both instrument types. Version 4 expects false for the wide
    // data although the spec sets it, and versions 4 and 5 expect an empty second text.
    for (const Case& c : {Case{4, 6, false, false}, Case{5, 6, false, true}, Case{7, 7, true, true},
                          Case{8, 6, true, true}, Case{8, 7, true, true}, Case{10, 6, true, true},
                          Case{10, 7, true, true}}) {
        RunSpec spec;
        spec.version = c.version;
        spec.instrumentType = c.instrumentType;
        spec.wideData = true;
        spec.slots = {slotOf("A1", true, true, 80), slotOf("B1", true, false, 160), slotOf("C1", true, true, 240)};
        // These extras belong to the slots ahead of C1. If the reader passed over the wrong number
        // of bytes for them, C1 would be read from a shifted position.
        spec.slots[0].countedEntries = 3;
        spec.slots[1].closingBlock = 5;
        const AximaRunFile run(writeRun(spec), EventSocketPtr(), 2);
        // The label names the failing case, since all of them share the same assertions.
        const std::string label = "version " + std::to_string(c.version) + " type " + std::to_string(c.instrumentType);
        EXPECT_EQ(run.instrumentType(), c.instrumentType) << label;
        EXPECT_EQ(run.sampleName(), L"C1") << label;
        EXPECT_EQ(run.statsOffset(), 240u) << label;
        EXPECT_EQ(run.slotText(), L"text C1") << label;
        // B1 has a record but is not used: its texts are passed over.
        EXPECT_EQ(run.sampleText(), L"first C1") << label;
        EXPECT_EQ(run.spotText(), c.hasSecondText ? L"second C1" : L"") << label;
        EXPECT_EQ(run.wideData(), c.wideDataRead) << label;
    }
}

TEST(AximaRunFileTest, OnlyInstrumentTypesSixAndSevenAreRead) {
    RunSpec spec;
    spec.version = 8;
    spec.instrumentType = 5;
    spec.slots = {slotOf("A1", true, true, 0)};
    const std::wstring base = writeRun(spec);
    // The constructor does the reading, so building a temporary is enough to get the error.
    EXPECT_EQ(assertText([&] { AximaRunFile(base, EventSocketPtr(), 1); }), L"Only instrument types 6 and 7 supported");
}

TEST(AximaRunFileTest, DamagedRunFilesGiveTheReadersErrors) {
    RunSpec tooMany;
    // The count claims 5000 slots. It is refused with its own error code and not with an
    // end-of-file message.
    tooMany.slotCount = 5000;
    const std::wstring many = writeRun(tooMany);
    EXPECT_EQ(appErrorOf([&] { AximaRunFile(many, EventSocketPtr(), 1); }), 0x80040870u);

    RunSpec spec;
    spec.slots = {slotOf("A1", true, true, 0)};
    std::string bytes = runBytes(spec);
    const std::string base = testFolder() + "/cut";
    writeFile(base + ".run", bytes.substr(0, 3000));
    EXPECT_EQ(assertText([&] { AximaRunFile(PAL::fromUtf8(base), EventSocketPtr(), 1); }).substr(0, 26),
              L"Unexpected end of file in ");

    // A slot text whose length claims four gigabytes.
    RunSpec huge;
    huge.slots = {slotOf("A1", true, true, 0)};
    huge.slots[0].slotText = "abc";
    std::string hugeBytes = runBytes(huge);
    // The length 3 in little-endian order followed by the text. Searching for both together avoids
    // a hit on some other field that happens to hold 3.
    const std::string lengthField = std::string("\x03\x00\x00\x00", 4) + "abc";
    const std::size_t at = hugeBytes.find(lengthField);
    // Stops the test here, because replace() at npos would throw std::out_of_range.
    ASSERT_NE(at, std::string::npos);
    hugeBytes.replace(at, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    writeFile(base + ".run", hugeBytes);
    EXPECT_EQ(assertText([&] { AximaRunFile(PAL::fromUtf8(base), EventSocketPtr(), 1); }).substr(0, 26),
              L"Unexpected end of file in ");
}

TEST(AximaStatsFileTest, RecordsAreReadAtTheirOffset) {
    const std::string base = testFolder() + "/run";
    writeFile(base + ".stats", statsBytes({{100, 5, false}, {2000, 70000, true}}));
    // Records are 80 bytes long, so offset 80 is the start of the second one.
    const AximaStatsFile second(PAL::fromUtf8(base), EventSocketPtr(), 80);
    EXPECT_EQ(second.rawOffset(), 2000u);
    EXPECT_EQ(second.pointCount(), 70000u);
    EXPECT_TRUE(second.isNegative());
    const AximaStatsFile first(PAL::fromUtf8(base), EventSocketPtr(), 0);
    EXPECT_FALSE(first.isNegative());
    // The two records end at 160, so 161 lies beyond the file and the seek is refused. Offset 120
    // can be reached but leaves only 40 bytes, half a record, so the read fails instead.
    EXPECT_EQ(assertText([&] { AximaStatsFile(PAL::fromUtf8(base), EventSocketPtr(), 161); }),
              L"Failed to seek to location in stats file");
    EXPECT_EQ(assertText([&] { AximaStatsFile(PAL::fromUtf8(base), EventSocketPtr(), 120); }).substr(0, 26),
              L"Unexpected end of file in ");
}
