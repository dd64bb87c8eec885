// The mzXML reader on its own: line pieces, text functions, durations, header and index
// checks, scan attributes, peaks and the guards against bad files.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>

#include "mzxml_duration.h"
#include "mzxml_file.h"
#include "mzxml_intf.h"
#include "mzxml_reader.h"
#include "mzxml_test_support.h"
#include "pal/exception.h"
#include "pal/str_decode_error.h"

using raxoeng::MzXmlReader;
using namespace mzxmltest;

namespace {

// The line pieces of one 1024-byte read and a seek per line, over the file's bytes.
std::vector<std::string> referencePieces(const std::string& bytes) {
    // Each turn takes up to 1024 bytes from `pos` but gives out at most 1023 of them, up to and
    // including the first line feed. With "abc\r\ndef" the first turn gives "abc\r\n", the second
    // gives "de", and the last byte "f" stays behind.
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t n = std::min<std::size_t>(1024, bytes.size() - pos);
        // One remaining byte gives no piece, since the last byte of a read is not handed out: "a"
        // gives nothing and "a\n" gives just "a". This also ends the loop at the end of the bytes.
        if (n < 2) break;
        // The search leaves out the last byte read. A feed sitting there is not seen in this turn
        // and starts the next piece, so 1023 letters and a feed give the letters first and the
        // feed later.
        const std::size_t feed = bytes.substr(pos, n - 1).find('\n');
        const std::size_t length = feed == std::string::npos ? n - 1 : feed + 1;
        pieces.push_back(bytes.substr(pos, length));
        pos += length;
    }
    return pieces;
}

// Reads the file through the buffered class until readLine gives false, for comparison with
// referencePieces on the same bytes.
std::vector<std::string> bufferedPieces(const std::string& path) {
    raxoeng::MzXmlFile file;
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so needs
    // a void function.
    EXPECT_TRUE(file.open(path));
    std::vector<std::string> pieces;
    std::string line;
    while (file.readLine(line)) pieces.push_back(line);
    return pieces;
}

std::wstring wpath(const std::string& path) { return PAL::fromUtf8(path); }

// A reader together with the recorder of its log events and the result of its last open. Members
// are destroyed in reverse order, so the handler outlives the reader that was given its socket.
struct Opened {
    PAL::RecordingEventHandler handler;
    MzXmlReader reader;
    bool ok = false;
};

// Fills the caller's object instead of returning a new one, which lets a test open a second file
// on a reader that has already been used. The progress pointer is null. With `browse` a file is
// accepted from its header alone, without its scans being counted.
void openReader(Opened& opened, const std::string& path, bool browse = false) {
    opened.ok = opened.reader.open(wpath(path), browse, opened.handler.socket(), raxoeng::ProgressPtr());
}

// Writes the fixture's text without its index (the scans are then found by searching) and
// without the bytes from the first `first` to the end of the next `last`.
std::string writeCut(Fixture fixture, const std::string& first, const std::string& last) {
    // Cutting bytes moves everything behind the cut, so offsets written in an index would no
    // longer fit the scans. The fixture is a copy, and the caller's own keeps its setting.
    fixture.withIndex = false;
    std::string text = fixture.text();
    const std::size_t from = text.find(first);
    // The search for `last` starts at `from`, so equal texts cut just one occurrence, and a cut
    // from "  <peaks" to "</peaks>\n" ends within the same scan. `first` must be in the text:
    // erase throws std::out_of_range for npos.
    text.erase(from, text.find(last, from) + last.size() - from);
    const std::string path = testFolder() + "/cut.mzXML";
    writeFile(path, text);
    return path;
}

// The default name is the same at each call, so a test that needs two fixtures side by side has to
// give one of them another name.
std::string writeFixture(const Fixture& fixture, const std::string& name = "f.mzXML") {
    const std::string path = testFolder() + "/" + name;
    writeFile(path, fixture.text());
    return path;
}

}  // namespace

TEST(MzXmlFileTest, LinePiecesEqualOneWindowedReadPerLine) {
    const std::string folder = testFolder();
    std::string longLine(5000, 'x');
    // The feed at 1500 lies beyond the first piece. The pieces are 1023 and 478 bytes up to the
    // feed, then three of 1023 and one of 429, with the final byte left over.
    longLine[1500] = '\n';
    // The contents lie around the limits of a piece: no, one and two bytes, and feeds as byte
    // 1023, 1024 and 1025. The 300000 feeds give 299999 pieces of one byte, which also takes the
    // reader through many refills or steps of its buffer.
    const std::vector<std::string> contents = {
        "", "a", "ab", "a\n", "abc\ndef\n", "abc\r\ndef", std::string(1023, 'y') + "\n" + "z\n",
        std::string(1024, 'y') + "\nq", std::string(1022, 'y') + "\n\n", longLine, std::string(300000, '\n'),
        readFile(kRealRun)};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const std::string path = folder + "/c" + std::to_string(i);
        writeFile(path, contents[i]);
        EXPECT_EQ(bufferedPieces(path), referencePieces(contents[i])) << "content " << i;
    }
}

// The file holds 11 bytes, so offset 11 is its end. A seek to the end itself is allowed, as the
// next test shows; one byte further or a negative offset is refused.
TEST(MzXmlFileTest, PositionsOutsideTheFileReadNothing) {
    const std::string path = testFolder() + "/f";
    writeFile(path, "0123456789\n");
    raxoeng::MzXmlFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_FALSE(file.seek(12));
    EXPECT_FALSE(file.seek(-1));
    char bytes[4];
    EXPECT_EQ(file.readAt(11, 4, bytes), 0u);
    // Only "9" and the feed are left from offset 9, so a request for four bytes gives a count of
    // two. Callers must go by the returned count and not by the size they asked for.
    EXPECT_EQ(file.readAt(9, 4, bytes), 2u);
    // The two bytes that exist do match, but the text is longer than the rest of the file, and a
    // partial match does not count.
    EXPECT_FALSE(file.startsWith(9, "9\nx"));
    EXPECT_FALSE(file.open(testFolder()));  // a folder is not a file
}

