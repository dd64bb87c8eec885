#pragma once
// The total-ion chromatogram of a scan collection: one point per scan, in collection
// order, x being the scan's time in the options' units (or its id for scan numbers) and y
// its total intensity.
//
// Survey scans are the anchors and keep their intensities; every scan between two anchors
// is placed on the straight line joining them, so interleaved MS/MS scans do not make a
// saw-tooth. The style chooses the anchors:
//   Standard  scans without a precursor scan (and of known class);
//   Raw       every scan, so every point keeps its own intensity;
//   Analyst   experiment 0 of each period/cycle/experiment label (the Standard rule for
//             scans without such a label), with y the summed intensity of the cycle;
//   Auto      the style the data source's plug-in names.
// Calibration scans of known MS level are placed on the line unless they would be anchors
// and the options do not ask to always interpolate them.
//
// The TIC keeps no reference to the collection; it is read-only once built. Failures
// (PAL::AssertFailure, source "tic"): style Auto with a pool that names none, "TIC style
// not set" (line 59); units outside 0..6, "Invalid units" (240); a last group without an
// anchor intensity, "min_grp_y not set" (159). Errors of fetching scans pass through.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "eng/scan.h"
#include "eng/scan_colln.h"
#include "eng/tic_options.h"
#include "eng/tic_point.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class TIC {
public:
    TIC(const PAL::SmartPtr<ScanCollection>& scans, const TicOptions& options);

    const TicOptions& options() const { return m_options; }
    const std::vector<TicPoint>& points() const { return m_points; }
    std::size_t count() const { return m_points.size(); }
    const TicPoint& point(std::size_t index) const { return m_points.at(index); }

    // 1 anchor, 2 a scan inside the current group, 3 a calibration scan inside the group
    // (left out of the Analyst sums); `style` is resolved (1..3).
    int32_t scanKind(const Scan& scan, int32_t style) const;

private:
    void build(const ScanCollection& scans);
    std::vector<double> analystSums(const ScanCollection& scans) const;
    double xOf(const Scan& scan) const;
    // Places the points after `start` up to the last point on the line from the start point
    // to (xEnd, yEnd); with `spread`, points whose x is out of order are spread evenly.
    void interpolateGroup(std::size_t start, double xEnd, double yEnd, bool spread);

    TicOptions m_options;
    std::vector<TicPoint> m_points;
};

}  // namespace raxoeng
