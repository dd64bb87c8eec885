#pragma once
// How a total-ion chromatogram is drawn: the style that recognises its anchor scans
// (raxoTICStyle_e: 0 Auto, 1 Standard, 2 Raw, 3 Analyst), the x units (raxoUnits_e 0 scan
// number to 6 days) and whether calibration scans are always placed on the line between
// anchors. A value type. The checked setters leave the options unchanged when they fail:
// a style outside 0..3 is AppError 0x8004041C / 0xC801001C (source "tic_opts", line 42),
// x units outside 0..6 are AppError 0x8004081E / 0xC802001E (line 64).

#include <cstdint>

namespace raxoeng {

class TicOptions {
public:
    // Style Auto, x units minutes, calibration scans always interpolated.
    TicOptions();

    int32_t style() const { return m_style; }
    int32_t xUnits() const { return m_xUnits; }
    bool alwaysInterpolateCalibScans() const { return m_alwaysInterpolateCalibScans; }

    void setStyle(int32_t style);
    void setXUnits(int32_t units);
    void setAlwaysInterpolateCalibScans(bool value) { m_alwaysInterpolateCalibScans = value; }

private:
    int32_t m_style = 0;
    int32_t m_xUnits = 0;
    bool m_alwaysInterpolateCalibScans = false;
};

}  // namespace raxoeng