TEST(MzXmlFileTest, JumpsAndChecksSeeTheBytesOfTheFile) {
    // Scans 40 bytes apart, then 60,000 apart, then 40 again: reads after a jump and checks at
    // close or far offsets, forwards, backwards and at the end, see what the file holds there.
    std::string bytes;
    std::vector<int64_t> starts;
    for (int k = 0; k < 300; ++k) {
        starts.push_back(static_cast<int64_t>(bytes.size()));
        // Scans 100 to 109 take 60,000 bytes each and the others 40. Scan 100 therefore starts at
        // 4000, scan 110 at 604000, and the file has 611600 bytes.
        const std::size_t gap = k >= 100 && k < 110 ? 60000 : 40;
        std::string scan = "<scan num=\"" + std::to_string(k) + "\">\n";
        // The filler brings each scan to exactly `gap` bytes, its closing feed included.
        // Neighbouring scans use different letters, so bytes taken from the wrong scan show up in
        // the comparison.
        scan += std::string(gap - scan.size() - 1, k % 2 ? 'a' : 'b') + "\n";
        bytes += scan;
    }
    const std::string path = testFolder() + "/jumps";
    writeFile(path, bytes);
    raxoeng::MzXmlFile file;
    ASSERT_TRUE(file.open(path));
    std::vector<int64_t> offsets;
    // The byte after each start gives a place where the check for "<scan" must fail, next to one
    // where it must succeed.
    for (int64_t start : starts) offsets.insert(offsets.end(), {start, start + 1});
    // After the forward run these go back and forth over long distances, for example from 609600
    // to 200, and finish three bytes before the end and at the end itself.
    offsets.insert(offsets.end(), {starts[250], starts[5], starts[105] + 3, starts[299], static_cast<int64_t>(bytes.size()) - 3,
                                   static_cast<int64_t>(bytes.size())});
    for (int64_t offset : offsets) {
        const std::size_t at = static_cast<std::size_t>(offset);
        // At the end of the file std::string::compare sees an empty range and reports a
        // difference, so the expected answer there is false. An offset beyond the end would make
        // it throw.
        EXPECT_EQ(file.startsWith(offset, "<scan"), bytes.compare(at, 5, "<scan") == 0) << offset;
        // The seek comes after the check at the same offset, so this also shows that startsWith
        // leaves the object fit for a seek and a read.
        ASSERT_TRUE(file.seek(offset));
        std::string line;
        const bool read = file.readLine(line);
        // The reference starts anew at the offset, as a seek does, so its first piece is what one
        // readLine must give. Three bytes before the end that is two letters; at the end there is
        // no piece and the read must fail.
        const std::vector<std::string> reference = referencePieces(bytes.substr(at));
        EXPECT_EQ(read, !reference.empty()) << offset;
        EXPECT_EQ(line, reference.empty() ? std::string() : reference.front()) << offset;
    }
}

TEST(MzXmlTextTest, AttributesElementsAndStartTags) {
    // The marker shows whether a failed call touches the output. getAttribute must leave it alone
    // when the closing quote, the whole quoted value or the name itself is missing.
    std::string value = "kept";
    EXPECT_TRUE(MzXmlReader::getAttribute("<scan num=\"5\" msLevel=\"2\">", "msLevel", value));
    EXPECT_EQ(value, "2");
    EXPECT_TRUE(MzXmlReader::getAttribute("<scan scanNum=\"7\">", "Num", value));  // a name ending in it matches
    EXPECT_EQ(value, "7");
    value = "kept";
    EXPECT_FALSE(MzXmlReader::getAttribute("<scan num=\"5>", "num", value));
    EXPECT_FALSE(MzXmlReader::getAttribute("num=", "num", value));
    EXPECT_FALSE(MzXmlReader::getAttribute("<scan>", "num", value));
    EXPECT_EQ(value, "kept");

    EXPECT_TRUE(MzXmlReader::getElementText("<indexOffset>16495</indexOffset>", "indexOffset", value));
    EXPECT_EQ(value, "16495");
    // The text of an element runs to the next tag or, without one, to the end of the input, and
    // its start tag may carry attributes.
    EXPECT_TRUE(MzXmlReader::getElementText("<offset id=\"1\">12", "offset", value));
    EXPECT_EQ(value, "12");
    // Unlike an attribute name, an element name must match as a whole. An empty element counts as
    // not found, just like a start tag without its ">".
    EXPECT_FALSE(MzXmlReader::getElementText("<offsets>12</offsets>", "offset", value));
    EXPECT_FALSE(MzXmlReader::getElementText("<offset></offset>", "offset", value));
    EXPECT_FALSE(MzXmlReader::getElementText("<offset", "offset", value));

    // The result is what stands between "<" and ">", so the slash of an empty element stays in it.
    // An empty string stands for both an absent and an unfinished tag.
    EXPECT_EQ(MzXmlReader::getStartTag("x <software name=\"a\"/> y", "software"), "software name=\"a\"/");
    EXPECT_EQ(MzXmlReader::getStartTag("<software name=\"a\"", "software"), "");
    EXPECT_EQ(MzXmlReader::getStartTag("none", "software"), "");
}

TEST(MzXmlDurationTest, SecondsOfEveryUnit) {
    // The parts add up in seconds: "P1DT1S" is 86400 + 1, "PT1H1M1S" is 3600 + 60 + 1 and
    // "PT5.89M" is 5.89 * 60 = 353.4. The sign stands before the "P".
    const std::vector<std::pair<std::string, double>> good = {
        {"PT65.5S", 65.5}, {"PT1M5.5S", 65.5}, {"PT5.89M", 353.4}, {"PT0.5H", 1800.0},
        {"P1DT1S", 86401.0}, {"PT1H1M1S", 3661.0}, {"P2D", 172800.0}, {"-PT3S", -3.0}, {"PT353.43S", 353.43}};
    for (const auto& c : good) {
        double seconds = -1;
        // The comparison allows 1e-9 because products such as 5.89 * 60 need not be exact in a
        // double.
        EXPECT_TRUE(raxoeng::parseDurationSeconds(c.first, seconds)) << c.first;
        EXPECT_NEAR(seconds, c.second, 1e-9) << c.first;
    }
    // These break the form in different ways: no number, no unit, units out of order, two decimal
    // points, a sign inside, or a unit on the wrong side of the "T". Years and months are refused
    // because they have no fixed length in seconds; "M" means minutes only after the "T".
    for (const std::string bad : {"", "P", "PT", "65.5", "PTS", "P1Y", "P1M", "PT1S1M", "PT1.2.3S", "PT1SX", "T1S",
                                  "PT-1S", "P1H", "PT1D"}) {
        double seconds = -1;
        EXPECT_FALSE(raxoeng::parseDurationSeconds(bad, seconds)) << bad;
        // A failed parse leaves the output as it was, so a caller's own default survives it.
        EXPECT_EQ(seconds, -1) << bad;
    }
}

