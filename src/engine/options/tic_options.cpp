/*
 * Holds the style and the x-axis units of a TIC; each setter throws on a value outside its
 * enumerated range before it stores anything, so a rejected call leaves the earlier setting in
 * place.
 */
#include "eng/tic_options.h"

#include "ds/types.h"
#include "pal/app_error.h"

namespace raxoeng {
namespace {

const char* const kSource = "tic_opts";

}  // namespace

TicOptions::TicOptions() {
    // The defaults go through the same range checks as a caller's values.
    setStyle(raxoTICStyleAuto);
    setXUnits(raxoUnitsMinutes);
    m_alwaysInterpolateCalibScans = true;
}

void TicOptions::setStyle(int32_t style) {
    if (style < raxoTICStyleAuto || style > raxoTICStyleAnalyst)
        throw PAL::AppError(static_cast<int32_t>(0x8004041C), PAL::Message(0xC801001C), 42, kSource);
    m_style = style;
}

void TicOptions::setXUnits(int32_t units) {
    if (units < raxoUnitsScanNumber || units > raxoUnitsDays)
        throw PAL::AppError(static_cast<int32_t>(0x8004081E), PAL::Message(0xC802001E), 64, kSource);
    m_xUnits = units;
}

}  // namespace raxoeng
