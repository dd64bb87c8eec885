// The scan count pass finds what a walk through every line piece of the file finds: the scan
// count of the last line that gives one and the last data processing element, also for texts
// at the edges of the pass's blocks and of line pieces, several or none of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mzxml_file.h"
#include "mzxml_last_element_search.h"
#include "mzxml_numbers.h"
#include "mzxml_reader.h"
#include "mzxml_scan_count_pass.h"
#include "mzxml_test_support.h"

using namespace mzxmltest;

namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kBlock = raxoeng::MzXmlFile::kBufferSize;

struct PassResult {
    bool found = false;
    uint32_t scanCount = 0;
    bool elementFound = false;
    std::string element;
    std::vector<int64_t> scanStarts;
    uint64_t bytesRevisited = 0;
};

// The line walk: every line piece searched for the attribute and fed to the element search.
PassResult walkLines(const std::string& path) {
    raxoeng::MzXmlFile file;
    EXPECT_TRUE(file.open(path));
    raxoeng::MzXmlLastElementSearch element("dataProcessing");
    PassResult result;
    std::string_view view;
    std::string line, value;
    while (file.readLineView(view)) {
        element.feed(view);
        if (view.find("scanCount=") == std::string_view::npos) continue;
        line.assign(view.data(), view.size());
        if (!raxoeng::MzXmlReader::getAttribute(line, "scanCount", value)) continue;
        result.scanCount = static_cast<uint32_t>(raxoeng::leadingInt(value));
        result.found = true;
    }
    result.elementFound = element.found();
    result.element = element.text();
    return result;
}

PassResult runPass(const std::string& path) {
    raxoeng::MzXmlFile file;
    EXPECT_TRUE(file.open(path));
    raxoeng::MzXmlScanCountPass pass(file, "dataProcessing");
    pass.run();
    PassResult result;
    result.found = pass.found();
    result.scanCount = pass.scanCount();
    result.elementFound = pass.element().found();
    result.element = pass.element().text();
    result.scanStarts = pass.scanStarts();
    result.bytesRevisited = pass.bytesRevisited();
    return result;
}

void expectSame(const std::string& path, const std::string& what) {
    const PassResult walk = walkLines(path);
    const PassResult pass = runPass(path);
    EXPECT_EQ(pass.found, walk.found) << what;
    EXPECT_EQ(pass.scanCount, walk.scanCount) << what;
    EXPECT_EQ(pass.elementFound, walk.elementFound) << what;
    EXPECT_EQ(pass.element, walk.element) << what;
    // The scan starts noted are every "<scan" of the file, but for those inside a collected
    // element.
    const std::string bytes = readFile(path);
    std::vector<int64_t> every;
    for (std::size_t at = bytes.find("<scan"); at != std::string::npos; at = bytes.find("<scan", at + 1))
        every.push_back(static_cast<int64_t>(at));
    if (!walk.elementFound) {
        EXPECT_EQ(pass.scanStarts, every) << what;
    } else {
        EXPECT_TRUE(std::includes(every.begin(), every.end(), pass.scanStarts.begin(), pass.scanStarts.end())) << what;
    }
}

std::string base64Run(std::mt19937& random, std::size_t length) {
    std::string text(length, 'A');
    for (char& c : text) c = kAlphabet[random() % 64];
    return text;
}

// Texts of a run: base64 peaks (long lines, '=' only at their end), tags, attributes and the
// texts searched for, whole or cut.
std::string randomPart(std::mt19937& random) {
    switch (random() % 12) {
        case 0: return base64Run(random, random() % 5000) + (random() % 2 ? "==" : "") + "</peaks>\n";
        case 1: return base64Run(random, random() % 300);
        case 2: return "<scan num=\"" + std::to_string(random() % 100) + "\" msLevel=\"2\" peaksCount=\"3\">\n";
        case 3: return "<msRun scanCount=\"" + std::to_string(random() % 100000) + "\" startTime=\"PT0S\">\n";
        case 4: return " scanCount=\"" + std::to_string(random() % 100) + (random() % 2 ? "\"" : "");
        case 5: return "scanCount=";
        case 6: return "<dataProcessing centroided=\"" + std::to_string(random() % 2) + "\">";
        case 7: return "</dataProcessing>";
        case 8: return "<dataProcessing";
        case 9: return "\n";
        case 10: return "<software name=\"s" + std::to_string(random() % 1000) + "\"/>\n";
        default: return std::string(random() % 40, ' ') + "<peaks precision=\"32\">";
    }
}

}  // namespace