TEST(MzXmlReaderTest, RealRunOpensThroughItsIndex) {
    Opened o;
    openReader(o, kRealRun);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.reader.scanCount(), 2u);
    // There is one offset more than there are scans. Scan n takes the bytes from entry n - 1 up to
    // entry n, and the last entry, here the place of the index at 16495, closes the last scan.
    EXPECT_EQ(o.reader.offsets(), (std::vector<int64_t>{1208, 15566, 16495}));
    EXPECT_TRUE(logged(o.handler, 0x4C0336B0).empty());  // the index was used
    const auto count = logged(o.handler, 0x4C0336B3);
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].level, 5);
    EXPECT_EQ(count[0].arguments, (std::vector<std::wstring>{L"2"}));
    const auto indexOffset = logged(o.handler, 0x4C0336B4);
    ASSERT_EQ(indexOffset.size(), 1u);
    EXPECT_EQ(indexOffset[0].arguments, (std::vector<std::wstring>{L"16495"}));
    // One event for each offset taken from the index, with the scan's number counted from 1 and
    // its place in the file.
    const auto taken = logged(o.handler, 0x4C0336B1);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].level, 7);
    EXPECT_EQ(taken[0].arguments, (std::vector<std::wstring>{L"1", L"1208"}));
    EXPECT_EQ(taken[1].arguments, (std::vector<std::wstring>{L"2", L"15566"}));

    raxoeng::MzXmlScanInfo info;
    ASSERT_TRUE(o.reader.readScanInfo(1, info));
    EXPECT_EQ(info.msLevel, 1);
    EXPECT_EQ(info.polarity, 0);
    EXPECT_DOUBLE_EQ(info.retentionTime, 353.43);
    EXPECT_DOUBLE_EQ(info.totalIonCurrent, 1.66755e7);
    ASSERT_TRUE(o.reader.readScanInfo(2, info));
    EXPECT_EQ(info.msLevel, 2);
    EXPECT_DOUBLE_EQ(info.precursorMz, 445.35);
    EXPECT_DOUBLE_EQ(info.retentionTime, 356.68);
    // Scan numbers run from 1 to scanCount(). Zero and the number after the last scan are refused,
    // not clamped.
    EXPECT_FALSE(o.reader.readScanInfo(0, info));
    EXPECT_FALSE(o.reader.readScanInfo(3, info));

    std::vector<float> mz, intensity;
    // The file stores pairs of m/z and intensity, and readPeaks splits them into two vectors. A
    // second call with the same vectors replaces their content: they hold 43 values after scan 2,
    // not 1313 + 43.
    ASSERT_TRUE(o.reader.readPeaks(1, mz, intensity, o.handler.socket()));
    EXPECT_EQ(mz.size(), 1313u);
    EXPECT_FLOAT_EQ(mz[0], 400.389587402f);
    EXPECT_EQ(intensity[0], 11411.0f);
    ASSERT_TRUE(o.reader.readPeaks(2, mz, intensity, o.handler.socket()));
    EXPECT_EQ(mz.size(), 43u);
    EXPECT_FLOAT_EQ(mz[0], 223.08883667f);
    EXPECT_EQ(intensity[0], 3071.0f);

    raxoeng::MzXmlDataProcessing processing;
    ASSERT_TRUE(o.reader.readDataProcessing(processing, o.handler.socket()));
    EXPECT_TRUE(processing.centroided);
    EXPECT_EQ(processing.softwareName, "Thermo2mzXML");
    const auto instrument = o.reader.readInstrument();
    EXPECT_EQ(instrument->manufacturer, "ThermoFinnigan");
    EXPECT_EQ(instrument->model, "LCQ Deca");
    EXPECT_EQ(instrument->ionisation, "ESI");
    EXPECT_EQ(instrument->massAnalyzer, "Ion Trap");
    EXPECT_EQ(instrument->detector, "EMT");
    EXPECT_EQ(instrument->operatorName, "");
}

// Index variants of the real run: each unusable index falls back to searching the file,
// which finds the same offsets.
TEST(MzXmlReaderTest, UnusableIndexFallsBackToTheSameOffsets) {
    const std::string real = readFile(kRealRun);
    // The index comes after the scans, so an edit from here on may change the length of the text
    // without moving the scans at 1208 and 15566. That is why one pair of expected offsets serves
    // all variants.
    const std::size_t indexAt = real.find(" <index name");
    ASSERT_NE(indexAt, std::string::npos);
    // Gives a changed copy and leaves `real` as it is, so the variants don't build on each other.
    // Only the first occurrence is replaced, and a text that isn't there makes
    // std::string::replace throw.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = real;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The variants spoil different things: the index offset, the order of the ids, the order or
    // place of the offsets, or the number of entries. The offset 15570, for example, is in range
    // and ascending but lies four bytes inside scan 2, so it is found only by looking at the bytes
    // there.
    const std::vector<std::pair<std::string, std::string>> variants = {
        {"no index", real.substr(0, indexAt) + "</mzXML>\n"},
        {"id out of order", replaced("<offset id=\"2\">", "<offset id=\"3\">")},
        {"offset beside a scan", replaced(">15566<", ">15570<")},
        {"offset past the end", replaced(">15566<", ">99999999<")},
        {"offsets descending", replaced(">15566<", ">1000<")},
        {"entry without offset", replaced("<offset id=\"2\">15566</offset>", "<offset id=\"2\"></offset>")},
        {"index offset past the end", replaced("<indexOffset>16495", "<indexOffset>99916495")},
        {"index offset negative", replaced("<indexOffset>16495", "<indexOffset>-5")},
        {"index offset not at the index", replaced("<indexOffset>16495", "<indexOffset>16400")},
        {"nil index offset", replaced("<indexOffset>16495</indexOffset>", "<indexOffset xsi:nil=\"true\"></indexOffset>")},
        {"index short of scans", replaced("    <offset id=\"2\">15566</offset>\n", "")},
    };
    const std::string folder = testFolder();
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const std::string path = folder + "/v" + std::to_string(i) + ".mzXML";
        writeFile(path, variants[i].second);
        Opened o;
        openReader(o, path);
        ASSERT_TRUE(o.ok) << variants[i].first;
        // Exactly one event of this id marks the fallback; the test of the intact file expects
        // none. The offsets alone could not tell the two ways apart.
        EXPECT_EQ(logged(o.handler, 0x4C0336B0).size(), 1u) << variants[i].first;
        // The last entry is only counted and not compared. It is the place of the index when the
        // index is used, but the place of "</msRun>" after a search.
        ASSERT_EQ(o.reader.offsets().size(), 3u) << variants[i].first;
        EXPECT_EQ(o.reader.offsets()[0], 1208) << variants[i].first;
        EXPECT_EQ(o.reader.offsets()[1], 15566) << variants[i].first;
        std::vector<float> mz, intensity;
        EXPECT_TRUE(o.reader.readPeaks(2, mz, intensity, raxoeng::EventSocketPtr())) << variants[i].first;
        EXPECT_EQ(mz.size(), 43u) << variants[i].first;
    }
}

