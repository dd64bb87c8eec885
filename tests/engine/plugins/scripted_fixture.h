#pragma once
// The fixture file of the scripted test plug-in: a small text file that tells the plug-in
// which scans, spectra, header items and answers to serve, so that engine tests can drive
// the whole plug-in contract without real data. Tests build a ScriptedSource in code and
// write it with writeScriptedFixture; the path of that file is the data path handed to
// openForBrowse/open. The plug-in writes the open parameters it received to the fixture
// path + ".params" (see writeReceivedParams).
//
// Format: one directive per line, fields separated by one space; "#" starts a comment line.
//   samples N | experiment N | tic N | centroided 0/1 | complete 0/1
//   header KEY TEXT...                      (TEXT is UTF-8, rest of the line)
//   scan ID CLASS LEVEL POLARITY RT INTENSITY PRECURSOR_MZ CHARGE PRECURSOR_ID
//   points ID FORMAT PROFILE MZ INT MZ INT ...
//   fail OPERATION HRESULT MESSAGE_ID       (OPERATION: open, browse, spectrum; hex numbers)

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ds/ds_spectrum.h"
#include "ds/types.h"

namespace scripted {

struct Failure {
    uint32_t hresult = 0;
    uint32_t messageId = 0;
};

struct Spectrum {
    int32_t formatCode = 0;
    int32_t profileState = -1;
    std::vector<raxoeng::DsPoint> points;
};

struct Source {
    int32_t samples = 1;
    int32_t experimentType = 0;
    int32_t ticStyle = 1;
    bool centroided = true;
    bool acquisitionComplete = true;
    std::multimap<int32_t, std::string> header;
    std::vector<raxoeng::ScanHeader> scans;
    std::map<uint32_t, Spectrum> spectra;
    std::map<std::string, Failure> failures;  // by operation
};

inline raxoeng::ScanHeader makeScan(uint32_t id, int32_t cls, int16_t level, int32_t polarity, double rt,
                                    double intensity = 0.0, double precursorMz = 0.0,
                                    int16_t charge = raxoeng::kUnknownCharge,
                                    uint32_t precursorId = raxoeng::kUnknownScanId) {
    raxoeng::ScanHeader scan;
    scan.id = id;
    scan.scanType.scanClass = cls;
    scan.scanType.msLevel = level;
    scan.scanType.ionPolarity = polarity;
    scan.retentionTime = rt;
    scan.intensity = intensity;
    scan.precursorMz = precursorMz;
    scan.precursorCharge = charge;
    scan.precursorId = precursorId;
    return scan;
}

inline std::string numberText(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

inline bool writeFixture(const std::string& path, const Source& source) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.imbue(std::locale::classic());
    out << "samples " << source.samples << "\nexperiment " << source.experimentType << "\ntic "
        << source.ticStyle << "\ncentroided " << source.centroided << "\ncomplete "
        << source.acquisitionComplete << "\n";
    for (const auto& item : source.header) out << "header " << item.first << " " << item.second << "\n";
    for (const auto& s : source.scans)
        out << "scan " << s.id << " " << s.scanType.scanClass << " " << s.scanType.msLevel << " "
            << s.scanType.ionPolarity << " " << numberText(s.retentionTime) << " " << numberText(s.intensity)
            << " " << numberText(s.precursorMz) << " " << s.precursorCharge << " " << s.precursorId << "\n";
    for (const auto& entry : source.spectra) {
        out << "points " << entry.first << " " << entry.second.formatCode << " " << entry.second.profileState;
        for (const auto& p : entry.second.points) out << " " << numberText(p.mz) << " " << numberText(p.intensity);
        out << "\n";
    }
    for (const auto& f : source.failures)
        out << "fail " << f.first << " " << std::hex << f.second.hresult << " " << f.second.messageId << std::dec
            << "\n";
    return static_cast<bool>(out);
}

// False when the file cannot be read or a line is malformed.
inline bool readFixture(const std::string& path, Source& source) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    source = Source();
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string directive;
        fields >> directive;
        if (directive == "samples") {
            fields >> source.samples;
        } else if (directive == "experiment") {
            fields >> source.experimentType;
        } else if (directive == "tic") {
            fields >> source.ticStyle;
        } else if (directive == "centroided") {
            fields >> source.centroided;
        } else if (directive == "complete") {
            fields >> source.acquisitionComplete;
        } else if (directive == "header") {
            int32_t key = 0;
            fields >> key;
            std::string text;
            std::getline(fields, text);
            source.header.emplace(key, text.empty() ? text : text.substr(1));
        } else if (directive == "scan") {
            raxoeng::ScanHeader s;
            fields >> s.id >> s.scanType.scanClass >> s.scanType.msLevel >> s.scanType.ionPolarity >>
                s.retentionTime >> s.intensity >> s.precursorMz >> s.precursorCharge >> s.precursorId;
            source.scans.push_back(s);
        } else if (directive == "points") {
            uint32_t id = 0;
            Spectrum spectrum;
            fields >> id >> spectrum.formatCode >> spectrum.profileState;
            raxoeng::DsPoint p;
            while (fields >> p.mz >> p.intensity) spectrum.points.push_back(p);
            if (!fields.eof()) return false;
            source.spectra[id] = spectrum;
            continue;
        } else if (directive == "fail") {
            std::string operation;
            Failure failure;
            fields >> operation >> std::hex >> failure.hresult >> failure.messageId;
            source.failures[operation] = failure;
        } else {
            return false;
        }
        if (fields.fail()) return false;
    }
    return true;
}

// The open parameters the plug-in received, as "flags class level polarity mz charge centroided".
inline std::string paramsText(const raxoeng::OpenParams& p) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << p.flags << " " << p.scanType.scanClass << " " << p.scanType.msLevel << " " << p.scanType.ionPolarity
        << " " << numberText(p.precursorMz) << " " << p.precursorCharge << " " << int(p.centroided);
    return out.str();
}

}  // namespace scripted
