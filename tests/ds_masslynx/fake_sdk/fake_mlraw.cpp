// The fake data cluster: loads the fixture and answers the cluster's calls.

#include <cstring>
#include <fstream>
#include <sstream>

#include "fake_sdk.h"

namespace {

// These totals live as long as the module and are not reset, so a test has to compare readings
// taken before and after.
int g_created = 0;
int g_destroyed = 0;
int g_processSettings = 0;

// Reads the rest of a scan line after the keyword. A token with a colon is a point and one without
// is the precursor: "0.5 100 445.1 100:10 200:20" gives precursor 445.1 and two points. Without
// such a token the precursor stays 0.
FakeScan parseScan(std::istringstream& in) {
    FakeScan scan;
    in >> scan.minutes >> scan.tic;
    std::string token;
    while (in >> token) {
        const std::size_t colon = token.find(':');
        if (colon == std::string::npos) {
            scan.precursor = std::stof(token);
            continue;
        }
        // Mass and intensity are added in pairs, which keeps both lists the same length.
        scan.masses.push_back(std::stof(token.substr(0, colon)));
        scan.intensities.push_back(std::stof(token.substr(colon + 1)));
    }
    return scan;
}

// Applies one fixture line to the cluster. Order counts: a scan joins the function started last,
// and statements that name a function by its zero-based index are dropped if that function has not
// been started yet. Blank lines and unknown words are skipped.
void parseLine(const std::string& line, MLRawDataCluster& c) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) return;
    if (word == "function") {
        FakeFunction f;
        int continuum = 0;
        in >> f.type >> f.ionMode >> continuum;
        // Extraction stops at a blank, so a type is written with underscores: "TOF_MS" becomes
        // "TOF MS".
        for (char& ch : f.type)
            if (ch == '_') ch = ' ';
        // An empty field cannot be read from the stream, so "-" stands for no ion mode.
        if (f.ionMode == "-") f.ionMode.clear();
        f.continuum = continuum != 0;
        c.functions.push_back(f);
    } else if (word == "scan" && !c.functions.empty()) {
        c.functions.back().scans.push_back(parseScan(in));
    } else if (word == "lockspray") {
        int present = 0;
        in >> c.lockFunction >> present >> c.lockCount;
        c.lockPresent = present != 0;
    } else if (word == "maldi") {
        c.maldi = true;
    } else if (word == "range") {
        MaldiScanRange r{0, 0, 0};
        int32_t f = 0;
        in >> f >> r.firstScan >> r.lastScan;
        if (c.validFunction(f)) c.functions[f].ranges.push_back(r);
    } else if (word == "survey") {
        // A bare "survey" leaves nothing to extract, and the value stays 1.
        int survey = 1;
        in >> survey;
        c.survey = survey != 0;
    } else if (word == "precursors") {
        int32_t f = 0;
        int32_t count = 0;
        float mz = 0;
        in >> f >> count >> mz;
        if (c.validFunction(f)) {
            c.functions[f].precursorCount = count;
            c.functions[f].noSurveyMz = mz;
        }
    } else if (word == "fail") {
        std::string key;
        int32_t code = 0;
        in >> key >> code;
        // A repeated key replaces the earlier code, and code 0 has the same effect as no entry.
        c.failures[key] = code;
    } else if (word == "throw") {
        in >> c.throwMode;
    } else if (word == "functioncount") {
        in >> c.functionCountAnswer;
    } else if (word == "scancount") {
        int32_t f = 0;
        int64_t n = 0;
        in >> f >> n;
        if (c.validFunction(f)) c.functions[f].scanCountAnswer = n;
    } else if (word == "pointcount") {
        in >> c.pointCountAnswer;
    }
}

}  // namespace

// The caller owns the cluster and gives it back through MLRAW_clusterDestroy. The interface
// objects only point to it, so it has to outlive their use.
FAKE_EXPORT MLRawDataCluster* MLRAW_clusterCreate() {
    ++g_created;
    return new MLRawDataCluster();
}

FAKE_EXPORT void MLRAW_clusterDestroy(MLRawDataCluster* c) {
    ++g_destroyed;
    delete c;
}

// Parsing comes before the failure lookup because the code for "load" is itself read from the
// fixture. A missing file gives 5.
FAKE_EXPORT int32_t MLRAW_loadData(MLRawDataCluster* c, const char* path) {
    std::ifstream file(std::string(path) + "/fake_sdk.txt");
    if (!file.is_open()) return 5;
    std::string line;
    while (std::getline(file, line)) parseLine(line, *c);
    return c->failure("load");
}

// A configured answer of 0 or more replaces the real size, so a test can claim a huge count
// without building the functions. The count is written even when a failure code is returned.
FAKE_EXPORT int32_t MLRAW_functionCount(MLRawDataCluster* c, uint32_t* count) {
    *count = static_cast<uint32_t>(c->functionCountAnswer >= 0 ? c->functionCountAnswer : c->functions.size());
    return c->failure("functioncount");
}

FAKE_EXPORT int32_t MLRAW_lockSprayFunction(MLRawDataCluster* c, int32_t* function, bool* present, uint32_t* count) {
    *function = c->lockFunction;
    *present = c->lockPresent;
    *count = c->lockCount;
    return 0;
}

FAKE_EXPORT int32_t MLRAW_scanCount(MLRawDataCluster* c, int32_t f, uint32_t* count) {
    if (!c->validFunction(f)) return 14;
    const FakeFunction& function = c->functions[f];
    *count = static_cast<uint32_t>(function.scanCountAnswer >= 0 ? function.scanCountAnswer : function.scans.size());
    return c->failure("scancount");
}

FAKE_EXPORT int32_t MLRAW_isContinuum(MLRawDataCluster* c, int32_t f, bool* continuum) {
    if (!c->validFunction(f)) return 14;
    *continuum = c->functions[f].continuum;
    return 0;
}

// Both buffers need at least 33 bytes, because strncpy pads a short name with zeros up to that
// length.
FAKE_EXPORT int32_t MLRAW_functionType(MLRawDataCluster* c, int32_t f, char* type, char* ionMode) {
    if (!c->validFunction(f)) return 14;
    std::strncpy(type, c->functions[f].type.c_str(), 33);
    std::strncpy(ionMode, c->functions[f].ionMode.c_str(), 33);
    return 0;
}

FAKE_EXPORT bool MLRAW_isMaldi(MLRawDataCluster* c) { return c->maldi; }

// Loads nothing and only checks the range, which is zero-based and includes both ends: with three
// scans, 0 to 2 passes and 0 to 3 gives 17. A function without scans has no valid range.
FAKE_EXPORT int32_t MLRAW_loadScans(MLRawDataCluster* c, int32_t f, int32_t first, int32_t last, int32_t, int32_t) {
    if (!c->validFunction(f)) return 14;
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= c->functions[f].scans.size()) return 17;
    return c->failure("loadscans");
}

FAKE_EXPORT int32_t MLRAW_processSetting(int32_t) {
    ++g_processSettings;
    return 0;
}

// Test access: clusters created and destroyed, process settings made.
FAKE_EXPORT void FakeSdk_clusterCounts(int* created, int* destroyed, int* processSettings) {
    *created = g_created;
    *destroyed = g_destroyed;
    *processSettings = g_processSettings;
}