TEST(MzXmlReaderTest, CutRunWithAWrongScanCountFailsCleanly) {
    Opened o;
    openReader(o, kCutRun);
    EXPECT_FALSE(o.ok);
    // A count that differs from the scans found ends the open with the same status as an unusable
    // index. The event, which carries both numbers, tells the reason.
    EXPECT_EQ(o.reader.status(), MzXmlReader::kStatusNoIndex);
    const auto mismatch = logged(o.handler, 0xCC0236B2);
    ASSERT_EQ(mismatch.size(), 1u);
    EXPECT_EQ(mismatch[0].arguments, (std::vector<std::wstring>{L"2", L"3113"}));
}

TEST(MzXmlReaderTest, HeaderChecks) {
    // One header text and what opening it must give. Status 0 comes with successful opens and with
    // some failed ones, so `ok` and `status` are both checked.
    struct Case {
        std::string text;
        bool ok;
        int status;
        std::size_t noSchemaEvents;
        std::size_t missingEvents;
    };
    const std::string xml = "<?xml version=\"1.0\"?>\n";
    // The version text may stand alone or inside a longer schema name. Version 3.0 is refused like
    // a missing one, and thirty blank lines in front put a good header out of reach of the check.
    // The version inside a comment passes that check, but then the three missing header parts are
    // reported.
    const std::vector<Case> cases = {
        {xml + "<mzXML xmlns=\"mzXML_2.1\">\n<msRun scanCount=\"3\">\n", true, 0, 0, 0},
        {xml + "<mzXML xmlns=\"x/mzXML_idx_2.0.xsd\">\n<msRun scanCount=\"3\">\n", true, 0, 0, 0},
        {xml + "<mzXML>\n<msRun scanCount=\"3\">\n", false, 1, 1, 0},
        {xml + "<mzXML xmlns=\"mzXML_3.0\">\n<msRun scanCount=\"3\">\n", false, 1, 1, 0},
        {xml + "<mzXML xmlns=\"mzXML_2.1\">\n<msRun>\n", false, 0, 0, 0},
        {"<!-- mzXML_2.1 -->\n", false, 4, 0, 3},
        {"<mzXML xmlns=\"mzXML_2.1\">\n<msRun scanCount=\"3\">\n", false, 0, 0, 0},
        {std::string(30, '\n') + xml + "<mzXML xmlns=\"mzXML_2.1\">\n<msRun scanCount=\"3\">\n", false, 1, 1, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string path = testFolder() + "/h" + std::to_string(i);
        writeFile(path, cases[i].text);
        Opened o;
        // Browse mode is what lets these texts open at all: they announce three scans and contain
        // none, which a full open would refuse.
        openReader(o, path, true);
        EXPECT_EQ(o.ok, cases[i].ok) << i;
        EXPECT_EQ(o.reader.status(), cases[i].status) << i;
        EXPECT_EQ(logged(o.handler, 0xCC0236B1).size(), cases[i].noSchemaEvents) << i;
        EXPECT_EQ(logged(o.handler, 0xCC0236B0).size(), cases[i].missingEvents) << i;
    }
}

TEST(MzXmlReaderTest, ScanCountIsRequired) {
    Fixture fixture;
    fixture.scans = simpleScans(2);
    // An empty text takes the place of the count, and a full open has to refuse the file although
    // its two scans are there.
    fixture.scanCount = "";
    Opened o;
    openReader(o, writeFixture(fixture));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.reader.status(), MzXmlReader::kStatusNoScanCount);
}

// Counts that the file cannot hold never size anything: the open fails at once.
TEST(MzXmlReaderTest, AbsurdScanCountsFail) {
    // The values lie beyond a signed 32-bit integer, below zero, at the largest signed 32-bit
    // value, and just one above the two scans present. Each is tried with an index and with
    // searching, because the two ways compare the count at different points.
    for (const std::string count : {"4000000000", "-1", "2147483647", "3"}) {
        for (bool index : {true, false}) {
            Fixture fixture;
            fixture.scans = simpleScans(2);
            fixture.scanCount = count;
            fixture.withIndex = index;
            Opened o;
            openReader(o, writeFixture(fixture));
            EXPECT_FALSE(o.ok) << count;
            EXPECT_EQ(o.reader.status(), MzXmlReader::kStatusNoIndex) << count;
        }
    }
}

