// Reading a scan's type from the component's one-line filter text, e.g.
// "FTMS + p NSI Full ms2 445.12@cid35.00 [110.00-1000.00]".

#include <locale>

#include "pal/number_parse.h"
#include "pal/str_cvt_error.h"
#include "pal/str_util.h"
#include "xcalibur_intf.h"

namespace raxoeng {
namespace {

// A filter with "crm" counts as having a mode, so it is not taken for a full scan, but
// parseScanFilter gives it no scan class and it ends in the unknown-type warning.
enum class Mode { none, full, zoom, sim, srm, crm };

Mode modeOf(const std::wstring& token) {
    if (token == L"full") return Mode::full;
    if (token == L"z") return Mode::zoom;
    if (token == L"sim") return Mode::sim;
    if (token == L"srm") return Mode::srm;
    if (token == L"crm") return Mode::crm;
    return Mode::none;
}

// Any token beginning with "ms" matches, such as "ms" or "ms3". The other three are also kept as
// the scan's MS token, but lead to no scan type.
bool isMsToken(const std::wstring& token) {
    return token.compare(0, 2, L"ms") == 0 || token == L"pr" || token == L"cng" || token == L"cnl";
}

// The classic locale keeps the result independent of the user's settings, so the comparisons with
// plain lower-case words hold everywhere.
std::wstring lowerClassic(const std::wstring& text) {
    const std::locale& classic = std::locale::classic();
    std::wstring lower = text;
    for (auto& c : lower) c = std::tolower(c, classic);
    return lower;
}

// Tokens separated by single spaces; the rest after each token loses its leading blanks.
std::vector<std::wstring> tokensOf(const std::wstring& text) {
    std::vector<std::wstring> tokens;
    std::wstring rest = PAL::trim(text);
    while (!rest.empty()) {
        const std::size_t space = rest.find(L' ');
        std::wstring token = rest.substr(0, space);
        rest = space == std::wstring::npos ? std::wstring() : PAL::trimLeft(rest.substr(space + 1));
        if (!token.empty()) tokens.push_back(token);
    }
    return tokens;
}

}  // namespace

void XcaliburIntf::parseScanFilter(const std::wstring& filter, ScanHeader& scan, const EventSocketPtr& events) {
    const std::wstring lower = lowerClassic(filter);
    sendLogEvent(events, PAL::LogEvent::kDebug3, PAL::Message(0x4C033A98).arg(static_cast<unsigned int>(scan.id)).arg(lower));
    Mode mode = Mode::none;
    std::wstring msToken;
    int32_t polarity = raxoIonPolarityUnknown;
    std::wstring precursor;
    for (const std::wstring& token : tokensOf(lower)) {
        // For mode, MS token and polarity the first match wins, and a later one falls through to
        // the last branch.
        if (mode == Mode::none && modeOf(token) != Mode::none) {
            mode = modeOf(token);
        } else if (msToken.empty() && isMsToken(token)) {
            msToken = token;
        } else if (polarity == raxoIonPolarityUnknown && (token == L"+" || token == L"-")) {
            polarity = token == L"+" ? raxoIonPolarityPos : raxoIonPolarityNeg;
        } else {
            const std::size_t at = token.find(L'@');
            if (at != std::wstring::npos && at > 0 && token[0] >= L'0' && token[0] <= L'9') precursor = token.substr(0, at);
            if (token == L"ftms") m_ftmsScanIds.push_back(scan.id);
        }
    }
    if (mode == Mode::none) {
        mode = Mode::full;
        sendLogEvent(events, PAL::LogEvent::kWarning,
                     PAL::Message(0x8C023A98).arg(static_cast<unsigned int>(scan.id)).arg(L"full"));
    }
    if (msToken.compare(0, 2, L"ms") == 0) {
        // A bare "ms" is level 1; otherwise the digits give the level, so "ms3" is 3.
        const int16_t level = msToken == L"ms" ? 1 : PAL::toShort(msToken.substr(2), 10);
        bool zoomLike = false;
        switch (mode) {
        case Mode::full: scan.scanType.assign(raxoScanClassMS, level, polarity); break;
        case Mode::zoom:
            scan.scanType.assign(raxoScanClassZoom, level, polarity);
            zoomLike = true;
            break;
        case Mode::sim:
            scan.scanType.assignSIM(level, polarity);
            // SIM scans count as zoom scans in the seen-flags, though their scan type differs.
            zoomLike = true;
            break;
        case Mode::srm: scan.scanType.assignSRM(level, polarity); break;
        default: break;
        }
        // The flags are raised only for scans that received a class, so unusable filters do not
        // influence the experiment type.
        if (scan.scanType.scanClass != raxoScanClassUnknown) {
            if (level == 1) (zoomLike ? m_ms1ZoomSeen : m_ms1FullSeen) = true;
            if (level > 1) m_msnSeen = true;
        }
    }
    if (scan.scanType.scanClass == raxoScanClassUnknown) {
        sendLogEvent(events, PAL::LogEvent::kWarning, PAL::Message(0x8C023A99).arg(static_cast<unsigned int>(scan.id)));
        return;
    }
    if (scan.scanType.msLevel <= 1) return;
    try {
        // Parsed in the classic locale because the filter text uses a decimal point. Text that
        // does not convert costs only a warning and leaves the m/z as it was.
        scan.precursorMz = PAL::toDouble(precursor, std::locale::classic());
    } catch (const PAL::StrCvtError&) {
        sendLogEvent(events, PAL::LogEvent::kWarning,
                     PAL::Message(0x8C023A9A).arg(static_cast<unsigned int>(scan.id)).arg(precursor));
    }
}

// Full and zoom MS1 together give triple play whether or not MSn was seen. With several scans,
// full MS1 plus MSn gives LCMSMS, and zoom MS1 plus MSn gives complex. A single scan is judged by
// MS1 first.
int32_t XcaliburIntf::experimentType(uint32_t scanCount, bool ms1Full, bool ms1Zoom, bool msn) {
    if (scanCount == 0) return raxoExperimentTypeUnknown;
    if (scanCount == 1) {
        if (ms1Full || ms1Zoom) return raxoExperimentTypeMS;
        return msn ? raxoExperimentTypeMSMS : raxoExperimentTypeUnknown;
    }
    if (ms1Full && ms1Zoom) return raxoExperimentTypeTriplePlay;
    if (ms1Full) return msn ? raxoExperimentTypeLCMSMS : raxoExperimentTypeMultipleMS;
    if (ms1Zoom) return msn ? raxoExperimentTypeComplex : raxoExperimentTypeMultipleMS;
    return msn ? raxoExperimentTypeMultipleMSMS : raxoExperimentTypeUnknown;
}

}  // namespace raxoeng