TEST(MzXmlScanCountPassTest, RandomFilesGiveWhatTheLineWalkGives) {
    const std::string folder = testFolder();
    std::mt19937 random(59);
    for (int round = 0; round < 60; ++round) {
        // Small files, and files of several blocks.
        const std::size_t size = round % 3 == 0 ? random() % 4000 : kBlock + random() % (2 * kBlock);
        std::string text;
        while (text.size() < size) {
            const std::string part = randomPart(random);
            if (round % 4 != 1 || part.find("<dataProcessing") == std::string::npos) text += part;
        }
        const std::string path = folder + "/random" + std::to_string(round) + ".mzXML";
        writeFile(path, text);
        expectSame(path, "round " + std::to_string(round));
    }
}

// One long line of base64 with the text at every offset around the end of the first block's
// search and the start of the next block, and at every cut by a line piece there.
TEST(MzXmlScanCountPassTest, TextsAtBlockAndLinePieceEdges) {
    const std::string folder = testFolder();
    std::mt19937 random(3);
    const std::size_t firstSearchEnd = kBlock - raxoeng::MzXmlFile::kLineWindow;
    const std::size_t pieceEdge = firstSearchEnd / 1023 * 1023 + 1023;  // a piece boundary past it
    std::vector<std::size_t> offsets;
    for (std::size_t at = firstSearchEnd - 1060; at < firstSearchEnd + 40; at += 7) offsets.push_back(at);
    for (std::size_t at = pieceEdge - 35; at < pieceEdge + 3; ++at) offsets.push_back(at);
    for (std::size_t at = kBlock - 40; at < kBlock + 3; ++at) offsets.push_back(at);
    const std::vector<std::string> texts = {
        "scanCount=\"" ,
        "<dataProcessing centroided=\"1\"><software name=\"edge\"/></dataProcessing>",
    };
    int file = 0;
    for (const std::string& what : texts) {
        for (const std::size_t at : offsets) {
            std::string text = "<msRun scanCount=\"1\">\n" + base64Run(random, at - 22);
            text += what == texts[0] ? what + std::to_string(at) + "\"" : what;
            text += base64Run(random, 3000) + "\n<dataProcessing centroided=\"0\">\n" + base64Run(random, 40000) + "\n";
            const std::string path = folder + "/edge" + std::to_string(file++) + ".mzXML";
            writeFile(path, text);
            expectSame(path, what.substr(0, 12) + " at " + std::to_string(at));
        }
    }
}

TEST(MzXmlScanCountPassTest, SeveralNoneAndAtTheEndOfTheFile) {
    const std::string folder = testFolder();
    struct Case {
        const char* name;
        std::string text;
        bool found;
        uint32_t scanCount;
    };
    const std::string peaks = std::string(3000, 'Q') + "==</peaks>\n";
    const std::vector<Case> cases = {
        {"none", "<msRun startTime=\"PT0S\">\n" + peaks, false, 0},
        {"several, the last wins", "<msRun scanCount=\"4\">\n" + peaks + "<x scanCount=\"9\"/>\n" + peaks, true, 9},
        {"first on its line counts", "<a scanCount=\"5\" b scanCount=\"6\"/>\n", true, 5},
        {"unclosed value after a good one", "<a scanCount=\"5\"/>\n<b scanCount=\"7/>\n", true, 5},
        {"closing quote is the file's last byte", "<a scanCount=\"5\"/>\n<b scanCount=\"8\"", true, 5},
        {"split by a line piece", "<a scanCount=\"5\"/>\n" + std::string(1018, 'Q') + "scanCount=\"3\"\n", true, 5},
        {"empty file", "", false, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string path = folder + "/case" + std::to_string(i) + ".mzXML";
        writeFile(path, cases[i].text);
        const PassResult pass = runPass(path);
        EXPECT_EQ(pass.found, cases[i].found) << cases[i].name;
        EXPECT_EQ(pass.scanCount, cases[i].scanCount) << cases[i].name;
        expectSame(path, cases[i].name);
    }
}

// A file without line breaks whose every few bytes say scanCount: the start of each hit's line
// is found by carrying the last line break forward, not by searching back to the start of the
// block for every hit, and a line is read once however many hits it holds, so the pass looks
// at the file's bytes again about once. The search back looked again at hits × half a block
// (for this file, thousands of times its length), a read per hit at hits × a line.
TEST(MzXmlScanCountPassTest, ALongLineOfScanCountsCostsItsLengthOnce) {
    const std::string path = testFolder() + "/one-line.mzXML";
    const std::size_t size = 32u << 20;
    {
        std::string text;
        const std::string piece = " scanCount=\"7\"";
        text.reserve(size + piece.size());
        text = "<msRun";
        while (text.size() < size) text += piece;
        writeFile(path, text);
    }
    const PassResult pass = runPass(path);
    EXPECT_TRUE(pass.found);
    EXPECT_EQ(pass.scanCount, 7u);
    // Searched back once and each line read once (the blocks overlap by a line or two): about
    // twice the file's length.
    EXPECT_LE(pass.bytesRevisited, 3 * uint64_t(size)) << "the pass looked at the file's bytes "
                                                       << double(pass.bytesRevisited) / size << " times again";
}