TEST(MzXmlReaderTest, ScanAttributes) {
    Fixture fixture;
    // The fixture's vector counts from 0 and the reader from 1, so `scans[1]` is read as scan 2.
    fixture.scans = simpleScans(5);
    fixture.scans[0].retentionTime = "PT65.5S";
    fixture.scans[1].retentionTime = "PT1M5.5S";
    fixture.scans[1].msLevel = 2;
    fixture.scans[1].precursor = "512.25";
    fixture.scans[1].charge = "-2";
    fixture.scans[1].polarity = "-";
    fixture.scans[2].polarity = "";
    fixture.scans[3].polarity = "any";
    fixture.scans[4].retentionTime = "PT1Y";
    Opened o;
    openReader(o, writeFixture(fixture));
    ASSERT_TRUE(o.ok);
    // The same object is used for all reads on purpose. Scan 2 sets its polarity to 1 and scan 3
    // has no polarity attribute, so the 0 expected there also shows that nothing is carried over
    // from the scan before.
    raxoeng::MzXmlScanInfo info;
    ASSERT_TRUE(o.reader.readScanInfo(1, info));
    EXPECT_DOUBLE_EQ(info.retentionTime, 65.5);
    EXPECT_EQ(info.polarity, 0);
    ASSERT_TRUE(o.reader.readScanInfo(2, info));
    EXPECT_DOUBLE_EQ(info.retentionTime, 65.5);  // minutes are not taken for seconds
    EXPECT_EQ(info.polarity, 1);
    EXPECT_DOUBLE_EQ(info.precursorMz, 512.25);
    EXPECT_EQ(info.precursorCharge, -2);
    ASSERT_TRUE(o.reader.readScanInfo(3, info));
    EXPECT_EQ(info.polarity, 0);  // no attribute: positive
    ASSERT_TRUE(o.reader.readScanInfo(4, info));
    // A polarity that is given but is neither plus nor minus becomes -1, which keeps it apart from
    // an absent one.
    EXPECT_EQ(info.polarity, -1);
    ASSERT_TRUE(o.reader.readScanInfo(5, info));
    EXPECT_EQ(info.retentionTime, 0.0);  // a duration of no fixed length is not guessed
}

// A precursor element without its end takes nothing from the scans after its own.
TEST(MzXmlReaderTest, UnclosedPrecursorEndsWithItsScan) {
    Fixture fixture;
    fixture.scans = simpleScans(3);
    fixture.scans[1].msLevel = 2;
    fixture.scans[1].precursor = "500.5";
    fixture.scans[2].msLevel = 2;
    fixture.scans[2].precursor = "600.25";
    fixture.scans[2].charge = "3";
    Opened o;
    // The first end tag in the text belongs to scan 2, as scan 1 has no precursor. Scan 3 keeps
    // its own and must read normally.
    openReader(o, writeCut(fixture, "</precursorMz>", "</precursorMz>"));
    ASSERT_TRUE(o.ok);
    raxoeng::MzXmlScanInfo info;
    ASSERT_TRUE(o.reader.readScanInfo(2, info));
    EXPECT_DOUBLE_EQ(info.precursorMz, 500.5);
    EXPECT_EQ(info.precursorCharge, 0);  // not the next scan's charge
    ASSERT_TRUE(o.reader.readScanInfo(3, info));
    EXPECT_DOUBLE_EQ(info.precursorMz, 600.25);
    EXPECT_EQ(info.precursorCharge, 3);
}

TEST(MzXmlReaderTest, ScanNumberMismatchFailsTheScan) {
    Fixture fixture;
    fixture.scans = simpleScans(2);
    // Opening goes by the places of the scans and accepts this file. The number in the scan's tag
    // is compared when that scan is read, so the 7 in second place fails there while scan 1 stays
    // readable.
    fixture.scans[1].num = 7;
    Opened o;
    openReader(o, writeFixture(fixture));
    ASSERT_TRUE(o.ok);
    raxoeng::MzXmlScanInfo info;
    EXPECT_TRUE(o.reader.readScanInfo(1, info));
    EXPECT_FALSE(o.reader.readScanInfo(2, info));
}

// One change to a good scan of two peaks and the outcome of reading it. A failure shows either as
// a StrDecodeError with the given code or as a false result, and `points` counts only for a
// successful read.
struct PeaksCase {
    const char* name;
    std::function<void(Scan&)> change;
    bool ok;
    std::size_t points;
    int decodeErrorCode;  // 0: no StrDecodeError
    std::size_t missingEvents;
};

TEST(MzXmlReaderTest, PeaksOfEveryShape) {
    // Two pairs are four floats, thus 16 bytes and 24 base64 characters. Code 1 stands for too few
    // bytes for the count (three floats give 12 of 16), code 2 for more than the count allows, and
    // code 3 for a character outside the alphabet. A single pair of zeros is read as no peaks.
    const std::vector<PeaksCase> cases = {
        {"plain", [](Scan&) {}, true, 2, 0, 0},
        {"line breaks between groups", [](Scan& s) {
             const std::string t = networkFloats(s.values);
             // Eight characters are two whole groups of four, so the break falls between groups
             // and not inside one.
             s.peaksText = t.substr(0, 8) + "\n  " + t.substr(8);
         }, true, 2, 0, 0},
        {"one pair of zeros", [](Scan& s) { s.values = {0.0f, 0.0f}; }, true, 0, 0, 0},
        {"no peaks", [](Scan& s) { s.values.clear(); s.peaksText = " "; }, true, 0, 0, 0},
        {"precision 64", [](Scan& s) { s.peaksAttributes = "precision=\"64\" byteOrder=\"network\" pairOrder=\"m/z-int\""; },
         false, 0, 0, 1},
        {"little-endian", [](Scan& s) { s.peaksAttributes = "precision=\"32\" byteOrder=\"little\" pairOrder=\"m/z-int\""; },
         false, 0, 0, 1},
        {"three floats for two pairs", [](Scan& s) { s.peaksText = networkFloats({1, 2, 3}); }, false, 0, 1, 0},
        {"count beyond the text", [](Scan& s) { s.peaksCount = "2000000000"; }, false, 0, 1, 0},
        {"negative count", [](Scan& s) { s.peaksCount = "-4"; }, false, 0, 0, 0},
        {"more values than the count", [](Scan& s) { s.peaksCount = "1"; }, false, 0, 2, 0},
        {"illegal character", [](Scan& s) { s.peaksText = "QUJD*EFC"; }, false, 0, 3, 0},
        {"bytes not a whole float", [](Scan& s) { s.peaksText = networkFloats(s.values) + "QUJD"; s.peaksCount = "3"; },
         false, 0, 1, 0},
        {"truncated group", [](Scan& s) { s.peaksText = networkFloats(s.values).substr(1); }, false, 0, 1, 0},
    };
    for (const auto& c : cases) {
        Fixture fixture;
        fixture.scans = simpleScans(1);
        c.change(fixture.scans[0]);
        Opened o;
        openReader(o, writeFixture(fixture));
        ASSERT_TRUE(o.ok) << c.name;
        std::vector<float> mz, intensity;
        // Stays 0 unless readPeaks throws; in that case `ok` stays false, so both outcomes are
        // compared with the table after the try block.
        int code = 0;
        bool ok = false;
        try {
            ok = o.reader.readPeaks(1, mz, intensity, o.handler.socket());
        } catch (const PAL::StrDecodeError& e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.decodeErrorCode) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        if (ok) {
          EXPECT_EQ(mz.size(), c.points) << c.name;
        }
        EXPECT_EQ(logged(o.handler, 0xCC0236B3).size(), c.missingEvents) << c.name;
        // A read that fails without an exception must leave exactly one event about the peak
        // count. For the cases that throw, nothing is said about this event.
        if (code == 0 && !ok) {
          EXPECT_EQ(logged(o.handler, 0xCC0236B4).size(), 1u) << c.name;
        }
    }
}

