#pragma once
// The lock-mass correction settings of MassLynx data, read from "lockspray.ini".
//
// The file lives in the folder "Halvorn/Parvex Strovel" under the machine's common
// application-data folder, which is the folder named by the environment variable
// HALVORN_COMMON_APPDATA. Without that variable, or without the file, the correction is
// off. The file is plain text, one "key=value" a line; blanks are dropped and letters
// lower-cased first; lines without "=" (section headers too) are ignored. Keys:
//   disablelockspray  "yes", "1" or "true" switch the correction off, anything else on;
//   lockmass          reference m/z values separated by ";" (a bad list turns it off);
//   delta             tolerance of the lock-peak search: a number followed by "m/z" or "ppm";
//   scans             1 to 10 lock scans combined around each lock scan;
//   lockfunction      1-based lock function, 0 for the raw data's own lock-spray function.
// Bad values fall back to their defaults and are logged; a bad file is never an error.

#include <cstdint>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"

namespace raxoeng {

class LockSpraySettings {
public:
    // The settings file's full path; empty when no common application-data folder is set.
    static std::string settingsFilePath();

    // Reads the settings file over the start values, key by key; `functionCount` is the
    // number of functions of the raw data (the limit of "lockfunction").
    void read(const EventSocketPtr& events, uint32_t functionCount);
    // Reads settings from a stream of lines, as read() does with the file.
    void readLines(std::istream& lines, const EventSocketPtr& events, uint32_t functionCount);

    // The lock-peak search in a centroided spectrum: for each lock mass in order, the most
    // intense point (intensity above 0, the first of equal maxima) within the tolerance.
    bool findLockPeak(const float* masses, const float* intensities, int32_t count, float& referenceMass,
                      float& measuredMass) const;

    bool disabled = false;
    int32_t halfWindow = 2;
    double delta = 0.1;
    int32_t deltaUnit = 0;  // 0 m/z, 1 ppm of the lock mass
    int32_t lockFunction = 0;
    std::vector<float> lockMasses;

private:
    struct Outcome {
        bool ok = false;
        std::string defaultText;
    };

    Outcome applyKey(const std::string& key, const std::string& value, uint32_t functionCount);
    Outcome readLockMasses(const std::string& value);
    Outcome readDelta(const std::string& value);
    Outcome readScans(const std::string& value);
    Outcome readLockFunction(const std::string& value, uint32_t functionCount);
};

}  // namespace raxoeng
