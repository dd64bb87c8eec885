/*
 * Builds mzXML text in memory and turns files back into records that tests can compare. A test
 * fills Scan values and puts them into a Fixture, whose text() lays them out while noting where
 * each scan starts; writeFile stores that text in a folder from testFolder(). In the other
 * direction, readMsconvert and readFileInfo start an outside program through runProgram, read its
 * text output and make one RunScan per spectrum. Several helpers report failures through gtest,
 * and testFolder() needs a current test, so they belong inside a running test.
 */
#pragma once
// Helpers of the mzXML suites: per-test folders, small mzXML files written in code with a
// correct scan index, the file generator, external programs and recorded log events.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pal/base64.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "network_floats.h"
#include "pal/recording_event_handler.h"
#include "test_folder.h"

// POSIX leaves this declaration to the program. runProgram hands it on so that the child gets the
// environment of the test.
extern char** environ;

namespace mzxmltest {

// The macro must be a string literal, as it is joined to the next one at compile time. The two
// paths below are built from this constant and so must stay after it.
const std::string kDataDir = HALVORN_TEST_DATA_DIR "/mzxml";
const std::string kRealRun = kDataDir + "/run-2scans.mzXML";
const std::string kCutRun = kDataDir + "/test.mzXML";

// A folder of this test's own under the test temporary folder.
inline std::string testFolder() {
    // Null outside a running test, so this cannot be called from a static initializer.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests have slashes in their names, which would mean nested folders that mkdir
    // does not create: "A/Suite" and "Reads/0" become "A_Suite_Reads_0".
    for (char& c : name)
        if (c == '/') c = '_';
    // The process id keeps test processes running at the same time apart. Within one test,
    // repeated calls give the same folder; mkdir then finds it there, which is no error here.
    const std::string folder = std::string(HALVORN_TEST_TMP) + "/mzxml_" + std::to_string(::getpid()) + "_" + name;
    ::mkdir(HALVORN_TEST_TMP, 0755);
    ::mkdir(folder.c_str(), 0755);
    TestFolderSweeper::removeWhenDone(folder);
    return folder;
}

inline void writeFile(const std::string& path, const std::string& content) {
    // The bytes go out exactly as given, which the offsets computed by Fixture::text() depend on.
    // An existing file is replaced.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool isExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Runs a program with its arguments (no shell), output to `outputPath` (or /dev/null);
// returns its exit status, -1 when it could not run or did not exit normally.
inline int runProgram(const std::vector<std::string>& args, const std::string& outputPath = "/dev/null") {
    // The pointers refer to the strings in `args`, which must hold at least the program name and
    // stay unchanged until the spawn. posix_spawnp does not write through them, hence the
    // const_cast.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Carried out in the child, so the test's own output stays where it is. Descriptor 1 gets the
    // output file, emptied first; error output is dropped.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Returns an error number directly instead of setting errno. A name without a slash is looked
    // up in PATH.
    const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    // A child ended by a signal also gives -1, which cannot be mistaken for an exit status (0 to
    // 255).
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs the generator of this folder; the arguments follow the output path.
inline void generate(const std::string& path, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"/usr/bin/python3", std::string(HALVORN_SOURCE_DIR) + "/tests/ds_mzxml/make_mzxml.py",
                                     path};
    args.insert(args.end(), options.begin(), options.end());
    // ASSERT needs a void function and leaves only this one: the calling test runs on unless it
    // checks for a fatal failure itself.
    ASSERT_EQ(runProgram(args), 0) << "generator failed for " << path;
}

using testdata::networkFloats;

// One scan of a fixture. Attribute texts are written as given; empty ones are left out.
struct Scan {
    int num = 0;
    int msLevel = 1;
    std::vector<float> values;  // m/z, intensity, m/z, intensity, ...
    std::string polarity = "+";
    std::string retentionTime = "PT1S";
    std::string precursor;       // precursorMz text; empty: no element
    std::string charge;          // precursorCharge attribute; empty: none
    std::string peaksCount;      // empty: values / 2
    // Describes what networkFloats writes. The encoding does not follow this text, so a test that
    // changes precision or byte order must also supply a matching peaksText.
    std::string peaksAttributes = "precision=\"32\" byteOrder=\"network\" pairOrder=\"m/z-int\"";
    std::string peaksText;       // empty: the values encoded
    // Written even when empty, as an attribute with an empty value.
    std::string totIonCurrent = "100";
    // Has no effect on the first scan, when nothing is open.
    bool closeBefore = true;     // close the previous scan before this one (false: nest)
};

// An mzXML 2.1 file of the scans with a correct index (unless `withIndex` is false).
struct Fixture {
    std::vector<Scan> scans;
    std::string scanCount = "auto";  // "auto": the number of scans; empty: no attribute
    std::string schema = "mzXML_2.1";
    std::string processing = "<dataProcessing centroided=\"1\">\n  <software type=\"conversion\" name=\"test\"/>\n </dataProcessing>\n";
    std::string instrument;
    bool withIndex = true;

    std::string text() const {
        std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<mzXML xmlns=\"http://sashimi.sourceforge.net/schema_revision/" +
                          schema + "\">\n <msRun startTime=\"PT1S\"";
        if (scanCount == "auto")
            out += " scanCount=\"" + std::to_string(scans.size()) + "\"";
        else if (!scanCount.empty())
            out += " scanCount=\"" + scanCount + "\"";
        out += ">\n" + instrument + processing;
        std::vector<std::size_t> offsets;
        int open = 0;
        for (const Scan& s : scans) {
            // Closes all open levels, not just the innermost. With scan 2 nested in scan 1 and
            // closeBefore set on scan 3, `open` is 2 here, two end tags are written and scan 3
            // starts at the top level.
            if (s.closeBefore && open > 0) {
                for (; open > 0; --open) out += " </scan>\n";
            }
            // One past the current end, because the next text begins with a space: the offset must
            // point at the "<" of the scan tag.
            offsets.push_back(out.size() + 1);
            out += " <scan num=\"" + std::to_string(s.num) + "\" msLevel=\"" + std::to_string(s.msLevel) + "\"\n";
            // Taken from the values even when peaksText replaces them, so such a scan usually sets
            // peaksCount as well.
            const std::string count = s.peaksCount.empty() ? std::to_string(s.values.size() / 2) : s.peaksCount;
            out += "  peaksCount=\"" + count + "\"\n";
            if (!s.polarity.empty()) out += "  polarity=\"" + s.polarity + "\"\n";
            if (!s.retentionTime.empty()) out += "  retentionTime=\"" + s.retentionTime + "\"\n";
            out += "  totIonCurrent=\"" + s.totIonCurrent + "\">\n";
            // The charge is an attribute of this element, so without a precursor text it is not
            // written.
            if (!s.precursor.empty()) {
                out += "  <precursorMz precursorIntensity=\"10\"";
                if (!s.charge.empty()) out += " precursorCharge=\"" + s.charge + "\"";
                out += ">" + s.precursor + "</precursorMz>\n";
            }
            out += "  <peaks " + s.peaksAttributes + ">" + (s.peaksText.empty() ? networkFloats(s.values) : s.peaksText) +
                   "</peaks>\n";
            ++open;
        }
        for (; open > 0; --open) out += " </scan>\n";
        out += " </msRun>\n";
        // Again one further, past the space before the index tag.
        const std::size_t indexOffset = out.size() + 1;
        if (withIndex) {
            out += " <index name=\"scan\">\n";
            // Ids count positions from 1 and do not use Scan::num; the two agree for scans
            // numbered 1 to n, as simpleScans makes them.
            for (std::size_t i = 0; i < offsets.size(); ++i)
                out += "  <offset id=\"" + std::to_string(i + 1) + "\">" + std::to_string(offsets[i]) + "</offset>\n";
            out += " </index>\n <indexOffset>" + std::to_string(indexOffset) + "</indexOffset>\n";
        }
        out += "</mzXML>\n";
        return out;
    }
};

// Scans 1..n of MS level 1 with two peaks each.
inline std::vector<Scan> simpleScans(int n) {
    std::vector<Scan> scans;
    for (int i = 1; i <= n; ++i) {
        Scan s;
        s.num = i;
        // Scan 3 holds the peaks (103, 30) and (203, 60). Small whole numbers are exact in a
        // float, so they can be compared without a tolerance.
        s.values = {100.0f + i, 10.0f * i, 200.0f + i, 20.0f * i};
        scans.push_back(s);
    }
    return scans;
}

// Independent readers of mzXML files, run as outside programs.
inline const std::string kMsconvert = "/usr/bin/msconvert";
inline const std::string kFileInfo = "/usr/bin/FileInfo";

// Shared result of both readers. What a program does not report keeps its default: readFileInfo
// leaves the two arrays empty, and a scan without a precursor has precursorMz 0.
struct RunScan {
    int msLevel = 0;
    double retentionTime = 0;
    double precursorMz = 0;
    std::size_t peakCount = 0;
    std::vector<double> mz, intensity;
};

inline std::vector<double> binaryValues(const std::string& line) {
    std::vector<double> values;
    // Skips the bracketed part: "binary: [2] 100.5 200" gives 100.5 and 200. Without a bracket,
    // npos + 1 wraps to 0 and the whole line is parsed, which stops at the first word.
    const std::size_t close = line.find(']');
    std::istringstream in(line.substr(close + 1));
    // Decimal points must be read as such whatever the global locale is.
    in.imbue(std::locale::classic());
    double v;
    while (in >> v) values.push_back(v);
    return values;
}

// msconvert's text form of the file: per spectrum its MS level, retention time, precursor
// and arrays.
inline std::vector<RunScan> readMsconvert(const std::string& path, const std::string& folder) {
    const int status = runProgram({kMsconvert, path, "--text", "-o", folder, "--outfile", "peer"});
    EXPECT_EQ(status, 0);
    std::istringstream text(readFile(folder + "/peer.txt"));
    std::vector<RunScan> scans;
    std::string line;
    // Number of arrays met in the current spectrum; it tells m/z from intensity further down and
    // restarts with each spectrum.
    int arrays = 0;
    while (std::getline(text, line)) {
        // The indented form marks the start of a spectrum; the list's own heading is kept out.
        if (line.find("spectrum:") != std::string::npos && line.find("spectrumList") == std::string::npos &&
            line.find("  spectrum:") != std::string::npos) {
            scans.emplace_back();
            arrays = 0;
            continue;
        }
        // Lines ahead of the first spectrum describe the file and have no scan to go to.
        if (scans.empty()) continue;
        RunScan& scan = scans.back();
        if (line.find("cvParam: ms level, ") != std::string::npos)
            scan.msLevel = std::atoi(line.substr(line.find(", ") + 2).c_str());
        if (line.find("cvParam: scan start time, ") != std::string::npos) {
            const double time = std::strtod(line.substr(line.find(", ") + 2).c_str(), nullptr);
            // Brought to seconds: "0.5, minute" becomes 30. strtod stops at the comma, so the unit
            // does not disturb the number.
            scan.retentionTime = line.find(", minute") != std::string::npos ? time * 60 : time;
        }
        if (line.find("cvParam: selected ion m/z, ") != std::string::npos)
            scan.precursorMz = std::strtod(line.substr(line.find(", ") + 2).c_str(), nullptr);
        if (line.find("binary: [") != std::string::npos) {
            (arrays++ == 0 ? scan.mz : scan.intensity) = binaryValues(line);
            scan.peakCount = scan.mz.size();
        }
    }
    return scans;
}

// OpenMS FileInfo's detailed listing: MS level, peak count, retention time, precursor.
inline std::vector<RunScan> readFileInfo(const std::string& path, const std::string& folder) {
    const std::string out = folder + "/fileinfo.txt";
    // The listing goes to standard output, which runProgram redirects into this file.
    EXPECT_EQ(runProgram({kFileInfo, "-in", path, "-d"}, out), 0);
    std::istringstream text(readFile(out));
    std::vector<RunScan> scans;
    std::string line;
    while (std::getline(text, line)) {
        if (line.rfind("Spectrum ", 0) == 0) {
            scans.emplace_back();
            continue;
        }
        if (scans.empty()) continue;
        // Call it only once the key is known to be in the line; otherwise find gives npos and the
        // sum wraps round.
        const auto value = [&](const char* key) { return line.substr(line.find(key) + std::strlen(key)); };
        // The checks are independent, not a chain of else branches, because one line may carry
        // several of the values.
        if (line.find("mslevel:") != std::string::npos) scans.back().msLevel = std::atoi(value("mslevel:").c_str());
        if (line.find("peaks:") != std::string::npos) scans.back().peakCount = std::stoul(value("peaks:"));
        if (line.find("RT:") != std::string::npos) scans.back().retentionTime = std::strtod(value("RT:").c_str(), nullptr);
        // The leading spaces keep this from matching a longer word that ends in "mz:".
        if (line.find("  mz:") != std::string::npos) scans.back().precursorMz = std::strtod(value("mz:").c_str(), nullptr);
    }
    return scans;
}

// A copy of the event's contents, so it stays usable after the handler has been cleared.
struct LoggedEvent {
    int32_t level;
    uint32_t id;
    std::vector<std::wstring> arguments;
};

inline std::vector<LoggedEvent> logged(const PAL::RecordingEventHandler& handler, uint32_t id) {
    std::vector<LoggedEvent> out;
    for (const auto& event : handler.events()) {
        // Must come before the cast below, which is valid for log events alone.
        if (event->kind() != PAL::Event::kLog) continue;
        const auto* log = static_cast<const PAL::LogEvent*>(event.get());
        if (log->message().id() == id) out.push_back({log->level(), id, log->message().arguments()});
    }
    return out;
}

}  // namespace mzxmltest