TEST(MzXmlReaderTest, MissingPeakAttributesAreNamed) {
    Fixture fixture;
    fixture.scans = simpleScans(1);
    // The precision is wrong, the pair order is missing and the byte order is right. One event
    // must name the first two with the values the reader needs and leave out the third.
    fixture.scans[0].peaksAttributes = "precision=\"64\" byteOrder=\"network\"";
    Opened o;
    openReader(o, writeFixture(fixture));
    ASSERT_TRUE(o.ok);
    std::vector<float> mz, intensity;
    EXPECT_FALSE(o.reader.readPeaks(1, mz, intensity, o.handler.socket()));
    const auto missing = logged(o.handler, 0xCC0236B3);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].arguments, (std::vector<std::wstring>{L"1", L"precision=\"32\",pairOrder=\"m/z-int\""}));
    const auto count = logged(o.handler, 0xCC0236B4);
    ASSERT_EQ(count.size(), 1u);
    // The arguments are the scan, the two peaks its count announces and the zero that were read.
    EXPECT_EQ(count[0].arguments, (std::vector<std::wstring>{L"1", L"2", L"0"}));
}

TEST(MzXmlReaderTest, OperatorTexts) {
    // The names are joined with a space only if both are there, so a last name alone has no blank
    // in front. Other attributes, such as a phone number, add nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<operator first=\"Ann\" last=\"Lee\"/>", "Ann Lee"},
        {"<operator last=\"Lee\"/>", "Lee"},
        {"<operator phone=\"1\"/>", ""},
    };
    for (const auto& c : cases) {
        Fixture fixture;
        fixture.scans = simpleScans(1);
        fixture.instrument = " <msInstrument>\n  <msModel category=\"msModel\" value=\"M\"/>\n  " + c.first + "\n </msInstrument>\n";
        Opened o;
        openReader(o, writeFixture(fixture), true);
        ASSERT_TRUE(o.ok);
        const auto instrument = o.reader.readInstrument();
        EXPECT_EQ(instrument->operatorName, c.second) << c.first;
        EXPECT_EQ(instrument->model, "M");
    }
}

// Opening a pipe fails at once instead of waiting for a writer. Should the open wait, the
// test gives the pipe a writer after a time limit, which lets the open go on, and fails.
TEST(MzXmlReaderTest, PipeFailsToOpenWithoutWaitingForAWriter) {
    // A plain blocking open of a pipe for reading waits until another process or thread opens it
    // for writing, which would hang a program on such a path.
    const std::string pipe = testFolder() + "/pipe.mzXML";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Opened o;
    // The open runs on its own thread so that this one can keep the time. `o` is declared before
    // the future and therefore outlives it, and the future's destructor would itself wait for a
    // thread still running.
    auto opening = std::async(std::launch::async, [&] { openReader(o, pipe, true); });
    const bool waited = opening.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
    // Opening the write end meets the waiting reader and releases both; closing it at once leaves
    // the reader at the end of its input. Without this, get() below would never return.
    if (waited) ::close(::open(pipe.c_str(), O_WRONLY));  // a writer that leaves at once
    // After get() the thread has finished its work, so `o` can be read here without a race.
    opening.get();
    EXPECT_FALSE(waited);
    EXPECT_FALSE(o.ok);
}

// Every prefix of a real file and of a generated one opens or fails with a status, and its
// scans read or fail by result or decoding error, never worse.
TEST(MzXmlReaderTest, TruncatedFilesFailCleanly) {
    const std::string folder = testFolder();
    const std::string generated = folder + "/gen.mzXML";
    generate(generated, {"--scans", "6", "--peaks", "20", "--msms", "2"});
    for (const std::string& source : {kRealRun, generated}) {
        const std::string bytes = readFile(source);
        // The lengths are 0, 97, 194 and so on, always below the full size. A fixed step keeps the
        // number of opens low while the cuts fall at varied places within tags, numbers and peak
        // data.
        for (std::size_t length = 0; length < bytes.size(); length += 97) {
            const std::string path = folder + "/cut.mzXML";
            writeFile(path, bytes.substr(0, length));
            Opened o;
            openReader(o, path);
            if (!o.ok) continue;
            for (uint32_t n = 1; n <= o.reader.scanCount(); ++n) {
                raxoeng::MzXmlScanInfo info;
                // The results are ignored because many cuts rightly make a scan fail. What counts
                // is that no other exception and no crash comes out of these calls.
                o.reader.readScanInfo(n, info);
                std::vector<float> mz, intensity;
                try {
                    o.reader.readPeaks(n, mz, intensity, raxoeng::EventSocketPtr());
                } catch (const PAL::StrDecodeError&) {
                }
            }
        }
    }
}

// A run without "</msRun>" found by searching ends its last scan at the end of the file.
TEST(MzXmlReaderTest, SearchedRunWithoutEndIsBoundedByTheFile) {
    Fixture fixture;
    fixture.scans = simpleScans(2);
    fixture.withIndex = false;
    std::string text = fixture.text();
    text = text.substr(0, text.find(" </msRun>"));
    const std::string path = testFolder() + "/open.mzXML";
    writeFile(path, text);
    Opened o;
    openReader(o, path);
    ASSERT_TRUE(o.ok);
    // With nothing else to close the last scan, the size of the text becomes the final offset, and
    // scan 2 can still be read in full.
    EXPECT_EQ(o.reader.offsets().back(), static_cast<int64_t>(text.size()));
    std::vector<float> mz, intensity;
    EXPECT_TRUE(o.reader.readPeaks(2, mz, intensity, raxoeng::EventSocketPtr()));
    EXPECT_EQ(mz, (std::vector<float>{102.0f, 202.0f}));
}

