/*
 * Turns lines of settings text into the lock-mass parameters and applies them to find a reference
 * peak in a spectrum. read() locates the file and passes it to readLines(), which cleans each
 * line, splits it and gives key and value to applyKey(). Values go straight into the public
 * fields, while the returned Outcome serves only the log. A repeated key replaces the earlier
 * value, except that lock masses add up. findLockPeak() does not look at the disabled flag.
 */
#include "lock_spray_settings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>

#include "ds/utils.h"
#include "pal/number_parse.h"
#include "pal/str_cvt_error.h"
#include "pal/utf8_lenient.h"

namespace raxoeng {
namespace {

const char* const kNumberChars = "0123456789.";
const char* const kAppDataVariable = "HALVORN_COMMON_APPDATA";
const char* const kSettingsFolder = "/Halvorn/Parvex Strovel/lockspray.ini";

// The line without blanks, lower-cased (the C library's classification in the C locale).
std::string cleanLine(const std::string& line) {
    std::string clean;
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        // This also drops the carriage return of a CRLF line, which the binary open leaves in
        // place.
        if (std::isspace(u)) continue;
        clean += static_cast<char>(std::tolower(u));
    }
    return clean;
}

bool isNumberChar(char c) { return std::strchr(kNumberChars, c) != nullptr; }

// An empty default text means that the failure has no default to report; "5" gives "Fail, using
// default 5".
std::wstring statusText(bool ok, const std::string& defaultText) {
    if (ok) return L"OK";
    if (defaultText.empty()) return L"Fail";
    return L"Fail, using default " + PAL::utf8ToWideLenient(defaultText);
}

}  // namespace

std::string LockSpraySettings::settingsFilePath() {
    const char* folder = std::getenv(kAppDataVariable);
    if (folder == nullptr || *folder == '\0') return std::string();
    return std::string(folder) + kSettingsFolder;
}

void LockSpraySettings::read(const EventSocketPtr& events, uint32_t functionCount) {
    const std::string path = settingsFilePath();
    if (!path.empty()) sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C0232CC).arg(PAL::fileNameToWide(path)));
    std::ifstream file;
    if (!path.empty()) file.open(path, std::ios::in | std::ios::binary);
    // An empty path leaves the stream unopened, so an unset variable and a file that cannot be
    // opened both end here.
    if (!file.is_open()) {
        disabled = true;
        sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C0232CD));
        return;
    }
    readLines(file, events, functionCount);
}

void LockSpraySettings::readLines(std::istream& lines, const EventSocketPtr& events, uint32_t functionCount) {
    std::string line;
    while (std::getline(lines, line)) {
        const std::string clean = cleanLine(line);
        // Only the first "=" splits the line; later ones belong to the value.
        const std::size_t equals = clean.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = clean.substr(0, equals);
        const std::string value = clean.substr(equals + 1);
        const Outcome outcome = applyKey(key, value, functionCount);
        // A line such as "=5" matches no key, so it changes nothing and is not logged.
        if (key.empty()) continue;
        PAL::Message message(0x4C0332CD);
        message.arg(PAL::utf8ToWideLenient(key)).arg(PAL::utf8ToWideLenient(value));
        message.arg(statusText(outcome.ok, outcome.defaultText));
        sendLogEvent(events, PAL::LogEvent::kDebug1, message);
    }
    sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(disabled ? 0x4C0232CF : 0x4C0232CE));
}

LockSpraySettings::Outcome LockSpraySettings::applyKey(const std::string& key, const std::string& value,
                                                       uint32_t functionCount) {
    if (key == "disablelockspray") {
        // Values arrive lower-cased and without blanks, so " Yes " in the file matches too.
        disabled = value == "yes" || value == "1" || value == "true";
        return Outcome{true, std::string()};
    }
    if (key == "lockmass") return readLockMasses(value);
    if (key == "delta") return readDelta(value);
    if (key == "scans") return readScans(value);
    if (key == "lockfunction") return readLockFunction(value, functionCount);
    // An unknown key changes nothing and is logged as "Fail".
    return Outcome();
}

