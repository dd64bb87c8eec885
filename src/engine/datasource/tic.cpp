/*
 * Turns a scan collection into chart points, one per scan in collection order. scanKind sorts the
 * scans: kind 1 anchors a group, and the others follow their anchor. When the next anchor arrives,
 * build has interpolateGroup put the followers on a straight line between the two anchors; the
 * last group gets an estimated end instead. In Analyst style the anchors take their height from
 * analystSums, and both passes must open groups by the same test to stay in step.
 */
#include "eng/tic.h"
#include "eng/finite_mean.h"

#include <algorithm>
#include <limits>

#include "ds/types.h"
#include "pal/assert_failure.h"

namespace raxoeng {
namespace {

const char* const kSource = "tic";

}  // namespace

TIC::TIC(const PAL::SmartPtr<ScanCollection>& scans, const TicOptions& options) : m_options(options) {
    if (!scans) throw PAL::AssertFailure(L"scansp is NULL", 40, kSource);
    build(*scans);
}

int32_t TIC::scanKind(const Scan& scan, int32_t style) const {
    int32_t kind = 0;
    if (style == raxoTICStyleRaw) {
        kind = 1;
    } else if (style == raxoTICStyleAnalyst) {
        const ScanLabel label = scan.label();
        // The kind is tested first because experiment() throws for other labels. Labels of another
        // kind leave the result at 0 and fall through to the precursor test below.
        if (label.kind() == 0) kind = label.experiment() != 0 ? 2 : 1;
    }
    const ScanType type = scan.scanType();
    if (kind == 0) kind = (scan.precursorId() == kUnknownScanId && type.scanClass != raxoScanClassUnknown) ? 1 : 2;
    if (type.scanClass == raxoScanClassCalib && type.msLevel != -1) {
        // Kind 3 marks a calibration scan that is interpolated like kind 2 but left out of the
        // Analyst sums.
        const bool staysAnchor = kind == 1 && !m_options.alwaysInterpolateCalibScans();
        if (!staysAnchor) kind = 3;
    }
    return kind;
}

double TIC::xOf(const Scan& scan) const {
    const int32_t units = m_options.xUnits();
    if (units < raxoUnitsScanNumber || units > raxoUnitsDays) throw PAL::AssertFailure(L"Invalid units", 240, kSource);
    if (units == raxoUnitsScanNumber) return static_cast<double>(scan.id());
    return scan.time(units);
}

// Treats everything from `start` to the end of m_points as the group, so it must run before the
// next anchor is appended. With an anchor at (10, 100) and an end at (12, 200) the slope is 50,
// and a follower at x 11 gets y 150.
void TIC::interpolateGroup(std::size_t start, double xEnd, double yEnd, bool spread) {
    const TicPoint s = m_points[start];
    const double slope = xEnd == s.x ? 0.0 : (yEnd - s.y) / (xEnd - s.x);
    double prevX = s.x;
    bool spreading = false;
    double step = 0.0;
    const std::size_t size = m_points.size();
    for (std::size_t i = start + 1; i < size; ++i) {
        TicPoint& p = m_points[i];
        if (spread) {
            if (spreading) {
                p.x = prevX + step;
            } else if (!(p.x > prevX) || !(p.x < xEnd)) {
                spreading = true;
                // Counts the points still to place plus the final step to xEnd. With prevX 10,
                // xEnd 13 and two points left, the step is 3 / 3 = 1, giving 11 and 12, short of
                // the next anchor.
                const double n = static_cast<double>(size - i + 1);
                step = (xEnd - prevX) / n;
                p.x = prevX + step;
            }
        }
        p.y = s.y + slope * (p.x - s.x);
        prevX = p.x;
    }
}

std::vector<double> TIC::analystSums(const ScanCollection& scans) const {
    std::vector<double> sums;
    sums.reserve(scans.count());
    for (auto it = scans.begin(); it != scans.end(); ++it) {
        const Scan& scan = **it;
        const int32_t kind = scanKind(scan, raxoTICStyleAnalyst);
        // The first scan opens a sum whatever its kind, just as build makes it an anchor.
        if (kind == 1 || sums.empty())
            sums.push_back(scan.intensity());
        else if (kind == 2)
            sums.back() = finiteSum(sums.back(), scan.intensity());
    }
    return sums;
}

void TIC::build(const ScanCollection& scans) {
    if (scans.ranges().empty()) return;
    int32_t style = m_options.style();
    if (style == raxoTICStyleAuto) style = scans.pool()->ticStyle();
    if (style == raxoTICStyleAuto) throw PAL::AssertFailure(L"TIC style not set", 59, kSource);
    const int32_t units = m_options.xUnits();
    const bool spread = units >= raxoUnitsMicroseconds && units <= raxoUnitsDays;

    std::vector<double> sums;
    if (style == raxoTICStyleAnalyst) sums = analystSums(scans);
    std::size_t nextSum = 0;

    std::vector<TicPoint> points;
    m_points.swap(points);
    m_points.reserve(scans.count());
    std::size_t groupStart = 0;
    double minY = std::numeric_limits<double>::max();
    double delta = 0.0;

    for (auto it = scans.begin(); it != scans.end(); ++it) {
        const Scan& scan = **it;
        const double x = xOf(scan);
        double y = scan.intensity();
        if (scanKind(scan, style) == 1 || m_points.empty()) {
            if (style == raxoTICStyleAnalyst) y = sums.at(nextSum++);
            minY = std::min(minY, y);
            if (!m_points.empty()) {
                // Runs only if the anchor has followers, and before the new anchor is pushed.
                if (m_points.size() - groupStart > 1) interpolateGroup(groupStart, x, y, spread);
                delta = x - m_points[groupStart].x;
            }
            groupStart = m_points.size();
        }
        m_points.push_back({x, y, scan.id()});
    }

    const std::size_t groupSize = m_points.size() - groupStart;
    // A lone anchor needs no line, and with a single group there is no earlier spacing to estimate
    // an end from, so its points keep their own values.
    if (groupSize <= 1 || groupStart == 0) return;
    const double startX = m_points[groupStart].x;
    const double lastX = m_points.back().x;
    double xEnd = startX + delta;
    // If the previous group's spacing does not reach past the last point, the end lies one average
    // gap beyond it: start 10, last 14 and three points give 14 + 4 / 2 = 16.
    if (!(xEnd > lastX)) xEnd = lastX + (lastX - startX) / static_cast<double>(groupSize - 1);
    if (minY == std::numeric_limits<double>::max()) throw PAL::AssertFailure(L"min_grp_y not set", 159, kSource);
    // With no next anchor to aim at, the line runs to the lowest anchor height seen.
    interpolateGroup(groupStart, xEnd, minY, spread);
}

}  // namespace raxoeng