// Scan starts and the run's end that straddle the blocks in which the file is searched.
TEST(MzXmlReaderTest, SearchFindsTextsAcrossBlockEdges) {
    const std::string folder = testFolder();
    // The start of scan 2 moves byte by byte from before 102400 to beyond it. Starts from 102396
    // to 102399 split the five characters of "<scan" there in each possible way.
    for (int64_t target = 102390; target <= 102402; ++target) {
        Fixture fixture;
        fixture.scans = simpleScans(2);
        fixture.withIndex = false;
        // The comment with no padding measures where the scan falls. The second text differs only
        // by the p's, so each of them moves the scan by one byte, and target - at of them bring it
        // to the target. The target must not lie below `at`, or the unsigned size would become
        // huge.
        fixture.instrument = "<!--  -->\n";
        const int64_t at = static_cast<int64_t>(fixture.text().find("<scan num=\"2\""));
        fixture.instrument = "<!-- " + std::string(static_cast<std::size_t>(target - at), 'p') + " -->\n";
        const std::string text = fixture.text();
        // Checks the padding sum itself, so that an error in building the text is not taken for
        // one in the reader.
        ASSERT_EQ(static_cast<int64_t>(text.find("<scan num=\"2\"")), target);
        const std::string path = folder + "/edge.mzXML";
        writeFile(path, text);
        Opened o;
        openReader(o, path);
        ASSERT_TRUE(o.ok) << target;
        EXPECT_EQ(o.reader.offsets(),
                  (std::vector<int64_t>{static_cast<int64_t>(text.find("<scan num=\"1\"")), target,
                                        static_cast<int64_t>(text.find("</msRun>"))}))
            << target;
    }
    // the run's end straddling the edge
    for (int64_t target = 102393; target <= 102401; ++target) {
        Fixture fixture;
        fixture.scans = simpleScans(1);
        fixture.withIndex = false;
        fixture.instrument = "<!--  -->\n";
        const int64_t at = static_cast<int64_t>(fixture.text().find("</msRun>"));
        fixture.instrument = "<!-- " + std::string(static_cast<std::size_t>(target - at), 'p') + " -->\n";
        const std::string text = fixture.text();
        const std::string path = folder + "/end.mzXML";
        writeFile(path, text);
        Opened o;
        openReader(o, path);
        ASSERT_TRUE(o.ok) << target;
        EXPECT_EQ(o.reader.offsets().back(), target) << target;
    }
}

// A scan without peaks is read up to the next scan only.
TEST(MzXmlReaderTest, ScanWithoutPeaksEndsAtTheNextScan) {
    Fixture fixture;
    fixture.scans = simpleScans(3);
    Opened o;
    // Only the first scan loses its element, as the cut starts at the first match. Reading its
    // peaks must then fail and not take those of scan 2, which follow next in the file.
    openReader(o, writeCut(fixture, "  <peaks", "</peaks>\n"));
    ASSERT_TRUE(o.ok);
    raxoeng::MzXmlScanInfo info;
    EXPECT_TRUE(o.reader.readScanInfo(1, info));
    EXPECT_EQ(info.msLevel, 1);
    EXPECT_EQ(info.totalIonCurrent, 100.0);
    std::vector<float> mz, intensity;
    EXPECT_FALSE(o.reader.readPeaks(1, mz, intensity, raxoeng::EventSocketPtr()));  // two peaks said, none given
    EXPECT_TRUE(o.reader.readScanInfo(2, info));
}

// Damaged copies of a generated run (bytes changed, removed or repeated at random places,
// always the same ones) open and read through the interface object with the system's own
// errors only.
TEST(MzXmlReaderTest, DamagedFilesGiveOwnErrorsOnly) {
    const std::string folder = testFolder();
    const std::string source = folder + "/gen.mzXML";
    generate(source, {"--scans", "8", "--peaks", "30", "--msms", "3"});
    const std::string bytes = readFile(source);
    uint64_t seed = 12345;
    // A linear congruential generator with a fixed seed, so each run makes the same damage on all
    // platforms. The multiplication wraps modulo 2^64, as unsigned arithmetic does. The shift
    // drops the low bits, which repeat after short periods. `bound` must not be 0.
    auto next = [&seed](uint64_t bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % bound;
    };
    // Characters that matter to tags, quotes, numbers, lines and peak text, and a zero byte. The
    // array is filled from single characters, so sizeof gives the number of entries with no
    // terminator added.
    const char replacements[] = {'<', '>', '"', '=', '\n', '0', '9', '-', 'A', '/', '\0', ' '};
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes;
        // One to four changes a round, with the number drawn once in the initialiser. Each removes
        // at most 40 bytes, so the text loses no more than 160.
        for (int change = 0, changes = 1 + static_cast<int>(next(4)); change < changes; ++change) {
            const std::size_t at = next(damaged.size());
            switch (next(3)) {
                case 0: damaged[at] = replacements[next(sizeof(replacements))]; break;
                case 1: damaged.erase(at, 1 + next(40)); break;
                // Puts a copy of up to 40 bytes in front of the same bytes, which doubles a
                // stretch of the file. Near the end substr gives fewer.
                default: damaged.insert(at, damaged.substr(at, 1 + next(40))); break;
            }
        }
        const std::string path = folder + "/damaged.mzXML";
        writeFile(path, damaged);
        raxoeng::MzXmlIntf intf;
        try {
            const auto table = intf.open(wpath(path), 1, raxoeng::OpenParams(), raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
            ++opened;
            for (const auto& header : *table) {
                // The inner handler lets the loop go on to the other spectra after one fails; the
                // outer one takes the files that don't open. An exception of another kind passes
                // both and fails the test.
                try {
                    intf.getRawSpectrum(header.id, raxoeng::EventSocketPtr());
                } catch (const PAL::Exception&) {
                }
            }
        } catch (const PAL::Exception&) {
        }
    }
    // If no damaged file opened, the loop over the spectra would never have run and the test would
    // have shown nothing about reading them.
    EXPECT_GT(opened, 0);
}