// Elements of digits and "." separated by ";"; a foreign character or an empty element
// ends the list and switches the correction off, as does a last element that does not
// convert. Masses taken before stay in the list.
LockSpraySettings::Outcome LockSpraySettings::readLockMasses(const std::string& value) {
    Outcome outcome;
    std::string element;
    // The added ";" closes the last element, so "500.1;600.2" yields two masses. A value that
    // already ends in ";" produces an empty element and is refused, as is an empty value.
    for (const char c : value + ";") {
        if (isNumberChar(c)) {
            element += c;
            continue;
        }
        if (c != ';' || element.empty()) {
            disabled = true;
            return Outcome();
        }
        try {
            lockMasses.push_back(PAL::toFloat(element));
            outcome.ok = true;
        } catch (const PAL::StrCvtError&) {
            outcome.ok = false;
        }
        element.clear();
    }
    if (!outcome.ok) disabled = true;
    return outcome;
}

LockSpraySettings::Outcome LockSpraySettings::readDelta(const std::string& value) {
    std::size_t unitStart = 0;
    while (unitStart < value.size() && isNumberChar(value[unitStart])) ++unitStart;
    // "20ppm" splits into "20" and "ppm". A value without a unit, such as "0.5", leaves the number
    // empty and ends at the default of 0.1 m/z.
    const std::string number = unitStart < value.size() ? value.substr(0, unitStart) : std::string();
    try {
        delta = PAL::toDouble(number);
    } catch (const PAL::StrCvtError&) {
        delta = 0.1;
        deltaUnit = 0;
        return Outcome();
    }
    const std::string unit = value.substr(unitStart);
    if (unit == "m/z" || unit == "ppm") {
        deltaUnit = unit == "ppm" ? 1 : 0;
        return Outcome{true, std::string()};
    }
    delta = 0.1;
    deltaUnit = 0;
    return Outcome{false, "0.1m/z"};
}

LockSpraySettings::Outcome LockSpraySettings::readScans(const std::string& value) {
    try {
        const int32_t scans = PAL::toInt(value, 10);
        if (scans >= 1 && scans <= 10) {
            // Integer division makes 4 and 5 both give 2, and 1 gives 0.
            halfWindow = scans / 2;
            return Outcome{true, std::string()};
        }
    } catch (const PAL::StrCvtError&) {
        // falls back to the default below
    }
    halfWindow = 2;
    return Outcome{false, "5"};
}

LockSpraySettings::Outcome LockSpraySettings::readLockFunction(const std::string& value, uint32_t functionCount) {
    try {
        const int32_t function = PAL::toInt(value, 10);
        // The cast turns a negative number into a very large one, -1 into 4294967295, so one
        // comparison checks both ends of the range. 0 passes.
        if (static_cast<uint32_t>(function) <= functionCount) {
            lockFunction = function;
            return Outcome{true, std::string()};
        }
    } catch (const PAL::StrCvtError&) {
        // falls back to the default below
    }
    lockFunction = 0;
    return Outcome{false, "0"};
}

bool LockSpraySettings::findLockPeak(const float* masses, const float* intensities, int32_t count,
                                     float& referenceMass, float& measuredMass) const {
    for (const float lockMass : lockMasses) {
        // In ppm the tolerance grows with the mass: 20 ppm of 500 is 500 * 20 * 0.000001 = 0.01.
        const double tolerance = deltaUnit == 0 ? delta : lockMass * delta * 0.000001;
        float bestIntensity = 0.0f;
        int32_t best = -1;
        for (int32_t i = 0; i < count; ++i) {
            // A point exactly at the tolerance still counts.
            if (std::fabs(static_cast<double>(lockMass) - masses[i]) > tolerance) continue;
            if (intensities[i] <= bestIntensity) continue;
            bestIntensity = intensities[i];
            best = i;
        }
        // The next lock mass is tried only when this one has no peak, so list order outranks
        // intensity between lock masses. If none has a peak, both output values stay untouched.
        if (best < 0) continue;
        referenceMass = lockMass;
        measuredMass = masses[best];
        return true;
    }
    return false;
}

}  // namespace raxoeng