namespace {

// What readDataProcessing gives and the log events it sends.
struct ProcessingRead {
    bool found = false;
    raxoeng::MzXmlDataProcessing processing;
    std::vector<std::pair<uint32_t, std::vector<std::wstring>>> events;
};

// Uses a handler of its own, so the result holds only the events of this one read and none from
// the opens before it. That makes two reads comparable event by event.
ProcessingRead readProcessing(MzXmlReader& reader) {
    PAL::RecordingEventHandler handler;
    ProcessingRead read;
    read.found = reader.readDataProcessing(read.processing, handler.socket());
    for (const auto& event : handler.events()) {
        // The kind is checked first because the static_cast below is valid only for log events.
        if (event->kind() != PAL::Event::kLog) continue;
        const auto* log = static_cast<const PAL::LogEvent*>(event.get());
        read.events.push_back({log->message().id(), log->message().arguments()});
    }
    return read;
}

struct ProcessingCase {
    const char* name;
    std::string processing;  // the fixture's data processing text
    std::string scanCount;   // the fixture's scanCount attribute ("auto": the number of scans)
    std::string tail;        // bytes after the end of the file's text
    bool found;
    bool centroided;
    const char* software;
};

}  // namespace

// The last data processing element, found during the scan count's pass of a full open, is
// the one a pass of its own finds (browse only, on a reader that had another file open),
// and the pass still sees every line for the scan count.
TEST(MzXmlReaderTest, DataProcessingOfTheScanCountPassEqualsItsOwnPass) {
    const std::string filler = std::string(999, 'f') + "\n";
    std::string overLimit;
    // 1100 lines of 1000 bytes make 1.1 million bytes inside one element that is never closed.
    // Each line stays below the 1023 bytes of a piece.
    for (int i = 0; i < 1100; ++i) overLimit += filler;
    // The table covers what a pass that both collects an element and looks for the scan count
    // could confuse. In one case the only scanCount stands inside the element, so collected lines
    // must still be searched. In another, "<dataProcessingStep" begins with the searched name but
    // must not replace the outer element.
    const std::vector<ProcessingCase> cases = {
        {"several, the last wins",
         "<dataProcessing centroided=\"0\">\n <software name=\"first\"/>\n</dataProcessing>\n"
         "<dataProcessing centroided=\"1\">\n <software name=\"last\"/>\n</dataProcessing>\n",
         "auto", "", true, true, "last"},
        {"element and tags spanning lines",
         "<dataProcessing\n   centroided=\"1\"\n>\n <software\n  type=\"conversion\"\n  name=\"spanning\"/>\n"
         "</dataProcessing\n>\n</dataProcessing>\n",
         "auto", "", true, true, "spanning"},
        {"scan count only inside the element",
         "<dataProcessing centroided=\"1\">\n <comment scanCount=\"3\"/>\n <software name=\"inside\"/>\n"
         "</dataProcessing>\n",
         "", "", true, true, "inside"},
        {"a start inside the element starts nothing",
         "<dataProcessing centroided=\"1\">\n <software name=\"outer\"/>\n <dataProcessingStep centroided=\"0\"/>\n"
         "</dataProcessing>\n",
         "auto", "", true, true, "outer"},
        {"start tag without end at the end of the file", "", "auto",
         "<dataProcessing centroided=\"1\">\n <software name=\"unclosed\"/>\n more\n", true, true, "unclosed"},
        {"element over the size limit, then another",
         "<dataProcessing centroided=\"0\">\n" + overLimit +
             "<dataProcessing centroided=\"1\">\n <software name=\"after\"/>\n</dataProcessing>\n",
         "auto", "", true, true, "after"},
        {"no data processing", "", "auto", "", false, false, ""},
    };
    const std::string folder = testFolder();
    // The values of this file differ from each expected result, so anything the reader kept from
    // it would show as the name "decoy".
    Fixture decoy;
    decoy.scans = simpleScans(2);
    decoy.processing = "<dataProcessing centroided=\"0\">\n <software name=\"decoy\"/>\n</dataProcessing>\n";
    const std::string decoyPath = writeFixture(decoy, "decoy.mzXML");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ProcessingCase& c = cases[i];
        SCOPED_TRACE(c.name);
        Fixture fixture;
        fixture.scans = simpleScans(3);
        fixture.processing = c.processing;
        fixture.scanCount = c.scanCount;
        const std::string path = folder + "/case" + std::to_string(i) + ".mzXML";
        // The tail comes after the whole fixture text, which puts an unclosed element at the very
        // end of the file.
        writeFile(path, fixture.text() + c.tail);

        Opened onePass;
        openReader(onePass, path);
        ASSERT_TRUE(onePass.ok);
        // Shows that collecting the element did not keep the pass from finding the count, nor from
        // matching it with the three scans.
        EXPECT_EQ(onePass.reader.scanCount(), 3u);
        const ProcessingRead one = readProcessing(onePass.reader);

        Opened ownPass;
        openReader(ownPass, decoyPath);
        ASSERT_TRUE(ownPass.ok);
        // The second open uses the same reader in browse mode. It makes no pass for the scan
        // count, so the read that follows has to search the file itself and must not answer from
        // the decoy.
        openReader(ownPass, path, true);
        ASSERT_TRUE(ownPass.ok);
        const ProcessingRead own = readProcessing(ownPass.reader);

        EXPECT_EQ(one.found, c.found);
        EXPECT_EQ(one.processing.centroided, c.centroided);
        EXPECT_EQ(one.processing.softwareName, c.software);
        EXPECT_EQ(own.found, one.found);
        EXPECT_EQ(own.processing.centroided, one.processing.centroided);
        EXPECT_EQ(own.processing.softwareName, one.processing.softwareName);
        // Compares ids and arguments as well, so both ways must report the same things in the same
        // order.
        EXPECT_EQ(own.events, one.events);
        // A read that finds the element sends no log event, and one that finds nothing sends at
        // least one.
        EXPECT_EQ(one.events.empty(), c.found);
    }
}
